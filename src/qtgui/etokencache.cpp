// The IDPrime middleware's cache folder, emptied before its module loads.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <string>

#include "registry/registry.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/pkcs11utils.h"

namespace {

// Deeper folders than this are left in place.
constexpr int kMaxDepth = 32;

// Removes everything inside the open folder `dir` without following a
// link: a link is removed itself, its target stays.
void removeContents(int dir, int depth) {
    const int listing = ::dup(dir);
    if (listing < 0) return;
    DIR *entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return;
    }
    while (const dirent *entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth >= kMaxDepth) continue;
            const int sub = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;
            removeContents(sub, depth + 1);
            ::close(sub);
            ::unlinkat(dir, name.c_str(), AT_REMOVEDIR);
        } else {
            ::unlinkat(dir, name.c_str(), 0);
        }
    }
    ::closedir(entries);
}

}  // namespace

QString Pkcs11Utils::eTokenCacheFolder() {
    using namespace orvalis::platform;
    RegistryKey key;
    RegistryValue value;
    const std::string settings = std::string(GuiConfig::kProgramKey) + "\\Settings";
    if (RegistryKey::open(RegistryHive::CurrentUser, settings, key) == 0 &&
        key.queryValue("ETokenCacheFolder", value) == 0 && value.type == kRegString) {
        std::string text(value.data.begin(), value.data.end());
        text = text.substr(0, text.find('\0'));
        if (!text.empty()) return QString::fromStdString(text);
    }
    return QDir(QDir::tempPath()).filePath(QStringLiteral("eToken.cache"));
}

void Pkcs11Utils::clearETokenCache() {
    const QByteArray path = QFile::encodeName(eTokenCacheFolder());
    const int dir = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    // Only a real folder of this user or of the administrator.
    struct stat st;
    if (::fstat(dir, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_uid == ::geteuid() || st.st_uid == 0))
        removeContents(dir, 0);
    ::close(dir);
}
