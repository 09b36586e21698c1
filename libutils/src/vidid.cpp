#include "libutils/src/vidid.h"

VididException::VididException(const std::string &text) : std::runtime_error(text) {}

VididException::VididException(const char *text) : std::runtime_error(text) {}

VididException::VididException(const std::string &text, int line)
    : std::runtime_error(text + ":" + std::to_string(line)) {}

void vididAssertFailed(const char *expression, const char *file, int line) {
    throw VididException(std::string("Assertion ") + expression + " failed in " + file, line);
}
