// The flattened VRML97 file: one Shape holding one IndexedFaceSet.

#include "MPG_Ifs.h"

#include "COM_File.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace {

// Number of decimal digits of u.
size_t decimalLength(unsigned long long u)
{
    for (size_t n = 1;; n += 4) {
        if (u < 10) return n;
        if (u < 100) return n + 1;
        if (u < 1000) return n + 2;
        if (u < 10000) return n + 3;
        u /= 10000;
    }
}

const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of u so that they end just before end.
void writeDigits(char* end, unsigned long long u)
{
    while (u >= 100) {
        const size_t pair = static_cast<size_t>(u % 100) * 2;
        u /= 100;
        end -= 2;
        end[0] = kDigitPairs[pair];
        end[1] = kDigitPairs[pair + 1];
    }
    if (u >= 10) {
        end[-2] = kDigitPairs[u * 2];
        end[-1] = kDigitPairs[u * 2 + 1];
    } else {
        end[-1] = static_cast<char>('0' + u);
    }
}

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
    const unsigned long long u = static_cast<unsigned long long>(std::fabs(std::nearbyint(scaled)));
    // Sign, integer digits, the point and four decimals, right-aligned in eight columns.
    const unsigned long long whole = u / 10000;
    const unsigned fraction = static_cast<unsigned>(u % 10000);
    const bool negative = std::signbit(v);
    const size_t wholeLength = decimalLength(whole);
    const size_t length = wholeLength + 5 + (negative ? 1 : 0);
    for (size_t pad = length; pad < 8; ++pad) *p++ = ' ';
    if (negative) *p++ = '-';
    writeDigits(p + wholeLength, whole);
    p += wholeLength;
    *p++ = '.';
    p[0] = kDigitPairs[(fraction / 100) * 2];
    p[1] = kDigitPairs[(fraction / 100) * 2 + 1];
    p[2] = kDigitPairs[(fraction % 100) * 2];
    p[3] = kDigitPairs[(fraction % 100) * 2 + 1];
    p[4] = ' ';
    return p + 5;
}

// "%d " of i into p; returns the end.
char* formatIndex(char* p, int i)
{
    const unsigned int u = i < 0 ? 0u - static_cast<unsigned int>(i) : static_cast<unsigned int>(i);
    if (i < 0) *p++ = '-';
    const size_t length = decimalLength(u);
    writeDigits(p + length, u);
    p += length;
    *p++ = ' ';
    return p;
}

// A text stream that collects its text in a block of its own and hands each full block to the
// file in one write; it remembers whether any write failed.
class VrmlOut {
public:
    VrmlOut() : _file(nullptr), _end(_block), _ok(true) {}
    VrmlOut(const VrmlOut&) = delete;
    VrmlOut& operator=(const VrmlOut&) = delete;

    void open(FILE* file) { _file = file; }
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
    // Everything that allocates comes before the file is opened, so that memory exhaustion
    // leaves no empty file behind. The block is large: it lives on the heap, not on the stack.
    std::unique_ptr<VrmlOut> pOut(new VrmlOut());
    VrmlOut& out = *pOut;
    const std::string url = textureUrl != nullptr ? sfStringBody(textureUrl) : std::string();
    FILE* file = COM_OpenFile(fileName, "w");
    if (file == nullptr) return false;
    out.open(file);

    out.line("#VRML V2.0 utf8");
    out.line("Shape {");
    out.line(" appearance Appearance {");
    if (textureUrl != nullptr) {
        out.line("  texture ImageTexture {");
        out.text("    url \"");
        out.text(url.c_str());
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
