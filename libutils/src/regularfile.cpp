#include "libutils/src/regularfile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "labasic/lasecure.h"

namespace platform = orvalis::platform;

FileRead readRegularFile(const std::string &path, std::string &bytes, std::size_t maxBytes)
{
    bytes.clear();
    std::vector<std::uint8_t> content;
    const platform::WholeFileRead read = platform::readRegularFile(path.c_str(), maxBytes, content);
    if (read == platform::WholeFileRead::NotOpened && errno == ENOENT)
        return FileRead::Missing;
    if (read != platform::WholeFileRead::Read)
        return FileRead::Unreadable;
    // The file may hold passwords: the copy in between is wiped.
    bytes.assign(content.begin(), content.end());
    laSecureWipe(content);
    return FileRead::Read;
}

platform::FileHandle openOrCreateRegularFile(const std::string &path, unsigned access, bool truncate, int permission)
{
    const int flags = (access & platform::kFileRead ? O_RDWR : O_WRONLY) | O_CLOEXEC;
    // Open the existing file, else create it; again when it appears or
    // vanishes in between.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const platform::FileHandle existing =
            platform::openFile(path.c_str(), access, platform::FileDisposition::OpenExisting);
        if (existing != platform::kInvalidFileHandle) {
            int error = 0;
            if (!platform::isRegularFile(existing))
                error = EINVAL;
            else if (truncate && !platform::resizeFile(existing, 0))
                error = errno;
            if (error == 0)
                return existing;
            platform::closeFile(existing);
            errno = error;
            return platform::kInvalidFileHandle;
        }
        if (errno != ENOENT)
            return platform::kInvalidFileHandle;
        // A new file cannot be a FIFO; the umask applies to it.
        const int created = ::open(path.c_str(), flags | O_CREAT | O_EXCL, permission & 07777);
        if (created >= 0 || errno != EEXIST)
            return created;
    }
    return platform::kInvalidFileHandle;
}

FileWrite writeRegularFile(const std::string &path, const void *bytes, std::size_t size, int permission)
{
    const platform::FileHandle handle = openOrCreateRegularFile(path, platform::kFileWrite, true, permission);
    if (handle == platform::kInvalidFileHandle)
        return FileWrite::NotOpened;
    const bool written = size == 0 || platform::writeFile(handle, bytes, size);
    const int error = errno;
    const bool closed = platform::closeFile(handle);
    if (!written)
        errno = error;
    return written && closed ? FileWrite::Written : FileWrite::WriteFailed;
}
