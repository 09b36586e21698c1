/*
 * Wraps POSIX named semaphores and shared memory in owning objects. Names pass through one check
 * that also adds the leading slash, and a refused name ends the call before the system is asked.
 * The factories return an object only once the system resource is in hand, so the destructors can
 * release it without a test. Releasing an object leaves its name in place; that goes only with
 * unlink.
 */
#include "ipc/namedsemaphore.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace orvalis::platform {

namespace {

constexpr std::size_t kMaxObjectName = 250;

sem_t *sem(void *handle) { return static_cast<sem_t *>(handle); }

}  // namespace

std::string kernelObjectName(const std::string &name) {
    if (name.empty() || name.size() > kMaxObjectName || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    return "/" + name;
}

std::unique_ptr<NamedSemaphore> NamedSemaphore::open(const std::string &name) {
    const std::string object = kernelObjectName(name);
    if (object.empty()) return nullptr;
    sem_t *handle = sem_open(object.c_str(), 0);
    if (handle == SEM_FAILED) return nullptr;
    return std::unique_ptr<NamedSemaphore>(new NamedSemaphore(handle));
}

std::unique_ptr<NamedSemaphore> NamedSemaphore::create(const std::string &name, unsigned initial) {
    const std::string object = kernelObjectName(name);
    if (object.empty()) return nullptr;
    // When the semaphore exists already, sem_open ignores the mode and `initial`, so its current
    // count stays.
    sem_t *handle = sem_open(object.c_str(), O_CREAT, 0666, initial);
    if (handle == SEM_FAILED) return nullptr;
    return std::unique_ptr<NamedSemaphore>(new NamedSemaphore(handle));
}

bool NamedSemaphore::unlink(const std::string &name) {
    const std::string object = kernelObjectName(name);
    return !object.empty() && sem_unlink(object.c_str()) == 0;
}

NamedSemaphore::~NamedSemaphore() { sem_close(sem(handle_)); }

int NamedSemaphore::wait(std::int64_t ms) {
    if (ms < 0) {
        while (sem_wait(sem(handle_)) != 0)
            if (errno != EINTR) return -1;
        return 0;
    }
    // sem_clockwait takes CLOCK_MONOTONIC, so a clock change cannot stretch the wait.
    timespec deadline{};
    // The deadline is absolute, so a wait resumed after a signal keeps the same end instead of
    // starting over.
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += (ms % 1000) * 1000000;
    // tv_nsec must stay below one second. With 1500 ms added to 700000000 ns, it reaches
    // 1200000000, which becomes one more second and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    while (sem_clockwait(sem(handle_), CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno == ETIMEDOUT) return 1;
        if (errno != EINTR) return -1;
    }
    return 0;
}

bool NamedSemaphore::post() { return sem_post(sem(handle_)) == 0; }

int NamedSemaphore::value() const {
    int value = 0;
    return sem_getvalue(sem(handle_), &value) == 0 ? value : -1;
}

std::unique_ptr<SharedMemory> SharedMemory::map(const std::string &name, std::size_t size, bool creating) {
    const std::string object = kernelObjectName(name);
    if (object.empty() || size == 0) return nullptr;
    const int fd = shm_open(object.c_str(), creating ? O_RDWR | O_CREAT : O_RDWR, 0666);
    if (fd < 0) return nullptr;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0;
    // A large enough area is kept as it is and not shrunk. A smaller one is grown only when
    // creating, because touching mapped pages past the end of the object raises SIGBUS.
    if (ok && static_cast<std::size_t>(st.st_size) < size)
        ok = creating && ftruncate(fd, static_cast<off_t>(size)) == 0;
    void *data = ok ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    // The mapping stays valid without the descriptor, so it is closed on success and failure
    // alike.
    close(fd);
    if (data == MAP_FAILED) return nullptr;
    return std::unique_ptr<SharedMemory>(new SharedMemory(static_cast<std::uint8_t *>(data), size));
}

std::unique_ptr<SharedMemory> SharedMemory::open(const std::string &name, std::size_t size) {
    return map(name, size, false);
}

std::unique_ptr<SharedMemory> SharedMemory::create(const std::string &name, std::size_t size) {
    return map(name, size, true);
}

bool SharedMemory::unlink(const std::string &name) {
    const std::string object = kernelObjectName(name);
    return !object.empty() && shm_unlink(object.c_str()) == 0;
}

SharedMemory::~SharedMemory() { munmap(data_, size_); }

}  // namespace orvalis::platform
