#include "MPG_ByteBuffer.h"

#include "COM_File.h"

#include <cstdio>

#include <sys/stat.h>

MPG_ByteBuffer::MPG_ByteBuffer() : _hasFileName(false) { _byte_VEC.reserve(128); }

MPG_ByteBuffer::~MPG_ByteBuffer() = default;

bool MPG_ByteBuffer::setFileName(const char* name) {
    if (name == nullptr) return false;
    _fileName = name;
    _hasFileName = true;
    return true;
}

bool MPG_ByteBuffer::save() const {
    if (!_hasFileName) return false;
    FILE* f = COM_OpenFile(_fileName.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = true;
    // An empty vector may have no storage: skip the write rather than pass a null pointer.
    if (!_byte_VEC.empty())
        ok = std::fwrite(_byte_VEC.data(), 1, _byte_VEC.size(), f) == _byte_VEC.size();
    // A full disk may only show up when the buffered bytes are flushed or the file is closed.
    if (std::fflush(f) != 0) ok = false;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) {
        // Only a partial regular file is removed, never a device or anything else at the path.
        struct stat st;
        if (stat(_fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(_fileName.c_str());
    }
    return ok;
}

bool MPG_ByteBuffer::appendByte(uint8_t b) {
    _byte_VEC.push_back(b);
    return true;
}

bool MPG_ByteBuffer::appendBytes(int n, const uint8_t* data) {
    if (n <= 0 || data == nullptr) return false;
    _byte_VEC.insert(_byte_VEC.end(), data, data + n);
    return true;
}

bool MPG_ByteBuffer::writeStartCode(uint8_t code) {
    const uint8_t bytes[2] = {0x00, code};
    return appendBytes(2, bytes);
}
