#include "libutils/src/sysmessage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

char sharedMessage[4096];

}  // namespace

const char *formatSystemMessage(std::int32_t code, char *buf, std::int32_t bufLen) {
    if (code == -1) code = errno;
    const char *text = strerrordesc_np(code);
    if (!text) return nullptr;
    std::snprintf(sharedMessage, sizeof sharedMessage, "%s", text);
    // Line breaks are not kept.
    for (char *p = sharedMessage; *p; ++p)
        if (*p == '\r' || *p == '\n') *p = ' ';
    for (std::size_t n = std::strlen(sharedMessage); n > 0 && sharedMessage[n - 1] == ' ';) sharedMessage[--n] = '\0';
    if (bufLen == 0) return sharedMessage;
    if (!buf || bufLen < 0) return nullptr;
    std::snprintf(buf, static_cast<std::size_t>(bufLen), "%s", sharedMessage);
    return buf;
}
