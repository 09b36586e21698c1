#include "file/namedmutex.h"

#include "file/homefolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace orvalis::platform {

namespace {

// A folder we own, not a symbolic link, not writable by others.
bool isPrivateFolder(const std::string &path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 022) == 0;
}

int openLockFile(const std::string &path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_CREAT | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int openRetrying(const std::string &path, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// A lock file of the machine-wide folder: another user's file is opened as
// it is (read access is enough for flock); a new one is made open to all.
int openSharedLockFile(const std::string &path) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = openRetrying(path, O_RDWR);
        if (fd < 0 && errno == EACCES) fd = openRetrying(path, O_RDONLY);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = openRetrying(path, O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            ::fchmod(fd, 0666);  // not narrowed by the umask
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Sticky, open to all, not a symbolic link.
bool isSharedFolder(const std::string &path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && (st.st_mode & 01777) == 01777;
}

std::string makeSharedFolder(const std::string &parent) {
    if (!isSharedFolder(parent)) return {};
    const std::string folder = parent + "/orvalis-locks";
    if (::mkdir(folder.c_str(), 01777) == 0) ::chmod(folder.c_str(), 01777);
    return isSharedFolder(folder) ? folder : std::string();
}

// The longest name a lock file keeps unchanged: the file-name limit of the
// Linux file systems, the same for every process.
constexpr std::size_t kMaxKeptName = 255;

// 128-bit FNV-1a. Two names with one value share a lock file: their opens
// wait for each other, neither goes unlocked.
unsigned __int128 nameDigest(const std::string &name) {
    const unsigned __int128 prime = (static_cast<unsigned __int128>(1) << 88) + 0x13B;
    unsigned __int128 h = (static_cast<unsigned __int128>(0x6c62272e07bb0142ULL) << 64) | 0x62b821756295c58dULL;
    for (unsigned char c : name) {
        h ^= c;
        h *= prime;
    }
    return h;
}

// The name itself when it fits a file name, else "long-" and the 32 hex
// digits of its digest.
std::string lockFileName(const std::string &name) {
    if (name.size() <= kMaxKeptName) return name;
    static const char hex[] = "0123456789abcdef";
    const unsigned __int128 h = nameDigest(name);
    std::string out = "long-";
    for (int shift = 124; shift >= 0; shift -= 4) out += hex[static_cast<unsigned>(h >> shift) & 0xF];
    return out;
}

bool makeFolder(const std::string &path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

}  // namespace

std::string namedMutexFolder() {
    std::string folder;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        folder = std::string(runtime) + "/orvalis-locks";
    } else {
        // Not a shared folder such as /tmp, where another user could take the name first.
        const std::string home = userHomeFolder();
        if (home.empty() || !makeFolder(home + "/.cache")) return {};
        folder = home + "/.cache/orvalis-locks";
    }
    if (!makeFolder(folder)) return {};
    return isPrivateFolder(folder) ? folder : std::string();
}

std::string machineMutexFolder() {
    std::string folder = makeSharedFolder("/run/lock");
    return folder.empty() ? makeSharedFolder("/tmp") : folder;
}

namespace {

bool validName(const std::string &name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

std::unique_ptr<NamedMutex> NamedMutex::create(const std::string &name) {
    if (!validName(name)) return nullptr;
    const std::string folder = namedMutexFolder();
    if (folder.empty()) return nullptr;
    std::string path = folder + "/" + lockFileName(name);
    const int fd = openLockFile(path);
    if (fd < 0) return nullptr;
    ::close(fd);
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(path)));
}

std::unique_ptr<NamedMutex> NamedMutex::createMachineWide(const std::string &name) {
    if (!validName(name)) return nullptr;
    const std::string folder = machineMutexFolder();
    if (folder.empty()) return nullptr;
    std::unique_ptr<NamedMutex> mutex(new NamedMutex(folder + "/" + lockFileName(name)));
    mutex->machineWide_ = true;
    const int fd = openSharedLockFile(mutex->path_);
    if (fd < 0) return nullptr;
    ::close(fd);
    return mutex;
}

NamedMutex::~NamedMutex() { release(); }

bool NamedMutex::acquire() { return lock(LOCK_EX); }

bool NamedMutex::acquireShared() { return lock(LOCK_SH); }

NamedMutex::TryResult NamedMutex::tryAcquire() {
    if (lock(LOCK_EX | LOCK_NB)) return TryResult::Acquired;
    return errno == EWOULDBLOCK ? TryResult::Held : TryResult::Failed;
}

bool NamedMutex::lock(int operation) {
    if (held_ >= 0) {
        errno = EDEADLK;
        return false;
    }
    const int fd = machineWide_ ? openSharedLockFile(path_) : openLockFile(path_);
    if (fd < 0) return false;
    int r;
    do r = ::flock(fd, operation);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
        return false;
    }
    held_ = fd;
    return true;
}

void NamedMutex::release() {
    if (held_ < 0) return;
    ::flock(held_, LOCK_UN);
    ::close(held_);
    held_ = -1;
}

}  // namespace orvalis::platform
