// Text forms of attribute values.

#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "libasn/asnbitst.h"
#include "libutils/src/hexcodec.h"
#include "libx509/attrconv.h"
#include "libx509/attrvalue.h"

namespace {

// These bits are combined freely in one word, and the order of the tests below decides which of
// them wins.
constexpr int F_ESCAPE = 0x10;
constexpr int F_HEX_CONTROL = 0x20;
constexpr int F_HEX_HIGH = 0x40;
constexpr int F_HEX_X = 0x80;
// Takes effect only together with F_ESCAPE, as writeText looks for special characters only then.
constexpr int F_QUOTE = 0x100;
constexpr int F_HEX_WHOLE = 0x400;
constexpr int F_HEX_BINARY = 0x800;
constexpr int F_HEX_ALL = 0x1000;
constexpr int F_HEX_SPACED = 0x2000;
constexpr int F_HEX_NO_HASH = 0x4000;
constexpr int F_FOLD_BLANKS = 0x8000;
// Covers all separator bits. Having them all set is not a separator but a request, honoured in
// writeList, for the hexadecimal form.
constexpr int F_LIST_MASK = 0x1FC0000;

void appendHexOctet(std::uint8_t c, std::string &out) {
    char digits[2];
    binaryToHex(&c, 1, digits, nullptr);
    out.append(digits, 2);
}

// Octets 41 42 give "#4142", "#41 42" with F_HEX_SPACED, and "4142" with F_HEX_NO_HASH.
void writeHex(const std::uint8_t *octets, int count, int f, std::string &out) {
    if (!(f & F_HEX_NO_HASH)) out += '#';
    std::string digits;
    binaryToHexString(octets, count, (f & F_HEX_SPACED) ? " " : nullptr, digits);
    out += digits;
}

void writeHexElement(ASNany &value, int f, std::string &out) {
    std::vector<std::uint8_t> whole;
    // The exception passes through the nested writers up to valueToString, which turns it into
    // false.
    if (!attrElementOctets(value, whole)) throw std::bad_alloc();
    writeHex(whole.data(), static_cast<int>(whole.size()), f, out);
}

// The hexadecimal form: the whole element with 0x400, else the contents.
void writeHexValue(ASNany &value, int f, std::string &out) {
    if (f & F_HEX_WHOLE)
        writeHexElement(value, f, out);
    else
        writeHex(value.contentData(), value.contentLen, f, out);
}

// "#" matters only as the first character, where it would announce hexadecimal digits, and a blank
// only at either end, where trimming would remove it.
bool isSpecial(std::uint8_t c, int index, int count) {
    switch (c) {
        case '"': case '+': case ',': case ';': case '<': case '>': case '\\': return true;
        case '#': return index == 0;
        case ' ': return index == 0 || index == count - 1;
        default: return false;
    }
}

bool isBlank(std::uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The test for an empty value must come first, because the later ones read the first and last
// octet. As an example, a"b is written as "a""b".
void writeQuotedDoubled(const std::uint8_t *octets, int count, std::string &out) {
    const std::string_view text(reinterpret_cast<const char *>(octets), static_cast<std::size_t>(count));
    // An empty value is written "" so that it differs from a missing one.
    const bool quote = count == 0 || text.find_first_of(",+=\"\n<>#;") != std::string_view::npos ||
                       isBlank(octets[0]) || isBlank(octets[count - 1]);
    if (!quote) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// The quoting of ATTR_TEXT_QUOTE_DOUBLED replaces all other treatment. Otherwise each octet takes
// the first rule that applies: folding, the \x form, escaping, then the plain hexadecimal escapes.
void writeText(const std::uint8_t *octets, int count, int f, std::string &out) {
    if (f & ATTR_TEXT_QUOTE_DOUBLED) {
        writeQuotedDoubled(octets, count, out);
        return;
    }
    std::string text;
    bool quote = false;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t c = octets[i];
        if ((f & F_FOLD_BLANKS) && c <= 0x20) {
            // Only the first octet of a run writes a space, so "a", a tab, a line feed and "b"
            // give "a b". Control characters count as blanks here, and the folded blank is not
            // escaped.
            if (i == 0 || octets[i - 1] > 0x20) text += ' ';
            continue;
        }
        if ((f & F_HEX_X) && (c < 0x20 || c > 0x7E)) {
            // Together with F_HEX_X, the bit F_HEX_HIGH has the opposite effect to the one below:
            // octets from 0x80 up are copied unchanged, so UTF-8 text stays readable, and only the
            // rest gets \x.
            if ((f & F_HEX_HIGH) && c >= 0x80) {
                text += static_cast<char>(c);
            } else {
                text += "\\x";
                appendHexOctet(c, text);
            }
            continue;
        }
        if ((f & F_ESCAPE) && isSpecial(c, i, count)) {
            // Inside quotes only the quote and the backslash keep their escape,
            // so that the text reads back unchanged.
            if (f & F_QUOTE) quote = true;
            if (!(f & F_QUOTE) || c == '"' || c == '\\') text += '\\';
            text += static_cast<char>(c);
        } else if ((f & F_HEX_CONTROL) && (c < 0x20 || c == 0x7F)) {
            text += '\\';
            appendHexOctet(c, text);
        } else if ((f & F_HEX_HIGH) && c >= 0x80) {
            text += '\\';
            appendHexOctet(c, text);
        } else {
            text += static_cast<char>(c);
        }
    }
    // Whether quotes are needed is known only after the last octet, which is why the text is
    // gathered separately first.
    if (quote) {
        out += '"';
        out += text;
        out += '"';
    } else {
        out += text;
    }
}

void writeText(const std::string &octets, int f, std::string &out) {
    writeText(reinterpret_cast<const std::uint8_t *>(octets.data()), static_cast<int>(octets.size()), f, out);
}

// Only the listed combinations have a text: 0x40000 with the blank bit 0x800000 gives ", ". Any
// other combination gives an empty string, and the items then follow each other directly.
const char *listSeparator(int s) {
    switch (s) {
        case 0x40000: return ",";
        case 0x80000: return ";";
        case 0x100000: return "+";
        case 0x200000: return "|";
        case 0x400000: return "$";
        case 0x800000: return " ";
        case 0x840000: return ", ";
        case 0x880000: return "; ";
        case 0x900000: return " + ";
        case 0xA00000: return " | ";
        case 0xC00000: return " $ ";
        case 0x1000000: return "\n";
        case 0x1040000: return ",\n";
        case 0x1080000: return ";\n";
        default: return "";
    }
}

// Declared ahead because writeList and writeValue call each other for nested elements.
void writeValue(ASNany &value, int f, std::string &out, int depth);

void writeBitString(ASNany &value, int f, std::string &out) {
    ASNbitstr bits;
    const bool decodes = bits.readFromAny(value) == 1;
    const std::uint8_t *content = value.contentData();
    // The first content octet of a bit string counts the unused bits and is not data: 04 F0 is
    // shown as F0. If the string does not decode, nothing is skipped and all its octets are shown.
    const int skip = decodes && value.contentLen > 0 ? 1 : 0;
    if (f & F_HEX_BINARY) {
        if (f & F_HEX_WHOLE)
            writeHexElement(value, f, out);
        else
            writeHex(content + skip, value.contentLen - skip, f, out);
    } else {
        writeText(content + skip, value.contentLen - skip, f, out);
    }
}

// Joins the segments of the string and converts them to UTF-8 before writing. If either step
// fails, the value is shown in hexadecimal rather than lost.
void writeString(ASNany &value, std::uint8_t number, int f, std::string &out) {
    std::vector<std::uint8_t> octets;
    if (!attrJoinedOctets(value, octets)) {
        writeHexValue(value, f, out);
        return;
    }
    if (number == TAG_OCTET_STRING && (f & F_HEX_BINARY)) {
        writeHexValue(value, f, out);
        return;
    }
    std::string utf8;
    if (!attrStringToUtf8(number, octets, utf8)) {
        writeHexValue(value, f, out);
        return;
    }
    writeText(utf8, f, out);
}

// Hexadecimal output takes precedence over separators. Without either, the octets of the whole
// element, header included, go through writeText.
void writeList(ASNany &value, int f, std::string &out, int depth) {
    if (f & F_HEX_BINARY) {
        writeHexElement(value, f, out);
        return;
    }
    const int s = f & F_LIST_MASK;
    if (s == 0) {
        std::vector<std::uint8_t> whole;
        if (!attrElementOctets(value, whole)) throw std::bad_alloc();
        writeText(whole.data(), static_cast<int>(whole.size()), f, out);
        return;
    }
    std::vector<std::unique_ptr<ASNany>> items;
    // The depth limit bounds the recursion on nested input; such a list, or one that does not
    // split, is written in hexadecimal.
    if (s == F_LIST_MASK || depth >= ASN_MAX_NESTING || !attrSplitElements(value, items)) {
        writeHexValue(value, f, out);
        return;
    }
    const char *separator = listSeparator(s);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        // Each item is written by its own tag and escaped separately, while the separator is added
        // as it is: two strings with 0xC00000 give "Main 1 $ Town".
        writeValue(*items[i], f, out, depth + 1);
    }
}

// Picks the form by tag. F_HEX_ALL comes before any look at the type; after that, strings, bit
// strings and lists of the universal class have their own writers.
void writeValue(ASNany &value, int f, std::string &out, int depth) {
    if (f & F_HEX_ALL) {
        writeHexValue(value, f, out);
        return;
    }
    const bool universal = (value.tag & 0xC0) == 0;
    const std::uint8_t number = value.tag & 0x1F;
    if (universal) {
        switch (number) {
            case TAG_BIT_STRING:
                writeBitString(value, f, out);
                return;
            case TAG_OCTET_STRING: case TAG_UTF8_STRING: case TAG_NUMERIC_STRING: case TAG_PRINTABLE_STRING:
            case TAG_T61_STRING: case TAG_IA5_STRING: case TAG_VISIBLE_STRING: case TAG_UNIVERSAL_STRING:
            case TAG_BMP_STRING:
                writeString(value, number, f, out);
                return;
            case 16: case 17:
                writeList(value, f, out, depth);
                return;
            default:
                break;
        }
    }
    // What is left has no known text form. A constructed value holds further elements, so it is
    // written whole in hexadecimal, even without any hexadecimal flag.
    if (value.tag & 0x20)
        writeHexElement(value, f, out);
    else if (f & F_HEX_BINARY)
        writeHexValue(value, f, out);
    else
        writeText(value.contentData(), value.contentLen, f, out);
}

}  // namespace

// The result is cleared both at the start and on failure, so a caller never sees leftovers or half
// a text.
bool AttributeValue::valueToString(ASNany &anyValue, std::string &out, int flags) {
    out.clear();
    try {
        writeValue(anyValue, flags, out, 0);
    } catch (const std::bad_alloc &) {
        out.clear();
        return false;
    }
    return true;
}
