/*
 * Turns float points and unit normals into integer codes and back. For points, a box is fitted
 * first and coding then scales each component by one padded extent. Encoding and decoding both
 * rebuild that scale from the stored box and bit count, so codes decode correctly only with the
 * same box and bits. Normals need no box: a code joins the octant of the signs to a triangular
 * cell on that octant's face. The indexed variants first expand the indexed tuples into a flat
 * array and then take the ordinary path. The list encoders also reconstruct what they coded and
 * keep the mean and maximum error.
 */
#include "MPG_Quantizer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// MPG_UniformQuantizer

MPG_UniformQuantizer::MPG_UniformQuantizer(int dimensions, int bits)
    : _min_VEC(static_cast<size_t>(std::max(dimensions, 0)), 0.0f),
      _extent_VEC(static_cast<size_t>(std::max(dimensions, 0)), 0.0f), _bits(bits), _meanError(0.0f),
      _maxError(0.0f)
{
}

MPG_UniformQuantizer::~MPG_UniformQuantizer() = default;

float MPG_UniformQuantizer::getMaxExtent() const
{
    float maxExtent = 0.0f;
    for (float e : _extent_VEC) maxExtent = std::max(maxExtent, e);
    return maxExtent;
}

void MPG_UniformQuantizer::growBox(int n, const float* values)
{
    const int dim = getDimension();
    if (n <= 0 || values == nullptr) return;
    for (int p = 0; p < n; ++p) {
        const float* v = values + static_cast<size_t>(p) * dim;
        for (int i = 0; i < dim; ++i) {
            // A NaN difference fails both comparisons below, so a NaN component leaves the box as
            // it is.
            const float diff = v[i] - _min_VEC[i];
            if (diff >= 0.0f) {
                if (diff > _extent_VEC[i]) _extent_VEC[i] = diff;
            } else if (diff < 0.0f) {
                // The upper end must stay put when the minimum moves down: with min 2 and extent
                // 3, a value of 1 gives min 1 and extent 4, still ending at 5.
                _extent_VEC[i] += -diff;
                _min_VEC[i] = v[i];
            }
        }
    }
}

void MPG_UniformQuantizer::fitBoundingBox(int n, const float* values)
{
    const int dim = getDimension();
    if (n <= 0 || values == nullptr || dim <= 0) return;
    // Starting from the first point drops the previous box; growBox alone would keep it, including
    // the origin that a new quantiser starts with.
    for (int i = 0; i < dim; ++i) {
        _min_VEC[i] = values[i];
        _extent_VEC[i] = 0.0f;
    }
    growBox(n, values);
    const float largest = getMaxExtent();
    // The margin is 5% of the largest extent, or 0.05 when all points coincide. With extents 10
    // and 0, delta is 0.5, and the flat dimension becomes 1 wide, centred on its value.
    const float delta = largest != 0.0f ? largest * 0.05f : 0.05f;
    for (int i = 0; i < dim; ++i) {
        if (_extent_VEC[i] == 0.0f) {
            _min_VEC[i] -= delta;
            _extent_VEC[i] = 2.0f * delta;
        }
    }
}

void MPG_UniformQuantizer::fitBoundingBox(const std::vector<float>& values)
{
    const int dim = getDimension();
    if (dim <= 0) return;
    fitBoundingBox(static_cast<int>(values.size() / dim), values.data());
}

bool MPG_UniformQuantizer::paddedStep(int maxBits, float& d, float& W) const
{
    const float S = getMaxExtent();
    if (!(S > 0.0f) || _bits <= 0 || _bits > maxBits) return false;
    // d is S / 2^(bits + 1). With S = 8 and 2 bits, d is 1 and W is 10, so each of the 4 steps
    // spans 2.5.
    d = static_cast<float>(std::ldexp(static_cast<double>(S), -(_bits + 1)));
    W = S + 2 * d;
    return true;
}

bool MPG_UniformQuantizer::hasFiniteBox() const
{
    for (size_t i = 0; i < _min_VEC.size(); ++i)
        if (!std::isfinite(_min_VEC[i]) || !std::isfinite(_extent_VEC[i])) return false;
    const float S = getMaxExtent();
    const float d = static_cast<float>(std::ldexp(static_cast<double>(S), -(_bits + 1)));
    // The padding is added in float, so the sum can overflow even when S itself is finite.
    return std::isfinite(S + 2 * d);
}

bool MPG_UniformQuantizer::quantize(const float* values, int* codes, int n)
{
    float d = 0.0f;
    float W = 0.0f;
    // Codes are ints: more than 31 bits cannot be represented.
    if (!paddedStep(31, d, W) || !hasFiniteBox()) return false;
    const int dim = getDimension();
    const int64_t lastCode = (int64_t(1) << _bits) - 1;

    _meanError = 0.0f;
    _maxError = 0.0f;
    for (int p = 0; p < n; ++p) {
        const float* v = values + static_cast<size_t>(p) * dim;
        int* c = codes + static_cast<size_t>(p) * dim;
        float sum = 0.0f;
        for (int i = 0; i < dim; ++i) {
            float f = ((v[i] - _min_VEC[i]) + d) / W;
            // The negated test also catches NaN, which takes code 0.
            if (!(f >= 0.0f)) f = 0.0f;
            if (f > 1.0f) f = 1.0f;
            // 64-bit intermediate: with 31 bits, f = 1 scales to 2^31.
            int64_t code = static_cast<int64_t>(std::floor(std::ldexp(f, _bits)));
            // f = 1 scales to 2^bits, one past the last code: with 2 bits, 4 becomes 3.
            if (code > lastCode) code = lastCode;
            c[i] = static_cast<int>(code);
            // The same expression as in dequantize, so the error is measured against the value a
            // decoder gets.
            const float r = static_cast<float>(std::ldexp(static_cast<double>(code), -_bits) * W +
                                               _min_VEC[i] - d);
            const float err = r - v[i];
            sum += err * err;
        }
        // A NaN sum fails the test and counts as error 0, so it does not spread into the mean and
        // maximum.
        const float e = sum > 0.0f ? std::sqrt(sum) : 0.0f;
        _maxError = std::max(_maxError, e);
        _meanError += e;
    }
    if (n > 0) {
        _meanError = (_meanError / n) / W;
        _maxError = _maxError / W;
    }
    return true;
}

bool MPG_UniformQuantizer::dequantize(const int* codes, float* values, int n) const
{
    float d = 0.0f;
    float W = 0.0f;
    // The limit is 30 here, not 31 as in quantize, because lastCode is shifted as an int.
    if (!paddedStep(30, d, W)) return false;
    const int dim = getDimension();
    const int lastCode = (1 << _bits) - 1;
    for (int p = 0; p < n; ++p) {
        for (int i = 0; i < dim; ++i) {
            const size_t k = static_cast<size_t>(p) * dim + i;
            // Codes outside the grid are clamped: a negative one decodes as 0, one too large as
            // the last code.
            const int code = std::min(std::max(codes[k], 0), lastCode);
            values[k] = static_cast<float>(std::ldexp(static_cast<double>(code), -_bits) * W +
                                           _min_VEC[i] - d);
        }
    }
    return true;
}

int MPG_UniformQuantizer::quantizeValue(float fraction, int bits)
{
    // floor rounds toward minus infinity: with 4 bits, 0.3 gives 4 and -0.3 gives -5.
    const double scaled = std::floor(std::ldexp(static_cast<double>(fraction), bits));
    // Out-of-range and NaN results are limited to the int range instead of overflowing.
    if (!(scaled >= static_cast<double>(INT_MIN))) return scaled > 0 ? INT_MAX : INT_MIN;
    if (scaled > static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(scaled);
}

float MPG_UniformQuantizer::dequantizeValue(int code, int bits)
{
    return static_cast<float>(std::ldexp(static_cast<double>(code), -bits));
}

bool MPG_UniformQuantizer::quantizeVector(const std::vector<float>& values, std::vector<int>& codes)
{
    const int dim = getDimension();
    codes.clear();
    if (dim <= 0) return false;
    const size_t n = values.size() / dim;
    codes.resize(n * dim);
    if (!quantize(values.data(), codes.data(), static_cast<int>(n))) {
        // A failed call leaves codes empty rather than filled with the zeros from the resize.
        codes.clear();
        return false;
    }
    return true;
}

namespace {
// The tuples named by the entries >= 0 of indices, one per corner. False when an entry names
// no whole tuple of values.
bool gatherIndexed(const std::vector<float>& values, const std::vector<int>& indices, int dim,
                   std::vector<float>& gathered)
{
    gathered.clear();
    if (dim <= 0) return false;
    const size_t count = values.size() / dim;
    gathered.reserve(indices.size() * dim);
    // Order and repeats are kept, so indices 2, 0, -1, 2 gather tuples 2, 0, 2, and a shared value
    // is coded once per corner.
    for (int index : indices) {
        if (index < 0) continue;
        if (static_cast<size_t>(index) >= count) return false;
        const float* v = values.data() + static_cast<size_t>(index) * dim;
        gathered.insert(gathered.end(), v, v + dim);
    }
    return true;
}
}

bool MPG_UniformQuantizer::quantizeIndexed(const std::vector<float>& values,
                                           const std::vector<int>& indices, std::vector<int>& codes)
{
    std::vector<float> gathered;
    if (!gatherIndexed(values, indices, getDimension(), gathered)) {
        codes.clear();
        return false;
    }
    return quantizeVector(gathered, codes);
}

bool MPG_UniformQuantizer::dequantizeVector(const std::vector<int>& codes, std::vector<float>& values) const
{
    const int dim = getDimension();
    // Sized before the checks, so after a failure, or for a trailing partial point, the values are
    // zeros.
    values.assign(codes.size(), 0.0f);
    if (dim <= 0) return false;
    return dequantize(codes.data(), values.data(), static_cast<int>(codes.size() / dim));
}

// ---------------------------------------------------------------------------------------------
// MPG_NormalQuantizer

namespace {
// The level used for the arithmetic: a negative level works as 0, and above 14 the codes
// (2 x level + 3 bits) no longer fit an int.
int usableLevel(int level)
{
    return std::min(std::max(level, 0), 14);
}
}

MPG_NormalQuantizer::MPG_NormalQuantizer(int bits)
    : _level((bits - 3) / 2), _bits(0), _meanError(0.0f), _maxError(0.0f)
{
    // An even count loses a bit: 10 gives level 3 and 9 bits.
    _bits = _level < 0 ? 3 : 2 * _level + 3;
}

MPG_NormalQuantizer::~MPG_NormalQuantizer() = default;

void MPG_NormalQuantizer::setBits(int bits)
{
    // An even count is kept here, unlike in the constructor: after setBits(10), getBits returns 10
    // while the level 3 codes occupy 9 bits.
    _bits = bits;
    _level = (bits - 3) / 2;
}

int MPG_NormalQuantizer::quantize(const float n[3]) const
{
    const int L = usableLevel(_level);
    int octant = 0;
    if (n[0] < 0.0f) octant |= 4;
    if (n[1] < 0.0f) octant |= 2;
    if (n[2] < 0.0f) octant |= 1;
    const float x = std::fabs(n[0]);
    const float y = std::fabs(n[1]);
    const float z = std::fabs(n[2]);

    const int r = 1 << L;
    // Scales the absolute components to sum to r, which projects the normal onto the octahedron
    // face, cut into r steps per edge.
    const float s = r / (x + y + z);
    const float fa = x * s;
    const float fb = y * s;
    // Taken as the remainder instead of z * s, so the three coordinates still add up to r after
    // rounding.
    const float fc = r - x * s - y * s;
    int a = 0;
    int b = 0;
    int c = r;
    // A zero or non-finite normal has no cell; it takes the first cell of its octant rather
    // than converting a NaN or an infinity to int.
    if (std::isfinite(fa) && std::isfinite(fb) && std::isfinite(fc)) {
        a = static_cast<int>(fa);
        b = static_cast<int>(fb);
        c = static_cast<int>(fc);
    }
    // The upper, inverted triangle of its square.
    const int flag = (r - a - b - c == 2) ? 1 : 0;
    if (flag == 0) {
        // The far vertex and the far edge belong to the last cell.
        if (a == r) {
            --a;
        } else if (a + b == r) {
            --b;
        }
    }
    // Row b holds 2 * (r - b) - 1 cells, so it starts at b * (2r - b): for r = 4 the rows start at
    // 0, 7, 12 and 15, with 16 cells in all. The example above lands in cell 3.
    const int cell = b * (2 * r - b) + 2 * a + flag;
    return cell | (octant << (2 * L));
}

void MPG_NormalQuantizer::dequantize(int code, float out[3]) const
{
    const int L = usableLevel(_level);
    const int r = 1 << L;
    const int g = code & ((1 << (2 * L)) - 1);
    // Inverts the row start b * (2r - b) by solving the quadratic and truncating: for r = 4, g =
    // 14 gives 4 - sqrt(2) = 2.59, so row 2, which starts at 12.
    const int b = static_cast<int>(r - std::sqrt(static_cast<double>(r) * r - g));
    const int gRow = g - b * (2 * r - b);
    const int a = gRow >> 1;
    const int flag = gRow & 1;

    const float inv = 1.0f / r;
    // Sums the coordinates of the triangle's three corners, which is three times its centre; hence
    // x + y + z = 3 and z follows from the other two. The final scaling to unit length removes the
    // factor.
    float x = ((a + flag) + (a + 1) + a) * inv;
    float y = ((b + flag) + b + (b + 1)) * inv;
    float z = 3 - x - y;
    const int octant = (code >> (2 * L)) & 7;
    if (octant & 4) x = -x;
    if (octant & 2) y = -y;
    if (octant & 1) z = -z;
    const float scale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(x * x + y * y + z * z)));
    out[0] = x * scale;
    out[1] = y * scale;
    out[2] = z * scale;
}

bool MPG_NormalQuantizer::quantizeList(const float* normals, int* codes, int n)
{
    _meanError = 0.0f;
    _maxError = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float* v = normals + static_cast<size_t>(i) * 3;
        codes[i] = quantize(v);
        float rec[3];
        dequantize(codes[i], rec);
        // 1 minus the dot product is 0 for a perfect match, provided the input has unit length; a
        // longer input can make it negative, which lowers the mean but not the maximum.
        float err = 1.0f;
        err -= rec[0] * v[0];
        err -= rec[1] * v[1];
        err -= rec[2] * v[2];
        _maxError = std::max(_maxError, err);
        _meanError += err;
    }
    if (n > 0) _meanError = _meanError / n;
    return true;
}

bool MPG_NormalQuantizer::quantizeVector(const std::vector<float>& normals, std::vector<int>& codes)
{
    const size_t n = normals.size() / 3;
    codes.assign(n, 0);
    return quantizeList(normals.data(), codes.data(), static_cast<int>(n));
}

bool MPG_NormalQuantizer::quantizeIndexed(const std::vector<float>& normals,
                                          const std::vector<int>& indices, std::vector<int>& codes)
{
    std::vector<float> gathered;
    // On a bad index the partly gathered normals are dropped and codes ends up empty.
    if (!gatherIndexed(normals, indices, 3, gathered)) {
        codes.clear();
        return false;
    }
    return quantizeVector(gathered, codes);
}
