#pragma once

// The wrapper's internal-error handler: a broken invariant of its list code
// sets ERROR_GEN_FAILURE, is reported on standard error and thrown as
// VididException with the Polish text; the running export catches it.

namespace cspwrapper {

void testAssertionEx(bool condition, const char *sourceFile, int line, const char *expression,
                     const char *extraText);

// Runs a list operation, handing a broken invariant of the list to testAssertionEx.
template <typename Fn>
auto guardedListCall(const char *sourceFile, int line, Fn &&fn) -> decltype(fn());

}  // namespace cspwrapper

#include "libutils/src/vidid.h"

template <typename Fn>
auto cspwrapper::guardedListCall(const char *sourceFile, int line, Fn &&fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const VididException &e) {
        testAssertionEx(false, sourceFile, line, e.what(), nullptr);
        throw;  // not reached: testAssertionEx throws
    }
}
