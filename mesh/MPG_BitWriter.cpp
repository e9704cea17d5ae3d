/*
 * Collects bits in _byte and passes each full byte to the buffer, which must outlive the writer
 * because destruction flushes into it. Between calls _bitsLeft stays in 1 to 8.
 */
#include "MPG_BitWriter.h"

#include <cstring>

#include "MPG_ByteBuffer.h"

MPG_BitWriter::MPG_BitWriter(MPG_ByteBuffer* buffer) : _pBuffer(buffer), _byte(0), _bitsLeft(8) {}

MPG_BitWriter::~MPG_BitWriter() { align(); }

bool MPG_BitWriter::putBit(bool bit) {
    --_bitsLeft;
    if (bit) _byte = static_cast<uint8_t>(_byte | (1u << _bitsLeft));
    if (_bitsLeft == 0) {
        if (!emitByte()) {
            _bitsLeft = 1; // keep the invariant; the completed byte stays unsent
            // Takes the bit back so that a repeated call can set it afresh.
            if (bit) _byte = static_cast<uint8_t>(_byte & ~1u);
            return false;
        }
        if (_byte != 0x00) {
            _byte = 0;
            _bitsLeft = 8;
        } else {
            // Eight 0 bits send 0x00, so the next caller's bit lands in bit 6, below the stuffed
            // 1.
            _byte = 0x80;
            _bitsLeft = 7;
        }
    }
    return true;
}

bool MPG_BitWriter::emitByte() {
    if (_pBuffer == nullptr) return false;
    return _pBuffer->appendByte(_byte);
}

bool MPG_BitWriter::putBits(int n, int64_t value) {
    if (n < 0 || n > 64) return false;
    for (int i = n - 1; i >= 0; --i)
        if (!putBit(((value >> (i < 63 ? i : 63)) & 1) != 0)) return false;
    return true;
}

bool MPG_BitWriter::putFloat(float f) {
    uint32_t p;
    std::memcpy(&p, &f, sizeof p);
    return putBits(32, static_cast<int64_t>(p));
}

bool MPG_BitWriter::align() {
    // Straight after a 0x00 byte 7 bits are left, so the stuffed 1 counts as pending and 0x80 is
    // sent.
    if (_bitsLeft == 8) return true;
    if (!emitByte()) return false;
    _byte = 0;
    _bitsLeft = 8;
    return true;
}
