/*
 * Finds or creates the cache folder in two steps: mkdir makes what is missing, then the result is
 * opened and checked before its path is returned.
 */
#include "file/cachefolder.h"

#include "file/homefolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace orvalis::platform {

namespace {

// EEXIST also covers a file or a link of that name, which is why claimPrivateFolder must follow.
bool makeFolder(const std::string &path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

// A folder of this user reached without a link in its last component, left
// with mode 0700.
bool claimPrivateFolder(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
    // Works on the open descriptor, so the folder changed is the one just checked.
    if (ok && (st.st_mode & 07777) != 0700) ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

std::string orvalisCacheFolder() {
    std::string base;
    const char *cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') {
        base = cache;
    } else {
        const std::string home = userHomeFolder();
        if (home.empty()) return {};
        base = home + "/.cache";
    }
    // Makes one level only: a base whose parent is missing gives an empty result.
    if (!makeFolder(base)) return {};
    const std::string folder = base + "/orvalis";
    if (!makeFolder(folder) || !claimPrivateFolder(folder)) return {};
    return folder;
}

}  // namespace orvalis::platform
