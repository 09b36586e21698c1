#include "libutils/src/regularfile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "file/fileio.h"

namespace {

// The rest of the open file `fd`, while it stays within `maxBytes`.
FileRead readAll(int fd, std::string &bytes, std::size_t maxBytes)
{
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return FileRead::Unreadable;
        if (n == 0)
            return FileRead::Read;
        // A file that grows while it is read is bounded all the same.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes)
            return FileRead::Unreadable;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

FileRead readRegularFile(const std::string &path, std::string &bytes, std::size_t maxBytes)
{
    bytes.clear();
    std::uint64_t size = 0;
    const int fd = orvalis::platform::openRegularFile(path.c_str(), orvalis::platform::kFileRead, true, &size);
    if (fd < 0)
        return errno == ENOENT ? FileRead::Missing : FileRead::Unreadable;
    const FileRead result = size > maxBytes ? FileRead::Unreadable : readAll(fd, bytes, maxBytes);
    ::close(fd);
    if (result != FileRead::Read)
        bytes.clear();
    return result;
}
