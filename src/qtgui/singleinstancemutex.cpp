#include "src/qtgui/singleinstancemutex.h"

#include <cerrno>

#include "file/namedmutex.h"

using orvalis::platform::NamedMutex;

namespace {

constexpr std::uint32_t kGeneralFailure = 31;
constexpr char kFinishingSuffix[] = "_FINISHING";

// A mark of the name that exists but may not be opened as this user's lock
// (no access, a folder, a link that is not followed) is access denied.
std::uint32_t errorOfFailure(int reason) {
    if (reason == EACCES || reason == EPERM || reason == EISDIR || reason == ELOOP)
        return SingleInstanceMutex::kAccessDenied;
    return reason == 0 ? kGeneralFailure : static_cast<std::uint32_t>(reason);
}

}  // namespace

SingleInstanceMutex::SingleInstanceMutex(const char *name) : name_(name ? name : "") {
    errno = 0;
    handle_ = NamedMutex::create(name_);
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

void SingleInstanceMutex::markFinishing() {
    if (finishing_ || creationError_ != 0)
        return;
    finishing_ = NamedMutex::create(name_ + kFinishingSuffix);
    // A new start's probe holds the mark only for a moment.
    if (finishing_ && !finishing_->acquire())
        finishing_.reset();
}

bool SingleInstanceMutex::otherIsFinishing() const {
    const std::unique_ptr<NamedMutex> probe = NamedMutex::create(name_ + kFinishingSuffix);
    return probe && probe->tryAcquire() == NamedMutex::TryResult::Held;
}
