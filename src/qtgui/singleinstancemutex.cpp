#include "src/qtgui/singleinstancemutex.h"

#include <cerrno>

#include "file/namedmutex.h"

using orvalis::platform::NamedMutex;

namespace {

constexpr std::uint32_t kGeneralFailure = 31;

// A mark of the name that exists but may not be opened as this user's lock
// (no access, a folder, a link that is not followed) is access denied.
std::uint32_t errorOfFailure(int reason) {
    if (reason == EACCES || reason == EPERM || reason == EISDIR || reason == ELOOP)
        return SingleInstanceMutex::kAccessDenied;
    return reason == 0 ? kGeneralFailure : static_cast<std::uint32_t>(reason);
}

}  // namespace

SingleInstanceMutex::SingleInstanceMutex(const char *name) {
    errno = 0;
    handle_ = NamedMutex::create(name ? name : "");
    if (!handle_) {
        creationError_ = errorOfFailure(errno);
        return;
    }
    switch (handle_->tryAcquire()) {
    case NamedMutex::TryResult::Acquired: creationError_ = 0; break;
    case NamedMutex::TryResult::Held: creationError_ = kAlreadyExists; break;
    case NamedMutex::TryResult::Failed: creationError_ = errorOfFailure(errno); break;
    }
}

SingleInstanceMutex::~SingleInstanceMutex() = default;

bool SingleInstanceMutex::alreadyExists() const {
    return creationError_ == kAlreadyExists || creationError_ == kAccessDenied;
}
