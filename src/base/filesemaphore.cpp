#include "src/base/filesemaphore.h"

#include <stdexcept>

namespace {

const std::string kGlobal = "Global\\";

// The gate's suffix: one lock file stands for the gate, the no-readers event,
// the reader count and the counter lock together.
constexpr char kGateSuffix = 'p';

}  // namespace

std::string fileSemaphoreBaseName(const std::string &name) {
    std::string base = name;
    const std::size_t from = name.find(kGlobal) != std::string::npos ? kGlobal.size() : 0;
    for (std::size_t i = from; i < base.size(); ++i)
        if (base[i] == '\\' || base[i] == '/') base[i] = '.';
    return base;
}

FileSemaphore::FileSemaphore(const std::string &name, bool inactive) : name_(name), inactive_(inactive) {
    if (inactive_) return;
    if (name.empty()) throw std::runtime_error("Could not create FileSemaphore on empty file");
    std::string base = fileSemaphoreBaseName(name);
    const bool machineWide = base.compare(0, kGlobal.size(), kGlobal) == 0;
    // A "/" within the kept prefix is not a name character.
    for (char &c : base)
        if (c == '/') c = '.';
    base += kGateSuffix;
    lock_ = machineWide ? orvalis::platform::NamedMutex::createMachineWide(base)
                        : orvalis::platform::NamedMutex::create(base);
}

FileSemaphore::~FileSemaphore() { v(); }

bool FileSemaphore::p(bool exclusive) {
    if (inactive_) return true;
    if (!lock_) return false;
    const bool ok = exclusive ? lock_->acquire() : lock_->acquireShared();
    if (!ok) return false;
    mode_ = exclusive ? 1 : 0;
    return true;
}

bool FileSemaphore::v() {
    if (inactive_) return true;
    if (!lock_) return false;
    if (mode_ == -1) return true;
    mode_ = -1;
    lock_->release();
    return true;
}
