#ifndef MPG_MQTESTDECODER_H
#define MPG_MQTESTDECODER_H

// A decoder for the MQ-coded bodies, written from the decoding procedure of the JPEG 2000 MQ
// decoder with its own copy of the probability table, so that the encoder is checked against
// an independent reading rather than against itself. Adapted to the encoder's stream form:
// bytes are complemented, reading past the end yields the marker case, bypass bits use a
// fixed estimate of Qe 0x5601 with MPS 0.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mqtest {

// Qe, next MPS state, next LPS state and MPS switch, column by column.
constexpr uint32_t kQe[47] = {
    0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801, 0x3001, 0x2401,
    0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401, 0x3001, 0x2801, 0x2401, 0x2201,
    0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101, 0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1,
    0x0221, 0x0141, 0x0111, 0x0085, 0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};
constexpr int kNmps[47] = {1,  2,  3,  4,  5,  38, 7,  8,  9,  10, 11, 12, 13, 29, 15, 16,
                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                           33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 45, 46};
constexpr int kNlps[47] = {1,  6,  9,  12, 29, 33, 6,  14, 14, 14, 17, 18, 20, 21, 14, 14,
                           15, 16, 17, 18, 19, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                           30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};
constexpr int kSwitch[47] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct Context {
    int index = 0;
    int mps = 0;
};

class Decoder {
public:
    explicit Decoder(const std::vector<uint8_t>& body, size_t begin = 0, size_t end = SIZE_MAX)
        : _s(body), _begin(begin), _end(end < body.size() ? end : body.size()) {
        _bp = _begin;
        _c = static_cast<uint32_t>(byteAt(_bp)) << 16;
        byteIn();
        _c <<= 7;
        _ct -= 7;
        _a = 0x8000;
    }

    int decode(Context& cx) {
        const uint32_t qe = kQe[cx.index];
        int d;
        _a -= qe;
        if ((_c >> 16) < qe) {
            // LPS exchange
            if (_a < qe) {
                d = cx.mps;
                cx.index = kNmps[cx.index];
            } else {
                d = 1 - cx.mps;
                if (kSwitch[cx.index]) cx.mps = 1 - cx.mps;
                cx.index = kNlps[cx.index];
            }
            _a = qe;
            renorm();
        } else {
            _c -= qe << 16;
            if ((_a & 0x8000) == 0) {
                // MPS exchange
                if (_a < qe) {
                    d = 1 - cx.mps;
                    if (kSwitch[cx.index]) cx.mps = 1 - cx.mps;
                    cx.index = kNlps[cx.index];
                } else {
                    d = cx.mps;
                    cx.index = kNmps[cx.index];
                }
                renorm();
            } else {
                d = cx.mps;
            }
        }
        return d;
    }

    // The non-adaptive state, never updated.
    int decodeBypass() {
        Context fixed{46, 0};
        return decode(fixed);
    }

private:
    uint32_t byteAt(size_t i) const { return i < _end ? (_s[i] ^ 0xFFu) : 0xFFu; }

    void byteIn() {
        if (byteAt(_bp) == 0xFF) {
            if (byteAt(_bp + 1) > 0x8F) {
                _c += 0xFF00;
                _ct = 8;
            } else {
                ++_bp;
                _c += byteAt(_bp) << 9;
                _ct = 7;
            }
        } else {
            ++_bp;
            _c += byteAt(_bp) << 8;
            _ct = 8;
        }
    }

    void renorm() {
        do {
            if (_ct == 0) byteIn();
            _a <<= 1;
            _c <<= 1;
            --_ct;
        } while (_a < 0x8000);
    }

    const std::vector<uint8_t>& _s;
    size_t _begin;
    size_t _end;
    size_t _bp = 0;
    uint32_t _a = 0;
    uint32_t _c = 0;
    int _ct = 0;
};

} // namespace mqtest

#endif
