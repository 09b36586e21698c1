/*
 * Formats a GUID as braced text; its 38 characters and the terminating NUL fill the 39 bytes of
 * `out` exactly.
 */
#include "shellext/shellext.h"

#include <cstdio>

namespace orvalis::platform {

void guidToText(const GUID &guid, char (&out)[39]) {
    std::snprintf(out, sizeof out, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
                  guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                  guid.Data4[5], guid.Data4[6], guid.Data4[7]);
}

}  // namespace orvalis::platform
