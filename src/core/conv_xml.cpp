#include "src/core/conv_xml.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "laalgebra/lanumbers/lan.h"
#include "labasic/laexception.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnoids.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/vidid.h"
#include "libx509/attrvalue.h"
#include "libx509/dn.h"
#include "libx509/x509time.h"
#include "src/base/dnattrtable.h"
#include "src/base/dnkeyword.h"
#include "src/base/monthlength.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/dnutils.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/conv_xml.cpp";
}  // namespace

namespace {

// Decimal serial numbers far beyond any certificate's are refused.
constexpr std::size_t kMaxDecimalDigits = 1000;

struct DnKeywordMaps {
    std::map<int, std::string> keywordOfCode;
    std::map<std::string, int> codeOfKeyword;

    DnKeywordMaps() {
        const std::pair<int, const char *> writing[] = {
            {'c', "C"},        {'l', "L"},
            {'s', "ST"},       {'o', "O"},
            {'u', "OU"},       {'n', "CN"},
            {'t', "T"},        {'p', "STREET"},
            {'e', "EMAILADDRESS"}, {'w', "SURNAME"},
            {'i', "GIVENNAME"}, {'k', "2.5.4.45"},
            {'r', "SERIALNUMBER"}, {'a', "2.5.4.16"},
            {'d', "2.5.4.13"}, {'f', "telephoneNumber"},
            {'m', "2.5.4.25"}, {'z', "DC"},
            {'y', "2.5.4.65"}, {'x', "1.2.840.113549.1.9.2"},
            {'q', "1.2.840.113549.1.9.8"}, {'b', "postalCode"},
            {'j', "2.5.4.97"},
        };
        for (const auto &[code, keyword] : writing) {
            keywordOfCode.emplace(code, keyword);
            codeOfKeyword.emplace(keyword, code);
        }
        const std::pair<const char *, int> aliases[] = {
            {"emailAddress", 'e'}, {"E", 'e'}, {"1.2.840.113549.1.9.1", 'e'},
            {"S", 's'}, {"2.5.4.8", 's'},
            {"Title", 't'}, {"2.5.4.12", 't'},
            {"GivenName", 'i'}, {"G", 'i'}, {"2.5.4.42", 'i'},
            {"Numer seryjny", 'r'}, {"serialNumber", 'r'}, {"2.5.4.5", 'r'},
            {"SN", 'w'}, {"2.5.4.4", 'w'},
            {"POSTAL_CODE", 'b'}, {"2.5.4.17", 'b'},
            {"Phone", 'f'}, {"Telephone", 'f'}, {"2.5.4.20", 'f'},
            {"OI", 'j'},
            {"2.5.4.6", 'c'}, {"2.5.4.7", 'l'}, {"2.5.4.10", 'o'}, {"2.5.4.11", 'u'},
            {"2.5.4.3", 'n'}, {"2.5.4.9", 'p'}, {"0.9.2342.19200300.100.1.25", 'z'},
        };
        for (const auto &[keyword, code] : aliases) codeOfKeyword.emplace(keyword, code);
    }
};

const DnKeywordMaps dnKeywordMaps;

[[noreturn]] void formatError(const char *text) { throw OrvApiException(EORV_INV_ORV_MSG, text); }

std::string escapeValue(const char *value, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (i == 0 && (c == '#' || c == ' ')) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 1 && c <= 31) {
            char digits[2];
            binaryToHexLower(&c, 1, digits, nullptr);
            out += '\\';
            out.append(digits, 2);
        } else if (c == ' ' && i + 1 == length) {
            out += "\\20";
        } else {
            if (c != 0 && std::strchr("\"+,;<>\\", c)) out += '\\';
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string keywordOf(AttributeValue &ava) {
    const int code = dnAttrLetterFromOid(ava.type);
    const auto it = dnKeywordMaps.keywordOfCode.find(code);
    if (code != 0 && it != dnKeywordMaps.keywordOfCode.end()) return it->second;
    std::string dotted;
    ava.type.toText(dotted);
    return dotted;
}

std::string attributeText(AttributeValue &ava) {
    std::string out = keywordOf(ava);
    const int code = dnAttrLetterFromOid(ava.type);
    if (code == 'a' || code == 'k' || code == 'm') {
        std::vector<std::uint8_t> der;
        try {
            if (ava.value.encode(der) <= 0) throw OrvApiException(EORV_MEM);
        } catch (const OrvApiException &) {
            throw;
        } catch (const std::exception &e) {
            throw OrvApiException(EORV_MEM, e.what());
        }
        std::string hex;
        binaryToHexString(der.data(), static_cast<std::int32_t>(der.size()), nullptr, hex);
        return out + "=#" + hex;
    }
    std::vector<char> buffer(512);
    int length = static_cast<int>(buffer.size());
    int r = avaValueToText(ava, nullptr, buffer.data(), &length, nullptr);
    if (r == DN_BUFFER_SMALL) {
        VIDID_UNIT_ASSERT(length > 0);
        buffer.assign(static_cast<std::size_t>(length), 0);
        r = avaValueToText(ava, nullptr, buffer.data(), &length, nullptr);
    }
    if (r == DN_ERROR || r == DN_BUFFER_SMALL) formatError("Niepoprawna wartość atrybutu nazwy");
    return out + "=" + escapeValue(buffer.data(), static_cast<std::size_t>(length));
}

struct Component {
    std::string text;
    std::size_t quoteOpen = std::string::npos;   // positions inside `text`
    std::size_t quoteClose = std::string::npos;
};

std::vector<Component> splitComponents(const std::string &text) {
    std::vector<Component> components;
    Component current;
    bool inQuotes = false;
    std::size_t backslashes = 0;
    for (const char c : text) {
        const bool escaped = backslashes % 2 == 1;
        if (c == '"' && !escaped) {
            if (!inQuotes) {
                if (current.quoteOpen != std::string::npos) formatError("Niepoprawny format nazwy");
                current.quoteOpen = current.text.size();
            } else {
                current.quoteClose = current.text.size();
            }
            inQuotes = !inQuotes;
        } else if (c == ',' && !escaped && !inQuotes) {
            components.push_back(std::move(current));
            current = Component();
            backslashes = 0;
            continue;
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        current.text += c;
    }
    if (inQuotes) formatError("Niepoprawny format nazwy");
    components.push_back(std::move(current));
    return components;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescapeValue(const std::string &value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (i + 1 < value.size() && std::strchr(" \"#+,;<>\\", value[i + 1])) {
            out += value[++i];
            continue;
        }
        if (i + 2 >= value.size()) formatError("Niepoprawny format nazwy");
        const int hi = hexDigit(value[i + 1]);
        const int lo = hexDigit(value[i + 2]);
        if (hi < 0 || lo < 0) formatError("Niepoprawny format nazwy");
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

struct ParsedAttribute {
    int code;
    std::string value;
    bool der;
};

ParsedAttribute parseComponent(const Component &component) {
    const std::string &text = component.text;
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) formatError("Niepoprawny format nazwy");
    std::string keyword = text.substr(0, equals);
    int code = 0;
    if (!lookupDnKeyword(dnKeywordMaps.codeOfKeyword, keyword, code)) formatError("Nieznany atrybut nazwy");

    ParsedAttribute parsed{code, std::string(), false};
    if (component.quoteOpen != std::string::npos) {
        VIDID_UNIT_ASSERT(component.quoteClose != std::string::npos && component.quoteClose > component.quoteOpen);
        if (component.quoteOpen < equals) formatError("Niepoprawny format nazwy");
        parsed.value = text.substr(component.quoteOpen + 1, component.quoteClose - component.quoteOpen - 1);
    } else {
        const std::string value = text.substr(equals + 1);
        if (!value.empty() && value[0] == '#') {
            const std::string digits = value.substr(1);
            const std::int32_t n =
                hexToBinary(digits.data(), static_cast<std::int32_t>(digits.size()), nullptr, 0);
            if (n == kHexInvalid) formatError("Niepoprawny format nazwy");
            parsed.value.resize(static_cast<std::size_t>(n < 0 ? -n : n));
            if (!parsed.value.empty())
                hexToBinary(digits.data(), static_cast<std::int32_t>(digits.size()), parsed.value.data(),
                            static_cast<std::int32_t>(parsed.value.size()));
            parsed.der = true;
        } else {
            parsed.value = unescapeValue(value);
        }
    }
    if (parsed.value.empty()) formatError("Pusta wartość atrybutu nazwy");
    return parsed;
}

// Digits only, at most `maxDigits` of them; false when there are none.
bool readNumber(const std::string &text, std::size_t &pos, int &value, std::size_t maxDigits) {
    const std::size_t start = pos;
    long long v = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < maxDigits)
        v = v * 10 + (text[pos++] - '0');
    if (pos == start || (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')) return false;
    value = static_cast<int>(v);
    return true;
}

void expect(const std::string &text, std::size_t &pos, char c) {
    if (pos >= text.size() || text[pos] != c) formatError("Niepoprawny format czasu");
    ++pos;
}

int readField(const std::string &text, std::size_t &pos, std::size_t maxDigits, int low, int high) {
    int value = 0;
    if (!readNumber(text, pos, value, maxDigits) || value < low || value > high)
        formatError("Niepoprawny format czasu");
    return value;
}

}  // namespace

void distinguishedNameToString(DistinguishedName *name, std::string &out) {
    VIDID_UNIT_ASSERT(name != nullptr);
    out.clear();
    for (int i = name->getAttributeCount() - 1; i >= 0; --i) {
        AttributeValue *ava = name->getAttribute(i);
        VIDID_UNIT_ASSERT(ava != nullptr);
        if (!out.empty()) out += ',';
        out += attributeText(*ava);
    }
}

void stringToDistinguishedName(const std::string &text, DistinguishedName &name) {
    std::vector<ParsedAttribute> attributes;
    for (const Component &component : splitComponents(text)) attributes.push_back(parseComponent(component));
    // A text that fails leaves the name as it was.
    int added = 0;
    for (const ParsedAttribute &a : attributes) {
        const int r = addAttributeToDN(name, a.code, reinterpret_cast<const unsigned char *>(a.value.data()),
                                       static_cast<int>(a.value.size()), true, a.der);
        if (r != 0) {
            for (; added > 0; --added) name.DeleteTail();
            if (r == 1) throw OrvApiException(EORV_MEM);
            formatError("Niepoprawna wartość atrybutu nazwy");
        }
        ++added;
    }
}

namespace {

std::string xmlDateTime(int year, int month, int day, int hour, int minute, int second) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
    return buffer;
}

}  // namespace

void x509TimeToXmlDateTime(const ASNgenTime &time, std::string &out) {
    out = xmlDateTime(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

void x509TimeToXmlDateTime(const X509time &time, std::string &out) {
    out = xmlDateTime(time.year, time.month, time.day, time.hour, time.minute, time.second);
}

void parseXmlDateTime(const std::string &text, int &year, int &month, int &day, int &hour, int &minute,
                      int &second) {
    std::size_t pos = 0;
    int y = readField(text, pos, 9, 1, 999999999);
    expect(text, pos, '-');
    int mo = readField(text, pos, 9, 1, 12);
    expect(text, pos, '-');
    int d = readField(text, pos, 9, 1, 31);
    expect(text, pos, 'T');
    int h = readField(text, pos, 9, 0, 23);
    expect(text, pos, ':');
    int mi = readField(text, pos, 9, 0, 59);
    expect(text, pos, ':');
    const int s = readField(text, pos, 9, 0, 61);

    if (pos == text.size()) {
        std::tm local{};
        local.tm_year = y - 1900;
        local.tm_mon = mo - 1;
        local.tm_mday = d;
        local.tm_hour = h;
        local.tm_min = mi;
        local.tm_sec = s;
        local.tm_isdst = -1;
        const std::time_t t = std::mktime(&local);
        std::tm utc{};
        if (t == static_cast<std::time_t>(-1) || !gmtime_r(&t, &utc)) formatError("Niepoprawny format czasu");
        year = utc.tm_year + 1900;
        month = utc.tm_mon + 1;
        day = utc.tm_mday;
        hour = utc.tm_hour;
        minute = utc.tm_min;
        second = utc.tm_sec;
        return;
    }
    if (text[pos] == '.') {
        ++pos;
        const std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == start || pos == text.size()) formatError("Niepoprawny format czasu");
    }
    if (text[pos] == 'Z') {
        ++pos;
    } else if (text[pos] == '+' || text[pos] == '-') {
        const int sign = text[pos++] == '+' ? 1 : -1;
        const std::size_t hourStart = pos;
        const int oh = readField(text, pos, 2, 0, 23);
        if (pos - hourStart != 2) formatError("Niepoprawny format czasu");
        expect(text, pos, ':');
        const std::size_t minuteStart = pos;
        const int om = readField(text, pos, 2, 0, 59);
        if (pos - minuteStart != 2) formatError("Niepoprawny format czasu");
        int minutes = h * 60 + mi - sign * (oh * 60 + om);
        if (minutes < 0) {
            minutes += 24 * 60;
            if (--d < 1) {
                if (--mo < 1) {
                    mo = 12;
                    --y;
                }
                d = pdfDaysInMonth(y, mo);
            }
        } else if (minutes >= 24 * 60) {
            minutes -= 24 * 60;
            if (++d > pdfDaysInMonth(y, mo)) {
                d = 1;
                if (++mo > 12) {
                    mo = 1;
                    ++y;
                }
            }
        }
        h = minutes / 60;
        mi = minutes % 60;
    } else {
        formatError("Niepoprawny format czasu");
    }
    if (pos != text.size()) formatError("Niepoprawny format czasu");
    year = y;
    month = mo;
    day = d;
    hour = h;
    minute = mi;
    second = s;
}

void xmlDateTimeToGenTime(const std::string &text, ASNgenTime &time) {
    int y, mo, d, h, mi, s;
    parseXmlDateTime(text, y, mo, d, h, mi, s);
    time.clear();
    // The fields directly: setTime would take a year below 100 as two digits.
    time.year = y;
    time.month = mo;
    time.day = d;
    time.hour = h;
    time.minute = mi;
    time.second = s;
}

void xmlDateTimeToX509Time(const std::string &text, X509time &time) {
    int y, mo, d, h, mi, s;
    parseXmlDateTime(text, y, mo, d, h, mi, s);
    if (y >= 100) {
        time.setFields(y, mo, d, h, mi, s, 0, true);
        return;
    }
    ASNgenTime generalized;
    generalized.year = y;
    generalized.month = mo;
    generalized.day = d;
    generalized.hour = h;
    generalized.minute = mi;
    generalized.second = s;
    time.setFromGeneralizedTime(generalized);
}

void integerToDecimal(ASNinteger *integer, std::string &out) {
    VIDID_UNIT_ASSERT(integer != nullptr);
    try {
        const LaN number(integer->valueData(), static_cast<unsigned int>(integer->length > 0 ? integer->length : 0),
                         0);
        const LaConvASCII text = number.asConvASCII();
        const char *chars = text.getChars();
        out.assign(chars ? chars : "", chars ? strnlen(chars, text.getLength()) : 0);
        if (out.empty()) out = "0";
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

void decimalToInteger(const std::string &text, ASNinteger &integer) {
    if (text.empty() || text[0] == '-') formatError("Niepoprawny format liczby");
    // The number library takes a leading zero for octal and checks no digits.
    if (text.size() > kMaxDecimalDigits || text.find_first_not_of("0123456789") != std::string::npos)
        formatError("Niepoprawny format liczby");
    const std::size_t first = text.find_first_not_of('0');
    const std::string digits = first == std::string::npos ? "0" : text.substr(first);
    std::vector<std::uint8_t> bytes;
    try {
        const LaN number(digits.c_str());
        bytes.resize((number.getOctetLen() > 0 ? number.getOctetLen() : 1u) + 1u, 0);
        const unsigned int n = number.getOctets(bytes.data() + 1, static_cast<unsigned int>(bytes.size() - 1));
        bytes.resize(n + 1u);
    } catch (const LaException &) {
        formatError("Niepoprawny format liczby");
    }
    std::size_t start = (bytes[1] & 0x80) ? 0 : 1;
    if (integer.setValue(bytes.data() + start, static_cast<int>(bytes.size() - start)) != 1)
        throw OrvApiException(EORV_MEM);
}
