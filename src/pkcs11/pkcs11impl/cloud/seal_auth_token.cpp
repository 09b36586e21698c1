#include "cloud/seal_auth_token.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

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
    try {
        const std::filesystem::path path = std::filesystem::path(folder) / kCloudSharedName;
        std::ifstream in(path, std::ios::binary);
        if (!in) return {};
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        if (size <= 0) return {};
        in.seekg(0, std::ios::beg);
        std::string text(static_cast<std::size_t>(size), '\0');
        std::size_t done = 0;
        // A file that shrinks while it is read gives what was read.
        while (done < text.size()) {
            in.read(text.data() + done, static_cast<std::streamsize>(text.size() - done));
            const std::streamsize n = in.gcount();
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        text.resize(done);
        return text;
    } catch (const std::exception &) {
        return {};
    }
}

}  // namespace quenzelcloud
