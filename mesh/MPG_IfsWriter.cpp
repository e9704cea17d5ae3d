// The flattened VRML97 file: one Shape holding one IndexedFaceSet.

#include "MPG_Ifs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// A text stream that remembers whether any write failed.
class VrmlOut {
public:
    explicit VrmlOut(FILE* file) : _file(file), _ok(true)
    {
        // A large buffer keeps million-triangle files fast.
        std::setvbuf(_file, nullptr, _IOFBF, 1 << 20);
    }
    VrmlOut(const VrmlOut&) = delete;
    VrmlOut& operator=(const VrmlOut&) = delete;

    void line(const char* text)
    {
        if (std::fputs(text, _file) < 0 || std::fputc('\n', _file) == EOF) _ok = false;
    }
    void text(const char* text)
    {
        if (std::fputs(text, _file) < 0) _ok = false;
    }
    void value(float v)
    {
        if (std::fprintf(_file, "%8.4f ", static_cast<double>(v)) < 0) _ok = false;
    }
    void index(int i)
    {
        // "%d " without the cost of the format parser.
        char buf[16];
        char* end = buf + sizeof buf;
        char* p = end;
        *--p = ' ';
        unsigned int u = i < 0 ? 0u - static_cast<unsigned int>(i) : static_cast<unsigned int>(i);
        do {
            *--p = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (i < 0) *--p = '-';
        if (std::fwrite(p, 1, static_cast<size_t>(end - p), _file) != static_cast<size_t>(end - p)) _ok = false;
    }
    void newline()
    {
        if (std::fputc('\n', _file) == EOF) _ok = false;
    }
    // Flushes and closes; true when every write and the close succeeded.
    bool close()
    {
        if (std::fflush(_file) != 0 || std::ferror(_file)) _ok = false;
        if (std::fclose(_file) != 0) _ok = false;
        _file = nullptr;
        return _ok;
    }

private:
    FILE* _file;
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
    VrmlOut out(file);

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
