#pragma once

// The in-memory tree of a hive and its text form:
//
//   # comment
//   "ValueOfTheRootKey" = dword:0x00000001
//   [Software\Vendor]
//   "Name" = sz:"text"
//   "Path" = expand_sz:"%HOME%/x"
//   "List" = multi_sz:"one", "two"
//   "Count" = dword:0x0000012c
//   "Big" = qword:0x0000000100000000
//   "Blob" = binary:0aff
//   "Other" = hex(5):00000100
//
// A "[path]" line names a key (and so makes it and its parents exist); value
// lines before the first one belong to the root key. In key paths the bytes
// below 0x20, 0x7F and "%" are written %XX. In quoted texts the bytes below
// 0x20 and 0x7F are written \xXX, and '"' and '\' as \" and \\. A value
// whose data has no typed form (a string without exactly one final NUL, a
// number of another size) is written as hex(type). Blank lines and lines
// beginning with "#" are ignored; a line ends with LF or CR LF.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "registry/registry.h"

namespace orvalis::platform::hive {

struct Value {
    std::string name;
    RegistryValue value;
};

struct Key {
    std::string name;
    std::vector<Value> values;                   // creation order
    std::vector<std::unique_ptr<Key>> subkeys;   // creation order

    Key *findSubkey(std::string_view name) const;
    Value *findValue(std::string_view name);
    Key *addSubkey(std::string_view name);
};

// ASCII case-insensitive equality of names.
bool sameName(std::string_view a, std::string_view b);

// Parses hive text into `root` (emptied first); false when a line is not in
// the form above or a name breaks the limits of registry.h.
bool parseHive(std::string_view text, Key &root);
std::string formatHive(const Key &root, std::string_view title);

}  // namespace orvalis::platform::hive
