/*
 * Sorts the exception in flight by rethrowing it, stores its text as the last error where the
 * build calls for it, and hands back a result code or a null profile.
 */
#include "src/engine/apiexception.h"

#include <exception>
#include <new>

#include "src/base/api/apiguard.h"
#include "src/core/enginebuild.h"

namespace {

constexpr const char kUnknownExceptionText[] = "catched unknown exception";

}  // namespace

int orvTranslateCurrentException() noexcept {
    const bool module = isModuleBuild();
    try {
        // A bare throw with no exception being handled ends the process through std::terminate.
        throw;
    } catch (const OrvApiException &e) {
        // With an empty text the last-error text stored earlier stays.
        if (*e.what()) orvStoreLastError(e.what());
        return e.code;
    } catch (const VididException &e) {
        orvStoreLastError(e.what());
        return EORV_INTERNAL_ERROR;
    } catch (const std::bad_alloc &e) {
        orvStoreLastError(e.what());
        return module ? EORV_MEM : EORV_INTERNAL_ERROR;
    } catch (const std::exception &e) {
        orvStoreLastError(e.what());
        return EORV_INTERNAL_ERROR;
    } catch (...) {
        if (module) orvStoreLastError(kUnknownExceptionText);
        return EORV_UNKNOWN_EXCEPTION;
    }
}

OrvProfile *orvTranslateCurrentExceptionToProfile() noexcept {
    if (isModuleBuild()) {
        // The code is dropped, since a null profile is the only failure signal; the call is made
        // for the stored text.
        orvTranslateCurrentException();
        return nullptr;
    }
    try {
        throw;
    } catch (const VididException &e) {
        orvStoreLastError(e.what());
    } catch (...) {
    }
    return nullptr;
}
