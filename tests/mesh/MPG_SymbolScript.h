#ifndef MPG_SYMBOLSCRIPT_H
#define MPG_SYMBOLSCRIPT_H

// Expected symbol sequences of coded bodies. A script lists (context, bit) pairs, bypass bits
// and values in the value coder's form; a body matches it when the test decoder reads exactly
// the scripted bits back with the scripted contexts, and when the script, replayed through the
// encoder, gives the same bytes and leaves every context in the same state.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MPG_ByteBuffer.h"
#include "MPG_MqCoder.h"
#include "MPG_MqTestDecoder.h"

namespace symtest {

using Bytes = std::vector<uint8_t>;

struct Symbol {
    MPG_MqContext* context; // null for a bypass bit
    int bit;
};

class Script {
public:
    Script& bit(MPG_MqContext& context, int b) {
        _symbols.push_back({&context, b});
        return *this;
    }
    Script& bits(MPG_MqContext& context, std::initializer_list<int> bs) {
        for (const int b : bs) bit(context, b);
        return *this;
    }
    // n zeros and a one, all with one context.
    Script& unary(MPG_MqContext& context, int n) {
        for (int t = 0; t < n; ++t) bit(context, 0);
        return bit(context, 1);
    }
    Script& bypass(int b) {
        _symbols.push_back({nullptr, b});
        return *this;
    }
    // The low bits bits of v, most significant first, as bypass bits.
    Script& raw(int bits, int v) {
        for (int p = bits - 1; p >= 0; --p) bypass((static_cast<uint32_t>(v) >> p) & 1);
        return *this;
    }
    Script& raw(int bits, std::initializer_list<int> vs) {
        for (const int v : vs) raw(bits, v);
        return *this;
    }
    // One value of component c in the value coder's form: the magnitude's bits with the
    // contexts c * 32 + p up to its leading 1, then the sign and the lower bits by bypass.
    Script& value(MPG_MqContext* contexts, int bits, int c, int v) {
        const uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        for (int p = bits - 1; p >= 0; --p) {
            const uint32_t a = m >> p;
            if (a > 1)
                bypass(a & 1);
            else
                bit(contexts[c * 32 + p], a & 1);
            if (a == 1) bypass(v < 0 ? 1 : 0);
        }
        return *this;
    }
    Script& values(MPG_MqContext* contexts, int bits, std::initializer_list<int> vs) {
        int c = 0;
        for (const int v : vs) value(contexts, bits, c++, v);
        return *this;
    }
    const std::vector<Symbol>& symbols() const { return _symbols; }

private:
    std::vector<Symbol> _symbols;
};

// Every context with its name, to report and compare states.
inline std::vector<std::pair<std::string, MPG_MqContext*>> allContexts() {
    std::vector<std::pair<std::string, MPG_MqContext*>> all;
    auto add = [&](const char* name, MPG_MqContext* c, int n) {
        for (int k = 0; k < n; ++k) all.emplace_back(n == 1 ? std::string(name) : name + ("[" + std::to_string(k) + "]"), c + k);
    };
    add("LastComponent", &ctxLastComponent, 1);
    add("TriangleRun", &ctxTriangleRun, 1);
    add("TriangleLeaf", &ctxTriangleLeaf, 1);
    add("AllTriangles", &ctxAllTriangles, 1);
    add("Marching", ctxMarching, 2);
    add("PolygonEdge", ctxPolygonEdge, 2);
    add("CoordBits", ctxCoordBits, 96);
    add("NormalBits", ctxNormalBits, 32);
    add("ColorBits", ctxColorBits, 96);
    add("TexCoordBits", ctxTexCoordBits, 64);
    add("VgSimple", &ctxVgSimple, 1);
    add("VgLast", &ctxVgLast, 1);
    add("VgForward", &ctxVgForward, 1);
    add("VgLoopIndex", &ctxVgLoopIndex, 1);
    add("VgRunLength", &ctxVgRunLength, 1);
    add("VgLeaf", &ctxVgLeaf, 1);
    add("VgLoop", &ctxVgLoop, 1);
    add("StitchAny", &ctxStitchAny, 1);
    add("StitchCommand", &ctxStitchCommand, 1);
    add("StitchKind", ctxStitchKind, 2);
    add("StitchPushLength", &ctxStitchPushLength, 1);
    add("StitchLength", &ctxStitchLength, 1);
    add("StitchStackIndex", &ctxStitchStackIndex, 1);
    add("StitchSign", &ctxStitchSign, 1);
    add("StitchPush", &ctxStitchPush, 1);
    add("StitchReverse", &ctxStitchReverse, 1);
    add("Spare1", &ctxSpare1, 1);
    add("Spare2", &ctxSpare2, 1);
    add("ForestEdge", &ctxForestEdge, 1);
    add("Spare3", &ctxSpare3, 1);
    return all;
}

using States = std::vector<std::pair<int, int>>;

inline States snapshot() {
    States s;
    for (const auto& entry : allContexts()) s.emplace_back(entry.second->_state, entry.second->_mps);
    return s;
}

inline std::string nameOf(const MPG_MqContext* c) {
    if (c == nullptr) return "bypass";
    for (const auto& entry : allContexts())
        if (entry.second == c) return entry.first;
    return "?";
}

// One coded body: start, reset the contexts, the symbols, finish; with the contexts' states
// after the last symbol.
struct Body {
    Bytes bytes;
    States states;
};

inline Body codeBody(const std::function<void(MPG_MqCoder&)>& symbols) {
    MPG_ByteBuffer buf;
    MPG_MqCoder coder;
    coder.attach(&buf);
    coder.start();
    resetAllContexts();
    symbols(coder);
    Body body;
    body.states = snapshot();
    coder.finish();
    body.bytes = buf.bytes();
    return body;
}

inline Body replay(const Script& script) {
    return codeBody([&](MPG_MqCoder& coder) {
        for (const Symbol& s : script.symbols()) {
            if (s.context != nullptr)
                coder.codeBit(s.bit, *s.context);
            else
                coder.codeBypassBit(s.bit);
        }
    });
}

// Reads the body along the script and names the first symbol that differs.
inline ::testing::AssertionResult decodesAs(const Bytes& bytes, const Script& script) {
    mqtest::Decoder decoder(bytes);
    std::map<const MPG_MqContext*, mqtest::Context> contexts;
    const std::vector<Symbol>& symbols = script.symbols();
    for (size_t k = 0; k < symbols.size(); ++k) {
        const Symbol& s = symbols[k];
        const int bit = s.context != nullptr ? decoder.decode(contexts[s.context]) : decoder.decodeBypass();
        if (bit != s.bit)
            return ::testing::AssertionFailure()
                   << "symbol " << k << " (" << nameOf(s.context) << ") reads " << bit << ", expected " << s.bit;
    }
    return ::testing::AssertionSuccess();
}

// The body holds exactly the scripted symbols.
inline void expectBody(const Body& body, const Script& script) {
    EXPECT_TRUE(decodesAs(body.bytes, script));
    const Body expected = replay(script);
    EXPECT_EQ(body.bytes, expected.bytes);
    const auto names = allContexts();
    for (size_t k = 0; k < names.size(); ++k)
        EXPECT_EQ(body.states[k], expected.states[k]) << "context " << names[k].first;
}

} // namespace symtest

#endif
