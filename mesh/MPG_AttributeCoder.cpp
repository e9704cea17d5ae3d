/*
 * Holds how one attribute is coded and turns it into header bits. Attaching a quantiser sets the
 * bit count, setPredictionWeights then derives the weights from the prediction mode and rounds
 * them to that count, and writeHeader checks its inputs before sending the first bit. The
 * quantisers are only pointed to, not deleted here.
 */
#include "MPG_AttributeCoder.h"

#include <cmath>
#include <cstdint>

#include "MPG_BitWriter.h"
#include "MPG_Quantizer.h"

MPG_AttributeCoder::MPG_AttributeCoder(int kind, int binding, int predictionMode)
    : _kind(kind), _binding(binding), _predictionMode(predictionMode), _pQuantizer(nullptr),
      _pNormalQuantizer(nullptr), _bits(0) {}

MPG_AttributeCoder::~MPG_AttributeCoder() = default;

void MPG_AttributeCoder::setQuantizer(MPG_UniformQuantizer* q) {
    _pQuantizer = q;
    _bits = q != nullptr ? q->getBits() : 0;
}

// Shares _bits with setQuantizer, so the call made last decides the count. A level of 3 gives 2 x
// 3 + 3 = 9 bits.
void MPG_AttributeCoder::setNormalQuantizer(MPG_NormalQuantizer* q) {
    _pNormalQuantizer = q;
    _bits = q != nullptr ? 2 * q->getLevel() + 3 : 0;
}

void MPG_AttributeCoder::setPredictionWeights() {
    _weights_VEC.clear();
    if (_predictionMode == e_PredTree) {
        _weights_VEC = {1.0f};
    } else if (_predictionMode == e_PredParallelogram) {
        _weights_VEC = {1.0f, 1.0f, -1.0f};
    }
    quantizeWeights();
}

void MPG_AttributeCoder::quantizeWeights() {
    const size_t n = _weights_VEC.size();
    if (n == 0) return;
    // The last weight starts at 1 and gives up each rounded weight in turn, so it absorbs the
    // rounding losses. With 2 bits, a first weight of 0.3 scales to 1.2, truncates to 1 and scales
    // back to 0.25, which leaves 0.75 for the last of two.
    _weights_VEC[n - 1] = 1.0f;
    for (size_t i = 0; i + 1 < n; ++i) {
        // In double: at 31 bits a weight of 1 scales to 2^31, past the range of an int.
        float w = static_cast<float>(std::trunc(std::ldexp(static_cast<double>(_weights_VEC[i]), _bits)));
        w = static_cast<float>(std::ldexp(static_cast<double>(w), -_bits));
        _weights_VEC[i] = w;
        _weights_VEC[n - 1] -= w;
    }
}

int MPG_AttributeCoder::getNumberOfComponents() const {
    switch (_kind) {
    case e_AttrCoord:
    case e_AttrNormal:
    case e_AttrColor: return 3;
    case e_AttrTexCoord: return 2;
    default: return 0;
    }
}

namespace {

// Largest field width of a bit count: 5 bits.
const int maxHeaderBits = 31;

// trunc(ldexp(w, bits)) as a 64-bit integer; false when it is not finite or does not fit.
bool scaledWeight(float w, int bits, int64_t& out) {
    const double x = std::trunc(std::ldexp(static_cast<double>(w), bits));
    // The negated range test also refuses a NaN, which fails both comparisons. The limits lie just
    // inside the 64-bit range, which keeps the cast below defined.
    if (!(x > -9.0e18 && x < 9.0e18)) return false;
    out = static_cast<int64_t>(x);
    return true;
}

} // namespace

bool MPG_AttributeCoder::writeHeader(MPG_BitWriter& writer) const {
    if (_kind < e_AttrCoord || _kind > e_AttrTexCoord) return false;

    if (_kind == e_AttrNormal) {
        if (_pNormalQuantizer == nullptr || _predictionMode != e_PredNone) return false;
        const int level = _pNormalQuantizer->getLevel();
        if (level < 0 || level > maxHeaderBits) return false;
        return writer.putBit(false) && writer.putBits(5, level) && writer.putBits(2, e_PredNone);
    }

    const MPG_UniformQuantizer* q = _pQuantizer;
    if (q == nullptr || q->getDimension() != getNumberOfComponents()) return false;
    const int bits = q->getBits();
    if (bits < 0 || bits > maxHeaderBits) return false; // does not fit its 5-bit field
    if (_predictionMode < e_PredNone || _predictionMode > e_PredParallelogram) return false;
    const int n = getNumberOfWeights();
    int64_t scaled[3] = {0, 0, 0};
    if (_predictionMode != e_PredNone) {
        if (n == 0 || n > 3) return false;
        if (_predictionMode == e_PredParallelogram && n != 3) return false;
        for (int i = 0; i + 1 < n; ++i)
            if (!scaledWeight(_weights_VEC[i], bits, scaled[i])) return false;
    }

    const float extent = q->getMaxExtent();
    // A box at the origin with extent 1 costs a single 0 bit; any other box sends a 1, then its
    // minimum and extent as floats.
    bool unitBox = extent == 1.0f;
    for (float m : q->getMin())
        if (m != 0.0f) unitBox = false;
    if (!writer.putBit(!unitBox)) return false;
    if (!unitBox) {
        for (float m : q->getMin())
            if (!writer.putFloat(m)) return false;
        if (!writer.putFloat(extent)) return false;
    }
    if (!writer.putBits(5, bits) || !writer.putBits(2, _predictionMode)) return false;
    if (_predictionMode == e_PredNone) return true;
    if (!writer.putBits(2, n)) return false;
    // The last weight is not sent, since the sum of 1 determines it. The three bits beyond the
    // fraction hold the sign and whole part: at 10 bits a weight of 1 is 1024 in a 13-bit field.
    for (int i = 0; i + 1 < n; ++i)
        if (!writer.putBits(bits + 3, scaled[i])) return false;
    return true;
}
