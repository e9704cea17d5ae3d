/*
 * Keeps the process-wide log stream and debug sink; the sink is a function-local static, so it is
 * built on first use, even during static initialisation.
 */
#include "COM_Log.h"

#include <utility>

namespace {
FILE* logStream = nullptr; // null: the standard error stream

COM_DebugSink& debugSink()
{
    static COM_DebugSink sink;
    return sink;
}
}

FILE* COM_GetLogStream()
{
    return logStream != nullptr ? logStream : stderr;
}

void COM_SetLogStream(FILE* stream)
{
    logStream = stream;
}

void COM_OutputDebugString(const char* text)
{
    const COM_DebugSink& sink = debugSink();
    // An empty sink tests false, so the text is dropped.
    if (sink && text != nullptr) sink(text);
}

COM_DebugSink COM_SetDebugSink(COM_DebugSink sink)
{
    return std::exchange(debugSink(), std::move(sink));
}
