/*
 * Moves profiles between an in-memory option tree and the store behind it, a registry root or an
 * option text file. Reading loads the store into a tree and lets readProfile build an object from
 * one subkey; enumeration adds a cursor over the root's subkeys. Writing loads the store, replaces
 * one profile's subtree in the tree and saves the tree. The state kept here between calls is the
 * pair of marker paths, guarded by a mutex, which decides whether a registry store is loaded
 * before a write.
 */
#include "src/engine/profilestore.h"

#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>

#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/miscutils.h"
#include "src/config/registryhelpers.h"
#include "src/stores/dbconfig.h"
#include "src/engine/profileparams.h"
#include "src/engine/tslmanager.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/profilestore.cpp";
}  // namespace

namespace {

// The two registry numbers also index StoreMarkers::paths, so they have to stay 0 and 1.
constexpr std::int32_t kUserRegistry = 0;
constexpr std::int32_t kMachineRegistry = 1;
constexpr std::int32_t kOptionFile = 2;

// One path per registry store, indexed by source number. An empty string means that no marker is
// set.
struct StoreMarkers {
    std::mutex mutex;
    std::string paths[2];
};

StoreMarkers &storeMarkers() {
    static StoreMarkers markers;
    return markers;
}

// Returns a copy taken under the lock, so the caller can use it while another thread sets a new
// path. The store must be 0 or 1, as it indexes an array of two.
std::string storeMarker(std::int32_t store) {
    StoreMarkers &markers = storeMarkers();
    std::lock_guard<std::mutex> lock(markers.mutex);
    return markers.paths[store];
}

// Expands only a leading "~/": with HOME unset, "~/a" becomes "/a". A directory counts as existing
// too, since only the success of stat is looked at.
bool fileExists(const std::string &path) {
    std::string expanded = path;
    if (expanded.rfind("~/", 0) == 0) {
        const char *home = std::getenv("HOME");
        expanded = (home ? std::string(home) + "/" : std::string("/")) + expanded.substr(2);
    }
    struct stat info {};
    return ::stat(expanded.c_str(), &info) == 0;
}

// The tree takes registry keys with a backslash at both ends: root "A\B" gives "\A\B\".
std::string registryKeyPath(const char *root) { return std::string("\\") + root + "\\"; }

void checkSource(std::int32_t source) {
    VIDID_UNIT_ASSERT_TEXT(source == kUserRegistry || source == kMachineRegistry || source == kOptionFile,
                      "source == 0 || source == 1 || source == 2");
}

// Drops one trailing backslash from the cursor's name, because readProfile puts its own around it:
// "Work\" becomes "Work", then "\Work\".
std::string subkeyName(const UniversalConfMgr::Cursor &cursor) {
    std::string name;
    cursor.get(nullptr, &name, nullptr);
    if (!name.empty() && name.back() == '\\') name.pop_back();
    return name;
}

// The type is settled before the factory reads its own parameters: the stored value first, then
// the configuration's default, and an exception when both are empty.
void readDatabase(OrvProfile &profile, UniversalConfMgr &tree, const std::string &path) {
    CfgIo io(tree, path);
    std::string type;
    io.read("dbtype", type);
    if (type.empty()) type = profile.dbConfig->defaultTypeName();
    if (type.empty()) throwMissingConfigParameter("dbtype");
    profile.dbConfig->setParam("dbtype", type);
    profile.dbConfig->currentFactory()->readParams(io);
}

// A missing factory throws before anything is written. In writeProfile that also comes before the
// save, so the stored profile stays as it was.
void writeDatabase(const OrvProfile &profile, UniversalConfMgr &tree, const std::string &path) {
    auto *factory = profile.dbConfig->currentFactory();
    if (!factory) throwMissingConfigParameter("dbtype");
    factory->checkParams();
    CfgIo io(tree, path);
    io.write("dbtype", factory->getTypeName());
    factory->writeParams(io);
}

}  // namespace

// The name is appended to path_ as it stands, so path_ has to end with a backslash: "\Work\" and
// "dbtype" give "\Work\dbtype". The result of getData is not passed on.
void CfgIo::read(const std::string &name, std::string &out) { tree_.getData((path_ + name).c_str(), out); }

void CfgIo::write(const std::string &name, const std::string &text) {
    tree_.setData((path_ + name).c_str(), text.c_str());
}

// A file root is used unchanged, a registry root is wrapped in backslashes. The null check
// precedes the source check, so a null root gives the exception whatever the source number.
void loadProfileStore(std::int32_t source, const char *root, UniversalConfMgr &tree) {
    if (!root) throw std::runtime_error("Profile name cannot be null");
    checkSource(source);
    if (source == kOptionFile)
        tree.loadFromFile(root);
    else
        tree.loadFromRegistry(registryKeyPath(root).c_str(), source == kMachineRegistry);
}

// Maps source and root just as loadProfileStore does, so the same arguments take a tree back to
// where it was loaded from.
void saveProfileStore(std::int32_t source, const char *root, UniversalConfMgr &tree) {
    if (!root) throw std::runtime_error("Profile name cannot be null");
    checkSource(source);
    if (source == kOptionFile)
        tree.saveToFile(root);
    else
        tree.saveToRegistry(registryKeyPath(root).c_str(), source == kMachineRegistry);
}

// A TYPE of one of the five accepted kinds is required before an object is created. The profile
// grows in a local unique_ptr, so a failure in a later step releases it and the caller gets null
// instead of a half-filled profile.
std::unique_ptr<OrvProfile> readProfile(UniversalConfMgr &tree, const std::string &name) {
    try {
        const std::string path = "\\" + name + "\\";
        if (!tree.exists(path.c_str())) return nullptr;
        std::int32_t type = 0;
        if (!tree.getData((path + "TYPE").c_str(), type)) return nullptr;
        if (type != ORVPROFILE_PKCS12 && type != ORVPROFILE_TIRVA23 && type != ORVPROFILE_PKCS11 &&
            type != ORVPROFILE_CSP && type != ORVPROFILE_MEMORY)
            return nullptr;
        std::unique_ptr<OrvProfile> profile = createProfile(type);
        readExtKeyUsages(tree, path, profile->extKeyUsages);
        readServerList(&tree, path, profile->servers);
        readJPeltParams(&tree, path, profile->jPeltAddress, profile->jPeltSealId, profile->jPeltUser);
        ProxyParams proxy;
        readProxyParams(&tree, path, proxy);
        profile->useSystemProxySettings = proxy.useSystemProxySettings;
        profile->proxyAddress = proxy.address;
        profile->proxyPort = proxy.port;
        profile->proxyLogin = proxy.login;
        profile->proxyPassword = proxy.password;
        // Reading has an effect beyond the returned object here: the proxy goes to the shared
        // TSLManager instance, where port 0 stands for no proxy to set.
        if (profile->useSystemProxySettings) {
            profile->importSystemProxySettings();
            if (profile->proxyPort != 0)
                TSLManager::instance().setProxy(profile->proxyAddress, profile->proxyPort, profile->proxyLogin,
                                                profile->proxyPassword);
        }
        profile->kind = type;
        profile->name = name;
        // These results are ignored because the values are optional; writeProfile leaves the empty
        // strings among them out. Only TYPE above is required in this way.
        tree.getData((path + "ROOTSFILE").c_str(), profile->rootsFile);
        tree.getData((path + "ROOTSREG").c_str(), profile->rootsReg);
        tree.getData((path + "ROOTSEMPTYPASSWORD").c_str(), profile->rootsEmptyPassword);
        tree.getData((path + "TRVLIBPATH").c_str(), profile->trvLibPath);
        if (!profile->readKeys(tree, path)) return nullptr;
        // A memory profile is written without its database part, so reading one back relies on the
        // configuration's default type name.
        readDatabase(*profile, tree, path);
        return profile;
    } catch (...) {
        return nullptr;
    }
}

// The name is tested first because a std::string cannot be built from null. The exception for a
// null root is caught here and becomes a null result.
std::unique_ptr<OrvProfile> readProfileFromStore(std::int32_t source, const char *root, const char *name) {
    if (!name) return nullptr;
    try {
        UniversalConfMgr tree;
        loadProfileStore(source, root, tree);
        return readProfile(tree, name);
    } catch (...) {
        return nullptr;
    }
}

// The index counts subkeys, not readable profiles. With subkeys A, B and C where B does not read,
// index 1 gives null and index 2 still gives C. An index past the last subkey leaves the cursor at
// its end, for which next() returns null.
std::unique_ptr<OrvProfile> getProfileByIndex(std::int32_t source, const char *root, int index) {
    if (index < 0) return nullptr;
    try {
        ProfileIterator iterator;
        loadProfileStore(source, root, iterator.tree);
        if (!iterator.tree.findFirst(iterator.cursor, "\\", UniversalConfMgr::UCM_DIR)) return nullptr;
        for (int i = 0; i < index && !iterator.cursor.atEnd; ++i) iterator.cursor.next();
        return iterator.next();
    } catch (...) {
        return nullptr;
    }
}

// The cursor moves on before the profile is read, so a subkey that does not read is passed over by
// the following call. Callers tell it from the end of the list by cursor.atEnd.
std::unique_ptr<OrvProfile> ProfileIterator::next() {
    if (cursor.atEnd) return nullptr;
    const std::string name = subkeyName(cursor);
    cursor.next();
    return readProfile(tree, name);
}

// Unlike the readers above, this lets exceptions from loading through. A root without subkeys
// gives count 0 and a null iterator.
void getProfileIterator(std::int32_t source, const char *root, int *count, ProfileIterator **out) {
    auto iterator = std::make_unique<ProfileIterator>();
    loadProfileStore(source, root, iterator->tree);
    if (!iterator->tree.findFirst(iterator->cursor, "\\", UniversalConfMgr::UCM_DIR)) {
        if (count) *count = 0;
        if (out) *out = nullptr;
        return;
    }
    // Counting runs the cursor to its end, so it has to be set back to the first subkey before the
    // iterator is handed out. Subkeys that do not read are counted too.
    if (count) {
        int n = 0;
        for (; !iterator->cursor.atEnd; iterator->cursor.next()) ++n;
        *count = n;
        iterator->tree.findFirst(iterator->cursor, "\\", UniversalConfMgr::UCM_DIR);
    }
    // Ownership passes to the caller. Without an out pointer the iterator is freed on return.
    if (out) *out = iterator.release();
}

// Adds to the map without clearing it; a name already there gets the new identifier. One value
// that is not a valid object identifier throws, which makes readProfile return null for the whole
// profile.
void readExtKeyUsages(UniversalConfMgr &tree, const std::string &path, std::map<std::string, ASNobjectId> &usages) {
    const std::string base = path + "EXTKEYUSAGES\\";
    UniversalConfMgr::Cursor cursor;
    constexpr std::int32_t kValues = UniversalConfMgr::UCM_LONG | UniversalConfMgr::UCM_STRING |
                                     UniversalConfMgr::UCM_BYTES;
    for (tree.findFirst(cursor, base.c_str(), kValues); !cursor.atEnd; cursor.next()) {
        std::string fullPath, usageName, text;
        cursor.get(&fullPath, &usageName, nullptr);
        if (!tree.getData(fullPath.c_str(), text))
            throw OrvApiException(EORV_INV_REG, "Błąd odczytu akceptowanych rozszerzonych zastosowań klucza z rejestru");
        ASNobjectId oid;
        if (oid.set(text.c_str()) != 1)
            throw OrvApiException(EORV_INV_REG, "Niepoprawna wartość rozszerzonego zastosowania klucza w rejestrze");
        usages.insert_or_assign(usageName, oid);
    }
}

// The old key is removed first, otherwise usages no longer in the map would be read back next
// time.
void writeExtKeyUsages(UniversalConfMgr &tree, const std::string &path,
                       const std::map<std::string, ASNobjectId> &usages) {
    const std::string base = path + "EXTKEYUSAGES\\";
    tree.remove(base.c_str());
    for (const auto &[usageName, oid] : usages) {
        std::string text;
        oid.toText(text);
        tree.setData((base + usageName).c_str(), text.c_str());
    }
}

// All changes are made in a local tree and reach the store only in saveProfileStore, so an
// exception from an earlier step leaves the store untouched.
void OrvProfile::writeProfile(int source, const char *root) const {
    if (name.empty()) throw OrvApiException(EORV_NO_PROFILE_NAME);
    if (!root) throw std::runtime_error("Profile name cannot be null");
    checkSource(source);
    UniversalConfMgr tree;
    // The tree starts empty when the option file does not exist yet, or when a marker is set and
    // no file is found at its path. A registry store without a marker is loaded.
    bool load = true;
    if (source == kOptionFile) {
        load = fileExists(root);
    } else {
        const std::string marker = storeMarker(source);
        if (!marker.empty()) load = fileExists(marker);
    }
    if (load) loadProfileStore(source, root, tree);
    const std::string path = "\\" + name + "\\";
    // Clearing the subtree matters because empty values are left out below: a former ROOTSFILE
    // would otherwise survive after the field was emptied.
    tree.remove(path.c_str());
    tree.setData((path + "TYPE").c_str(), kind);
    if (!rootsFile.empty()) tree.setData((path + "ROOTSFILE").c_str(), rootsFile.c_str());
    if (!rootsReg.empty()) tree.setData((path + "ROOTSREG").c_str(), rootsReg.c_str());
    tree.setData((path + "ROOTSEMPTYPASSWORD").c_str(), rootsEmptyPassword);
    if (!trvLibPath.empty()) tree.setData((path + "TRVLIBPATH").c_str(), trvLibPath.c_str());
    if (kind != ORVPROFILE_MEMORY) writeDatabase(*this, tree, path);
    writeExtKeyUsages(tree, path, extKeyUsages);
    writeServerList(&tree, path, servers);
    writeJPeltParams(&tree, path, jPeltAddress, jPeltSealId, jPeltUser);
    ProxyParams proxy;
    proxy.useSystemProxySettings = useSystemProxySettings;
    proxy.address = proxyAddress;
    proxy.port = proxyPort;
    proxy.login = proxyLogin;
    proxy.password = proxyPassword;
    writeProxyParams(&tree, path, proxy);
    writeKeys(tree, path);
    saveProfileStore(source, root, tree);
    tree.setModified(false);
}

// A null path is stored as an empty string, which switches the marker off. The option file needs
// no marker, as its own existence decides.
bool setStoreMarkerPath(std::int32_t store, const char *path) {
    if (store != kUserRegistry && store != kMachineRegistry) return false;
    StoreMarkers &markers = storeMarkers();
    std::lock_guard<std::mutex> lock(markers.mutex);
    markers.paths[store] = path ? path : "";
    return true;
}

bool installDirectoryOrOverride(std::string &out) { return getInstallDir(out); }
