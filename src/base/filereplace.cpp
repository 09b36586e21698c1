/*
 * Replaces a file by preparing the complete new contents under a temporary name in the same folder
 * and renaming that into place. The temporary name carries the writer's process id, which the
 * cleanup reads back to tell leftovers of ended processes from files still being written.
 * replaceFileContents runs this cleanup first and renames directly, whereas moveFileReplacing
 * first tries to publish the source itself and copies only when that fails across file systems.
 * Both unlink their temporary file on failure.
 */
#include "src/base/filereplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "src/base/publishgate.h"

namespace {

constexpr char kTemporaryMark[] = ".tmp";

}  // namespace

// path + ".tmp" + process id + "." + counter.
std::string temporaryNameBeside(const std::string &path) {
    // Atomic, so threads replacing the same file get different names: process 4711 makes
    // "a.cfg.tmp4711.0", then "a.cfg.tmp4711.1".
    static std::atomic<unsigned> counter{0};
    return path + kTemporaryMark + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

namespace {

bool allDigits(const std::string &text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

int createBeside(const std::string &path, std::string &temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryNameBeside(path);
        // O_EXCL refuses a name that already exists, even a symbolic link; the loop then tries the
        // next counter value. Mode 0600 keeps the contents private until the caller sets the final
        // mode.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

std::string replacedByTemporary(const std::string &name) {
    // The last mark counts, since the original name may contain ".tmp" itself: "a.tmp1.0.tmp7.3"
    // yields "a.tmp1.0".
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string::npos || mark == 0) return {};
    const std::string rest = name.substr(mark + sizeof kTemporaryMark - 1);
    const std::size_t dot = rest.find('.');
    if (dot == std::string::npos || !allDigits(rest.substr(0, dot)) || !allDigits(rest.substr(dot + 1))) return {};
    return name.substr(0, mark);
}

namespace {

// The process id in a temporary name of `name`'s, 0 when it has none.
pid_t writerOf(const std::string &name) {
    const std::string original = replacedByTemporary(name);
    if (original.empty()) return 0;
    const std::size_t start = original.size() + sizeof kTemporaryMark - 1;
    const std::string digits = name.substr(start, name.find('.', start) - start);
    // Nine digits fit both long and pid_t, so the conversion cannot throw or overflow; a longer
    // number counts as no writer.
    if (digits.size() > 9) return 0;
    return static_cast<pid_t>(std::stol(digits));
}

}  // namespace

namespace {

// Removes the temporary files beside `path` (regular files only) whose
// writer `removable` accepts.
template <class Removable>
void removeTemporaries(const std::string &path, Removable removable) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty()) return;
    DIR *listing = ::opendir(folder.c_str());
    if (!listing) return;
    const std::string prefix = folder == "/" ? "/" : folder + "/";
    while (const dirent *entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (replacedByTemporary(name) != base || !removable(writerOf(name))) continue;
        struct stat st {};
        const std::string temporary = prefix + name;
        // lstat does not follow links, so a symbolic link with a matching name is left alone.
        if (::lstat(temporary.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(temporary.c_str());
    }
    ::closedir(listing);
}

}  // namespace

void removeStaleTemporaries(const std::string &path) {
    // A writer that still runs (or that this process may be) keeps its file.
    removeTemporaries(path, [](pid_t writer) {
        // Signal 0 only probes. ESRCH alone proves the process gone; EPERM means it exists under
        // another user. Ids of 0 or below would address process groups, hence the first test.
        return writer > 0 && writer != ::getpid() && ::kill(writer, 0) != 0 && errno == ESRCH;
    });
}

FileReplaceResult replaceFileContents(const std::string &path, const std::vector<std::uint8_t> &data,
                                      mode_t newFileMode) {
    removeStaleTemporaries(path);
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return FileReplaceResult::NotOpened;
    std::string temporary;
    const int fd = createBeside(path, temporary);
    if (fd < 0) return FileReplaceResult::NotOpened;
    // Set explicitly because the umask filters the mode given to open, and an existing file's mode
    // must carry over.
    bool ok = ::fchmod(fd, exists ? old.st_mode & 07777 : newFileMode) == 0;
    for (std::size_t done = 0; ok && done < data.size();) {
        // write may take only part of the data, so the loop continues from what was accepted.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that a crash cannot leave the final name on data that never
    // reached the disk.
    if (ok) ok = ::fsync(fd) == 0;
    // close can still report a write error, which must stop the rename.
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return FileReplaceResult::NotWritten;
    }
    return FileReplaceResult::Done;
}

namespace {

// Copies the whole of the file open on `from` to `to`.
bool copyDescriptor(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += n;
        }
    }
}

}  // namespace

bool moveFileReplacing(const std::string &source, const std::string &target) {
    if (publishFile(source, target)) return true;
    // Only a move across file systems falls back to copying; other errors go to the caller in
    // errno.
    if (errno != EXDEV) return false;
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    std::string temporary;
    const int to = createBeside(target, temporary);
    if (to < 0) {
        ::close(from);
        return false;
    }
    struct stat st {};
    // The mask 0777 drops set-user-id, set-group-id and sticky bits, which replaceFileContents
    // keeps.
    bool ok = ::fstat(from, &st) == 0 && ::fchmod(to, st.st_mode & 0777) == 0 && copyDescriptor(from, to) &&
              ::fsync(to) == 0;
    // Taken from the open descriptor, so it identifies the file actually read even if the name has
    // since changed hands.
    const FileIdentity moved{st.st_dev, st.st_ino};
    const int saved = errno;
    ::close(from);
    if (::close(to) != 0) ok = false;
    if (ok) ok = publishFile(temporary, target);
    if (!ok) {
        const int reason = errno ? errno : saved;
        ::unlink(temporary.c_str());
        errno = reason;
        return false;
    }
    // Only the file that was copied: another one put at its name since stays.
    removeIfSame(source, moved);
    // The removal's outcome is not checked: true means the target is in place, not that the source
    // is gone.
    return true;
}
