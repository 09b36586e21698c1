#pragma once

// What the file tests read back from disk.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace filechecks {

inline std::string contentsOf(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The permission bits of `path`, -1 when it cannot be examined.
inline int permissionOf(const std::filesystem::path &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

}  // namespace filechecks
