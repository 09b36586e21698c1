/*
 * Serves registry keys and values out of one text file per hive, parsed into a tree of Key objects
 * for an operation and dropped when it returns. A RegistryKey holds no tree and no descriptor,
 * just a hive, a normalised path and an open flag, so its operations find the key again by name.
 * Reads resolve the file, load and parse it, then walk to the key. Changes go through changeHive,
 * which holds a named mutex across load, edit and save; an error in loading or editing skips the
 * save and leaves the stored file as it was.
 */
#include "registry/registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>

#include "eventlog/eventlog.h"
#include "file/fileio.h"
#include "file/homefolder.h"
#include "file/namedmutex.h"
#include "registry/hivefile.h"

namespace orvalis::platform {

namespace {

using hive::Key;

const char *hiveTitle(RegistryHive h) {
    return h == RegistryHive::LocalMachine ? "Orvalis registry hive HKEY_LOCAL_MACHINE"
                                           : "Orvalis registry hive HKEY_CURRENT_USER";
}

// Both hives may hold secrets (the machine's StoredPasswordKey and
// TsaSecret among them): only their owner reads them, whatever the umask.
mode_t hiveMode(RegistryHive) { return 0600; }
mode_t folderMode(RegistryHive h) { return h == RegistryHive::LocalMachine && !std::getenv("ORVALIS_REGISTRY_ROOT") ? 0755 : 0700; }

// The names of a key path, empty names dropped.
int splitPath(std::string_view path, std::vector<std::string> &names) {
    if (path.find('\0') != std::string_view::npos) return kRegistryBadName;
    while (!path.empty()) {
        const std::size_t cut = path.find('\\');
        const std::string_view name = path.substr(0, cut);
        if (!name.empty()) {
            // The depth is tested before the name is added, so the 512th name is accepted and a
            // 513th refused.
            if (name.size() > kRegistryMaxKeyName || names.size() >= kRegistryMaxDepth) return kRegistryBadName;
            names.emplace_back(name);
        }
        // Without this break, npos + 1 would wrap to 0, remove nothing, and the last name would be
        // taken again.
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return 0;
}

// Undoes splitPath: the names are neither empty nor hold a backslash, so splitting the result
// yields the same names. setValue and deleteValue count on this.
std::string joinPath(const std::vector<std::string> &names) {
    std::string out;
    for (const auto &n : names) {
        if (!out.empty()) out += '\\';
        out += n;
    }
    return out;
}

// Returns null only when a name is missing and `create` is false; no names at all give the root.
// Existing keys are reused, so creating a path twice adds nothing. The result points into the tree
// of `root` and must not outlive it.
Key *walk(Key &root, const std::vector<std::string> &names, bool create) {
    Key *key = &root;
    for (const auto &n : names) {
        Key *next = key->findSubkey(n);
        if (!next) {
            if (!create) return nullptr;
            next = key->addSubkey(n);
        }
        key = next;
    }
    return key;
}

// Reports a fault of a hive file to syslog, once for each fault: `fault`
// tells one from another (the file's text for lines not read, the reason
// for a file not read).
void reportHiveFault(const std::string &file, const std::string &fault, const std::string &message) {
    static std::mutex lock;
    static std::map<std::string, std::size_t> reported;  // file -> hash of the fault reported
    // A hash is kept because a fault can be the whole text of a hive file, up to
    // kRegistryMaxHiveBytes.
    const std::size_t hash = std::hash<std::string>{}(fault);
    {
        std::lock_guard<std::mutex> guard(lock);
        auto [it, added] = reported.emplace(file, hash);
        // Only the latest fault of a file is remembered: faults A, B, A in turn give three
        // reports, A, A gives one.
        if (!added && it->second == hash) return;
        it->second = hash;
    }
    static const std::unique_ptr<EventSource> source = EventSource::registerSource("orvalis-registry");
    source->report(EventType::Warning, 1, message);
}

// The text of a hive file; a missing file is an empty text. Only a regular
// file of at most kRegistryMaxHiveBytes is read, opened without waiting (a
// FIFO in its place would stall every reader, a device such as /dev/zero
// never end): another is not read, and reported. A refused access is not
// reported: the machine's hive is its owner's alone.
int readHiveText(const std::string &file, std::string &text) {
    text.clear();
    std::vector<std::uint8_t> content;
    int error = 0;
    // Cleared so that a failed read which sets no errno is told apart below and becomes EIO.
    errno = 0;
    switch (readRegularFile(file.c_str(), kRegistryMaxHiveBytes, content)) {
    case WholeFileRead::Read:
        text.assign(content.begin(), content.end());
        return 0;
    case WholeFileRead::NotOpened:
        // ENOENT also covers a missing folder on the way, so a hive never written reads as empty
        // instead of failing.
        if (errno == ENOENT) return 0;
        error = errno;
        break;
    case WholeFileRead::TooLarge: error = EFBIG; break;
    case WholeFileRead::ReadFailed: error = errno ? errno : EIO; break;
    }
    // The text is empty for errors other than EINVAL and EFBIG, which are then returned without a
    // report.
    const std::string report = registryUnreadableText(file, error);
    if (!report.empty()) reportHiveFault(file, report, report);
    return error;
}

// The hive as stored; lines not read are kept in it and reported.
int loadHive(RegistryHive h, Key &root, std::vector<std::size_t> *unread = nullptr) {
    const std::string file = registryHiveFile(h);
    if (file.empty()) return kRegistryNotFound;
    std::string text;
    // Returns before parsing, so `root` is left untouched when the file cannot be read.
    if (const int r = readHiveText(file, text)) return r;
    std::vector<std::size_t> lines;
    hive::parseHive(text, root, &lines);
    // The whole text serves as the fault, so an edited file that still has unread lines is
    // reported again.
    if (!lines.empty()) reportHiveFault(file, text, registryUnreadText(file, lines));
    if (unread != nullptr) *unread = std::move(lines);
    return 0;
}

}  // namespace

std::string registryUnreadText(const std::string &file, const std::vector<std::size_t> &lines) {
    std::string text = "registry hive " + file + (lines.size() == 1 ? ": line " : ": lines ");
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? ", " : "") + std::to_string(lines[i]);
    text += " not read (not in the hive form, or under a key line that is not); left in the file unchanged";
    return text;
}

std::string registryUnreadableText(const std::string &file, int error) {
    std::string why;
    if (error == EINVAL)
        why = "not a regular file (a FIFO, device or folder in its place)";
    else if (error == EFBIG)
        why = "larger than " + std::to_string(kRegistryMaxHiveBytes) + " bytes";
    else
        return {};
    return "registry hive " + file + " not read: " + why + "; its keys are not served, nor changed";
}

// The tree is parsed only for its line numbers and dropped. On an error `lines` stays empty, as
// loadHive fills it last.
int registryUnreadLines(RegistryHive hive, std::vector<std::size_t> &lines) {
    lines.clear();
    Key root;
    return loadHive(hive, root, &lines);
}

namespace {

// mkdir -p; the folders it makes get `mode`.
int makeFolders(const std::string &folder, mode_t mode) {
    if (folder.empty()) return 0;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const std::size_t cut = folder.find_last_of('/');
    if (cut != std::string::npos && cut > 0)
        if (const int r = makeFolders(folder.substr(0, cut), mode)) return r;
    // Another process may make the folder between the stat and this call, so EEXIST counts as
    // success.
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) return errno;
    return 0;
}

// One write may take just part of the text, so it goes on from `done` until the rest is out; an
// interrupted call is repeated.
bool writeAll(int fd, const std::string &text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the hive to a temporary file beside its file and renames it over it.
int saveHive(RegistryHive h, const Key &root) {
    const std::string file = registryHiveFile(h);
    const std::size_t cut = file.find_last_of('/');
    if (cut != std::string::npos)
        if (const int r = makeFolders(file.substr(0, cut), folderMode(h))) return r;
    const std::string text = hive::formatHive(root, hiveTitle(h));
    if (text.size() > kRegistryMaxHiveBytes) return EFBIG;  // never a file that the readers refuse
    // The temporary file lies in the hive's own folder, so the rename stays within one file system
    // and replaces the old file in one step.
    std::string temp = file + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    // The mode is set before the text goes in, and the text is synced before the rename, so that a
    // crash does not leave the hive's name on a file whose content never reached the disk.
    if (::fchmod(fd, hiveMode(h)) != 0 || !writeAll(fd, text) || ::fsync(fd) != 0) error = errno ? errno : EIO;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && ::rename(temp.c_str(), file.c_str()) != 0) error = errno;
    // After a successful rename the temporary name is gone, so it is unlinked only on failure.
    if (error) ::unlink(temp.c_str());
    return error;
}

// Runs `change` on the stored hive under the hive's mutex and stores the
// result when it returns 0.
template <class Change>
int changeHive(RegistryHive h, Change &&change) {
    const std::string file = registryHiveFile(h);
    if (file.empty()) return kRegistryNotFound;
    // /etc/orvalis/registry/machine.registry gives the name
    // "registry#etc#orvalis#registry#machine.registry". Processes exclude each other only when
    // they reach the hive by the same path text.
    std::string lockName = "registry" + file;
    for (char &c : lockName)
        if (c == '/') c = '#';
    auto mutex = NamedMutex::create(lockName);
    if (!mutex || !mutex->acquire()) return ENOLCK;
    Key root;
    // The load must happen under the mutex: a tree read earlier could lack another process's
    // change, and saving it would undo that change.
    int r = loadHive(h, root);
    if (r == 0) r = change(root);
    if (r == 0) r = saveHive(h, root);
    mutex->release();
    return r;
}

// Loads the hive and finds the key at `path`.
int findKey(RegistryHive h, const std::string &path, Key &root, Key *&key) {
    std::vector<std::string> names;
    if (const int r = splitPath(path, names)) return r;
    if (const int r = loadHive(h, root)) return r;
    key = walk(root, names, false);
    return key ? 0 : kRegistryNotFound;
}

}  // namespace

RegistryValue registryString(std::string_view text, std::uint32_t type) {
    RegistryValue v{type, std::vector<std::uint8_t>(text.begin(), text.end())};
    v.data.push_back(0);
    return v;
}

// The texts "a" and "b" give the bytes 61 00 62 00 00; an empty list gives a single zero byte.
RegistryValue registryMultiString(const std::vector<std::string> &texts) {
    RegistryValue v{kRegMultiString, {}};
    for (const auto &t : texts) {
        v.data.insert(v.data.end(), t.begin(), t.end());
        v.data.push_back(0);
    }
    v.data.push_back(0);
    return v;
}

// Shifting makes the byte order independent of the host: 0x12345678 is stored as 78 56 34 12.
RegistryValue registryDword(std::uint32_t value) {
    RegistryValue v{kRegDword, std::vector<std::uint8_t>(4)};
    for (int i = 0; i < 4; ++i) v.data[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return v;
}

RegistryValue registryQword(std::uint64_t value) {
    RegistryValue v{kRegQword, std::vector<std::uint8_t>(8)};
    for (int i = 0; i < 8; ++i) v.data[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return v;
}

// Null data gives an empty value whatever `length` says.
RegistryValue registryBinary(const void *data, std::size_t length) {
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    return RegistryValue{kRegBinary, std::vector<std::uint8_t>(bytes, bytes + (bytes ? length : 0))};
}

std::string registryHiveFile(RegistryHive hive) {
    const bool machine = hive == RegistryHive::LocalMachine;
    const char *root = std::getenv("ORVALIS_REGISTRY_ROOT");
    if (root && *root) return std::string(root) + (machine ? "/machine.registry" : "/user.registry");
    if (machine) return "/etc/orvalis/registry/machine.registry";
    std::string config;
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const std::string home = userHomeFolder();
        // The empty name makes loadHive and changeHive return kRegistryNotFound.
        if (home.empty()) return {};
        config = home + "/.config";
    }
    return config + "/orvalis/registry/user.registry";
}

// `out` is written only once the key is found, so a failed open leaves it as it was.
int RegistryKey::open(RegistryHive hive, std::string_view path, RegistryKey &out) {
    std::vector<std::string> names;
    if (const int r = splitPath(path, names)) return r;
    Key root;
    if (const int r = loadHive(hive, root)) return r;
    if (!walk(root, names, false)) return kRegistryNotFound;
    out.hive_ = hive;
    out.path_ = joinPath(names);
    out.open_ = true;
    return 0;
}

int RegistryKey::create(RegistryHive hive, std::string_view path, RegistryKey &out) {
    std::vector<std::string> names;
    if (const int r = splitPath(path, names)) return r;
    Key root;
    if (const int r = loadHive(hive, root)) return r;
    // Looking first without the mutex spares an existing key a rewrite of the hive. If another
    // process creates the key in between, walk finds it and adds nothing.
    if (!walk(root, names, false)) {
        const int r = changeHive(hive, [&](Key &stored) {
            walk(stored, names, true);
            return 0;
        });
        if (r) return r;
    }
    out.hive_ = hive;
    out.path_ = joinPath(names);
    out.open_ = true;
    return 0;
}

int RegistryKey::remove(RegistryHive hive, std::string_view path) { return removeKey(hive, path, false); }

int RegistryKey::removeTree(RegistryHive hive, std::string_view path) { return removeKey(hive, path, true); }

int RegistryKey::removeKey(RegistryHive hive, std::string_view path, bool withSubkeys) {
    std::vector<std::string> names;
    if (const int r = splitPath(path, names)) return r;
    if (names.empty()) return kRegistryBadName;
    // The key is erased from its parent's list, so the path is split: A\B\C walks to A\B and looks
    // there for C.
    const std::string last = names.back();
    names.pop_back();
    return changeHive(hive, [&](Key &root) {
        Key *parent = walk(root, names, false);
        if (!parent) return kRegistryNotFound;
        for (auto it = parent->subkeys.begin(); it != parent->subkeys.end(); ++it) {
            if (!hive::sameName((*it)->name, last)) continue;
            // Checked under the mutex on the fresh tree, so a subkey that another process has just
            // added is seen.
            if (!withSubkeys && !(*it)->subkeys.empty()) return kRegistryNotEmpty;
            parent->subkeys.erase(it);
            return 0;
        }
        return kRegistryNotFound;
    });
}

// The hive is read again on each call, so `index` counts in its present state. Deleting a subkey
// moves later ones down by one: a loop that deletes as it goes should stay at index 0.
int RegistryKey::enumSubkey(std::uint32_t index, std::string &name) const {
    if (!open_) return EBADF;
    Key root;
    Key *key = nullptr;
    if (const int r = findKey(hive_, path_, root, key)) return r;
    if (index >= key->subkeys.size()) return kRegistryNoMoreItems;
    name = key->subkeys[index]->name;
    return 0;
}

int RegistryKey::enumValue(std::uint32_t index, std::string &name, std::uint32_t &type) const {
    if (!open_) return EBADF;
    Key root;
    Key *key = nullptr;
    if (const int r = findKey(hive_, path_, root, key)) return r;
    if (index >= key->values.size()) return kRegistryNoMoreItems;
    name = key->values[index].name;
    type = key->values[index].value.type;
    return 0;
}

int RegistryKey::queryValue(std::string_view name, RegistryValue &out) const {
    if (!open_) return EBADF;
    Key root;
    Key *key = nullptr;
    if (const int r = findKey(hive_, path_, root, key)) return r;
    const hive::Value *v = key->findValue(name);
    if (!v) return kRegistryNotFound;
    // Copied out, since the tree that `v` points into ends with this call.
    out = v->value;
    return 0;
}

int RegistryKey::setValue(std::string_view name, const RegistryValue &value) const {
    if (!open_) return EBADF;
    if (name.size() > kRegistryMaxValueName || name.find('\0') != std::string_view::npos) return kRegistryBadName;
    std::vector<std::string> names;
    // The result needs no check: path_ was built by joinPath from names that had already passed
    // splitPath.
    splitPath(path_, names);
    return changeHive(hive_, [&](Key &root) {
        // The key is not created again here, so setting a value on a key deleted since opening
        // gives kRegistryNotFound.
        Key *key = walk(root, names, false);
        if (!key) return kRegistryNotFound;
        // An existing value keeps its place and the spelling of its name: setting "PATH" over
        // "Path" changes only type and data.
        if (hive::Value *old = key->findValue(name))
            old->value = value;
        else
            key->values.push_back({std::string(name), value});
        return 0;
    });
}

// A missing key or value gives kRegistryNotFound, and the hive file is then not rewritten.
int RegistryKey::deleteValue(std::string_view name) const {
    if (!open_) return EBADF;
    std::vector<std::string> names;
    splitPath(path_, names);
    return changeHive(hive_, [&](Key &root) {
        Key *key = walk(root, names, false);
        if (!key) return kRegistryNotFound;
        for (auto it = key->values.begin(); it != key->values.end(); ++it) {
            if (!hive::sameName(it->name, name)) continue;
            key->values.erase(it);
            return 0;
        }
        return kRegistryNotFound;
    });
}

}  // namespace orvalis::platform
