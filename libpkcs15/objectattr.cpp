#include "libpkcs15/objectattr.h"

#include <cstring>
#include <new>

#include "libasn/asnbase.h"
#include "libpkcs15/pkcs15assert.h"
#include "libsmartcard/sc_tlv.h"
#include "libutils/src/memfile.h"
#include "libutils/src/numcodec.h"

namespace {

constexpr const char *kUnit = "objectattr";

using Attr = SCPkcs15ObjectAttribute;

bool isBinary(std::int32_t s) { return s == Attr::binary; }
bool isNumber(std::int32_t s) { return s == Attr::integer || s == Attr::bigint; }
bool isFlags(std::int32_t s) { return s == Attr::flags; }
bool isAsnDer(std::int32_t s) { return s == Attr::asnder; }

// Significant bytes of a big-endian magnitude.
const std::uint8_t *significant(const std::uint8_t *bytes, std::uint32_t length, std::uint32_t &count) {
    std::int32_t n = 0;
    const std::uint8_t *p = skipLeadingZeros(bytes, static_cast<std::int32_t>(length), &n);
    count = static_cast<std::uint32_t>(n);
    return p;
}

// Bytes of a string value before its first NUL.
std::uint32_t textLength(const std::uint8_t *value, std::uint32_t length) {
    if (!value) return 0;
    const void *nul = std::memchr(value, 0, length);
    return nul ? static_cast<std::uint32_t>(static_cast<const std::uint8_t *>(nul) - value) : length;
}

int compareStrings(const std::uint8_t *a, std::uint32_t aLength, const std::uint8_t *b, std::uint32_t bLength) {
    const std::uint32_t na = textLength(a, aLength);
    const std::uint32_t nb = textLength(b, bLength);
    if (na != nb) return static_cast<int>(na) - static_cast<int>(nb);
    for (std::uint32_t i = 0; i < na; ++i)
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    return 0;
}

int compareNumbers(const std::uint8_t *a, std::uint32_t aLength, const std::uint8_t *b, std::uint32_t bLength) {
    std::uint32_t na = 0;
    std::uint32_t nb = 0;
    a = significant(a, aLength, na);
    b = significant(b, bLength, nb);
    if (na != nb) return static_cast<int>(na) - static_cast<int>(nb);
    for (std::uint32_t i = 0; i < na; ++i)
        if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    return 0;
}

int compareDates(const std::uint8_t *a, std::uint32_t aLength, const std::uint8_t *b, std::uint32_t bLength) {
    if (!isValidDigitDate(reinterpret_cast<const char *>(a), static_cast<std::int32_t>(aLength)) ||
        !isValidDigitDate(reinterpret_cast<const char *>(b), static_cast<std::int32_t>(bLength)))
        return -1;
    const std::uint32_t common = aLength < bLength ? aLength : bLength;
    for (std::uint32_t i = 0; i < common; ++i)
        if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
    // The longer value equals the shorter one when it goes on with zeros only.
    const std::uint8_t *rest = aLength > bLength ? a : b;
    const std::uint32_t longer = aLength > bLength ? aLength : bLength;
    for (std::uint32_t i = common; i < longer; ++i)
        if (rest[i] != '0') return aLength > bLength ? 1 : -1;
    return 0;
}

// The wildcard rule of object classes: pattern p against class c.
int compareClasses(std::uint32_t p, std::uint32_t c) {
    if (p == c || p == 0) return 0;
    if ((p & 0xFF00u) == p) return (c & 0xFF00u) == p ? 0 : -1;
    if ((p & 0xFF00FF00u) == p && ((c & 0xFFFF00u) == 0x010100u || (c & 0xFFFF00u) == 0x020100u))
        return (c & 0xFF00FF00u) == p ? 0 : -1;
    if ((p & 0xFFFF00u) == p) return (c & 0xFFFF00u) == p ? 0 : -1;
    if ((p & 0xFFu) == 0) return (c & 0xFFFFFF00u) == p ? 0 : -1;
    return -1;
}

constexpr std::int32_t kObjectClass = 1;

}  // namespace

SCPkcs15ObjectAttribute::SCPkcs15ObjectAttribute(std::int32_t type)
    : m_type(type), m_storeType(GetStoreTypeForAttribute(type)) {}

SCPkcs15ObjectAttribute::~SCPkcs15ObjectAttribute() {
    if (m_value) wipeMemory(m_value, m_capacity);
    delete[] m_value;
}

void SCPkcs15ObjectAttribute::SetType(std::int32_t type) {
    m_type = type;
    m_storeType = GetStoreTypeForAttribute(type);
}

void SCPkcs15ObjectAttribute::requireStoreType(std::int32_t type, bool (*accepts)(std::int32_t),
                                               const char *text) {
    PKCS15_ASSERT(accepts(GetStoreTypeForAttribute(type)), text, kUnit);
}

const std::uint8_t *SCPkcs15ObjectAttribute::GetData(std::uint32_t &length) const {
    length = m_length;
    return m_value;
}

const std::uint8_t *SCPkcs15ObjectAttribute::GetValue(std::uint32_t &length) const {
    static const std::uint8_t empty[1] = {0};
    length = m_value ? m_length : 0;
    return m_value ? m_value : empty;
}

bool SCPkcs15ObjectAttribute::SetData(const void *bytes, std::uint32_t length) {
    // Values may be key material or PINs: a released buffer is wiped first.
    if (length == 0) {
        if (m_value) wipeMemory(m_value, m_capacity);
        delete[] m_value;
        m_value = nullptr;
        m_length = m_capacity = 0;
        return true;
    }
    if (!m_value || m_capacity < length) {
        auto *buffer = new (std::nothrow) std::uint8_t[length];
        if (!buffer) return false;
        if (m_value) wipeMemory(m_value, m_capacity);
        delete[] m_value;
        m_value = buffer;
        m_capacity = length;
    }
    if (bytes)
        std::memmove(m_value, bytes, length);
    else
        std::memset(m_value, 0, length);
    m_length = length;
    return true;
}

bool SCPkcs15ObjectAttribute::SetValue(const void *bytes, std::uint32_t length) { return SetData(bytes, length); }

bool SCPkcs15ObjectAttribute::CopyValue(const SCPkcs15ObjectAttribute &other) {
    if (&other == this) return true;
    return SetData(other.m_value, other.m_value ? other.m_length : 0);
}

bool SCPkcs15ObjectAttribute::SetBinary(std::int32_t type, const void *bytes, std::uint32_t length) {
    requireStoreType(type, isBinary, "GetStoreTypeForAttribute( type ) == binary");
    if (!SetData(bytes, length)) return false;
    SetType(type);
    return true;
}

bool SCPkcs15ObjectAttribute::SetString(const char *text, std::int32_t length) {
    if (length < 0) length = text ? static_cast<std::int32_t>(std::strlen(text)) : 0;
    const auto n = static_cast<std::uint32_t>(length);
    if (!SetData(nullptr, n + 1)) return false;
    if (n) std::memcpy(m_value, text, n);
    m_value[n] = 0;
    m_length = n;
    return true;
}

bool SCPkcs15ObjectAttribute::SetIntValue(std::uint32_t value) {
    std::uint8_t bytes[4];
    putUInt32BigEndian(value, bytes);
    std::uint32_t n = 0;
    const std::uint8_t *p = significant(bytes, 4, n);
    return SetData(p, n);
}

bool SCPkcs15ObjectAttribute::SetInt(std::int32_t type, std::uint32_t value) {
    requireStoreType(type, isNumber, "storeType == integer || storeType == bigint");
    if (!SetIntValue(value)) return false;
    SetType(type);
    return true;
}

bool SCPkcs15ObjectAttribute::SetBigIntValue(const std::uint8_t *bytes, std::uint32_t length) {
    std::uint32_t n = 0;
    const std::uint8_t *p = significant(bytes, length, n);
    return SetData(p, n);
}

bool SCPkcs15ObjectAttribute::SetFlagsValue(std::uint32_t value, std::uint32_t mask) {
    std::uint8_t bytes[8];
    putUInt32BigEndian(value, bytes);
    putUInt32BigEndian(mask, bytes + 4);
    return SetData(bytes, sizeof bytes);
}

bool SCPkcs15ObjectAttribute::SetFlags(std::int32_t type, std::uint32_t value, std::uint32_t mask) {
    requireStoreType(type, isFlags, "GetStoreTypeForAttribute( type ) == flags");
    if (!SetFlagsValue(value, mask)) return false;
    SetType(type);
    return true;
}

bool SCPkcs15ObjectAttribute::SetBool(bool b) {
    const std::uint8_t byte = b ? 0xFF : 0x00;
    return SetData(&byte, 1);
}

bool SCPkcs15ObjectAttribute::SetDate(std::uint32_t Y, std::uint32_t M, std::uint32_t D, int h, int m, int s,
                                      int ms) {
    PKCS15_ASSERT(Y < 10000, "Y < 10000", kUnit);
    PKCS15_ASSERT(M > 0 && M <= 12, "M > 0 && M <= 12", kUnit);
    PKCS15_ASSERT(D > 0 && D <= static_cast<std::uint32_t>(daysInMonth(static_cast<int>(Y), static_cast<int>(M))),
                  "D > 0 && D <= GetDaysInMonth( (uint32)Y, (uint8)M)", kUnit);
    char text[16];
    fourDigits(static_cast<int>(Y), text);
    twoDigits(static_cast<int>(M), text + 4);
    twoDigits(static_cast<int>(D), text + 6);
    std::uint32_t n = 8;
    const int parts[4] = {h, m, s, ms};
    const int limits[4] = {24, 60, 60, 100};
    const char *checks[4] = {"h < 24", "m < 60", "s < 60", "ms < 100"};
    for (int i = 0; i < 4 && parts[i] >= 0; ++i) {
        PKCS15_ASSERT(parts[i] < limits[i], checks[i], kUnit);
        twoDigits(parts[i], text + n);
        n += 2;
    }
    return SetData(text, n);
}

bool SCPkcs15ObjectAttribute::SetDateText(const char *text, std::uint32_t length) {
    if (!isValidDigitDate(text, static_cast<std::int32_t>(length))) return false;
    return SetData(text, length);
}

bool SCPkcs15ObjectAttribute::SetAsn(ASNobject &object) {
    const int n = object.encodedLength();
    if (n <= 0 || !SetData(nullptr, static_cast<std::uint32_t>(n))) return false;
    MemFile out(m_value, n, false);
    return object.write(out) > 0;
}

bool SCPkcs15ObjectAttribute::SetAsnDer(std::int32_t type, ASNobject &object) {
    requireStoreType(type, isAsnDer, "GetStoreTypeForAttribute( type ) == asnder");
    if (!SetAsn(object)) return false;
    SetType(type);
    return true;
}

bool SCPkcs15ObjectAttribute::SetAsnContent(ASNobject &object) {
    if (!SetAsn(object)) return false;
    std::uint32_t offset = 0;
    std::uint32_t endOctets = 0;  // end-of-contents octets behind the contents
    std::uint32_t tag = 0;
    std::uint32_t length = 0;
    std::size_t hdrlen = 0;
    if (object.flags & ASN_FLAG_EXPLICIT) {
        hdrlen = berParseHeader(m_value, m_length, &tag, &length);
        PKCS15_ASSERT(hdrlen > 0, "hdrlen > 0", kUnit);
        offset += static_cast<std::uint32_t>(hdrlen);
        if (length == SC_BER_INDEFINITE) endOctets += 2;
    }
    hdrlen = berParseHeader(m_value + offset, m_length - offset, &tag, &length);
    PKCS15_ASSERT(hdrlen > 0, "hdrlen > 0", kUnit);
    offset += static_cast<std::uint32_t>(hdrlen);
    if (length == SC_BER_INDEFINITE) {
        endOctets += 2;
        PKCS15_ASSERT(m_length >= offset + endOctets, "hdrlen > 0", kUnit);
        length = m_length - offset - endOctets;
    }
    PKCS15_ASSERT(length <= m_length - offset, "hdrlen > 0", kUnit);
    std::memmove(m_value, m_value + offset, length);
    m_length = length;
    return true;
}

bool SCPkcs15ObjectAttribute::GetInt(std::uint32_t &value) const {
    PKCS15_ASSERT(isNumber(m_storeType), "m_storeType == integer || m_storeType == bigint", kUnit);
    std::uint32_t n = 0;
    const std::uint8_t *p = significant(m_value, m_value ? m_length : 0, n);
    if (n > 4) return false;
    value = n ? bigEndianToUInt(p, static_cast<std::int32_t>(n)) : 0;
    return true;
}

const std::uint8_t *SCPkcs15ObjectAttribute::GetBigInt(std::uint32_t &length) const {
    PKCS15_ASSERT(isNumber(m_storeType), "m_storeType == integer || m_storeType == bigint", kUnit);
    if (!m_value || m_length == 0) {
        length = 0;
        return nullptr;
    }
    return significant(m_value, m_length, length);
}

bool SCPkcs15ObjectAttribute::GetFlags(std::uint32_t *value, std::uint32_t *mask) const {
    PKCS15_ASSERT(isFlags(m_storeType), "m_storeType == flags", kUnit);
    if (!m_value || m_length != 8) return false;
    if (value) *value = bigEndianToUInt(m_value, 4);
    if (mask) *mask = bigEndianToUInt(m_value + 4, 4);
    return true;
}

bool SCPkcs15ObjectAttribute::GetBool(bool &b) const {
    PKCS15_ASSERT(m_storeType == boolean, "m_storeType == boolean", kUnit);
    b = m_value && m_length >= 1 && m_value[0] != 0;
    return true;
}

bool SCPkcs15ObjectAttribute::GetDate(std::uint32_t *Y, std::uint32_t *M, std::uint32_t *D, std::uint32_t *h,
                                      std::uint32_t *m, std::uint32_t *s, std::uint32_t *ms) const {
    PKCS15_ASSERT(m_storeType == date, "m_storeType == date", kUnit);
    const auto *text = reinterpret_cast<const char *>(m_value);
    if (!m_value || !isValidDigitDate(text, static_cast<std::int32_t>(m_length))) return false;
    auto part = [&](std::uint32_t *out, std::uint32_t above, int at) {
        if (out) *out = m_length > above ? static_cast<std::uint32_t>(parseTwoDigits(text + at)) : 0;
    };
    if (Y) *Y = static_cast<std::uint32_t>(parseFourDigits(text));
    if (M) *M = static_cast<std::uint32_t>(parseTwoDigits(text + 4));
    if (D) *D = static_cast<std::uint32_t>(parseTwoDigits(text + 6));
    part(h, 8, 8);
    part(m, 10, 10);
    part(s, 12, 12);
    part(ms, 14, 14);
    return true;
}

int SCPkcs15ObjectAttribute::GetAsnDer(ASNobject &object) const {
    PKCS15_ASSERT(isAsnDer(m_storeType), "m_storeType == asnder", kUnit);
    if (!m_value || m_length == 0) return -2;
    MemFile in(m_value, static_cast<std::int32_t>(m_length), false);
    const int r = object.read(in, static_cast<int>(m_length), 0);
    if (r > 0) return 0;
    return r == EASN_MEM ? -1 : -3;
}

int SCPkcs15ObjectAttribute::CompareBytes(const SCPkcs15ObjectAttribute &other) const {
    const std::uint32_t a = m_value ? m_length : 0;
    const std::uint32_t b = other.m_value ? other.m_length : 0;
    if (a != b) return -1;
    return a == 0 || std::memcmp(m_value, other.m_value, a) == 0 ? 0 : -1;
}

int SCPkcs15ObjectAttribute::CompareFlags(const SCPkcs15ObjectAttribute &other) const {
    if (!m_value || m_length != 8 || !other.m_value || other.m_length != 8) return -1;
    const std::uint32_t value = bigEndianToUInt(m_value, 4);
    const std::uint32_t mask = bigEndianToUInt(m_value + 4, 4);
    const std::uint32_t otherValue = bigEndianToUInt(other.m_value, 4);
    return (mask & otherValue) == (mask & value) ? 0 : -1;
}

int SCPkcs15ObjectAttribute::Compare(const SCPkcs15ObjectAttribute &other, bool sameType) const {
    if (m_type == 0 || other.m_type == 0) return -1;
    if (m_storeType != other.m_storeType && !(isNumber(m_storeType) && isNumber(other.m_storeType))) return -1;
    if (sameType && m_type != other.m_type) return -1;
    if (m_type == kObjectClass) {
        std::uint32_t pattern = 0;
        std::uint32_t objectClass = 0;
        if (!GetInt(pattern) || !other.GetInt(objectClass)) return -1;
        return compareClasses(pattern, objectClass);
    }
    if (!m_value) return !other.m_value && m_length == 0 && other.m_length == 0 ? 0 : -1;
    if (!other.m_value) return -1;
    switch (m_storeType) {
        case none:
        case binary: return CompareBytes(other);
        case string: return compareStrings(m_value, m_length, other.m_value, other.m_length);
        case flags: return CompareFlags(other);
        case integer:
        case bigint: return compareNumbers(m_value, m_length, other.m_value, other.m_length);
        case boolean: {
            bool a = false;
            bool b = false;
            GetBool(a);
            other.GetBool(b);
            return a == b ? 0 : -1;
        }
        case asnder: return CompareBytes(other);
        case date: return compareDates(m_value, m_length, other.m_value, other.m_length);
        default: return -1;
    }
}

// ---------------------------------------------------------------- list

SCPkcs15ObjectAttribute *SCPkcs15ObjectAttributeList::NewAttribute(std::int32_t type) {
    SCPkcs15ObjectAttribute *attribute = nullptr;
    try {
        attribute = new SCPkcs15ObjectAttribute(type);
        if (!AddTail(attribute)) {
            delete attribute;
            return nullptr;
        }
    } catch (const std::bad_alloc &) {
        delete attribute;
        return nullptr;
    }
    return attribute;
}

SCPkcs15ObjectAttribute *SCPkcs15ObjectAttributeList::AddInt(std::int32_t type, std::uint32_t value) {
    SCPkcs15ObjectAttribute *attribute = NewAttribute(0);
    if (!attribute) return nullptr;
    const std::int32_t storeType = GetStoreTypeForAttribute(type);
    PKCS15_ASSERT(isNumber(storeType), "storeType == integer || storeType == bigint", kUnit);
    if (!attribute->SetIntValue(value)) {
        delete RemoveTail();
        return nullptr;
    }
    attribute->SetType(type);
    return attribute;
}

SCPkcs15ObjectAttribute *SCPkcs15ObjectAttributeList::Find(std::int32_t type) const {
    for (ListPosition pos = GetHeadPosition(); pos;) {
        SCPkcs15ObjectAttribute *attribute = GetNext(pos);
        if (attribute->GetType() == type) return attribute;
    }
    return nullptr;
}

bool SCPkcs15ObjectAttributeList::RemoveType(std::int32_t type) {
    bool removed = false;
    for (ListPosition pos = GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        if (GetNext(pos)->GetType() == type) {
            DeleteAt(at);
            removed = true;
        }
    }
    return removed;
}
