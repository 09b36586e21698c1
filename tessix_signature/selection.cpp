#include "tessix_signature/selection.h"

#include <cstring>

namespace orvalis::launcher {

namespace {

bool readPaths(platform::IDataObject *data, std::vector<std::string> &paths) {
    platform::UINT count = 0;
    if (!data || platform::FAILED(data->GetFileCount(&count))) return false;
    std::size_t total = 0;
    for (platform::UINT index = 0; index < count; ++index) {
        std::size_t length = 0;
        if (platform::FAILED(data->GetFilePath(index, nullptr, 0, &length)) || length > kMaxSelectedPathBytes)
            return false;
        total += length + 1;
        if (total > kMaxSelectionBytes) return false;
        std::string path(length + 1, '\0');
        std::size_t written = 0;
        if (platform::FAILED(data->GetFilePath(index, path.data(), path.size(), &written)) || written != length ||
            std::memchr(path.data(), '\0', length) != nullptr)
            return false;
        path.resize(length);
        paths.push_back(std::move(path));
    }
    return true;
}

}  // namespace

bool readSelection(platform::IDataObject *data, std::vector<std::string> &paths) {
    paths.clear();
    if (readPaths(data, paths)) return true;
    paths.clear();
    return false;
}

}  // namespace orvalis::launcher
