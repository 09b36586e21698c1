#include "certstore/certstore.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "file/fileio.h"
#include "file/homefolder.h"

namespace orvalis::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char *kSettingPrefix = "ORVALIS_CERTSTORE_";
constexpr const char *kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";
constexpr const char *kSystemFolder = "/etc/ssl/certs";

// The current user's "MY" folder; empty without a home folder.
std::string userStoreFolder() {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    std::string home = xdg && xdg[0] == '/' ? std::string(xdg) : std::string();
    if (home.empty()) {
        home = userHomeFolder();
        if (home.empty()) return {};
        home += "/.local/share";
    }
    return home + "/orvalis/certstores/MY";
}

std::string settingName(const std::string &storeName) {
    std::string name = kSettingPrefix;
    for (unsigned char c : storeName) name += static_cast<char>(std::isalnum(c) ? std::toupper(c) : '_');
    return name;
}

bool readWholeFile(const fs::path &path, std::vector<std::uint8_t> &content) {
    return readRegularFile(path.c_str(), static_cast<std::uint64_t>(kCertStoreMaxFileSize), content) ==
           WholeFileRead::Read;
}

bool sameName(const std::string &a, const char *b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

bool readLocation(const std::string &location, std::vector<CertStoreFile> &files) {
    std::error_code ec;
    fs::path path(location);
    if (fs::is_regular_file(path, ec)) {
        files.push_back({location, {}});
        return readWholeFile(path, files.back().content);
    }
    if (!fs::is_directory(path, ec)) return false;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(path, ec), endIt; !ec && it != endIt; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || it->path().extension() == ".properties") continue;
        if (it->is_regular_file(ec)) entries.push_back(it->path());
    }
    if (ec) return false;
    std::sort(entries.begin(), entries.end());
    for (const auto &entry : entries) {
        CertStoreFile file{entry.string(), {}};
        // Files that vanish or grow too large meanwhile are passed over.
        if (readWholeFile(entry, file.content)) files.push_back(std::move(file));
    }
    return true;
}

}  // namespace

std::vector<std::string> certStoreLocations(const std::string &storeName) {
    std::vector<std::string> locations;
    if (const char *value = std::getenv(settingName(storeName).c_str())) {
        std::string list(value);
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t stop = list.find(':', start);
            if (stop == std::string::npos) stop = list.size();
            if (stop > start) locations.push_back(list.substr(start, stop - start));
            start = stop + 1;
        }
        return locations;
    }
    if (sameName(storeName, "ROOT")) {
        std::error_code ec;
        locations.push_back(fs::is_regular_file(kSystemBundle, ec) ? kSystemBundle : kSystemFolder);
    } else if (sameName(storeName, "MY")) {
        const std::string folder = userStoreFolder();
        if (!folder.empty()) locations.push_back(folder);
    }
    return locations;
}

const std::vector<std::string> &systemCertStoreNames() {
    static const std::vector<std::string> names{"MY", "Root", "CA", "AuthRoot"};
    return names;
}

bool readCertStoreFiles(const std::string &storeName, std::vector<CertStoreFile> &files) {
    std::vector<CertStoreFile> read;
    for (const auto &location : certStoreLocations(storeName)) {
        std::error_code ec;
        // The user's own store is made when something is first added to it.
        if (sameName(storeName, "MY") && !fs::exists(fs::symlink_status(location, ec))) continue;
        if (!readLocation(location, read)) return false;
    }
    files = std::move(read);
    return true;
}

bool readCertStoreFiles(const std::string &storeName, std::vector<std::vector<std::uint8_t>> &files) {
    std::vector<CertStoreFile> read;
    if (!readCertStoreFiles(storeName, read)) return false;
    files.clear();
    for (auto &file : read) files.push_back(std::move(file.content));
    return true;
}

}  // namespace orvalis::platform
