#pragma once

#include <stdexcept>
#include <string>

// The assertion exception of every library of the suite. Holds only its
// message text.
class VididException : public std::runtime_error {
public:
    explicit VididException(const std::string &text);
    explicit VididException(const char *text);
    // Stores text + ":" + line.
    VididException(const std::string &text, int line);
};

// Throws VididException("Assertion " + expression + " failed in " + file, line).
[[noreturn]] void vididAssertFailed(const char *expression, const char *file, int line);

// Checks `cond`; on failure the message quotes `text` as the expression.
#define VIDID_ASSERT_TEXT(cond, text)                                  \
    do {                                                               \
        if (!(cond)) ::vididAssertFailed(text, __FILE__, __LINE__);    \
    } while (0)

#define VIDID_ASSERT(expr) VIDID_ASSERT_TEXT(expr, #expr)

// The same, naming the unit the file belongs to instead of the file: a unit
// split into files by concern declares `kVididUnit` (its source path without
// extension) in each of them.
#define VIDID_UNIT_ASSERT_TEXT(cond, text)                             \
    do {                                                               \
        if (!(cond)) ::vididAssertFailed(text, kVididUnit, __LINE__);  \
    } while (0)

#define VIDID_UNIT_ASSERT(expr) VIDID_UNIT_ASSERT_TEXT(expr, #expr)
