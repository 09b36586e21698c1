#include "src/core/dnutils.h"

#include <strings.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libasn/asnoids.h"
#include "libasn/asnseql.h"
#include "libutils/src/ansicodec.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/tlists.h"
#include "libutils/src/utfcodec.h"
#include "libutils/src/vidid.h"
#include "libx509/attrvalue.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"
#include "libx509/extensions.h"
#include "libx509/gennames.h"
#include "src/base/dnattrtable.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/dnutils.cpp";
}  // namespace

namespace {

constexpr std::size_t kMaxOidText = 1023;
constexpr int kMaxAnsiValue = 511;

// Collects the pieces of one text: writes whole pieces while they fit the
// caller's buffer (with room for the zero), stops writing at the first one
// that does not, and keeps adding up the size.
class TextSink {
public:
    TextSink(char *out, int *inOutLen) : out_(out), len_(inOutLen) {
        VIDID_UNIT_ASSERT(inOutLen != nullptr);
        if (out_) {
            capacity_ = *inOutLen > 0 ? static_cast<std::size_t>(*inOutLen) : 0;
            if (capacity_ > 0) out_[0] = 0;
        }
    }

    void add(const std::string &piece) {
        needed_ += piece.size();
        if (!out_ || overflow_) return;
        if (used_ + piece.size() + 1 > capacity_) {
            overflow_ = true;
            return;
        }
        std::memcpy(out_ + used_, piece.data(), piece.size());
        used_ += piece.size();
        out_[used_] = 0;
    }

    // The result of the text function whose hint is `code`.
    int finish(int code) {
        if (needed_ >= static_cast<std::size_t>(INT_MAX)) return DN_ERROR;
        if (!out_) {
            *len_ = static_cast<int>(needed_ + 1);
            return code;
        }
        if (overflow_) {
            *len_ = static_cast<int>(needed_ + 1);
            return DN_BUFFER_SMALL;
        }
        *len_ = static_cast<int>(used_);
        return code;
    }

private:
    char *out_;
    int *len_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t needed_ = 0;
    bool overflow_ = false;
};

int deliver(const std::string &text, char *out, int *inOutLen, int code) {
    TextSink sink(out, inOutLen);
    sink.add(text);
    return sink.finish(code);
}

// Hints keep the last one given; errors stay.
int mergeHint(int current, int next) { return next == DN_OK ? current : next; }

int valueText(ASNany &value, std::string &text) {
    const unsigned char *data = value.contentData();
    const int length = value.contentLen;
    text.clear();
    switch (value.tag) {
        case TAG_BIT_STRING:
            if (length > 1) binaryToHexString(data + 1, length - 1, nullptr, text);
            return DN_OK;
        case TAG_OCTET_STRING:
        case TAG_UTF8_STRING:
        case TAG_PRINTABLE_STRING:
        case TAG_IA5_STRING:
            if (length > 0) text.assign(reinterpret_cast<const char *>(data), static_cast<std::size_t>(length));
            return DN_OK;
        case TAG_T61_STRING:
        case TAG_BMP_STRING: {
            if (length <= 0) return DN_HEX_USED;
            const char *in = reinterpret_cast<const char *>(data);
            const bool bmp = value.tag == TAG_BMP_STRING;
            const std::int32_t n = bmp ? utf16beToUtf8(in, length, nullptr, 0) : cp1250ToUtf8(in, length, nullptr, 0);
            if (n <= 0) return DN_HEX_USED;
            text.resize(static_cast<std::size_t>(n));
            const std::int32_t written = bmp ? utf16beToUtf8(in, length, text.data(), n)
                                             : cp1250ToUtf8(in, length, text.data(), n);
            if (written <= 0) {
                text.clear();
                return DN_HEX_USED;
            }
            text.resize(static_cast<std::size_t>(written));
            return DN_OK;
        }
        default:
            binaryToHexString(data, length, nullptr, text);
            return DN_HEX_USED;
    }
}

std::string dottedText(const ASNobjectId &oid) {
    std::string text;
    try {
        oid.toText(text);
    } catch (const std::exception &) {
        text = "?";
    }
    if (text.size() > kMaxOidText) text.resize(kMaxOidText);
    return text;
}

int typeText(AttributeValue &ava, bool shortNames, std::string &text) {
    const int code = dnAttrLetterFromOid(ava.type);
    if (code == 0) {
        text = dottedText(ava.type);
        return DN_UNKNOWN_TYPE;
    }
    // The organisation identifier has no short name: its identifier stands in.
    const char *name = shortNames ? dnAttrKeywordFromLetter(code) : dnAttrDisplayName(code);
    text = name ? name : dottedText(ava.type);
    return DN_OK;
}

int avaValue(AttributeValue &ava, int *codeOut, std::string &text, int *flagsOut) {
    const int code = dnAttrLetterFromOid(ava.type);
    if (codeOut) *codeOut = code;
    if (ava.type == oids::postalAddress) {
        std::vector<std::uint8_t> der;
        ASNsequenceList<ASNany> lines;
        if (ava.value.encode(der) <= 0 || lines.readFrom(der, 0) <= 0) return DN_ERROR;
        int result = DN_OK;
        text.clear();
        bool first = true;
        for (ListPosition pos = lines.GetHeadPosition(); pos;) {
            std::string line;
            if (valueText(*lines.GetNext(pos), line) == DN_HEX_USED) {
                if (flagsOut) *flagsOut |= DN_FLAG_ADDRESS_HEX;
                result = DN_HEX_USED;
            }
            if (!first) text += ',';
            text += line;
            first = false;
        }
        return result;
    }
    const int result = valueText(ava.value, text);
    if (code == 0) {
        if (flagsOut) *flagsOut |= DN_FLAG_UNKNOWN_TYPE;
        return DN_UNKNOWN_TYPE;
    }
    return result;
}

int avaPieces(AttributeValue &ava, bool shortNames, TextSink &sink) {
    std::string name;
    std::string value;
    int result = typeText(ava, shortNames, name);
    const int valueResult = avaValue(ava, nullptr, value, nullptr);
    if (valueResult == DN_ERROR) return DN_ERROR;
    sink.add(name);
    sink.add("=");
    sink.add(value);
    return mergeHint(result, valueResult);
}

std::string separatorText(bool lineBreaks, char separator) {
    if (lineBreaks) return "\r\n";
    return std::string(1, separator) + ' ';
}

// The attributes of one RDN into the sink; `first` tells whether a
// separator goes before the first of them.
int rdnPieces(RDname &rdn, const std::string &separator, bool shortNames, TextSink &sink, bool &first, int result) {
    for (ListPosition pos = rdn.GetHeadPosition(); pos;) {
        AttributeValue *ava = rdn.GetNext(pos);
        if (!first) sink.add(separator);
        first = false;
        const int r = avaPieces(*ava, shortNames, sink);
        if (r == DN_ERROR) return DN_ERROR;
        result = mergeHint(result, r);
    }
    return result;
}

void lowerAscii(char *text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

void addEmail(TextStringList &list, const unsigned char *data, int length, bool lowerCase) {
    if (length < 0) return;
    char *copy = list.Add(reinterpret_cast<const char *>(data ? data : reinterpret_cast<const unsigned char *>("")),
                          data ? length : 0);
    if (copy && lowerCase) lowerAscii(copy);
}

// One member of a bracket class at `p`: its character (escapes resolved),
// `p` moved past it; -1 for a malformed member.
int classChar(const char *&p) {
    if (*p == '\\') {
        ++p;
        if (!*p) return -1;
    }
    if (!*p) return -1;
    return static_cast<unsigned char>(*p++);
}

// A class starting after '[': 0 matched (p past ']'), 4 no match, 6 malformed.
int matchClass(const char *&p, unsigned char c) {
    bool negate = false;
    if (*p == '!' || *p == '^') {
        negate = true;
        ++p;
    }
    if (*p == ']') return 6;
    bool found = false;
    while (*p != ']') {
        if (!*p) return 6;
        int lo = classChar(p);
        if (lo < 0) return 6;
        int hi = lo;
        if (*p == '-') {
            ++p;
            if (!*p || *p == ']') return 6;
            hi = classChar(p);
            if (hi < 0) return 6;
            if (hi < lo) std::swap(lo, hi);
        }
        if (c >= lo && c <= hi) found = true;
    }
    ++p;
    return found != negate ? 0 : 4;
}

int matchFrom(const char *p, const char *t) {
    while (*p) {
        if (!*t) return (p[0] == '*' && p[1] == 0) ? 1 : 3;
        switch (*p) {
            case '?':
                ++p;
                ++t;
                break;
            case '*': {
                while (*p == '*' || *p == '?') {
                    if (*p == '?') {
                        if (!*t) return 3;
                        ++t;
                    }
                    ++p;
                }
                if (!*p) return 1;
                char next = *p;
                const bool escaped = next == '\\';
                if (escaped) {
                    if (!p[1]) return 6;
                    next = p[1];
                }
                for (; *t; ++t) {
                    if ((!escaped && next == '[') || *t == next) {
                        const int r = matchFrom(p, t);
                        if (r == 1 || r == 3 || r == 6) return r;
                    }
                }
                return 3;
            }
            case '[': {
                ++p;
                const int r = matchClass(p, static_cast<unsigned char>(*t));
                if (r != 0) return r;
                ++t;
                break;
            }
            case '\\':
                if (!p[1]) return 6;
                ++p;
                [[fallthrough]];
            default:
                if (*p != *t) return 5;
                ++p;
                ++t;
                break;
        }
    }
    return *t ? 2 : 1;
}

}  // namespace

void binToHex(const unsigned char *bytes, int count, char *out) {
    if (count < 0) count = 0;
    std::memset(out, 0, static_cast<std::size_t>(count) * 2 + 1);
    binaryToHex(bytes, count, out, nullptr);
}

void integerToHex(ASNinteger &integer, char *out) {
    const unsigned char *data = integer.valueData();
    int length = integer.length;
    if (length <= 0 || !data) {
        std::strcpy(out, "00");
        return;
    }
    if (data[0] == 0 && length > 1) {
        ++data;
        --length;
    }
    binToHex(data, length, out);
}

int attributeValueToText(ASNany &value, char *out, int *inOutLen) {
    std::string text;
    const int result = valueText(value, text);
    return deliver(text, out, inOutLen, result);
}

int attributeTypeToText(AttributeValue &ava, char *out, int *inOutLen, bool shortNames) {
    std::string text;
    const int result = typeText(ava, shortNames, text);
    return deliver(text, out, inOutLen, result);
}

int avaValueToText(AttributeValue &ava, int *codeOut, char *out, int *inOutLen, int *flagsOut) {
    std::string text;
    const int result = avaValue(ava, codeOut, text, flagsOut);
    if (result == DN_ERROR) return DN_ERROR;
    return deliver(text, out, inOutLen, result);
}

int avaToText(AttributeValue &ava, char *out, int *inOutLen, bool shortNames) {
    TextSink sink(out, inOutLen);
    const int result = avaPieces(ava, shortNames, sink);
    if (result == DN_ERROR) return DN_ERROR;
    return sink.finish(result);
}

int rdnToText(RDname &rdn, char *out, int *inOutLen, bool lineBreaks, bool shortNames) {
    TextSink sink(out, inOutLen);
    bool first = true;
    const int result = rdnPieces(rdn, separatorText(lineBreaks, ';'), shortNames, sink, first, DN_OK);
    if (result == DN_ERROR) return DN_ERROR;
    return sink.finish(result);
}

int dnToText(DistinguishedName &name, char *out, int *inOutLen, bool lineBreaks, bool shortNames, char separator) {
    TextSink sink(out, inOutLen);
    const std::string sep = separatorText(lineBreaks, separator);
    bool first = true;
    int result = DN_OK;
    for (ListPosition pos = name.GetHeadPosition(); pos;) {
        result = rdnPieces(*name.GetNext(pos), sep, shortNames, sink, first, result);
        if (result == DN_ERROR) return DN_ERROR;
    }
    return sink.finish(result);
}

int dnAttributeValuesText(DistinguishedName &name, char *out, int *inOutLen, int type, char separator) {
    TextSink sink(out, inOutLen);
    int result = DN_OK;
    bool first = true;
    for (AttributeValue *ava = name.findAttribute(type); ava; ava = name.findAttribute(type, ava)) {
        std::string value;
        const int r = avaValue(*ava, nullptr, value, nullptr);
        if (r == DN_ERROR) return DN_ERROR;
        if (!first) sink.add(std::string(1, separator));
        first = false;
        sink.add(value);
        result = mergeHint(result, r);
    }
    return sink.finish(result);
}

int dnAttributeValuesText(SignedCertificate &certificate, char *out, int *inOutLen, int type, bool issuer,
                          char separator) {
    TBSCertificate &tbs = certificate.tbsCertificate;
    return dnAttributeValuesText(issuer ? tbs.issuer : tbs.subject, out, inOutLen, type, separator);
}

std::string dnToString(DistinguishedName &name, bool lineBreaks, bool shortNames, char separator) {
    const auto usable = [](int r) { return r == DN_OK || r == DN_HEX_USED || r == DN_UNKNOWN_TYPE; };
    int size = 0;
    if (!usable(dnToText(name, nullptr, &size, lineBreaks, shortNames, separator))) return std::string();
    VIDID_UNIT_ASSERT(size > 0);
    std::vector<char> buffer(static_cast<std::size_t>(size), 0);
    int length = size;
    if (!usable(dnToText(name, buffer.data(), &length, lineBreaks, shortNames, separator))) return std::string();
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

int addAttributeToDN(DistinguishedName &name, int code, const unsigned char *value, int length, bool valueIsUtf8,
                     bool valueIsDer) {
    ASNobjectId oid;
    if (!value || length <= 0 || !dnAttrDisplayName(code) || !dnAttrOidFromLetter(code, oid)) return 2;
    ASNany any;
    if (valueIsDer) {
        if (any.readFrom(value, length, 0) != length) return 2;
    } else if (oid == oids::uniqueIdentifier) {
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(length) + 1, 0);
        std::memcpy(bits.data() + 1, value, static_cast<std::size_t>(length));
        if (any.set(TAG_BIT_STRING, bits.data(), static_cast<int>(bits.size())) != 1) return 1;
    } else {
        std::uint8_t tag = TAG_UTF8_STRING;
        if (oid == oids::internationalISDNNumber) tag = TAG_NUMERIC_STRING;
        else if (oid == oids::emailAddress) tag = TAG_IA5_STRING;
        else if (oid == oids::countryName) tag = TAG_PRINTABLE_STRING;
        if (tag == TAG_UTF8_STRING && !valueIsUtf8) {
            char converted[kMaxAnsiValue];
            const std::int32_t n =
                ansiToUtf8(reinterpret_cast<const char *>(value), length, converted, kMaxAnsiValue);
            if (n <= 0) return 1;
            if (any.set(tag, reinterpret_cast<const std::uint8_t *>(converted), n) != 1) return 1;
        } else if (any.set(tag, value, length) != 1) {
            return 1;
        }
    }
    return name.addAttribute(oid, any) ? 0 : 1;
}

void getCertificateEmails(SignedCertificate &certificate, TextStringList &list, bool lowerCase) {
    DistinguishedName &subject = certificate.tbsCertificate.subject;
    const int count = subject.getAttributeCount();
    for (int i = 0; i < count; ++i) {
        AttributeValue *ava = subject.getAttribute(i);
        if (ava && ava->type == oids::emailAddress)
            addEmail(list, ava->value.contentData(), ava->value.contentLen, lowerCase);
    }
    Extension *san = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::subjectAltName);
    if (!san) return;
    GeneralNames names;
    if (names.readFrom(san->extnValue.valueData(), san->extnValue.length, 0) <= 0) return;
    for (ListPosition pos = names.GetHeadPosition(); pos;) {
        GeneralName *general = names.GetNext(pos);
        if (general->chosenIndex() == 1)
            addEmail(list, general->rfc822Name.valueData(), general->rfc822Name.length, lowerCase);
    }
}

bool certificateHasEmail(SignedCertificate &certificate, const char *address, bool pattern) {
    if (!address) return false;
    TextStringList list;
    getCertificateEmails(certificate, list, pattern);
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        const char *email = list.GetNext(pos);
        if (pattern ? wildcardMatch(address, email) : strcasecmp(email, address) == 0) return true;
    }
    return false;
}

int wildcardMatchEx(const char *pattern, const char *text) {
    if (!pattern || !text) return 6;
    return matchFrom(pattern, text);
}

bool wildcardMatch(const char *pattern, const char *text) { return wildcardMatchEx(pattern, text) == 1; }
