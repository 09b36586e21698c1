#include "libutils/src/regularfile.h"

#include <cerrno>
#include <cstdint>
#include <vector>

#include "file/fileio.h"
#include "labasic/lasecure.h"

FileRead readRegularFile(const std::string &path, std::string &bytes, std::size_t maxBytes)
{
    bytes.clear();
    namespace platform = orvalis::platform;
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
