// Attribute values parsed from text.

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "libutils/src/hexcodec.h"
#include "libutils/src/utfcodec.h"
#include "libx509/attrtypes.h"
#include "libx509/attrvalue.h"
#include "libx509/namescan.h"

namespace {

// These bits share one word with the naming style, which takes the low four bits.
constexpr int F_ESCAPE = 0x10;
// Two bits that the writer tells apart; when parsing, either one allows a backslash with two
// hexadecimal digits.
constexpr int F_HEX_ESCAPE = 0x20 | 0x40;
constexpr int F_HEX_X = 0x80;
constexpr int F_QUOTE = 0x100;
constexpr int F_HEX_STRICT = 0x400;
// Any one of these bits allows the "#" form; 0x400 also demands that the digits make up a complete
// element.
constexpr int F_HEX_ANY = 0x400 | 0x800 | 0x1000;
constexpr int F_HEX_SPACED = 0x2000;
constexpr int F_HEX_NO_HASH = 0x4000;
constexpr int F_SPLIT_ALL = 0x2000000;

struct ListSeparator {
    int bit;
    char c;
};
// Bit 0x800000, a blank, has no entry: with 0x840000 the writer joins items by ", ", here only the
// comma cuts, and unescape trims the blank from the piece.
constexpr ListSeparator listSeparators[] = {{0x40000, ','},  {0x80000, ';'},  {0x100000, '+'},
                                            {0x200000, '|'}, {0x400000, '$'}, {0x1000000, '\n'}};

// Hex tells the caller that the octets came from digits and may be a whole encoded element, while
// Text is only the content of a string.
enum class Unescaped { Text, Hex, Invalid };

// The cast matters because isxdigit is undefined for negative values, which a char above 0x7F can
// have.
bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Only for characters that isHexDigit accepts: 'b' gives 'B' - 'A' + 10 = 11.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (std::toupper(static_cast<unsigned char>(c)) - 'A') + 10;
}

// Text trimmed of blanks; with escapes a blank after a backslash stays.
std::string trimmed(const std::string &text, int f) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && nameIsBlank(text[begin])) ++begin;
    while (end > begin && nameIsBlank(text[end - 1])) {
        if ((f & F_ESCAPE) && end - 1 > begin && text[end - 2] == '\\') break;
        --end;
    }
    return text.substr(begin, end - begin);
}

// Hexadecimal digits (blanks between them skipped) to octets; false for any
// other character or an odd number of digits.
bool decodeHex(const std::string &digits, std::string &out) {
    // The digits are counted and checked before any conversion, so the output can be sized
    // exactly: "4A 4b" has four digits and gives two octets. No digits at all is valid and gives
    // no octets.
    int count = 0;
    for (char c : digits) {
        if (isHexDigit(c))
            ++count;
        else if (!nameIsBlank(c))
            return false;
    }
    if (count % 2 != 0) return false;
    out.assign(count / 2, '\0');
    if (count == 0) return true;
    return hexToBinary(digits.data(), static_cast<std::int32_t>(digits.size()), out.data(),
                       static_cast<std::int32_t>(out.size())) == count / 2;
}

// Turns the written form of a value into octets. The order is fixed: trim, take off the quotes,
// try the hexadecimal forms, and only then resolve escapes character by character.
Unescaped unescape(const std::string &input, int f, std::string &out) {
    std::string text = trimmed(input, f);
    out.clear();
    bool quoted = false;
    // The size check keeps a lone quote character from being taken as both the opening and the
    // closing one.
    if ((f & F_QUOTE) && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
        quoted = true;
        if (text.empty()) return Unescaped::Text;
    }
    if ((f & F_HEX_ANY) && !text.empty() && text[0] == '#') {
        if (!(f & F_HEX_SPACED) && text.find(' ') != std::string::npos) return Unescaped::Invalid;
        return decodeHex(text.substr(1), out) ? Unescaped::Hex : Unescaped::Invalid;
    }
    // Without "#" any text of hexadecimal digits, even in number, is read as octets: "ABCD" gives
    // two octets, while "ABC" remains text.
    if ((f & F_HEX_NO_HASH) && (f & F_HEX_ANY) && !text.empty() && decodeHex(text, out)) return Unescaped::Hex;
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // With quoting enabled, these characters may stand bare only inside quotes. Escaped ones
        // do not get here, since the branch for them below steps over the character: a\,b passes
        // and a,b is refused.
        if ((f & F_QUOTE) && !quoted && std::strchr("\"#+,;<=>", c)) return Unescaped::Invalid;
        if (c != '\\') {
            out += c;
            continue;
        }
        // The number of characters after the backslash, which each branch checks before looking
        // ahead.
        const std::size_t left = text.size() - i - 1;
        if ((f & F_HEX_ESCAPE) && left >= 2 && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2])) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else if ((f & F_HEX_X) && left >= 3 && (text[i + 1] == 'x' || text[i + 1] == 'X') && isHexDigit(text[i + 2]) &&
                   isHexDigit(text[i + 3])) {
            out += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            i += 3;
        } else if ((f & F_ESCAPE) && left >= 1 && std::strchr("\" #+,;<=>\\", text[i + 1])) {
            out += text[i + 1];
            ++i;
        } else {
            // A backslash that starts no enabled escape is kept as an ordinary character, and the
            // one after it is handled in the next round.
            out += c;
        }
    }
    return Unescaped::Text;
}

// Empty text is refused here, so an empty value can never become a directory string.
bool isValidUtf8(const std::string &text) {
    return !text.empty() && utf8Check(text.data(), static_cast<std::int32_t>(text.size())) != 0;
}

// A directory string: PrintableString when possible, else valid UTF-8.
bool directoryString(const std::string &text, bool preferUtf8, std::uint8_t &tag) {
    // "Kowalski" becomes a PrintableString; "Miejscowość" has letters outside that set and becomes
    // a UTF8String.
    if (!text.empty() && !preferUtf8 && isPrintableText(text.data(), static_cast<int>(text.size()))) {
        tag = TAG_PRINTABLE_STRING;
        return true;
    }
    tag = TAG_UTF8_STRING;
    return isValidUtf8(text);
}

// The string tag of `text` in `syntax`; false when the text does not suit it.
bool tagForSyntax(int syntax, const std::string &text, bool preferUtf8, std::uint8_t &tag) {
    const int length = static_cast<int>(text.size());
    switch (syntax) {
        case ATTR_SYNTAX_PRINTABLE:
            tag = TAG_PRINTABLE_STRING;
            return length > 0 && isPrintableText(text.data(), length);
        case ATTR_SYNTAX_IA5:
            tag = TAG_IA5_STRING;
            return isAsciiText(text.data(), length);
        case ATTR_SYNTAX_NUMERIC:
            tag = TAG_NUMERIC_STRING;
            if (length == 0) return false;
            for (char c : text)
                if (!(c == ' ' || (c >= '0' && c <= '9'))) return false;
            return true;
        case ATTR_SYNTAX_BITSTRING:
            tag = TAG_BIT_STRING;
            return true;
        case ATTR_SYNTAX_PKCS9:
            // Takes the narrowest type that fits: "ab" is printable, "a@b" is not because of the
            // "@" and becomes an IA5String, and anything beyond ASCII goes on to UTF-8. With
            // preferUtf8 the narrow types are not tried.
            if (!preferUtf8 && length > 0) {
                if (isPrintableText(text.data(), length)) {
                    tag = TAG_PRINTABLE_STRING;
                    return true;
                }
                if (isAsciiText(text.data(), length)) {
                    tag = TAG_IA5_STRING;
                    return true;
                }
            }
            tag = TAG_UTF8_STRING;
            return isValidUtf8(text);
        case ATTR_SYNTAX_POSTAL:
            tag = TAG_SEQUENCE;
            return true;
        default:
            return directoryString(text, preferUtf8, tag);
    }
}

// Appends tag, length and content: "PL" as a PrintableString adds 13 02 50 4C.
void appendElement(std::uint8_t tag, const std::string &content, std::string &out) {
    out += static_cast<char>(tag);
    std::uint8_t header[8];
    const int n = ASNobject::encodeLength(header, static_cast<int>(content.size()));
    out.append(reinterpret_cast<const char *>(header), n);
    out += content;
}

bool setValue(ASNany &value, std::uint8_t tag, const std::string &content) {
    return value.set(tag, reinterpret_cast<const std::uint8_t *>(content.data()), static_cast<int>(content.size())) ==
           1;
}

// The positions of active list separators in `text`.
std::vector<std::size_t> listSplitPositions(const std::string &text, int f) {
    std::vector<std::size_t> positions;
    // Activity is worked out on the whole text before cutting; a separator at an inactive position
    // stays part of its piece. The positions come out in ascending order, as parseList needs.
    const std::vector<bool> active = nameActivePositions(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!active[i]) continue;
        for (const ListSeparator &s : listSeparators)
            if ((f & s.bit) && text[i] == s.c) positions.push_back(i);
    }
    return positions;
}

// Builds a sequence with one directory string per piece, one piece more than there are cuts. "Main
// 1$Town" is cut at 6 into "Main 1" and "Town". An empty piece, as in "a$$b", makes the whole list
// fail.
bool parseList(ASNany &value, const std::string &text, const std::vector<std::size_t> &cuts, bool preferUtf8, int f) {
    std::string body;
    std::size_t from = 0;
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
        std::string piece;
        // A piece written in hexadecimal is accepted too, but its octets become the content of a
        // string and must pass the check below.
        if (unescape(text.substr(from, to - from), f, piece) == Unescaped::Invalid) return false;
        std::uint8_t tag;
        if (!directoryString(piece, preferUtf8, tag)) return false;
        appendElement(tag, piece, body);
        from = to + 1;
    }
    return setValue(value, TAG_SEQUENCE, body);
}

// True when `octets` are exactly one complete element.
bool isOneElement(const std::string &octets, ASNany &element) {
    if (octets.empty()) return false;
    const int r = element.readFrom(reinterpret_cast<const std::uint8_t *>(octets.data()),
                                   static_cast<int>(octets.size()), 0);
    // Comparing the count of octets read with the size rejects both failures and octets left over
    // after the element.
    return r == static_cast<int>(octets.size());
}

bool parseType(ASNobjectId &type, std::string keyword, int style) {
    // Style 15 writes no keyword, so on parsing it is mapped to the search through all styles.
    const AttributeTypeInfo *row =
        findAttributeTypeByName(keyword.c_str(), static_cast<int>(keyword.size()), style == 15 ? -1 : style);
    if (row) {
        type = row->oid;
        return true;
    }
    if (keyword.size() >= 5 && strncasecmp(keyword.c_str(), "oid:", 4) == 0) {
        std::size_t at = 4;
        while (at < keyword.size() && nameIsBlank(keyword[at])) ++at;
        keyword = keyword.substr(at);
    }
    return type.set(keyword.c_str(), style == 5 ? "." : nullptr) == 1;
}

}  // namespace

// Works on local copies and assigns type and value only after all checks have passed, so text that
// is refused leaves the object as it was.
bool AttributeValue::parseText(const char *text, int length, bool preferUtf8, int f) {
    if (!text) return false;
    const std::string all(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    // The first "=" ends the keyword; later ones belong to the value.
    const std::size_t equals = all.find('=');
    if (equals == std::string::npos) return false;
    const std::string keyword = trimmed(all.substr(0, equals), 0);
    const std::string valueText = trimmed(all.substr(equals + 1), f);
    ASNobjectId parsedType;
    if (!parseType(parsedType, keyword, f & 0xF)) return false;
    // Looked up again by identifier, so that a type given in dotted form gets the same syntax as
    // one given by name. Unknown types are treated as directory strings.
    const AttributeTypeInfo *row = findAttributeTypeByOid(parsedType);
    int syntax = row ? row->syntax : ATTR_SYNTAX_DIRECTORY;

    ASNany parsed(TAG_ANY);
    bool hasListBit = false;
    for (const ListSeparator &s : listSeparators) hasListBit |= (f & s.bit) != 0;
    // Postal addresses are split whenever a separator bit is set, other types only with
    // F_SPLIT_ALL.
    if (hasListBit && ((f & F_SPLIT_ALL) || syntax == ATTR_SYNTAX_POSTAL)) {
        const std::vector<std::size_t> cuts = listSplitPositions(valueText, f);
        if (!cuts.empty()) {
            if (!parseList(parsed, valueText, cuts, preferUtf8, f)) return false;
            type = parsedType;
            value.copyFrom(parsed);
            return true;
        }
        // With no separator found, the address is stored as one plain string rather than a
        // sequence.
        if (syntax == ATTR_SYNTAX_POSTAL) syntax = ATTR_SYNTAX_DIRECTORY;
    }
    std::string octets;
    const Unescaped kind = unescape(valueText, f, octets);
    if (kind == Unescaped::Invalid) return false;
    if (kind == Unescaped::Hex) {
        // A complete element is stored with its own tag, whatever the syntax of the type:
        // "#1302504C" gives the PrintableString "PL".
        if (isOneElement(octets, parsed)) {
            type = parsedType;
            value.copyFrom(parsed);
            return true;
        }
        // Otherwise the octets are used as content and tagged by syntax: "#504C" for countryName
        // also ends up as the PrintableString "PL".
        if (f & F_HEX_STRICT) return false;
    }
    std::uint8_t tag;
    if (!tagForSyntax(syntax, octets, preferUtf8, tag) || !setValue(parsed, tag, octets)) return false;
    type = parsedType;
    value.copyFrom(parsed);
    return true;
}
