/*
 * Brings std::filesystem and POSIX failures to one convention, a false result with errno set, by
 * copying the error_code value into errno. The functions share no state, and listFiles adds to the
 * caller's list without clearing it.
 */
#include "src/base/fileutils.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

bool copyFile(const std::string &source, const std::string &destination) {
    std::error_code ec;
    const bool ok = std::filesystem::copy_file(source, destination,
                                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) errno = ec.value();
    return ok && !ec;
}

bool moveFile(const std::string &source, const std::string &destination) {
    // RENAME_NOREPLACE joins the existence check and the move in one step, so a destination
    // created meanwhile makes the call fail instead of being lost.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EXDEV) return false;
    // Another file system: copy, then remove the source.
    std::error_code ec;
    // copy_options::none keeps the same rule here: an existing destination is an error, and the
    // source then stays.
    if (!std::filesystem::copy_file(source, destination, std::filesystem::copy_options::none, ec) || ec) {
        if (ec) errno = ec.value();
        return false;
    }
    return ::unlink(source.c_str()) == 0;
}

bool deleteFile(const std::string &path) { return ::unlink(path.c_str()) == 0; }

void listFiles(const std::string &directory, std::list<std::string> &names, const char *ending) {
    DIR *dir = ::opendir(directory.c_str());
    if (!dir) {
        if (errno == EACCES) throw std::runtime_error("Access denied");
        return;
    }
    const std::string end = ending ? ending : "";
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The size test must come first: for name "a" and ending ".pdf" the unsigned 1 - 4 would
        // wrap and compare would throw.
        if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
}

void removeIndexEntries(std::int32_t record, std::multimap<std::string, std::int32_t> &index) {
    std::erase_if(index, [record](const auto &entry) { return entry.second == record; });
}
