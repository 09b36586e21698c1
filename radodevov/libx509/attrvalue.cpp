/*
 * Keeps one attribute as an identifier followed by an arbitrary element, both inside a sequence.
 * Reading, writing, measuring and hashing must all treat the two parts in that same order, type
 * first. The text methods are thin wrappers that differ in how they hand over the string made by
 * valueToString and how they report lack of memory. Normalizing rewrites the value in place, so
 * that values differing only in their string encoding can then be compared octet by octet.
 */
#include "libx509/attrvalue.h"

#include <cstring>
#include <new>
#include <vector>

#include "libasn/asnbitst.h"
#include "libx509/attrconv.h"

AttributeValue::AttributeValue(std::uint8_t t) : ASNsequenceF(t), type(0u), value(TAG_ANY) {}

AttributeValue &AttributeValue::operator=(AttributeValue &other) {
    if (this == &other) return *this;
    type = other.type;
    value.copyFrom(other.value);
    return *this;
}

// The comparison is exact: "PL" as a PrintableString differs from "PL" as a UTF8String until both
// are normalized. Empty contents return before memcmp, which must not get a null pointer even for
// zero octets.
bool AttributeValue::operator==(AttributeValue &other) {
    if (!(type == other.type) || value.tag != other.value.tag || value.contentLen != other.value.contentLen) return false;
    return value.contentLen == 0 || std::memcmp(value.contentData(), other.value.contentData(), value.contentLen) == 0;
}

void AttributeValue::set(const ASNobjectId &newType, ASNobject &newValue) {
    type = newType;
    value.setFromObject(newValue);
}

void AttributeValue::clear() {
    type.clear();
    value.clear();
}

// Succeeds with 1 only if the two elements fill the n octets exactly. With n = 10 and a type of 5
// octets the value must take the other 5; 4 would leave one over and give 0. Results of zero or
// less from either part are passed on.
int AttributeValue::read_contents(GenericFile &in, int n) {
    const std::uint8_t readFlags = flags & ASN_FLAG_CONST;
    const int t = type.read(in, n, readFlags);
    if (t <= 0) return t;
    // The type has used up the body, so there is nothing left for the value.
    if (t >= n) return 0;
    const int v = value.read(in, n - t, readFlags);
    if (v <= 0) return v;
    return t + v == n ? 1 : 0;
}

// Reports 1 for success, not a count of octets.
int AttributeValue::write_contents(GenericFile &out) {
    int r = type.write(out);
    if (r <= 0) return r;
    r = value.write(out);
    return r > 0 ? 1 : r;
}

// Must agree with what write_contents emits, because the length of the sequence precedes its body.
int AttributeValue::lenOfBody() { return type.encodedLength() + value.encodedLength(); }

void AttributeValue::hashContents(LaHash *hash) {
    type.hashEncoding(hash);
    value.hashEncoding(hash);
}

// The argument `flags` hides the member of that name, which read_contents uses. The text may
// itself contain zero octets, in which case a caller relying on the terminator sees only the part
// before the first one.
char *AttributeValue::valueText(int flags) {
    std::string text;
    if (!valueToString(value, text, flags)) return nullptr;
    char *result = new (std::nothrow) char[text.size() + 1];
    if (!result) return nullptr;
    std::memcpy(result, text.c_str(), text.size() + 1);
    return result;
}

void AttributeValue::valueText(std::string &out, int flags) {
    if (!valueToString(value, out, flags)) throw std::bad_alloc();
}

int AttributeValue::valueToText(ASNany &anyValue, char *buffer, int size, bool terminate, int flags) {
    std::string text;
    if (!valueToString(anyValue, text, flags)) return EASN_MEM;
    return attrCopyText(text, buffer, size, terminate);
}

// The terminator counts towards the space but not the result: "abc" with size 3 gives 3 without a
// terminator and -3 with one.
int attrCopyText(const std::string &text, char *buffer, int size, bool terminate) {
    const int length = static_cast<int>(text.size());
    if (!buffer) return length;
    if (length + (terminate ? 1 : 0) > size) return -length;
    std::memcpy(buffer, text.data(), text.size());
    if (terminate) buffer[length] = 0;
    return length;
}

namespace {

// Normalizes one element held as an ASNany; false when it does not decode
// (or nests deeper than any input needs).
bool normalizeElement(ASNany &element, int depth) {
    const std::uint8_t number = element.tag & 0x1F;
    const bool constructed = (element.tag & 0x20) != 0;
    // Only universal tags have a known string type; other classes stay as they are and count as
    // normalized.
    if ((element.tag & 0xC0) != 0) return true;
    switch (number) {
        case TAG_UTF8_STRING:
        case TAG_PRINTABLE_STRING:
        case TAG_IA5_STRING:
        case TAG_VISIBLE_STRING:
            // These contents are taken as UTF-8 already, so only the tag number changes and the
            // constructed bit is kept: 0x13 becomes 0x0C, 0x33 becomes 0x2C.
            element.tag = TAG_UTF8_STRING | (element.tag & 0x20);
            return true;
        case TAG_T61_STRING:
        case TAG_BMP_STRING:
        case TAG_UNIVERSAL_STRING: {
            std::vector<std::uint8_t> octets;
            // A string that cannot be joined, or converted below to a non-empty text, keeps its
            // tag and octets and still counts as normalized.
            if (!attrJoinedOctets(element, octets)) return true;
            std::string utf8;
            if (!attrStringToUtf8(number, octets, utf8) || utf8.empty()) return true;
            if (element.set(TAG_UTF8_STRING, reinterpret_cast<const std::uint8_t *>(utf8.data()),
                            static_cast<int>(utf8.size())) != 1)
                return false;
            return true;
        }
        case TAG_BIT_STRING: {
            ASNbitstr bits;
            if (bits.readFromAny(element) != 1) return false;
            // Trailing zero bits are dropped so that they make no difference when values are
            // compared.
            bits.trimTrailingZeros();
            try {
                element.setFromObject(bits);
            } catch (const std::bad_alloc &) {
                return false;
            }
            return true;
        }
        // A sequence is rebuilt from its normalized items, since converting a string can change
        // its length. After the first failure the remaining items are skipped and the old content
        // is left in place. Sets are not handled here and fall to the default.
        case 16: {
            if (!constructed || depth >= ASN_MAX_NESTING) return false;
            std::vector<std::uint8_t> body;
            std::vector<std::unique_ptr<ASNany>> items;
            bool ok = attrSplitElements(element, items);
            for (auto &item : items) {
                if (ok) ok = normalizeElement(*item, depth + 1);
                if (ok) {
                    std::vector<std::uint8_t> encoding;
                    ok = item->encode(encoding) > 0;
                    body.insert(body.end(), encoding.begin(), encoding.end());
                }
            }
            return ok && element.setContent(body.data(), static_cast<int>(body.size())) == 1;
        }
        default:
            return true;
    }
}

}  // namespace

bool AttributeValue::normalize() {
    try {
        return normalizeElement(value, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
}
