#ifndef COM_LOG_H
#define COM_LOG_H

#include <cstdio>
#include <functional>

// Where the traces and diagnostics of every stage go. The driver owns the choice (the standard
// error stream, or the log file with -log) and sets it here, so that the encoder and the
// simplifier write to it without knowing the driver.

// The log stream; the standard error stream until another is set.
FILE* COM_GetLogStream();
// Sets the log stream; null means the standard error stream. Does not close the previous one.
void COM_SetLogStream(FILE* stream);

// Debugger output channel, apart from the log stream. Text goes to a replaceable sink,
// discarded by default.
void COM_OutputDebugString(const char* text);
using COM_DebugSink = std::function<void(const char*)>;
// Installs a sink (an empty one restores the default) and returns the previous one.
COM_DebugSink COM_SetDebugSink(COM_DebugSink sink);

#endif
