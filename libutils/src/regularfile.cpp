#include "libutils/src/regularfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "file/fileio.h"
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

FileWrite writeRegularFile(const std::string &path, const void *bytes, std::size_t size, int permission)
{
    const platform::FileHandle handle = platform::openOrCreateRegularFile(path.c_str(), platform::kFileWrite, true, permission);
    if (handle == platform::kInvalidFileHandle)
        return FileWrite::NotOpened;
    const bool written = size == 0 || platform::writeFile(handle, bytes, size);
    const int error = errno;
    const bool closed = platform::closeFile(handle);
    if (!written)
        errno = error;
    return written && closed ? FileWrite::Written : FileWrite::WriteFailed;
}

bool isNotRegularFile(const std::string &path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}
