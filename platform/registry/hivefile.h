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
//
// A line not in this form is not read but kept as it stood and written
// back: a value line with the key it stands under; a key line, and the value
// lines up to the next key line (their key unknown), with the root key.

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
    std::vector<std::string> unreadLines;        // kept as they stood, written after the values

    Key *findSubkey(std::string_view name) const;
    Value *findValue(std::string_view name);
    Key *addSubkey(std::string_view name);
};

// ASCII case-insensitive equality of names.
bool sameName(std::string_view a, std::string_view b);

// Parses hive text into `root` (emptied first). A line not in the form
// above, or whose name breaks the limits of registry.h, is kept unread, as
// are the value lines under such a key line; their numbers (from 1) go to
// `unread` when given.
void parseHive(std::string_view text, Key &root, std::vector<std::size_t> *unread = nullptr);
std::string formatHive(const Key &root, std::string_view title);

}  // namespace orvalis::platform::hive
