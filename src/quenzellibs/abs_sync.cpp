#include "src/quenzellibs/abs_sync.h"

#include <cerrno>
#include <chrono>

namespace QUENZELLIBS {

namespace {

// The Windows code of an invalid handle, reported when a closed event is waited on.
constexpr int kInvalidHandle = 6;

}  // namespace

Abs_Mutex::Abs_Mutex(bool create) {
    if (!create) return;
    auto mutex = std::make_unique<pthread_mutex_t>();
    pthread_mutexattr_t attr;
    bool ok = pthread_mutexattr_init(&attr) == 0;
    if (ok) {
        ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0 &&
             pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST) == 0 &&
             pthread_mutex_init(mutex.get(), &attr) == 0;
        pthread_mutexattr_destroy(&attr);
    }
    if (!ok) throw abs_sync_exception("Abs_Mutex::Abs_Mutex. Create Mutex failed.");
    handle_ = std::move(mutex);
    initiated_ = true;
}

Abs_Mutex::Abs_Mutex(Abs_Mutex &&other) noexcept : handle_(std::move(other.handle_)), initiated_(other.initiated_) {
    other.initiated_ = false;
}

Abs_Mutex::~Abs_Mutex() { close(); }

int Abs_Mutex::close() {
    int result = 0;
    if (initiated_ && handle_) result = pthread_mutex_destroy(handle_.get()) == 0 ? 1 : 0;
    handle_.reset();
    initiated_ = false;
    return result;
}

void Abs_Mutex::lock() {
    if (!initiated_) throw abs_sync_exception("Abs_Mutex::lock. Mutex lock failed - not initiated.");
    const int r = pthread_mutex_lock(handle_.get());
    if (r == 0) return;
    if (r == EOWNERDEAD) {
        // Left by a thread that ended while holding it: usable again, but
        // this wait has failed.
        pthread_mutex_consistent(handle_.get());
        pthread_mutex_unlock(handle_.get());
    }
    throw abs_sync_exception("Abs_Mutex::lock. Mutex lock failed.");
}

void Abs_Mutex::unlock() {
    if (!initiated_) throw abs_sync_exception("Abs_Mutex::unlock(). Mutex unlock failed - not initiated.");
    if (pthread_mutex_unlock(handle_.get()) != 0) throw abs_sync_exception("Abs_Mutex::unlock(). Mutex unlock failed.");
}

Abs_Event::Abs_Event() = default;

void Abs_Event::set() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (closed_) throw std::runtime_error("blad wywolania funkcji PulseEvent");
        signalled_ = true;
    }
    cond_.notify_one();
}

void Abs_Event::close() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        closed_ = true;
        signalled_ = false;
    }
    cond_.notify_all();
}

int Abs_Event::wait(std::int64_t ms) {
    // std::condition_variable measures its limits on the steady (monotonic) clock.
    std::unique_lock<std::mutex> guard(mutex_);
    auto ready = [this] { return signalled_ || closed_; };
    if (ms < 0) {
        cond_.wait(guard, ready);
    } else if (!cond_.wait_until(guard, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), ready)) {
        return 1;
    }
    if (closed_) return -1;
    signalled_ = false;
    return 0;
}

Abs_Semaphore::Abs_Semaphore(std::int32_t minimum, std::int32_t maximum, std::int32_t initial)
    : count_(initial), maximum_(maximum), minimum_(minimum), mutex_(true) {}

void Abs_Semaphore::post() {
    mutex_.lock();
    if (maximum_ == -1 || count_ < maximum_) ++count_;
    try {
        event_.set();
    } catch (...) {
        mutex_.unlock();
        throw;
    }
    mutex_.unlock();
}

void Abs_Semaphore::decrease() {
    mutex_.lock();
    if (minimum_ == -1 || count_ > minimum_) --count_;
    try {
        event_.set();
    } catch (...) {
        mutex_.unlock();
        throw;
    }
    mutex_.unlock();
}

std::int32_t Abs_Semaphore::count() {
    mutex_.lock();
    const std::int32_t value = count_;
    mutex_.unlock();
    return value;
}

int Abs_Semaphore::wait(std::int32_t target, std::int32_t mode, std::int32_t seconds) {
    const std::int64_t step = seconds > 0 ? static_cast<std::int64_t>(seconds) * 1000 : -1;
    auto holds = [&] { return mode == 1 ? count_ == target : count_ <= target; };
    mutex_.lock();
    while (!holds()) {
        // The event keeps a set that falls between the unlock and the wait.
        mutex_.unlock();
        const int r = event_.wait(step);
        if (r == 1) return 1;
        if (r != 0)
            throw abs_sync_exception("Blad ::SignalObjectAndWait: " + std::to_string(r) +
                                     ", LastError: " + std::to_string(kInvalidHandle));
        mutex_.lock();
    }
    mutex_.unlock();
    return 0;
}

void Abs_Semaphore::close() {
    event_.close();
    mutex_.close();
}

}  // namespace QUENZELLIBS
