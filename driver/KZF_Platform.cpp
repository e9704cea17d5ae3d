#include "KZF_Platform.h"

#include <cstdio>
#include <utility>

namespace {
KZF_DebugSink& debugSink()
{
    static KZF_DebugSink sink;
    return sink;
}
}

void KZF_MessageBox(const char* text, const char* caption)
{
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    std::fflush(stderr);
}

void KZF_OutputDebugString(const char* text)
{
    const KZF_DebugSink& sink = debugSink();
    if (sink && text != nullptr) sink(text);
}

KZF_DebugSink KZF_SetDebugSink(KZF_DebugSink sink)
{
    return std::exchange(debugSink(), std::move(sink));
}
