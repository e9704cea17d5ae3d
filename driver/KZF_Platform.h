#ifndef KZF_PLATFORM_H
#define KZF_PLATFORM_H

#include <functional>

// Stand-ins for the windowing platform's services.

// Message box with an OK button: writes "<caption>: <text>" and a newline to the standard
// error stream and returns at once.
void KZF_MessageBox(const char* text, const char* caption);

// Debugger output channel. Text goes to a replaceable sink, discarded by default; it never
// reaches the log stream.
void KZF_OutputDebugString(const char* text);
using KZF_DebugSink = std::function<void(const char*)>;
// Installs a sink (an empty one restores the default) and returns the previous one.
KZF_DebugSink KZF_SetDebugSink(KZF_DebugSink sink);

#endif
