#ifndef MPG_MQCODER_H
#define MPG_MQCODER_H

#include <cstdint>

class MPG_ByteBuffer;

// One row of the probability-estimation table: Qe, next state after an MPS, next state after
// an LPS, and whether an LPS switches the MPS.
struct MPG_MqState {
    uint16_t qe;
    uint16_t nmps;
    uint16_t nlps;
    uint16_t sw;
};

// States 0..45 of the MQ-coder probability-estimation table of JPEG 2000.
constexpr MPG_MqState mqStateTable[46] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
    {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
    {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
    {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
    {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
    {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
    {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
    {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
    {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
    {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}};

// Global shift applied to every context's Qe; never changed.
extern int mqQeShift;

// Adaptive probability state of one binary decision.
class MPG_MqContext {
public:
    // Constant-initialised, so the global contexts are ready before any dynamic initialiser runs.
    constexpr MPG_MqContext() : _qe(mqStateTable[0].qe), _state(0), _mps(0) {}
    // State 0, MPS 0.
    void reset();
    // Moves to the next state after a symbol that led to renormalisation.
    void update(int bit);

    int _qe;
    int16_t _state;
    int16_t _mps;
};

// MQ binary arithmetic encoder. Output bytes are complemented, the first byte-out is dropped and
// the body ends with its own flush, so every body ends in 0xFF.
class MPG_MqCoder {
public:
    MPG_MqCoder();

    void attach(MPG_ByteBuffer* buffer) { _pBuffer = buffer; }
    void start() { init(); }
    void codeBit(int bit, MPG_MqContext& context) { encode(bit, context); }
    // A unary number: n 0-bits, then a 1, all in one context.
    void codeUnary(long long n, MPG_MqContext& context) {
        for (long long t = 0; t < n; ++t) encode(0, context);
        encode(1, context);
    }
    // r of count choices, truncated unary: r 0-bits and a closing 1, which the last choice
    // (count - 1) leaves out.
    void codeTruncatedUnary(int r, int count, MPG_MqContext& context) {
        for (int t = 0; t <= r && t + 1 != count; ++t) encode(t >= r ? 1 : 0, context);
    }
    // An equiprobable bit with a fixed estimate; touches no context.
    void codeBypassBit(int bit) { encodeEquiprobable(bit); }
    void finish() { flush(); }

private:
    // Qe of the equiprobable estimate.
    static constexpr int kBypassQe = 0x5601;

    void init();
    // Inline: every coded bit of a body passes through one of these two.
    void encode(int bit, MPG_MqContext& context) {
        const int qe = context._qe;
        const int x = static_cast<unsigned>(_a) < 2u * static_cast<unsigned>(qe) ? 1 : 0;
        if (bit == (context._mps ^ x)) {
            _c += static_cast<uint32_t>(qe);
            _a -= qe;
        } else {
            _a = qe;
        }
        if (_a < 0x8000) {
            context.update(bit);
            renormalize();
        }
    }
    void encodeEquiprobable(int bit) {
        const int x = static_cast<unsigned>(_a) < 2u * kBypassQe ? 1 : 0;
        if (bit == x) {
            _c += kBypassQe;
            _a -= kBypassQe;
        } else {
            _a = kBypassQe;
        }
        if (_a < 0x8000) renormalize();
    }
    void renormalize();
    void byteOut();
    void outputByte(int byte);
    void flush();

    uint32_t _c;
    int _a;
    int _b;
    int _ct;
    int _firstByte;
    MPG_ByteBuffer* _pBuffer;
};

// The process-wide contexts, reset at the start of every coded body.
extern MPG_MqContext ctxLastComponent;
extern MPG_MqContext ctxTriangleRun;
extern MPG_MqContext ctxTriangleLeaf;
extern MPG_MqContext ctxAllTriangles;
extern MPG_MqContext ctxMarching[2];
extern MPG_MqContext ctxPolygonEdge[2];
extern MPG_MqContext ctxCoordBits[96];
extern MPG_MqContext ctxNormalBits[32];
extern MPG_MqContext ctxColorBits[96];
extern MPG_MqContext ctxTexCoordBits[64];
extern MPG_MqContext ctxVgSimple;
extern MPG_MqContext ctxVgLast;
extern MPG_MqContext ctxVgForward;
extern MPG_MqContext ctxVgLoopIndex;
extern MPG_MqContext ctxVgRunLength;
extern MPG_MqContext ctxVgLeaf;
extern MPG_MqContext ctxVgLoop;
extern MPG_MqContext ctxStitchAny;
extern MPG_MqContext ctxStitchCommand;
extern MPG_MqContext ctxStitchKind[2];
extern MPG_MqContext ctxStitchPushLength;
extern MPG_MqContext ctxStitchLength;
extern MPG_MqContext ctxStitchStackIndex;
extern MPG_MqContext ctxStitchSign;
extern MPG_MqContext ctxStitchPush;
extern MPG_MqContext ctxStitchReverse;
extern MPG_MqContext ctxSpare1;
extern MPG_MqContext ctxSpare2;
extern MPG_MqContext ctxForestEdge;
extern MPG_MqContext ctxSpare3;

// Puts every global context back into state 0 with MPS 0.
void resetAllContexts();

// Value kinds of codeQuantizedValues, selecting the context array.
enum MPG_ValueKind { e_ValueCoord = 0, e_ValueNormal = 1, e_ValueColor = 2, e_ValueTexCoord = 3 };

// Codes n values (n <= 3, one block of 32 contexts per component) from bit bits-1 down: bits up
// to and including the leading 1 of the magnitude with context component * 32 + position, then
// the sign and the lower bits as bypass bits. False, with nothing coded, when bits is outside
// 0..32, n or the kind is out of range, or a magnitude does not fit in bits bits.
bool codeQuantizedValues(MPG_MqCoder& coder, int bits, const int* values, int n, int valueKind);
bool codeCoordValues(MPG_MqCoder& coder, int bits, const int* values);    // 3 values
bool codeNormalValues(MPG_MqCoder& coder, int bits, const int* values);   // 1 value
bool codeColorValues(MPG_MqCoder& coder, int bits, const int* values);    // 3 values
bool codeTexCoordValues(MPG_MqCoder& coder, int bits, const int* values); // 2 values
// n values as their low bits bits (two's complement), most significant first, as bypass bits.
// False, with nothing coded, when bits is outside 0..32 or n is negative.
bool codeRawValues(MPG_MqCoder& coder, int bits, const int* values, int n);

#endif
