// The flattened VRML97 file: one Shape holding one IndexedFaceSet.

#include "MPG_Ifs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

// "%8.4f " of v into p (room for 64 bytes); returns the end. A float times 10000 is exact in a
// double (24 + 14 bits), so rounding that product to an integer, ties to even as printf does,
// gives printf's four decimals; NaN, the infinities and numbers beyond 9e11 go through printf.
char* formatValue(char* p, float v)
{
    const double scaled = static_cast<double>(v) * 10000.0;
    if (!(std::fabs(scaled) < 9.0e15)) {
        const int n = std::snprintf(p, 64, "%8.4f ", static_cast<double>(v));
        return p + (n > 0 ? (n < 64 ? n : 63) : 0);
    }
    unsigned long long u = static_cast<unsigned long long>(std::fabs(std::nearbyint(scaled)));
    char digits[24];
    char* q = digits + sizeof digits;
    for (int k = 0; k < 4; ++k) {
        *--q = static_cast<char>('0' + u % 10);
        u /= 10;
    }
    *--q = '.';
    do {
        *--q = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (std::signbit(v)) *--q = '-';
    const size_t length = static_cast<size_t>(digits + sizeof digits - q);
    for (size_t pad = length; pad < 8; ++pad) *p++ = ' ';
    std::memcpy(p, q, length);
    p += length;
    *p++ = ' ';
    return p;
}

// "%d " of i into p; returns the end.
char* formatIndex(char* p, int i)
{
    char digits[16];
    char* q = digits + sizeof digits;
    unsigned int u = i < 0 ? 0u - static_cast<unsigned int>(i) : static_cast<unsigned int>(i);
    do {
        *--q = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (i < 0) *--q = '-';
    const size_t length = static_cast<size_t>(digits + sizeof digits - q);
    std::memcpy(p, q, length);
    p += length;
    *p++ = ' ';
    return p;
}

// A text stream that collects its text in a block of its own and hands each full block to the
// file in one write; it remembers whether any write failed.
class VrmlOut {
public:
    explicit VrmlOut(FILE* file) : _file(file), _end(_block), _ok(true) {}
    VrmlOut(const VrmlOut&) = delete;
    VrmlOut& operator=(const VrmlOut&) = delete;

    void line(const char* text)
    {
        this->text(text);
        newline();
    }
    void text(const char* text)
    {
        const size_t length = std::strlen(text);
        if (length > kRoom) {
            flush();
            if (std::fwrite(text, 1, length, _file) != length) _ok = false;
            return;
        }
        reserve();
        std::memcpy(_end, text, length);
        _end += length;
    }
    void value(float v)
    {
        reserve();
        _end = formatValue(_end, v);
    }
    void index(int i)
    {
        reserve();
        _end = formatIndex(_end, i);
    }
    void newline()
    {
        reserve();
        *_end++ = '\n';
    }
    // Writes what is left, flushes and closes; true when every write and the close succeeded.
    bool close()
    {
        flush();
        if (std::fflush(_file) != 0 || std::ferror(_file)) _ok = false;
        if (std::fclose(_file) != 0) _ok = false;
        _file = nullptr;
        return _ok;
    }

private:
    // Room kept free for one piece of text: a value, an index or a short line.
    static constexpr size_t kRoom = 256;
    static constexpr size_t kBlock = size_t(1) << 16;

    void reserve()
    {
        if (static_cast<size_t>(_block + kBlock - _end) < kRoom) flush();
    }
    void flush()
    {
        const size_t length = static_cast<size_t>(_end - _block);
        if (length > 0 && std::fwrite(_block, 1, length, _file) != length) _ok = false;
        _end = _block;
    }

    FILE* _file;
    char _block[kBlock];
    char* _end;
    bool _ok;
};

// Colours are clamped to [0, 1] on output only; NaN is written as 0.
float clampColor(float v)
{
    if (!(v >= 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

float unchanged(float v)
{
    return v;
}

// A node holding one value list ("  coord Coordinate {", "   point [", the values, "    ]",
// "  }"): a line end after each full tuple; a trailing partial tuple stays unterminated.
void writeValueBlock(VrmlOut& out, const char* node, const char* field, const std::vector<float>& values,
                     size_t perLine, float (*filter)(float))
{
    out.line(node);
    out.line(field);
    for (size_t k = 0; k < values.size(); ++k) {
        out.value(filter(values[k]));
        if (k % perLine == perLine - 1) out.newline();
    }
    out.line("    ]");
    out.line("  }");
}

// The opening line, every entry with a line end after each negative one, then "    ]".
void writeIndexBlock(VrmlOut& out, const char* opening, const std::vector<int>& indices)
{
    out.line(opening);
    for (int i : indices) {
        out.index(i);
        if (i < 0) out.newline();
    }
    out.line("    ]");
}

// "  colorPerVertex TRUE" or "  colorPerVertex FALSE" followed by an empty line.
void writeFlagLine(VrmlOut& out, const char* opening, bool value)
{
    out.text(opening);
    out.line(value ? "TRUE" : "FALSE\n");
}

// The URL as the body of an SFString: '"' and '\' are escaped.
std::string sfStringBody(const char* text)
{
    std::string body;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"' || *p == '\\') body += '\\';
        body += *p;
    }
    return body;
}

}

bool MPG_Ifs::writeVrml(const char* fileName, const char* textureUrl) const
{
    if (fileName == nullptr) return false;
    FILE* file = std::fopen(fileName, "w");
    if (file == nullptr) return false;
    // The block is large: it lives on the heap rather than on the stack.
    std::unique_ptr<VrmlOut> pOut(new VrmlOut(file));
    VrmlOut& out = *pOut;

    out.line("#VRML V2.0 utf8");
    out.line("Shape {");
    out.line(" appearance Appearance {");
    if (textureUrl != nullptr) {
        out.line("  texture ImageTexture {");
        out.text("    url \"");
        out.text(sfStringBody(textureUrl).c_str());
        out.line("\"");
    } else {
        out.line("  material Material {");
        out.line("   ambientIntensity  0.5");
        out.line("   diffuseColor      0.7 0.7 0.7");
    }
    out.line("  }");
    out.line(" }");
    out.line(" geometry IndexedFaceSet {");
    if (!_ccw) out.line("  ccw FALSE");
    if (!_convex) out.line("  convex FALSE");
    if (!_solid) out.line("  solid FALSE");
    if (_creaseAngle > 0.0f) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "  creaseAngle %8.4f", static_cast<double>(_creaseAngle));
        out.line(buf);
    }

    writeValueBlock(out, "  coord Coordinate {", "   point [", _coord_VEC, 3, unchanged);
    writeIndexBlock(out, "  coordIndex [", _coordIndex_VEC);

    if (!_color_VEC.empty()) {
        writeFlagLine(out, "  colorPerVertex ", _colorPerVertex);
        writeValueBlock(out, "  color Color {", "   color [", _color_VEC, 3, clampColor);
        if (!_colorIndex_VEC.empty()) writeIndexBlock(out, "  colorIndex [", _colorIndex_VEC);
    }
    if (!_normal_VEC.empty()) {
        writeFlagLine(out, "  normalPerVertex ", _normalPerVertex);
        writeValueBlock(out, "  normal Normal {", "   vector [", _normal_VEC, 3, unchanged);
        if (!_normalIndex_VEC.empty()) writeIndexBlock(out, "  normalIndex [", _normalIndex_VEC);
    }
    if (!_texCoord_VEC.empty()) {
        writeValueBlock(out, "  texCoord TextureCoordinate {", "   point [", _texCoord_VEC, 2, unchanged);
        if (!_texCoordIndex_VEC.empty()) writeIndexBlock(out, "  texCoordIndex [", _texCoordIndex_VEC);
    }

    out.line(" }");
    out.line("}");
    if (!out.close()) {
        // A failed write leaves no half-written file behind; a device stays where it is.
        std::error_code ec;
        if (std::filesystem::is_regular_file(fileName, ec)) std::remove(fileName);
        return false;
    }
    return true;
}
