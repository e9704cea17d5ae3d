#ifndef MPG_BITWRITER_H
#define MPG_BITWRITER_H

#include <cstdint>

class MPG_ByteBuffer;

// Packs header fields most significant bit first into the bytes of a buffer. After every 0x00
// byte the next byte starts with a stuffed 1 bit, so header bytes never form a start code.
class MPG_BitWriter {
public:
    explicit MPG_BitWriter(MPG_ByteBuffer* buffer);
    // A pending partial byte is written out, as by align.
    ~MPG_BitWriter();
    MPG_BitWriter(const MPG_BitWriter&) = delete;
    MPG_BitWriter& operator=(const MPG_BitWriter&) = delete;

    bool putBit(bool bit);
    // Appends _byte to the buffer; false without a buffer. _byte and _bitsLeft are unchanged.
    bool emitByte();
    // The low n bits of value, bit n-1 first; n is 0..64. Bits above bit 63 repeat the sign,
    // so negative values give their two's-complement bits at any width.
    bool putBits(int n, int64_t value);
    // The IEEE-754 single-precision pattern of f, sign bit first.
    bool putFloat(float f);
    // Completes the current byte with 0 bits; nothing when no bit is pending.
    bool align();

private:
    MPG_ByteBuffer* _pBuffer;
    uint8_t _byte;
    int _bitsLeft;
};

#endif
