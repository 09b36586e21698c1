#pragma once

// An extension's message boxes and debugger traces, handed to the callbacks
// its host installed (ShellHostCallbacks in shellext.h).

#include "shellext/shellext.h"

namespace orvalis::platform {

// The host's answer, IDOK by default after writing "<caption>: <text>" to stderr.
int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type);
// To the host, by default to syslog at LOG_DEBUG without the line end.
void OutputDebugStringA(const char *text);

// Null restores the defaults; E_INVALIDARG when cbSize is not the size of
// ShellHostCallbacks.
HRESULT setShellHostCallbacks(const ShellHostCallbacks *callbacks);

}  // namespace orvalis::platform
