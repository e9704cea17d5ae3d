#ifndef MPG_UNARYCODE_H
#define MPG_UNARYCODE_H

#include "MPG_MqCoder.h"

// Counts coded bit by bit in one context, as the connectivity coders write run lengths, stitch
// lengths and stack positions.

// n zero bits, then a one (nothing but the one for n <= 0).
inline void MPG_codeUnary(MPG_MqCoder& coder, long long n, MPG_MqContext& context) {
    for (long long t = 0; t < n; ++t) coder.codeBit(0, context);
    coder.codeBit(1, context);
}

// value among count choices 0 .. count - 1: as MPG_codeUnary, but the last choice needs no
// closing one (count - 1 zeros say it), and a single choice codes nothing.
inline void MPG_codeTruncatedUnary(MPG_MqCoder& coder, int value, int count, MPG_MqContext& context) {
    for (int t = 0; t <= value && t + 1 != count; ++t) coder.codeBit(t >= value ? 1 : 0, context);
}

#endif
