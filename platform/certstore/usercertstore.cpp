#include "certstore/usercertstore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "certstore/certstore.h"
#include "file/namedmutex.h"

namespace orvalis::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char *kDerSuffix = ".der";
constexpr const char *kPropertiesSuffix = ".properties";
// The most certificates whose DER digest collides, told apart by a suffix.
constexpr int kMaxCollisions = 64;

constexpr const char *kContainerName = "KeyProvInfo.ContainerName";
constexpr const char *kProviderName = "KeyProvInfo.ProviderName";
constexpr const char *kProviderType = "KeyProvInfo.ProviderType";
constexpr const char *kFlags = "KeyProvInfo.Flags";
constexpr const char *kKeySpec = "KeyProvInfo.KeySpec";
constexpr const char *kFriendlyName = "FriendlyName";
constexpr const char *kDescription = "Description";

// FNV-1a over the DER: the stem of its files.
std::string stemOf(const std::vector<std::uint8_t> &der) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::uint8_t b : der) {
        hash ^= b;
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

bool readBounded(const fs::path &path, std::size_t limit, std::vector<std::uint8_t> &content) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
    const auto size = fs::file_size(path, ec);
    if (ec || size > limit) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    content.assign(static_cast<std::size_t>(size), 0);
    in.read(reinterpret_cast<char *>(content.data()), static_cast<std::streamsize>(size));
    return static_cast<std::uintmax_t>(in.gcount()) == size;
}

// Writes `content` to a temporary file in `folder` and renames it to `name`.
int writeAtomically(const std::string &folder, const std::string &name, const std::string &content) {
    std::string temp = folder + "/." + name + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return errno;
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temp.c_str());
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    if (::rename(temp.c_str(), (folder + "/" + name).c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

std::string escape(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

std::string unescape(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

std::string propertiesText(const CertProperties &properties) {
    std::string text;
    if (!properties.friendlyName.empty()) text += std::string(kFriendlyName) + "=" + escape(properties.friendlyName) + "\n";
    if (!properties.description.empty()) text += std::string(kDescription) + "=" + escape(properties.description) + "\n";
    if (!properties.hasKeyLink) return text;
    const CertKeyLink &link = properties.keyLink;
    return text + kContainerName + "=" + escape(link.containerName) + "\n" + kProviderName + "=" +
           escape(link.providerName) + "\n" + kProviderType + "=" + std::to_string(link.providerType) + "\n" +
           kFlags + "=" + std::to_string(link.flags) + "\n" + kKeySpec + "=" + std::to_string(link.keySpec) + "\n";
}

bool parseNumber(const std::string &text, std::uint32_t &out) {
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFFFFFFULL) return false;
    out = static_cast<std::uint32_t>(value);
    return true;
}

// The properties of a properties file; false when it is malformed (a link
// without its numbers). A file without a link gives hasKeyLink false.
bool parseProperties(const std::vector<std::uint8_t> &content, CertProperties &out) {
    std::map<std::string, std::string> values;
    std::string text(content.begin(), content.end());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find('\n', start);
        if (stop == std::string::npos) stop = text.size();
        const std::string line = text.substr(start, stop - start);
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        start = stop + 1;
    }
    CertProperties read;
    if (values.count(kFriendlyName)) read.friendlyName = unescape(values[kFriendlyName]);
    if (values.count(kDescription)) read.description = unescape(values[kDescription]);
    if (values.count(kContainerName) && values.count(kProviderName)) {
        CertKeyLink &link = read.keyLink;
        link.containerName = unescape(values[kContainerName]);
        link.providerName = unescape(values[kProviderName]);
        if (!parseNumber(values[kProviderType], link.providerType) || !parseNumber(values[kFlags], link.flags) ||
            !parseNumber(values[kKeySpec], link.keySpec))
            return false;
        read.hasKeyLink = true;
    }
    out = std::move(read);
    return true;
}

// The stem of the stored certificate `der` (found true), or the free stem it
// would get; false when every candidate stem is taken by other certificates.
bool locate(const std::string &folder, const std::vector<std::uint8_t> &der, std::string &stem, bool &found) {
    const std::string base = stemOf(der);
    found = false;
    std::string freeStem;
    for (int i = 0; i < kMaxCollisions; ++i) {
        const std::string candidate = i == 0 ? base : base + "-" + std::to_string(i);
        std::vector<std::uint8_t> stored;
        std::error_code ec;
        const fs::path path = folder + "/" + candidate + kDerSuffix;
        if (!fs::exists(fs::symlink_status(path, ec))) {
            if (freeStem.empty()) freeStem = candidate;
            continue;
        }
        if (readBounded(path, static_cast<std::size_t>(kCertStoreMaxFileSize), stored) && stored == der) {
            stem = candidate;
            found = true;
            return true;
        }
    }
    stem = freeStem;
    return !freeStem.empty();
}

// The named mutex of a store folder.
std::unique_ptr<NamedMutex> storeMutex(const std::string &folder) {
    std::string name = "certstore";
    for (char c : folder) name += c == '/' ? '_' : c;
    auto mutex = NamedMutex::create(name);
    if (mutex && !mutex->acquire()) return nullptr;
    return mutex;
}

}  // namespace

std::string certPropertiesPath(const std::string &certificateFile) {
    fs::path path(certificateFile);
    path.replace_extension(kPropertiesSuffix);
    return path.string();
}

int readCertProperties(const std::string &certificateFile, CertProperties &out) {
    out = CertProperties{};
    const fs::path path = certPropertiesPath(certificateFile);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return ENOENT;
    std::vector<std::uint8_t> content;
    if (!readBounded(path, kCertStoreMaxPropertiesSize, content) || !parseProperties(content, out)) {
        out = CertProperties{};
        return EINVAL;
    }
    return 0;
}

std::string writableCertStoreFolder(const std::string &storeName) {
    const std::vector<std::string> locations = certStoreLocations(storeName);
    return locations.empty() ? std::string() : locations.front();
}

int WritableCertStore::open(const std::string &storeName, WritableCertStore &out) {
    out.folder_.clear();
    const std::string folder = writableCertStoreFolder(storeName);
    if (folder.empty()) return ENOENT;
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    if (fs::exists(status)) {
        if (!fs::is_directory(status)) return ENOTDIR;
    } else {
        fs::create_directories(folder, ec);
        if (ec) return ec.value();
        ::chmod(folder.c_str(), 0700);
    }
    out.folder_ = folder;
    return 0;
}

int WritableCertStore::lookUp(const std::string &storeName, const std::vector<std::uint8_t> &der) {
    const std::string folder = writableCertStoreFolder(storeName);
    if (folder.empty()) return ENOENT;
    std::error_code ec;
    const auto status = fs::status(folder, ec);
    if (!fs::exists(status)) return ENOENT;
    if (!fs::is_directory(status)) return ENOTDIR;
    std::string stem;
    bool found = false;
    return !der.empty() && locate(folder, der, stem, found) && found ? 0 : ENOENT;
}

bool WritableCertStore::contains(const std::vector<std::uint8_t> &der) const {
    std::string stem;
    bool found = false;
    return isOpen() && !der.empty() && locate(folder_, der, stem, found) && found;
}

int WritableCertStore::add(const std::vector<std::uint8_t> &der, const CertKeyLink *link,
                           bool replaceExisting) const {
    if (!isOpen()) return EBADF;
    if (der.empty() || der.size() > static_cast<std::size_t>(kCertStoreMaxFileSize)) return EINVAL;
    const auto mutex = storeMutex(folder_);
    if (!mutex) return errno ? errno : EIO;
    std::string stem;
    bool found = false;
    if (!locate(folder_, der, stem, found)) return ENOSPC;
    if (found && !replaceExisting) return EEXIST;
    CertProperties properties;
    if (found) readCertProperties(folder_ + "/" + stem + kDerSuffix, properties);
    properties.hasKeyLink = link != nullptr;
    properties.keyLink = link ? *link : CertKeyLink{};
    // The properties first: a reader never sees a new certificate without them.
    if (int error = writeAtomically(folder_, stem + kPropertiesSuffix, propertiesText(properties))) return error;
    if (found) return 0;
    return writeAtomically(folder_, stem + kDerSuffix, std::string(der.begin(), der.end()));
}

int WritableCertStore::remove(const std::vector<std::uint8_t> &der) const {
    if (!isOpen()) return EBADF;
    const auto mutex = storeMutex(folder_);
    if (!mutex) return errno ? errno : EIO;
    std::string stem;
    bool found = false;
    if (der.empty() || !locate(folder_, der, stem, found) || !found) return ENOENT;
    if (::unlink((folder_ + "/" + stem + kDerSuffix).c_str()) != 0) return errno;
    ::unlink((folder_ + "/" + stem + kPropertiesSuffix).c_str());
    return 0;
}

int WritableCertStore::keyLink(const std::vector<std::uint8_t> &der, CertKeyLink &out) const {
    CertProperties properties;
    if (int error = this->properties(der, properties)) return error;
    if (!properties.hasKeyLink) return ENODATA;
    out = properties.keyLink;
    return 0;
}

int WritableCertStore::properties(const std::vector<std::uint8_t> &der, CertProperties &out) const {
    std::string stem;
    bool found = false;
    if (!isOpen() || der.empty() || !locate(folder_, der, stem, found) || !found) return ENOENT;
    out = CertProperties{};
    readCertProperties(folder_ + "/" + stem + kDerSuffix, out);
    return 0;
}

int WritableCertStore::setTextProperty(const std::vector<std::uint8_t> &der, std::uint32_t propertyId,
                                       const std::string &text) const {
    if (propertyId != kCertFriendlyNameProperty && propertyId != kCertDescriptionProperty) return EINVAL;
    if (!isOpen()) return EBADF;
    const auto mutex = storeMutex(folder_);
    if (!mutex) return errno ? errno : EIO;
    std::string stem;
    bool found = false;
    if (der.empty() || !locate(folder_, der, stem, found) || !found) return ENOENT;
    CertProperties properties;
    readCertProperties(folder_ + "/" + stem + kDerSuffix, properties);
    (propertyId == kCertFriendlyNameProperty ? properties.friendlyName : properties.description) = text;
    return writeAtomically(folder_, stem + kPropertiesSuffix, propertiesText(properties));
}

std::vector<std::vector<std::uint8_t>> WritableCertStore::certificates() const {
    std::vector<std::vector<std::uint8_t>> all;
    if (!isOpen()) return all;
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder_, ec), endIt; !ec && it != endIt; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || it->path().extension() != kDerSuffix) continue;
        files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    for (const auto &file : files) {
        std::vector<std::uint8_t> der;
        if (readBounded(file, static_cast<std::size_t>(kCertStoreMaxFileSize), der)) all.push_back(std::move(der));
    }
    return all;
}

}  // namespace orvalis::platform
