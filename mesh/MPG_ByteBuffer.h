#ifndef MPG_BYTEBUFFER_H
#define MPG_BYTEBUFFER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Code bytes of the start codes (0x00 followed by the code) that open the sections of a stream.
enum MPG_StartCode {
    e_StartHeader = 0x20,     // the stream header
    e_StartLayer = 0x30,      // a layer; an 8-bit layer number follows
    e_StartBaseLayer = 0x31,  // the base mesh of layer 0
    e_StartRefinement = 0x32  // a refinement layer
};

// The bytes of one compressed stream, assembled in memory and saved to its file in one piece.
class MPG_ByteBuffer {
public:
    MPG_ByteBuffer();
    ~MPG_ByteBuffer();
    MPG_ByteBuffer(const MPG_ByteBuffer&) = delete;
    MPG_ByteBuffer& operator=(const MPG_ByteBuffer&) = delete;

    // Stores a copy of the name; false (name kept) for a null name.
    bool setFileName(const char* name);
    const char* getFileName() const { return _hasFileName ? _fileName.c_str() : nullptr; }

    // Writes every byte to the named file. False without a name, when the file cannot be
    // opened, or on any failed write, flush or close; the partial file is then removed.
    bool save() const;

    bool appendByte(uint8_t b);
    // False (nothing appended) when n <= 0 or data is null.
    bool appendBytes(int n, const uint8_t* data);
    // 0x00 then code, straight into the buffer (no stuffing).
    bool writeStartCode(uint8_t code);

    size_t size() const { return _byte_VEC.size(); }
    const uint8_t* data() const { return _byte_VEC.data(); }
    const std::vector<uint8_t>& bytes() const { return _byte_VEC; }

private:
    std::vector<uint8_t> _byte_VEC;
    std::string _fileName;
    bool _hasFileName;
};

#endif
