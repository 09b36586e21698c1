#include "file/namedmutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    do fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::string namedMutexFolder() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = runtime && *runtime ? std::string(runtime) + "/orvalis-locks"
                                                   : "/tmp/orvalis-locks-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return isPrivateFolder(folder) ? folder : std::string();
}

std::unique_ptr<NamedMutex> NamedMutex::create(const std::string &name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return nullptr;
    const std::string folder = namedMutexFolder();
    if (folder.empty()) return nullptr;
    std::string path = folder + "/" + name;
    const int fd = openLockFile(path);
    if (fd < 0) return nullptr;
    ::close(fd);
    return std::unique_ptr<NamedMutex>(new NamedMutex(std::move(path)));
}

NamedMutex::~NamedMutex() { release(); }

bool NamedMutex::acquire() {
    if (held_ >= 0) return false;
    const int fd = openLockFile(path_);
    if (fd < 0) return false;
    int r;
    do r = ::flock(fd, LOCK_EX);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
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
