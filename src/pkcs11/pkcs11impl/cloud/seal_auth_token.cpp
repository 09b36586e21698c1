#include "cloud/seal_auth_token.h"

#include <cstring>
#include <filesystem>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "src/cloudconfig/cloudconfigfile.h"

namespace quenzelcloud {

std::string readCloudShared()
{
    namespace bip = boost::interprocess;
    try {
        bip::shared_memory_object object(bip::open_only, kCloudSharedName, bip::read_only);
        bip::mapped_region region(object, bip::read_only);
        const char *begin = static_cast<const char *>(region.get_address());
        const std::size_t size = region.get_size();
        const void *nul = std::memchr(begin, '\0', size);
        return std::string(begin, nul ? static_cast<const char *>(nul) : begin + size);
    } catch (const std::exception &) {
        return {};
    }
}

std::string readCloudSharedFile(const std::string &folder)
{
    // Only a regular file, opened without waiting: a folder or a pipe of that
    // name gives nothing, and so does a file far beyond any token.
    constexpr std::size_t kMaxTokenFileBytes = 1u << 20;
    std::string text;
    const std::string path = (std::filesystem::path(folder) / kCloudSharedName).string();
    if (readRegularFile(path, text, kMaxTokenFileBytes) != FileRead::Read) return {};
    return text;
}

}  // namespace quenzelcloud
