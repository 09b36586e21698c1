/*
 * Converts attribute values between the PKCS#11 form and the form kept in a PKCS#15 attribute. In
 * both directions the attribute's type is looked at first, for the class code, the user consent
 * and key values held as DER, and what remains is handled by its store type. On the way out, the
 * m_result of the attribute decides whether there is a value or an error to translate.
 * CopyAttributesOut runs this for a whole template and folds the separate results into one return
 * code. The class code passed in must be that of the object, since it selects both the mapping and
 * the key encoding.
 */
#include <cstring>
#include <new>
#include <vector>

#include "scardmgr/card_result.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libpkcs15/scpkcs15status.h"
#include "libutils/src/numcodec.h"
#include "libx509/ecparams.h"
#include "libx509/stdcurves.h"
#include "src/pkcs11/pkcs11impl/pkcs15token/attributemap.h"
#include "src/pkcs11/pkcs11impl/token/tokenfields.h"

namespace {

using Attr = SCPkcs15ObjectAttribute;

// These numbers must agree with the cells of the attribute table: 1 is the class code, 5 is
// CKA_ALWAYS_AUTHENTICATE, and the last three are where CKA_VALUE or CKA_EC_POINT can land.
constexpr std::int32_t kClassType = 1;
constexpr std::int32_t kUserConsent = 5;
constexpr std::int32_t kPrivateValue = 0x10103;
constexpr std::int32_t kPublicValue = 0x20104;
constexpr std::int32_t kValueAlias = static_cast<std::int32_t>(0xFF000002u);

bool isKeyClass(std::uint32_t code) { return (code & 0xFFFF) == 0x0100; }
std::uint32_t categoryOf(std::uint32_t code) { return code & 0x00FFFFFF; }
std::uint32_t algorithmOf(std::uint32_t code) { return code >> 24; }

// Compares the whole code, so a public key code without the algorithm byte does not count.
bool isEcPublicKey(std::uint32_t code) { return code == P15KeyClass(P15_ALG_EC, P15_CLASS_PUBLIC_KEY); }

// Keys whose value is one INTEGER: EC private keys, DSA, DH and KEA keys.
bool hasIntegerValue(std::uint32_t code)
{
    if (!isKeyClass(code)) return false;
    const std::uint32_t category = categoryOf(code);
    const std::uint32_t algorithm = algorithmOf(code);
    if (category == P15_CLASS_PRIVATE_KEY && algorithm == P15_ALG_EC) return true;
    if (category != P15_CLASS_PRIVATE_KEY && category != P15_CLASS_PUBLIC_KEY) return false;
    return algorithm == P15_ALG_DSA || algorithm == P15_ALG_DH || algorithm == P15_ALG_KEA;
}

// The alias is included for reading only; SetAttributeFromTemplate tests the two real numbers and
// stores an alias by its store type.
bool isValueType(std::int32_t type) { return type == kPrivateValue || type == kPublicValue || type == kValueAlias; }

// Call this before byteValue, which reads through the pointer without a test.
bool isByte(const CK_ATTRIBUTE &a) { return a.pValue && a.ulValueLen == 1; }
bool byteValue(const CK_ATTRIBUTE &a) { return *static_cast<const CK_BYTE *>(a.pValue) != 0; }

// A DER OCTET STRING that the value is exactly.
bool isDerOctetString(const CK_BYTE *bytes, CK_ULONG length)
{
    // An uncompressed EC point starts with 0x04 too, so the tag alone proves nothing and the
    // length has to match exactly as well. A 65-byte point wrapped as 04 41 ... is 67 bytes: 2 +
    // 0x41 = 67.
    if (length < 2 || bytes[0] != 0x04) return false;
    CK_ULONG header = 2;
    CK_ULONG content = bytes[1];
    if (content & 0x80) {
        const CK_ULONG n = content & 0x7F;
        // Refuses the indefinite form (n is 0) and limits the length to three bytes, so content
        // cannot overflow. The length test must come before the loop reads those bytes. For 04 81
        // 85, n is 1, content is 133 and the whole value must be 136 bytes.
        if (n == 0 || n > 3 || length < 2 + n) return false;
        content = 0;
        for (CK_ULONG i = 0; i < n; ++i) content = (content << 8) | bytes[2 + i];
        header += n;
    }
    return header + content == length;
}

// Changes one bit and keeps the others, since several template entries feed the same attribute.
// The mask records which bits were given: CKA_SENSITIVE true followed by CKA_EXTRACTABLE false
// leaves value 1 and mask 3. If an entry is repeated, the last one wins.
CK_RV storeFlag(const CK_ATTRIBUTE &a, Attr &attribute)
{
    if (!isByte(a)) return CKR_ATTRIBUTE_VALUE_INVALID;
    std::uint32_t value = 0;
    std::uint32_t mask = 0;
    attribute.GetFlags(&value, &mask);
    const std::uint32_t bit = FlagBitOfAttribute(a.type);
    if (byteValue(a))
        value |= bit;
    else
        value &= ~bit;
    return attribute.SetFlagsValue(value, mask | bit) ? CKR_OK : CKR_HOST_MEMORY;
}

// Key values held as DER: an EC point as OCTET STRING, a number as INTEGER.
CK_RV storeKeyValue(std::uint32_t classCode, const CK_ATTRIBUTE &a, Attr &attribute, bool &done)
{
    // Stays false for classes whose value has no DER form here, and the caller then stores the
    // bytes by store type. The caller has already refused null and empty values.
    done = false;
    const auto *bytes = static_cast<const CK_BYTE *>(a.pValue);
    try {
        if (isEcPublicKey(classCode)) {
            // Set before anything is allocated, because the caller looks at the returned code only
            // when done is true; an out-of-memory error would otherwise be lost.
            done = true;
            // CKA_EC_POINT is normally already the DER OCTET STRING; a bare
            // point is wrapped, so that reading gives back what was written.
            if (isDerOctetString(bytes, a.ulValueLen))
                return attribute.SetData(bytes, static_cast<std::uint32_t>(a.ulValueLen)) ? CKR_OK : CKR_HOST_MEMORY;
            ASNoctstr point;
            if (point.setValue(bytes, static_cast<int>(a.ulValueLen)) < 0) return CKR_HOST_MEMORY;
            return attribute.SetAsn(point) ? CKR_OK : CKR_HOST_MEMORY;
        }
        if (hasIntegerValue(classCode)) {
            done = true;
            // PKCS#11 passes big numbers as unsigned bytes, while a DER INTEGER is signed, so the
            // bytes cannot be stored as they are.
            ASNinteger number;
            if (!number.setUnsigned(bytes, static_cast<int>(a.ulValueLen))) return CKR_HOST_MEMORY;
            return attribute.SetAsn(number) ? CKR_OK : CKR_HOST_MEMORY;
        }
    } catch (const std::bad_alloc &) {
        return CKR_HOST_MEMORY;
    }
    return CKR_OK;
}

// Stored integers have 32 bits; taking a CK_ULONG here gives the application the full width it
// expects.
CK_RV writeUlong(CK_ATTRIBUTE &a, CK_ULONG value)
{
    return CopyToAttribute(&a, &value, sizeof(value)) ? CKR_OK : CKR_BUFFER_TOO_SMALL;
}

CK_RV writeBool(CK_ATTRIBUTE &a, bool value)
{
    const CK_BBOOL b = value ? CK_TRUE : CK_FALSE;
    return CopyToAttribute(&a, &b, 1) ? CKR_OK : CKR_BUFFER_TOO_SMALL;
}

CK_RV writeBytes(CK_ATTRIBUTE &a, const std::uint8_t *bytes, std::uint32_t length)
{
    return CopyToAttribute(&a, bytes, length) ? CKR_OK : CKR_BUFFER_TOO_SMALL;
}

// Sets the length that PKCS#11 uses for "no value" and hands rv back, so callers can do both in
// one return. With CKR_OK it means a missing value that is not an error.
CK_RV unavailable(CK_ATTRIBUTE &a, CK_RV rv)
{
    a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
    return rv;
}

CK_RV writeEncoding(CK_ATTRIBUTE &a, ASNobject &object)
{
    std::vector<std::uint8_t> der;
    try {
        if (object.encode(der) < 0) return CKR_GENERAL_ERROR;
    } catch (const std::bad_alloc &) {
        return CKR_HOST_MEMORY;
    }
    return writeBytes(a, der.data(), static_cast<std::uint32_t>(der.size()));
}

// The key value as the caller expects it: an EC point's OCTET STRING, a
// number's magnitude. `done` false when the stored DER does not decode.
CK_RV readKeyValue(std::uint32_t classCode, const Attr &attribute, CK_ATTRIBUTE &a, bool &done)
{
    done = false;
    // Not an error here: with done false the caller goes on to resultOf, which translates
    // m_result.
    if (attribute.m_result != 0) return CKR_OK;
    try {
        if (isEcPublicKey(classCode)) {
            ASNoctstr point;
            const int r = attribute.GetAsnDer(point);
            if (r == -1) return CKR_HOST_MEMORY;
            // The stored bytes are not the expected DER. The caller then returns them unchanged.
            if (r < 0) return CKR_OK;
            done = true;
            return writeEncoding(a, point);
        }
        if (hasIntegerValue(classCode)) {
            ASNinteger number;
            const int r = attribute.GetAsnDer(number);
            if (r == -1) return CKR_HOST_MEMORY;
            if (r < 0) return CKR_OK;
            done = true;
            const int significant = number.significantLength();
            const std::uint8_t *value = number.valueData();
            // Leading bytes that do not count are dropped, such as the zero DER puts before a high
            // first bit. With length 33 and 32 significant bytes, skip is 1 and 32 bytes are
            // returned.
            const int skip = number.length - significant;
            if (!value || number.length == 0) return writeBytes(a, nullptr, 0);
            return writeBytes(a, value + (skip > 0 ? skip : 0), static_cast<std::uint32_t>(significant));
        }
    } catch (const std::bad_alloc &) {
        return CKR_HOST_MEMORY;
    }
    return CKR_OK;
}

// EC domain parameters given explicitly are answered as the identifier of
// the standard curve they describe, when there is one.
CK_RV writeEcParams(const Attr &attribute, CK_ATTRIBUTE &a)
{
    std::uint32_t length = 0;
    const std::uint8_t *stored = attribute.GetValue(length);
    try {
        ECDomainParameters params(0x30);
        const int r = attribute.GetAsnDer(params);
        if (r == -1) return CKR_HOST_MEMORY;
        // Type 1 is the explicit form, the only one that needs replacing. Parameters that do not
        // decode, have another type or match no standard curve are returned as stored.
        if (r >= 0 && params.getParametersType() == 1) {
            const StandardCurve *curve = params.specified.findStandardCurve();
            if (curve && curve->oid) {
                ASNobjectId oid(*curve->oid);
                return writeEncoding(a, oid);
            }
        }
    } catch (const std::bad_alloc &) {
        return CKR_HOST_MEMORY;
    }
    return writeBytes(a, stored, length);
}

// The answer for an attribute that the application could not fill.
CK_RV resultOf(const Attr &attribute, CK_ATTRIBUTE &a)
{
    switch (attribute.m_result) {
    case SC_E_NO_MEMORY: return CKR_HOST_MEMORY;
    // An attribute the object lacks is an empty value and not an error.
    case SC_E_PKCS15_ATTR_NOT_FOUND: a.ulValueLen = 0; return CKR_OK;
    case SC_E_PKCS15_INVALID_ATTR:
    case SC_E_PKCS15_UNSUPPORTED_ATTR: return unavailable(a, CKR_ATTRIBUTE_TYPE_INVALID);
    case SC_E_PKCS15_ATTR_UNEXTRACTABLE: return unavailable(a, CKR_ATTRIBUTE_SENSITIVE);
    // ulValueLen is left as it was for these errors.
    default: return MapScErrorToCkr(attribute.m_result);
    }
}

}  // namespace

CK_RV SetAttributeFromTemplate(std::uint32_t classCode, bool apply, const CK_ATTRIBUTE &a, Attr &attribute)
{
    // The type must have been set by the caller, normally to what MapAttributeType gave for
    // a.type, because every choice below depends on it.
    const std::int32_t type = attribute.GetType();
    const auto *bytes = static_cast<const CK_BYTE *>(a.pValue);
    if (type == kClassType) {
        // Three PKCS#11 attributes share this type, so the one in the template must fit the class:
        // CKA_KEY_TYPE is refused for a certificate. This is checked even without apply.
        const bool valid = a.type == CKA_CLASS || (a.type == CKA_KEY_TYPE && isKeyClass(classCode)) ||
                           (a.type == CKA_CERTIFICATE_TYPE && (classCode & 0xFFFF) == 0x0200);
        if (!valid) return CKR_ATTRIBUTE_TYPE_INVALID;
        if (!apply) return CKR_OK;
        if (!bytes || a.ulValueLen == 0) return CKR_ATTRIBUTE_VALUE_INVALID;
        // The class code is stored, not the template's own value, so the caller must have worked
        // classCode out from the template beforehand.
        return attribute.SetIntValue(classCode) ? CKR_OK : CKR_HOST_MEMORY;
    }
    // Without apply, attributes other than the class code are accepted with their values unread.
    if (!apply) return CKR_OK;
    if (type == kUserConsent) {
        if (!isByte(a)) return CKR_ATTRIBUTE_VALUE_INVALID;
        return attribute.SetIntValue(byteValue(a) ? 1 : 0) ? CKR_OK : CKR_HOST_MEMORY;
    }
    if (type == kPrivateValue || type == kPublicValue) {
        if (!bytes || a.ulValueLen == 0) return CKR_ATTRIBUTE_VALUE_INVALID;
        bool done = false;
        const CK_RV rv = storeKeyValue(classCode, a, attribute, done);
        if (done) return rv;
    }
    // A null pointer with length 0 goes on as an empty value. Flags, integer, boolean and date are
    // left to their own cases below, which refuse a null pointer themselves.
    if (!bytes && a.ulValueLen != 0 && a.ulValueLen != CK_UNAVAILABLE_INFORMATION) {
        switch (attribute.GetStoreType()) {
        case Attr::binary:
        case Attr::asnder:
        case Attr::string:
        case Attr::bigint: return CKR_ATTRIBUTE_VALUE_INVALID;
        default: break;
        }
    }
    // The attribute works with 32-bit lengths. Where CK_ULONG has 64 bits, a length of 0x100000001
    // would otherwise be cut to 1.
    if (a.ulValueLen > 0xFFFFFFFFu) return CKR_ATTRIBUTE_VALUE_INVALID;
    const auto length = static_cast<std::uint32_t>(a.ulValueLen);
    bool stored = true;
    switch (attribute.GetStoreType()) {
    case Attr::binary:
    case Attr::asnder: stored = attribute.SetData(bytes, bytes ? length : 0); break;
    case Attr::string:
        stored = attribute.SetString(reinterpret_cast<const char *>(bytes ? bytes : reinterpret_cast<const CK_BYTE *>("")),
                                     bytes ? static_cast<std::int32_t>(length) : 0);
        break;
    case Attr::flags: return storeFlag(a, attribute);
    case Attr::integer: {
        if (!bytes || a.ulValueLen != sizeof(CK_ULONG)) return CKR_ATTRIBUTE_VALUE_INVALID;
        CK_ULONG value;
        // The application's pointer need not be aligned for a CK_ULONG, so the value is copied out
        // and not read in place.
        std::memcpy(&value, bytes, sizeof(value));
        if (value > 0xFFFFFFFFu) return CKR_ATTRIBUTE_VALUE_INVALID;
        stored = attribute.SetIntValue(static_cast<std::uint32_t>(value));
        break;
    }
    case Attr::bigint: stored = attribute.SetBigIntValue(bytes, bytes ? length : 0); break;
    case Attr::boolean:
        if (!isByte(a)) return CKR_ATTRIBUTE_VALUE_INVALID;
        stored = attribute.SetBool(byteValue(a));
        break;
    case Attr::date: {
        // A CK_DATE is eight digits, year, month and day, with no separators and no terminating
        // zero, so the length is passed along.
        if (!bytes || a.ulValueLen != 8 || !isValidDigitDate(reinterpret_cast<const char *>(bytes), 8))
            return CKR_ATTRIBUTE_VALUE_INVALID;
        stored = attribute.SetDateText(reinterpret_cast<const char *>(bytes), 8);
        break;
    }
    default: return CKR_GENERAL_ERROR;
    }
    return stored ? CKR_OK : CKR_HOST_MEMORY;
}

CK_RV GetAttributeFromList(std::uint32_t classCode, const Attr &attribute, CK_ATTRIBUTE &a)
{
    const std::int32_t type = attribute.GetType();
    const bool filled = attribute.m_result == 0;
    // Answered from classCode alone, whether or not the attribute was filled.
    if (type == kClassType) {
        CK_ULONG value;
        switch (a.type) {
        case CKA_CLASS: value = ObjectClassOfCode(classCode); break;
        case CKA_KEY_TYPE: value = KeyTypeOfCode(classCode); break;
        case CKA_CERTIFICATE_TYPE:
            value = (classCode & 0xFFFF) == 0x0200 ? CKC_X_509 : CK_UNAVAILABLE_INFORMATION;
            break;
        default: return CKR_ATTRIBUTE_TYPE_INVALID;
        }
        if (value == CK_UNAVAILABLE_INFORMATION) return unavailable(a, CKR_FUNCTION_FAILED);
        return writeUlong(a, value);
    }
    if (type == kUserConsent) {
        std::uint32_t value = 0;
        if (filled)
            attribute.GetInt(value);
        else if (attribute.m_result != SC_E_PKCS15_ATTR_NOT_FOUND)
            return MapScErrorToCkr(attribute.m_result);
        return writeBool(a, value != 0);
    }
    if (isValueType(type)) {
        bool done = false;
        const CK_RV rv = readKeyValue(classCode, attribute, a, done);
        // Running out of memory while decoding leaves done false, so it needs its own test.
        // Otherwise execution would go on as if the value merely did not decode.
        if (done || rv == CKR_HOST_MEMORY) return rv;
    }
    std::uint32_t length = 0;
    switch (attribute.GetStoreType()) {
    case Attr::string:
        if (!filled) break;
        {
            const std::uint8_t *text = attribute.GetValue(length);
            return writeBytes(a, text, length);
        }
    case Attr::flags: {
        const std::uint32_t bit = FlagBitOfAttribute(a.type);
        std::uint32_t value = 0;
        std::uint32_t mask = 0;
        // A bit outside the mask is unknown, not false. With value 1 and mask 1, CKA_SENSITIVE is
        // true but CKA_EXTRACTABLE is reported as unavailable with CKR_OK.
        if (filled && attribute.GetFlags(&value, &mask) && (mask & bit) != 0) return writeBool(a, (value & bit) != 0);
        // Set before leaving the switch because resultOf does not touch the length for general
        // errors; for an attribute that was not found it replaces this with 0.
        a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        if (filled) return CKR_OK;
        break;
    }
    case Attr::integer: {
        if (!filled) break;
        std::uint32_t value = 0;
        if (!attribute.GetInt(value)) return unavailable(a, CKR_OK);
        return writeUlong(a, value);
    }
    case Attr::boolean: {
        if (!filled) break;
        bool value = false;
        attribute.GetBool(value);
        return writeBool(a, value);
    }
    case Attr::binary:
    case Attr::bigint:
    case Attr::asnder:
    case Attr::date:
        if (!filled) break;
        if (a.type == CKA_EC_PARAMS) return writeEcParams(attribute, a);
        {
            const std::uint8_t *bytes = attribute.GetValue(length);
            return writeBytes(a, bytes, length);
        }
    default: return unavailable(a, CKR_GENERAL_ERROR);
    }
    // Reached only when m_result is not 0, since filled attributes have returned from their case
    // above.
    return resultOf(attribute, a);
}

// Goes on after an error, as PKCS#11 requires each entry of the template to be processed. Only
// CKR_HOST_MEMORY ends the loop early, leaving later entries untouched.
CK_RV CopyAttributesOut(std::uint32_t classCode, const SCPkcs15ObjectAttributeList &list, CK_ATTRIBUTE *templ,
                        CK_ULONG count)
{
    CK_RV sensitive = CKR_OK;
    CK_RV invalid = CKR_OK;
    CK_RV small = CKR_OK;
    CK_RV other = CKR_OK;
    for (CK_ULONG i = 0; i < count; ++i) {
        CK_ATTRIBUTE &a = templ[i];
        const std::int32_t type = MapAttributeType(classCode, a.type);
        // Compared with -1 exactly, because alias types are negative too and must reach the list.
        if (type == -1) {
            a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            invalid = CKR_ATTRIBUTE_TYPE_INVALID;
            continue;
        }
        // No PKCS#15 counterpart, as for CKA_KEY_GEN_MECHANISM: the entry is neither written nor
        // reported, so its answer has to come from elsewhere.
        if (type == 0) continue;
        const Attr *attribute = list.Find(type);
        if (!attribute) {
            // A valid attribute that is absent from the list is marked but does not change the
            // return code.
            a.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            continue;
        }
        const CK_RV rv = GetAttributeFromList(classCode, *attribute, a);
        switch (rv) {
        case CKR_OK: break;
        case CKR_HOST_MEMORY: return rv;
        case CKR_ATTRIBUTE_SENSITIVE: sensitive = rv; break;
        case CKR_ATTRIBUTE_TYPE_INVALID: invalid = rv; break;
        case CKR_BUFFER_TOO_SMALL: small = rv; break;
        default:
            if (other == CKR_OK) other = rv;
            break;
        }
    }
    // A fixed order of importance, not template order, picks the result: a short buffer in the
    // first entry and a sensitive value in the third give CKR_ATTRIBUTE_SENSITIVE. Of the
    // remaining errors, the first one is kept.
    if (sensitive != CKR_OK) return sensitive;
    if (invalid != CKR_OK) return invalid;
    if (small != CKR_OK) return small;
    return other;
}

// Looks at the type alone. An attribute that is known but not valid for the object's class passes
// here and is caught by CopyAttributesOut. Known entries keep their length.
CK_RV MarkUnknownAttributes(CK_ATTRIBUTE *templ, CK_ULONG count)
{
    CK_RV rv = CKR_OK;
    for (CK_ULONG i = 0; i < count; ++i)
        if (!IsKnownAttributeType(templ[i].type)) {
            templ[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
            rv = CKR_ATTRIBUTE_TYPE_INVALID;
        }
    return rv;
}
