/*
 * Turns hive text into a tree of keys and values, and back. parseHive walks the lines with a
 * current key: parseHeader moves it, making the path as needed, and parseValueLine adds or
 * replaces a value there, with readValueData decoding the data. Text that these readers refuse is
 * kept as a line instead of being dropped. formatHive goes the other way through formatKey, which
 * recurses over the subkeys, while writeValueData picks a typed form only when the bytes fit it.
 * Helpers that take a string_view by reference move it past what they have read.
 */
#include "registry/hivefile.h"

#include <cstdio>
#include <optional>

namespace orvalis::platform::hive {

namespace {

// Folds A to Z only, whatever the locale; the bytes of other letters in a UTF-8 name are compared
// as they are.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char kHex[] = "0123456789abcdef";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

void skipBlanks(std::string_view &s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
}

bool validKeyName(std::string_view name) {
    return !name.empty() && name.size() <= kRegistryMaxKeyName && name.find('\0') == std::string_view::npos;
}

// Unlike a key name, a value name may be empty; it is then written as "" before the equals sign.
bool validValueName(std::string_view name) {
    return name.size() <= kRegistryMaxValueName && name.find('\0') == std::string_view::npos;
}

// A quoted text at the start of `s`, which moves past it.
std::optional<std::string> readQuoted(std::string_view &s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            // `s` moves only here, on success, so the caller can go on with what follows the
            // closing quote.
            s.remove_prefix(i + 1);
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the escaped character; a backslash at the very end has none. \x0a gives 0 *
        // 16 + 10 = 10, a line feed, and `i` is left on the last digit for the loop to step over.
        if (++i >= s.size()) return std::nullopt;
        if (s[i] == '\\' || s[i] == '"') {
            out += s[i];
        } else if (s[i] == 'x' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void writeQuoted(std::string &out, std::string_view text) {
    out += '"';
    for (char c : text) {
        // Unsigned, because a UTF-8 byte in a signed char is negative and would pass for a control
        // byte. Real control bytes need the escape: parseHive splits at line feeds before it looks
        // at quotes.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Pairs of hex digits, the whole text.
std::optional<std::vector<std::uint8_t>> readHexBytes(std::string_view s) {
    if (s.size() % 2) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
        const int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return out;
}

void writeHexBytes(std::string &out, const std::vector<std::uint8_t> &data) {
    for (std::uint8_t b : data) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
}

// "0x" and 1 to `digits` hex digits, the whole text.
std::optional<std::uint64_t> readNumber(std::string_view s, std::size_t digits) {
    // The length limit also rules out overflow: 16 digits of 4 bits just fill the result, and 8
    // keep a dword within 32 bits. "0x12c" runs through 1 and 18 to 300.
    if (s.size() < 3 || s.size() > 2 + digits || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s.substr(2)) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<unsigned>(d);
    }
    return v;
}

std::uint64_t littleEndian(const std::vector<std::uint8_t> &data) {
    std::uint64_t v = 0;
    // Goes from the last, most significant byte down to the first: 2c 01 00 00 gives 0, 0, 1 and
    // then 0x12c, which is 300.
    for (std::size_t i = data.size(); i-- > 0;) v = v << 8 | data[i];
    return v;
}

// The texts of a multi string in its one typed form, else nullopt.
std::optional<std::vector<std::string>> multiStringTexts(const std::vector<std::uint8_t> &data) {
    // The last byte is the NUL that ends the list, and the loop leaves it out. "one", NUL, "two",
    // NUL, NUL gives two texts, and a lone NUL gives none. An empty text is refused, since its NUL
    // would look like the end of the list.
    if (data.empty() || data.back() != 0) return std::nullopt;
    std::vector<std::string> texts;
    std::string current;
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] != 0) {
            current += static_cast<char>(data[i]);
            continue;
        }
        if (current.empty()) return std::nullopt;
        texts.push_back(std::move(current));
        current.clear();
    }
    if (!current.empty()) return std::nullopt;  // the last text lacks its NUL
    return texts;
}

bool isPlainString(const std::vector<std::uint8_t> &data) {
    // The quoted form does not show the final NUL, so data without one, or with another inside,
    // could not be told from a plain string and goes to the hex form.
    if (data.empty() || data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0) return false;
    return true;
}

std::optional<RegistryValue> readValueData(std::string_view type, std::string_view data) {
    if (type == "sz" || type == "expand_sz") {
        auto text = readQuoted(data);
        if (!text || !trimmed(data).empty()) return std::nullopt;
        return registryString(*text, type == "sz" ? kRegString : kRegExpandString);
    }
    if (type == "multi_sz") {
        std::vector<std::string> texts;
        data = trimmed(data);
        while (!data.empty()) {
            auto text = readQuoted(data);
            if (!text) return std::nullopt;
            texts.push_back(std::move(*text));
            skipBlanks(data);
            if (data.empty()) break;
            if (data.front() != ',') return std::nullopt;
            data.remove_prefix(1);
            skipBlanks(data);
            // A comma promises another text, so a trailing one fails; data empty from the start is
            // a list of no texts.
            if (data.empty()) return std::nullopt;
        }
        return registryMultiString(texts);
    }
    if (type == "dword" || type == "qword") {
        const bool dword = type == "dword";
        const auto v = readNumber(trimmed(data), dword ? 8 : 16);
        if (!v) return std::nullopt;
        return dword ? registryDword(static_cast<std::uint32_t>(*v)) : registryQword(*v);
    }
    std::uint32_t code = kRegBinary;
    if (type != "binary") {
        // A length of 6 to 15 leaves 1 to 10 digits between "hex(" and ")", so `n` cannot overflow
        // 64 bits before the 32-bit test. For "hex(5)" the loop sees substr(4, 1), the "5".
        if (type.size() < 6 || type.size() > 15 || type.substr(0, 4) != "hex(" || type.back() != ')') return std::nullopt;
        std::uint64_t n = 0;
        for (char c : type.substr(4, type.size() - 5)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        if (n > 0xFFFFFFFFu) return std::nullopt;
        code = static_cast<std::uint32_t>(n);
    }
    auto bytes = readHexBytes(trimmed(data));
    if (!bytes) return std::nullopt;
    return RegistryValue{code, std::move(*bytes)};
}

void writeValueData(std::string &out, const RegistryValue &v) {
    // Each typed form is used only when the data matches it; the rest falls through to hex digits,
    // which keep the type number and every byte.
    const auto &d = v.data;
    if ((v.type == kRegString || v.type == kRegExpandString) && isPlainString(d)) {
        out += v.type == kRegString ? "sz:" : "expand_sz:";
        writeQuoted(out, std::string_view(reinterpret_cast<const char *>(d.data()), d.size() - 1));
        return;
    }
    if (v.type == kRegMultiString) {
        if (auto texts = multiStringTexts(d)) {
            out += "multi_sz:";
            for (std::size_t i = 0; i < texts->size(); ++i) {
                if (i) out += ", ";
                writeQuoted(out, (*texts)[i]);
            }
            return;
        }
    }
    if ((v.type == kRegDword && d.size() == 4) || (v.type == kRegQword && d.size() == 8)) {
        char text[24];
        // The width is two digits a byte: a dword of 300 becomes 0x0000012c. A qword takes 18
        // characters and the NUL, which fits the 24.
        std::snprintf(text, sizeof text, "0x%0*llx", static_cast<int>(d.size() * 2),
                      static_cast<unsigned long long>(littleEndian(d)));
        out += v.type == kRegDword ? "dword:" : "qword:";
        out += text;
        return;
    }
    if (v.type == kRegBinary) {
        out += "binary:";
    } else {
        out += "hex(" + std::to_string(v.type) + "):";
    }
    writeHexBytes(out, d);
}

// Decodes one %XX-escaped name of a key path.
std::optional<std::string> readKeyName(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size() || hexDigit(s[i + 1]) < 0 || hexDigit(s[i + 2]) < 0) return std::nullopt;
        out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
        i += 2;
    }
    // Checked after decoding, so that %00 cannot bring in a NUL and the length limit applies to
    // the real name.
    if (!validKeyName(out)) return std::nullopt;
    return out;
}

void writeKeyName(std::string &out, std::string_view name) {
    for (char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || c == '%') {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
}

// The key a "[path]" line names, made with its parents; nothing is made
// when a name is not valid.
bool parseHeader(std::string_view inner, Key &root, Key *&current) {
    std::vector<std::string> names;
    while (!inner.empty()) {
        const std::size_t cut = inner.find('\\');
        auto name = readKeyName(inner.substr(0, cut));
        if (!name || names.size() >= kRegistryMaxDepth) return false;
        names.push_back(std::move(*name));
        if (cut == std::string_view::npos) break;
        inner.remove_prefix(cut + 1);
        if (inner.empty()) return false;  // a trailing backslash
    }
    // `current` is untouched until the whole path has been checked, so a failure leaves it at the
    // earlier key. No names at all, from "[]", selects the root.
    current = &root;
    for (const std::string &name : names) {
        // The search comes first because addSubkey does not look for duplicates. It ignores ASCII
        // case, so the spelling first seen stays.
        Key *next = current->findSubkey(name);
        current = next ? next : current->addSubkey(name);
    }
    return true;
}

bool parseValueLine(std::string_view line, Key &key) {
    auto name = readQuoted(line);
    if (!name || !validValueName(*name)) return false;
    skipBlanks(line);
    if (line.empty() || line.front() != '=') return false;
    line.remove_prefix(1);
    skipBlanks(line);
    // The name has been consumed already, so the first colon ends the type and later ones belong
    // to the data, as in sz:"a:b".
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    auto value = readValueData(line.substr(0, colon), line.substr(colon + 1));
    if (!value) return false;
    // For a repeated name the last line wins, but the value keeps its first position and spelling.
    if (Value *old = key.findValue(*name))
        old->value = std::move(*value);
    else
        key.values.push_back({std::move(*name), std::move(*value)});
    return true;
}

void formatKey(std::string &out, const Key &key, const std::string &path) {
    // The root has an empty path and gets no key line, so its values and kept lines come before
    // the first one, where parseHive gives them to the root again.
    if (!path.empty()) out += "\n[" + path + "]\n";
    for (const Value &v : key.values) {
        writeQuoted(out, v.name);
        out += " = ";
        writeValueData(out, v.value);
        out += '\n';
    }
    for (const std::string &line : key.unreadLines) {
        out += line;
        out += '\n';
    }
    // A key without values still needs its line; subkeys follow their parent.
    for (const auto &sub : key.subkeys) {
        std::string subPath = path;
        if (!subPath.empty()) subPath += '\\';
        writeKeyName(subPath, sub->name);
        formatKey(out, *sub, subPath);
    }
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

Key *Key::findSubkey(std::string_view subName) const {
    for (const auto &sub : subkeys)
        if (sameName(sub->name, subName)) return sub.get();
    return nullptr;
}

// The result points into the vector, so it holds only until a value is added or removed.
Value *Key::findValue(std::string_view valueName) {
    for (Value &v : values)
        if (sameName(v.name, valueName)) return &v;
    return nullptr;
}

// The pointer stays good when more subkeys are added, because the vector holds unique_ptrs; the
// current key in parseHive depends on that.
Key *Key::addSubkey(std::string_view subName) {
    subkeys.push_back(std::make_unique<Key>());
    subkeys.back()->name = std::string(subName);
    return subkeys.back().get();
}

void parseHive(std::string_view text, Key &root, std::vector<std::size_t> *unread) {
    root.values.clear();
    root.subkeys.clear();
    root.unreadLines.clear();
    Key *current = &root;
    bool underUnreadKey = false;  // the value lines of a key line not read stay with it
    for (std::size_t number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        std::string_view whole = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
        // Parsing uses the trimmed text, while `whole`, less its line ending, is what gets kept,
        // leading blanks included.
        const std::string_view line = trimmed(whole);
        if (line.empty() || line.front() == '#') continue;
        Key *keeper = nullptr;
        if (line.front() == '[') {
            // A good key line clears the flag and a bad one sets it. After a bad one `current` is
            // still the earlier key, so without the flag the value lines below would be stored in
            // the wrong key.
            underUnreadKey = line.size() < 2 || line.back() != ']' ||
                             !parseHeader(line.substr(1, line.size() - 2), root, current);
            if (underUnreadKey) keeper = &root;
        } else if (underUnreadKey) {
            keeper = &root;
        } else if (!parseValueLine(line, *current)) {
            keeper = current;
        }
        if (keeper == nullptr) continue;
        keeper->unreadLines.emplace_back(whole);
        if (unread != nullptr) unread->push_back(number);
    }
}

// `title` goes into the leading comment line and must hold no line break, or parseHive would read
// the rest as hive content.
std::string formatHive(const Key &root, std::string_view title) {
    std::string out = "# ";
    out += title;
    out += '\n';
    formatKey(out, root, {});
    return out;
}

}  // namespace orvalis::platform::hive
