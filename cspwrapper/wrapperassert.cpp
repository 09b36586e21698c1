#include "cspwrapper/wrapperassert.h"

#include <cstdio>

#include "cspwrapper/wrapperidentity.h"
#include "lasterror/lasterror.h"

namespace cspwrapper {

void testAssertionEx(bool condition, const char *sourceFile, int line, const char *expression,
                     const char *extraText) {
    if (condition) return;
    const char *file = sourceFile ? sourceFile : "";
    const char *expr = expression ? expression : "";
    const char *extra = extraText ? extraText : "";
    char text[4096];
    std::snprintf(text, sizeof text, "Błąd wewnętrzny biblioteki %s: %s(%d),naruszenie niezmiennika: %s\n%s",
                  kWrapperProviderName, file, line, expr, extra);
    orvalis::platform::SetLastError(31);  // ERROR_GEN_FAILURE
    if (stderr)
        std::fprintf(stderr, "\n\n  ---- %s INTERNAL LIBRARY ERROR: ----\n\n%s(%d): naruszenie niezmiennika: %s\n%s\n\n",
                     kWrapperProviderName, file, line, expr, extra);
    throw VididException(text);
}

}  // namespace cspwrapper
