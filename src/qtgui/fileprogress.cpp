/*
 * Learns how far a file has been read by walking /proc/self/fd, matching descriptors to the path
 * by device and inode, and taking the largest offset that fdinfo reports for a match.
 */
#include "src/qtgui/fileprogress.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace {

// The "pos:" line of /proc/self/fdinfo/<fd>; -1 when absent or unreadable.
std::int64_t descriptorPosition(const char *fd)
{
    std::ifstream info(std::string("/proc/self/fdinfo/") + fd);
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("pos:", 0) != 0)
            continue;
        char *end = nullptr;
        const long long value = std::strtoll(line.c_str() + 4, &end, 10);
        // "pos:" followed by a tab and 4096 gives 4096, as strtoll skips the tab; a line without
        // digits gives -1.
        return end != line.c_str() + 4 && value >= 0 ? value : -1;
    }
    return -1;
}

}  // namespace

std::int64_t openFilePosition(const std::string &path)
{
    struct stat wanted;
    if (::stat(path.c_str(), &wanted) != 0 || !S_ISREG(wanted.st_mode))
        return -1;
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return -1;
    std::int64_t best = -1;
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        struct stat open;
        // Flag 0 follows the /proc link to the open file itself; a descriptor closed since the
        // listing is skipped.
        if (::fstatat(::dirfd(folder), entry->d_name, &open, 0) != 0)
            continue;
        if (open.st_dev != wanted.st_dev || open.st_ino != wanted.st_ino)
            continue;
        const std::int64_t position = descriptorPosition(entry->d_name);
        if (position > best)
            best = position;
    }
    ::closedir(folder);
    return best;
}
