#pragma once

// A registry of two hives, each a tree of keys holding named, typed values,
// kept in one text file per hive (see hivefile.h for its form):
//   ORVALIS_REGISTRY_ROOT set: $ORVALIS_REGISTRY_ROOT/machine.registry and
//                              $ORVALIS_REGISTRY_ROOT/user.registry;
//   otherwise: /etc/orvalis/registry/machine.registry and
//              $XDG_CONFIG_HOME/orvalis/registry/user.registry
//              (~/.config when XDG_CONFIG_HOME is unset or not absolute).
// Key paths are backslash-separated names below the hive's root key (the
// empty path); key and value names compare without regard to the case of
// ASCII letters and keep the case they were created with. Key and value names
// never become file names.
//
// Every operation reads the hive file afresh; a change rewrites it through a
// temporary file beside it that is renamed over it, under a named mutex of the
// hive file, so readers see the old or the new hive and changes of processes
// never overwrite each other. Operations return 0 or an errno value.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::platform {

enum class RegistryHive { LocalMachine, CurrentUser };

// Value types; the numbers are those written in the hive files.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegString = 1;
inline constexpr std::uint32_t kRegExpandString = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;  // 4 bytes, little-endian
inline constexpr std::uint32_t kRegDwordBigEndian = 5;
inline constexpr std::uint32_t kRegMultiString = 7;
inline constexpr std::uint32_t kRegQword = 11;  // 8 bytes, little-endian

// Results besides 0.
inline constexpr int kRegistryNotFound = ENOENT;      // no such key or value
inline constexpr int kRegistryNoMoreItems = ENODATA;  // enumeration index past the end
inline constexpr int kRegistryBadName = EINVAL;       // over-long name or path, NUL byte, root key deleted
inline constexpr int kRegistryNotEmpty = ENOTEMPTY;   // deleting a key that has subkeys

// The longest key name component and value name.
inline constexpr std::size_t kRegistryMaxKeyName = 255;
inline constexpr std::size_t kRegistryMaxValueName = 16383;
// The most names in a key path.
inline constexpr std::size_t kRegistryMaxDepth = 512;

struct RegistryValue {
    std::uint32_t type = kRegNone;
    std::vector<std::uint8_t> data;
    bool operator==(const RegistryValue &) const = default;
};

// Values in their stored forms: a string with its terminating NUL; a multi
// string as each text and a NUL, then one more NUL; numbers little-endian.
RegistryValue registryString(std::string_view text, std::uint32_t type = kRegString);
RegistryValue registryMultiString(const std::vector<std::string> &texts);
RegistryValue registryDword(std::uint32_t value);
RegistryValue registryQword(std::uint64_t value);
RegistryValue registryBinary(const void *data, std::size_t length);

// The file that holds a hive; empty when no home folder is known for the user hive.
std::string registryHiveFile(RegistryHive hive);

// The largest hive file read, and written: a larger one is not read (EFBIG),
// nor is anything but a regular file (EINVAL: a FIFO, device or folder in
// its place, opened without waiting). Such a hive serves no key and takes
// no change, each call returning that error at once; the other hive serves
// as before. The file is reported once to syslog (source "orvalis-registry")
// in the words of `registryUnreadableText`.
inline constexpr std::size_t kRegistryMaxHiveBytes = 64u << 20;
// "registry hive <file> not read: not a regular file ..." for a hive file
// not read for what it is (EINVAL, EFBIG); empty for another error, such as
// a refused access (the machine's hive is its owner's alone).
std::string registryUnreadableText(const std::string &file, int error);

// The numbers (from 1) of the lines of the hive file that are not read: not
// in the hive form (as a ".reg" file writes "dword:00000005"), or under a
// key line that is not. They stay in the file as they stand, also when the
// hive is written. Each text of a file with such lines is reported once to
// syslog (source "orvalis-registry") in the words of `registryUnreadText`.
// A hive file that is not read gives its error (above).
int registryUnreadLines(RegistryHive hive, std::vector<std::size_t> &lines);
// "registry hive <file>: line 5 not read ..." for the lines of a hive file.
std::string registryUnreadText(const std::string &file, const std::vector<std::size_t> &lines);

// An open key: its hive and path. Operations on a key deleted since it was
// opened report kRegistryNotFound.
class RegistryKey {
public:
    RegistryKey() = default;

    // Opens an existing key.
    static int open(RegistryHive hive, std::string_view path, RegistryKey &out);
    // Opens a key, creating it and its missing parents.
    static int create(RegistryHive hive, std::string_view path, RegistryKey &out);
    // Deletes a key without subkeys, with its values; the root key cannot be deleted.
    static int remove(RegistryHive hive, std::string_view path);
    // Deletes a key with all its subkeys and values in one change of the hive.
    static int removeTree(RegistryHive hive, std::string_view path);

    bool isOpen() const { return open_; }
    RegistryHive hive() const { return hive_; }
    // The path as normalised at opening (empty components dropped).
    const std::string &path() const { return path_; }

    // The name of the subkey or value at `index` in creation order.
    int enumSubkey(std::uint32_t index, std::string &name) const;
    int enumValue(std::uint32_t index, std::string &name, std::uint32_t &type) const;

    int queryValue(std::string_view name, RegistryValue &out) const;
    int setValue(std::string_view name, const RegistryValue &value) const;
    int deleteValue(std::string_view name) const;

private:
    static int removeKey(RegistryHive hive, std::string_view path, bool withSubkeys);

    RegistryHive hive_ = RegistryHive::CurrentUser;
    std::string path_;
    bool open_ = false;
};

}  // namespace orvalis::platform
