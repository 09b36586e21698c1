#pragma once

// Attribute access shared by the object lists: the common object
// attributes (ids 1-5) of every record, and value stores from ASN.1
// fields into typed attributes.

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libpkcs15/asnpkcs15commonobjectattributes.h"
#include "libpkcs15/asnpkcs15keychoice.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/asnpkcs15secretkeytype.h"
#include "libpkcs15/objectattr.h"
#include "libsmartcard/sc_status.h"

// Attribute ids of every object.
constexpr std::uint32_t SC_PKCS15_ATTR_CLASS = 0x01;
constexpr std::uint32_t SC_PKCS15_ATTR_LABEL = 0x02;
constexpr std::uint32_t SC_PKCS15_ATTR_FLAGS = 0x03;
constexpr std::uint32_t SC_PKCS15_ATTR_AUTH_ID = 0x04;
constexpr std::uint32_t SC_PKCS15_ATTR_USER_CONSENT = 0x05;
// Ids with any of these bits belong to a family of their own.
constexpr std::uint32_t SC_PKCS15_ATTR_FAMILY_BITS = 0xFF00;

// The common object attributes of a record; null when it has none (a key
// choice without a chosen alternative).
template <class C, class S, class U>
ASNPkcs15CommonObjectAttributes *commonObjectAttributesOf(ASNPkcs15Object<C, S, U> &record)
{
    return &record.commonObjectAttributes;
}
template <class Sub, int N>
ASNPkcs15CommonObjectAttributes *commonObjectAttributesOf(ASNPkcs15KeyChoice<Sub, N> &record)
{
    return record.getCommonObjectAttributesOrNull();
}
inline ASNPkcs15CommonObjectAttributes *commonObjectAttributesOf(ASNPkcs15SecretKeyType &record)
{
    return record.getCommonObjectAttributes();
}

// The value octets of `octets` become the attribute's value; SC_OK or SC_E_NO_MEMORY.
ScStatus scPkcs15StoreOctets(SCPkcs15ObjectAttribute &attribute, ASNoctstr &octets);
// The magnitude of `number` (leading zero octets dropped) becomes the
// value of an integer attribute, whatever its length.
ScStatus scPkcs15StoreInteger(SCPkcs15ObjectAttribute &attribute, ASNinteger &number);
// The key hash of an RSA key: SHA-1 (20 bytes) over the modulus bytes
// without leading zero bytes.
ScStatus scPkcs15StoreKeyHash(SCPkcs15ObjectAttribute &attribute, ASNinteger &modulus);
// SHA-1 (20 bytes) over `length` bytes.
ScStatus scPkcs15StoreSha1(SCPkcs15ObjectAttribute &attribute, const std::uint8_t *value, std::uint32_t length);

// The attribute's value bytes as the magnitude of `number`; SC_OK or SC_E_NO_MEMORY.
ScStatus scPkcs15SetInteger(const SCPkcs15ObjectAttribute &attribute, ASNinteger &number);

// The attribute's DER decoded into `member`, which keeps its value when
// that fails (`present`: whether it held one). SC_OK, SC_E_NO_MEMORY or
// SC_E_PKCS15_INVALID_ATTR_VALUE.
ScStatus scPkcs15DecodeMember(const SCPkcs15ObjectAttribute &attribute, ASNobject &member, bool present);

// Attributes 1-5 of a record. `objectType`, `isPrivate` and `isReadOnly`
// are the list's answers for the record (negative: an error).
ScStatus scPkcs15GetCommonAttribute(ASNPkcs15CommonObjectAttributes *common, std::uint32_t id,
                                    SCPkcs15ObjectAttribute &attribute, ScStatus objectType, ScStatus isPrivate,
                                    ScStatus isReadOnly);
// Changes attribute 2-5 of a record; SC_OK, SC_E_PKCS15_INVALID_ATTR or
// SC_E_NO_MEMORY (the record keeps its value of the failing step).
ScStatus scPkcs15SetCommonAttribute(ASNPkcs15CommonObjectAttributes *common, std::uint32_t id,
                                    const SCPkcs15ObjectAttribute &attribute);
// IsPrivate / IsReadOnly from the object flags: 1, 0 or SC_E_PKCS15_ATTR_NOT_FOUND.
ScStatus scPkcs15FlagPrivate(ASNPkcs15CommonObjectAttributes *common);
ScStatus scPkcs15FlagReadOnly(ASNPkcs15CommonObjectAttributes *common);

// Template lookups: the attribute of `id` (null also without a template);
// an integer attribute: 1 read, 0 absent, -1 not an integer; a flags
// attribute: false when absent or not flags.
const SCPkcs15ObjectAttribute *scPkcs15TemplateAttribute(const SCPkcs15ObjectAttributeList *templ, std::uint32_t id);
int scPkcs15TemplateInt(const SCPkcs15ObjectAttributeList *templ, std::uint32_t id, std::uint32_t &value);
bool scPkcs15TemplateFlags(const SCPkcs15ObjectAttributeList *templ, std::uint32_t id, std::uint32_t &value,
                           std::uint32_t &mask);
