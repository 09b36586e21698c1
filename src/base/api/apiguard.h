#pragma once

// How an API implementation turns what its body throws into a result code:
// an OrvApiException gives its code (its text, when it has one, becomes the
// last-error text) where the function catches it; an assertion failure
// gives EORV_INTERNAL_ERROR with its text kept; any other std::exception
// gives EORV_INTERNAL_ERROR with its text kept where the function catches
// it; anything else gives EORV_UNKNOWN_EXCEPTION. An OrvApiException that
// the function does not catch by type is a std::exception.

#include <exception>
#include <new>

#include "libutils/src/vidid.h"
#include "src/base/lasterrortext.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"

// The optional handlers of an API function.
inline constexpr unsigned ORV_CATCH_API = 1;  // OrvApiException by type
inline constexpr unsigned ORV_CATCH_STD = 2;  // any std::exception

// Stores `text` as the last-error text; a failure to store it is dropped.
inline void orvStoreLastError(const char *text) noexcept {
    try {
        LastErrorText::instance().set(text);
    } catch (...) {
    }
}

// The result of `body` (a callable returning int), or the code of what it throws.
template <class Body>
int orvApiGuard(unsigned handlers, Body &&body) noexcept {
    try {
        return body();
    } catch (const OrvApiException &e) {
        if (handlers & ORV_CATCH_API) {
            if (*e.what()) orvStoreLastError(e.what());
            return e.code;
        }
        if (!(handlers & ORV_CATCH_STD)) return EORV_UNKNOWN_EXCEPTION;
        orvStoreLastError(e.what());
        return EORV_INTERNAL_ERROR;
    } catch (const VididException &e) {
        orvStoreLastError(e.what());
        return EORV_INTERNAL_ERROR;
    } catch (const std::exception &e) {
        if (!(handlers & ORV_CATCH_STD)) return EORV_UNKNOWN_EXCEPTION;
        orvStoreLastError(e.what());
        return EORV_INTERNAL_ERROR;
    } catch (...) {
        return EORV_UNKNOWN_EXCEPTION;
    }
}

// The body of an API function: what it throws as orvApiGuard(ORV_CATCH_API)
// turns it, a failed allocation EORV_MEM.
template <class Body>
int orvGuardedWithMemory(Body &&body) noexcept {
    return orvApiGuard(ORV_CATCH_API, [&] {
        try {
            return body();
        } catch (const std::bad_alloc &) {
            return EORV_MEM;
        }
    });
}
