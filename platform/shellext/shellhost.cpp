/*
 * Routes message boxes and debug text to a shared table of host callbacks, or to stderr and syslog
 * where the table has no function for them. Each call copies the table under the mutex and calls
 * out after the lock is released. A callback may therefore call back in here without deadlock, and
 * one that was just replaced can still be running for a call that began earlier.
 */
#include "shellext/shellhost.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <syslog.h>

namespace orvalis::platform {

namespace {

std::mutex &callbackMutex() {
    static std::mutex mutex;
    return mutex;
}

ShellHostCallbacks &installed() {
    static ShellHostCallbacks callbacks{sizeof(ShellHostCallbacks), nullptr, nullptr, nullptr};
    return callbacks;
}

ShellHostCallbacks current() {
    std::lock_guard lock(callbackMutex());
    return installed();
}

}  // namespace

int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type) {
    const ShellHostCallbacks callbacks = current();
    if (callbacks.messageBox) return callbacks.messageBox(callbacks.context, owner, text ? text : "", caption ? caption : "", type);
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return IDOK;
}

void OutputDebugStringA(const char *text) {
    if (!text) return;
    const ShellHostCallbacks callbacks = current();
    if (callbacks.debugString) {
        callbacks.debugString(callbacks.context, text);
        return;
    }
    // The line end is cut by length alone, so the caller's text stays untouched: "ab\r\n" has
    // length 4 and is logged with a precision of 2.
    std::size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
    syslog(LOG_USER | LOG_DEBUG, "%.*s", static_cast<int>(length), text);
}

HRESULT setShellHostCallbacks(const ShellHostCallbacks *callbacks) {
    if (callbacks && callbacks->cbSize != sizeof(ShellHostCallbacks)) return E_INVALIDARG;
    std::lock_guard lock(callbackMutex());
    installed() = callbacks ? *callbacks : ShellHostCallbacks{sizeof(ShellHostCallbacks), nullptr, nullptr, nullptr};
    return S_OK;
}

}  // namespace orvalis::platform
