#ifndef KZF_PLATFORM_H
#define KZF_PLATFORM_H

// Stand-in for the windowing platform's message box (the debugger output channel is
// COM_OutputDebugString).

// Message box with an OK button: writes "<caption>: <text>" and a newline to the standard
// error stream and returns at once.
void KZF_MessageBox(const char* text, const char* caption);

#endif
