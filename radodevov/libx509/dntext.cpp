// Text forms of distinguished names: writing and parsing.

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "libx509/attrvalue.h"
#include "libx509/dn.h"
#include "libx509/namescan.h"

namespace {

// A masked group of flag bits and the separator it selects.
struct Choice {
    std::uint32_t key;
    const char *text;
};

// The key must match a row exactly; combinations not in the table get `otherwise`.
const char *choose(const Choice *choices, std::size_t count, std::uint32_t key, const char *otherwise) {
    for (std::size_t i = 0; i < count; ++i)
        if (choices[i].key == key) return choices[i].text;
    return otherwise;
}

// Keys are the flags under mask 0x3C0000. The combinations 0x1C0000, 0x2C0000 and 0x3C0000 have no
// row and fall back to a comma.
constexpr Choice rdnSeparators[] = {
    {0, ","},        {0x40000, " "},    {0x80000, "\n"},   {0xC0000, "\n"},  {0x100000, ","},
    {0x140000, ", "}, {0x180000, ",\n"}, {0x200000, ";"},   {0x240000, "; "}, {0x280000, ";\n"},
    {0x300000, "/"},  {0x340000, " /"},  {0x380000, "\n/"},
};

// Keys are the flags under mask 0x3C40000. Bit 0x40000 is shared with the RDN table and mostly
// adds a blank in both, so the two separators are spaced alike. Without a matching row, the RDN
// separator is used here too.
constexpr Choice attributeSeparators[] = {
    {0x400000, "+"},   {0x440000, " + "},  {0x800000, ","},    {0x840000, ", "},   {0xC00000, ";"},
    {0xC40000, "; "},  {0x1000000, "|"},   {0x1040000, " | "}, {0x1400000, "/"},   {0x1440000, " /"},
    {0x2000000, "\n"}, {0x2400000, "+\n"}, {0x2800000, ",\n"}, {0x2C00000, ";\n"}, {0x3000000, "|\n"},
    {0x3400000, "\n/"},
};

struct ListChoice {
    std::uint32_t key;
    int valueBits;
};

// Keys are the flags under mask 0x1C040000, so the shared bit 0x40000 also picks between rows
// here: 0x8000000 gives 0x80000, and together with that bit 0x880000.
constexpr ListChoice listSeparators[] = {
    {0x4000000, 0x40000},   {0x4040000, 0x840000},  {0x8000000, 0x80000},    {0x8040000, 0x880000},
    {0xC000000, 0x200000},  {0xC040000, 0xA00000},  {0x10000000, 0x1000000}, {0x14000000, 0x1040000},
    {0x18000000, 0x400000}, {0x18040000, 0xC00000}, {0x1C000000, 0x1FC0000},
};

int valueFlagsFor(std::uint32_t w) {
    // Bits 4 to 17 mean the same to the value writer and pass unchanged; the rest of its flags
    // come from the table. RFC4514_TEXT, 0x9C500C75, keeps 0xC70 and has key 0x1C000000, which
    // adds 0x1FC0000, giving 0x1FC0C70.
    int flags = static_cast<int>(w & 0x3FFF0);
    const std::uint32_t key = w & 0x1C040000;
    for (const ListChoice &c : listSeparators)
        if (c.key == key) flags |= c.valueBits;
    return flags;
}

struct Entry {
    std::string keyword;
    std::string value;
    // True for the first value written of an RDN; it decides which separator goes before the
    // entry.
    bool newRdn;
};

}  // namespace

// Works in two passes: the first turns the values into keyword and value texts, the second joins
// them, because the padding needs the longest keyword beforehand.
std::string DistinguishedName::toString(int flags) {
    const auto w = static_cast<std::uint32_t>(flags);
    const int style = static_cast<int>(w & 0xF);
    const int valueFlags = valueFlagsFor(w);
    // For RFC4514_TEXT the RDN key is 0x100000, a comma, and the attribute key 0x400000, a plus
    // sign.
    const char *rdnSeparator =
        choose(rdnSeparators, std::size(rdnSeparators), w & 0x3C0000, ",");
    const char *attributeSeparator = choose(attributeSeparators, std::size(attributeSeparators), w & 0x3C40000,
                                            rdnSeparator);
    const char *equals = (w & 0x10000) ? " = " : "=";
    const bool lastFirst = (w & 0x80000000u) != 0;

    std::vector<Entry> entries;
    std::vector<RDname *> rdns;
    for (ListPosition pos = GetHeadPosition(); pos;) rdns.push_back(GetNext(pos));
    // Only the local vector of pointers is reversed; the name keeps its order.
    if (lastFirst) std::reverse(rdns.begin(), rdns.end());
    std::size_t longest = 0;
    for (RDname *rdn : rdns) {
        std::vector<AttributeValue *> values;
        for (ListPosition pos = rdn->GetHeadPosition(); pos;) values.push_back(rdn->GetNext(pos));
        // The values inside an RDN are turned round as well, which reverse() does not do.
        if (lastFirst) std::reverse(values.begin(), values.end());
        bool first = true;
        for (AttributeValue *value : values) {
            Entry entry;
            typeName(*value, entry.keyword, style);
            // A value that cannot be turned into text is reported as std::bad_alloc.
            if (!AttributeValue::valueToString(value->value, entry.value, valueFlags)) throw std::bad_alloc();
            entry.newRdn = first;
            first = false;
            longest = std::max(longest, entry.keyword.size());
            entries.push_back(std::move(entry));
        }
    }
    std::string out;
    // Forms separated by a slash also start with one, as in /C=PL/O=X. An empty name still gives
    // an empty string.
    const bool leadingSlash = std::strchr(rdnSeparator, '/') != nullptr;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Entry &entry = entries[i];
        if (i > 0)
            out += entry.newRdn ? rdnSeparator : attributeSeparator;
        else if (leadingSlash)
            out += '/';
        if (style != ATTR_STYLE_NONE) {
            out += entry.keyword;
            // Lines up the equals signs: beside "CN", the keyword "C" gets one blank. `longest` is
            // the maximum over the entries, so the difference cannot go below zero.
            if (w & 0x40000000u) out.append(longest - entry.keyword.size(), ' ');
            out += equals;
        }
        out += entry.value;
    }
    return out;
}

int DistinguishedName::toText(char *buffer, int size, bool terminate, int flags) {
    const std::string out = toString(flags);
    const int length = static_cast<int>(out.size());
    // A null buffer, or size 0 without a terminator, only asks for the length, which excludes the
    // terminator.
    if (!buffer || (size == 0 && !terminate)) return length;
    // Size 0 has no room for the requested terminator, so the needed length comes back negated.
    if (size == 0) return -length;
    return attrCopyText(out, buffer, size, terminate);
}

namespace {

// `to` is a character in the separator tables and a flag mask in the mapping tables.
struct Bit {
    std::uint32_t from;
    std::uint32_t to;
};

// Collects the separator characters whose bits are set, in table order: 0x1800 gives ",;" for
// RDNs.
std::string separatorsOf(std::uint32_t g, const Bit *bits, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        if (g & bits[i].from) out += static_cast<char>(bits[i].to);
    return out;
}

constexpr Bit rdnSeparatorBits[] = {{0x800, ','}, {0x1000, ';'}, {0x2000, '+'}, {0x4000, '\n'}, {0x8000, '|'},
                                    {0x10000, '/'}};

// Name text flags to the flags of RDname::parseText.
int rdnFlagsFor(std::uint32_t g) {
    // Bit 0x40000000 of the name flags takes 0xA out of the default low bits, 15 becoming 5.
    std::uint32_t f = (g & 0x40000000u) ? 5 : 15;
    constexpr Bit mapped[] = {
        {0x1, 0x10},          {0x2, 0x60},           {0x4, 0x80},           {0x8, 0x100},
        {0x80, 0x4000},       {0x20000, 0x100000},   {0x40000, 0x40000},    {0x80000, 0x80000},
        {0x100000, 0x400000}, {0x200000, 0x200000},  {0x400000, 0x10000000}, {0x800000, 0x8000000},
        {0x2000000, 0x2000000}, {0x4000000, 0x4000000}, {0x8000000, 0x20000000}, {0x10000000, 0x40000000},
    };
    for (const Bit &b : mapped)
        if (g & b.from) f |= b.to;
    // 0x40 counts only together with 0x20, where it leaves out 0x400.
    if (g & 0x20) f |= (g & 0x40) ? 0x1000 : 0x1400;
    // The sense is inverted: 0x2000 is set when 0x100 is absent. So the constructor's default
    // 0x20000000 maps to 15 | 0x2000 = 0x200F.
    if (!(g & 0x100)) f |= 0x2000;
    return static_cast<int>(f);
}

// RDname flags to the value flags of AttributeValue::parseText.
int valueFlagsForRdn(std::uint32_t f) {
    // The low 18 bits pass unchanged. The bits from 0x40000 to 0x400000 choose attribute
    // separators and are not handed on, since those positions mean something else in the value
    // flags.
    std::uint32_t v = f & 0x3FFFF;
    constexpr Bit mapped[] = {{0x10000000, 0x400000}, {0x8000000, 0x300000}, {0x2000000, 0x40000},
                              {0x4000000, 0x80000},   {0x20000000, 0x1000000}, {0x40000000, 0x2000000}};
    for (const Bit &b : mapped)
        if (f & b.from) v |= b.to;
    return static_cast<int>(v);
}

constexpr Bit attributeSeparatorBits[] = {{0x40000, ','}, {0x80000, ';'}, {0x400000, '\n'}, {0x200000, '|'},
                                          {0x100000, '+'}};

}  // namespace

// On failure the values parsed before the bad part stay in the set, so the content is only usable
// after true.
bool RDname::parseText(const char *text, int length, bool preferUtf8, int flags) {
    clear();
    if (!text) return false;
    const std::string all(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    const auto f = static_cast<std::uint32_t>(flags);
    std::vector<std::string> parts;
    if (!nameSplitParts(all, separatorsOf(f, attributeSeparatorBits, std::size(attributeSeparatorBits)), parts) ||
        parts.empty())
        return false;
    const int valueFlags = valueFlagsForRdn(f);
    for (const std::string &part : parts) {
        auto *item = new AttributeValue();
        if (!item->parseText(part.data(), static_cast<int>(part.size()), preferUtf8, valueFlags)) {
            // The set takes the value over only when addItem returns 1, so a rejected one is
            // deleted here.
            delete item;
            return false;
        }
        if (addItem(item) != 1) {
            delete item;
            return false;
        }
    }
    return true;
}

bool DistinguishedName::parseText(const char *text, int length, int flags) {
    clear();
    // Null is accepted as an empty name only with length 0; with a negative length it fails.
    if (!text) return length == 0;
    std::string all(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    if (all.empty()) return true;
    const auto g = static_cast<std::uint32_t>(flags);
    const std::string separators = separatorsOf(g, rdnSeparatorBits, std::size(rdnSeparatorBits));
    // Drops the slash that toString writes in front, which would otherwise leave an empty first
    // part. A slash alone is refused.
    if (separators.find('/') != std::string::npos && all[0] == '/') {
        all.erase(0, 1);
        if (all.empty()) return false;
    }
    std::vector<std::string> parts;
    if (!nameSplitParts(all, separators, parts)) return false;
    const int rdnFlags = rdnFlagsFor(g);
    const bool preferUtf8 = (g & 0x20000000u) != 0;
    for (const std::string &part : parts) {
        // The RDN belongs to the name from here on, so the failing returns below delete nothing
        // and leave a partly filled name.
        RDname *rdn = AddNew();
        if (!rdn) return false;
        if (!rdn->parseText(part.data(), static_cast<int>(part.size()), preferUtf8, rdnFlags)) return false;
    }
    // Done after the last part, for text written last RDN first; values within an RDN keep the
    // order of the text.
    if (g & 0x80000000u) reverse();
    return true;
}
