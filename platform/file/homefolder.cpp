/*
 * Finds the user's home folder, from the environment first and the password database second,
 * accepting absolute paths only.
 */
#include "file/homefolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace orvalis::platform {

std::string passwdHomeFolder() {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit. The strings of `entry` live in this buffer.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry, *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return {};
    return found->pw_dir;
}

std::string userHomeFolder() {
    const char *home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    return passwdHomeFolder();
}

}  // namespace orvalis::platform
