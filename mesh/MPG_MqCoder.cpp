/*
 * Adaptive binary arithmetic encoder in the MQ style, with the context models it adapts and the
 * routines that turn quantised integers into coded bits. Each context holds a state number, its
 * more probable symbol and a cached Qe; the contexts are globals, so resetAllContexts has to bring
 * them to the same start that a decoder assumes. Bits narrow the interval kept in _a and _c,
 * renormalize shifts out finished bits, and byteOut passes them through one pending byte to the
 * buffer. A stream runs from init to flush.
 */
#include "MPG_MqCoder.h"

#include <cstdlib>

#include "MPG_Attributes.h"
#include "MPG_ByteBuffer.h"

// Contexts cache the shifted Qe, so a new shift reaches a context only at its next reset or
// update.
int mqQeShift = 0;

static_assert(sizeof(mqStateTable) / sizeof(mqStateTable[0]) == 46, "46 states");
static_assert(mqStateTable[45].qe == 0x0001 && mqStateTable[45].nmps == 45, "last state");

void MPG_MqContext::reset() {
    _state = 0;
    _mps = 0;
    _qe = mqStateTable[0].qe << mqQeShift;
}

void MPG_MqContext::update(int bit) {
    const MPG_MqState& row = mqStateTable[_state];
    if (bit == _mps) {
        _state = static_cast<int16_t>(row.nmps);
    } else {
        // row still refers to the old state, whose switch flag of 1 flips the more probable
        // symbol.
        _mps = static_cast<int16_t>(_mps ^ row.sw);
        _state = static_cast<int16_t>(row.nlps);
    }
    _qe = mqStateTable[_state].qe << mqQeShift;
}

MPG_MqContext ctxLastComponent;
MPG_MqContext ctxTriangleRun;
MPG_MqContext ctxTriangleLeaf;
MPG_MqContext ctxAllTriangles;
MPG_MqContext ctxMarching[2];
MPG_MqContext ctxPolygonEdge[2];
// 32 bit planes for each component: 3 x 32 here, 1 x 32 for normals, 2 x 32 for texture
// coordinates.
MPG_MqContext ctxCoordBits[96];
MPG_MqContext ctxNormalBits[32];
MPG_MqContext ctxColorBits[96];
MPG_MqContext ctxTexCoordBits[64];
MPG_MqContext ctxVgSimple;
MPG_MqContext ctxVgLast;
MPG_MqContext ctxVgForward;
MPG_MqContext ctxVgLoopIndex;
MPG_MqContext ctxVgRunLength;
MPG_MqContext ctxVgLeaf;
MPG_MqContext ctxVgLoop;
MPG_MqContext ctxStitchAny;
MPG_MqContext ctxStitchCommand;
MPG_MqContext ctxStitchKind[2];
MPG_MqContext ctxStitchPushLength;
MPG_MqContext ctxStitchLength;
MPG_MqContext ctxStitchStackIndex;
MPG_MqContext ctxStitchSign;
MPG_MqContext ctxStitchPush;
MPG_MqContext ctxStitchReverse;
MPG_MqContext ctxSpare1;
MPG_MqContext ctxSpare2;
MPG_MqContext ctxForestEdge;
MPG_MqContext ctxSpare3;

namespace {

struct ContextBlock {
    MPG_MqContext* first;
    int count;
};

// Declaration order, which is also the reset order.
const ContextBlock allContexts[] = {
    {&ctxLastComponent, 1}, {&ctxTriangleRun, 1},   {&ctxTriangleLeaf, 1},    {&ctxAllTriangles, 1},
    {ctxMarching, 2},       {ctxPolygonEdge, 2},    {ctxCoordBits, 96},       {ctxNormalBits, 32},
    {ctxColorBits, 96},     {ctxTexCoordBits, 64},  {&ctxVgSimple, 1},        {&ctxVgLast, 1},
    {&ctxVgForward, 1},     {&ctxVgLoopIndex, 1},   {&ctxVgRunLength, 1},     {&ctxVgLeaf, 1},
    {&ctxVgLoop, 1},        {&ctxStitchAny, 1},     {&ctxStitchCommand, 1},   {ctxStitchKind, 2},
    {&ctxStitchPushLength, 1}, {&ctxStitchLength, 1}, {&ctxStitchStackIndex, 1}, {&ctxStitchSign, 1},
    {&ctxStitchPush, 1},    {&ctxStitchReverse, 1}, {&ctxSpare1, 1},          {&ctxSpare2, 1},
    {&ctxForestEdge, 1},    {&ctxSpare3, 1}};

// Counts table entries, not contexts: the 30 blocks cover 317 contexts. A context left out of the
// table would keep its adapted state across resets.
static_assert(sizeof(allContexts) / sizeof(allContexts[0]) == 30, "30 contexts");

} // namespace

void resetAllContexts() {
    for (const ContextBlock& block : allContexts)
        for (int i = 0; i < block.count; ++i) block.first[i].reset();
}

MPG_MqCoder::MPG_MqCoder() : _c(0), _a(0x8000), _b(0), _ct(12), _firstByte(1), _pBuffer(nullptr) {}

void MPG_MqCoder::init() {
    _c = 0;
    _a = 0x8000;
    _b = 0;
    _ct = 12;
    _firstByte = 1;
}

void MPG_MqCoder::renormalize() {
    // Shifts at least once, and needs _a nonzero or the loop would not end.
    do {
        _a <<= 1;
        _c <<= 1;
        if (--_ct == 0) byteOut();
    } while (_a < 0x8000);
}

void MPG_MqCoder::byteOut() {
    // _b is held back so that a carry out of _c can still be added to it. An 0xFF cannot take one,
    // so the byte after it receives 7 new bits, with its top bit left as room for the carry.
    bool afterFF = _b == 0xFF;
    if (!afterFF) {
        if (_c >= 0x8000000u) { // carry into the pending byte
            ++_b;
            if (_b == 0xFF) {
                // The carry is now in _b, so it is removed before _c >> 20 would count it again.
                // For example, 0xFE plus a carry becomes 0xFF and the 7-bit branch follows.
                _c &= 0x7FFFFFFu;
                afterFF = true;
            }
        }
    }
    outputByte(_b);
    if (afterFF) {
        _b = static_cast<int>(_c >> 20);
        _c &= 0xFFFFFu;
        _ct = 7;
    } else {
        _b = static_cast<int>((_c >> 19) & 0xFFu);
        _c &= 0x7FFFFu;
        _ct = 8;
    }
}

void MPG_MqCoder::outputByte(int byte) {
    // The first byte out is the placeholder that init put in _b, not data.
    if (_firstByte) {
        _firstByte = 0;
        return;
    }
    if (_pBuffer != nullptr) _pBuffer->appendByte(static_cast<uint8_t>(byte ^ 0xFF));
}

void MPG_MqCoder::flush() {
    // Rounds _c up to a multiple of 0x4000, which stays inside an interval of at least 0x8000. The
    // two shifts of _a then force 15 and 3 renormalization steps to push the remaining bits out.
    _c = (_c + 0x4000u) & 0xFFFFC000u;
    _a >>= 15;
    renormalize();
    _a >>= 3;
    renormalize();
    outputByte(_b);
    outputByte(0);
}

namespace {

// Indexed by valueKind, so the order must match the e_Value constants.
MPG_MqContext* const valueContexts[4] = {ctxCoordBits, ctxNormalBits, ctxColorBits, ctxTexCoordBits};

} // namespace

bool codeQuantizedValues(MPG_MqCoder& coder, int bits, const int* values, int n, int valueKind) {
    if (valueKind < 0 || valueKind > 3 || n < 0 || n > MPG_kValueInts[valueKind] || bits < 0 ||
        bits > 32)
        return false;
    if (n > 0 && values == nullptr) return false;
    // All values are checked before the first bit is coded, so a refusal leaves coder and contexts
    // untouched. Magnitudes are taken in 64 bits because that of the smallest int does not fit in
    // an int.
    for (int i = 0; i < n; ++i) {
        const int64_t m = std::llabs(static_cast<int64_t>(values[i]));
        if (bits < 32 && m >= (int64_t{1} << bits)) return false;
    }
    MPG_MqContext* contexts = valueContexts[valueKind];
    for (int i = 0; i < n; ++i) {
        const int64_t m = std::llabs(static_cast<int64_t>(values[i]));
        for (int p = bits - 1; p >= 0; --p) {
            const int64_t a = m >> p;
            const int bit = static_cast<int>(a & 1);
            // Above 1, a higher bit was already set and this one goes out without a context. With
            // bits = 4, -5 gives context bits 0 and 1, the sign 1, then bypass bits 0 and 1. A
            // zero value has no sign bit.
            if (a > 1) {
                coder.codeBypassBit(bit);
            } else {
                coder.codeBit(bit, contexts[i * 32 + p]);
                if (a == 1) coder.codeBypassBit(values[i] < 0 ? 1 : 0);
            }
        }
    }
    return true;
}

bool codeCoordValues(MPG_MqCoder& coder, int bits, const int* values) {
    return codeQuantizedValues(coder, bits, values, 3, e_ValueCoord);
}

bool codeNormalValues(MPG_MqCoder& coder, int bits, const int* values) {
    return codeQuantizedValues(coder, bits, values, 1, e_ValueNormal);
}

bool codeColorValues(MPG_MqCoder& coder, int bits, const int* values) {
    return codeQuantizedValues(coder, bits, values, 3, e_ValueColor);
}

bool codeTexCoordValues(MPG_MqCoder& coder, int bits, const int* values) {
    return codeQuantizedValues(coder, bits, values, 2, e_ValueTexCoord);
}

bool codeRawValues(MPG_MqCoder& coder, int bits, const int* values, int n) {
    if (bits < 0 || bits > 32 || n < 0 || (n > 0 && values == nullptr)) return false;
    for (int i = 0; i < n; ++i) {
        // Sends the low bits in two's complement, highest first, without a range check: at 4 bits,
        // -1 goes out as 1111 and 18 as 0010.
        const uint32_t v = static_cast<uint32_t>(values[i]);
        for (int p = bits - 1; p >= 0; --p) coder.codeBypassBit(static_cast<int>((v >> p) & 1u));
    }
    return true;
}
