// The common key attributes of the key lists.
#include "libpkcs15/scpkcs15keylist.h"

#include <new>

#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15status.h"

namespace {

// A date that is absent and one that is present but not valid both report "not found", so a caller
// cannot tell them apart.
ScStatus getDate(X509time &date, bool present, SCPkcs15ObjectAttribute &attribute)
{
    if (!present || !date.isValid(false))
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    return attribute.SetDate(static_cast<std::uint32_t>(date.year), static_cast<std::uint32_t>(date.month),
                             static_cast<std::uint32_t>(date.day), date.hour, date.minute, date.second, -1)
               ? SC_OK
               : SC_E_NO_MEMORY;
}

ScStatus setDate(X509time &date, bool &present, const SCPkcs15ObjectAttribute &attribute)
{
    std::uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // An attribute that yields no date is refused before anything is written, so the record keeps
    // its old date and presence flag. There is no branch here that removes a date.
    if (!attribute.GetDate(&year, &month, &day, &hour, &minute, &second, nullptr))
        return SC_E_PKCS15_INVALID_ATTR_VALUE;
    date.setFields(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                   static_cast<int>(minute), static_cast<int>(second), 0, true);
    present = true;
    return SC_OK;
}

}  // namespace

ASNPkcs15CommonKeyAttributes *commonKeyAttributesOf(ASNPkcs15SecretKeyType &record)
{
    return record.getCommonKeyAttributes();
}

// Attributes that are null give -1, so callers can pass on the result of a lookup without testing
// it first.
int scPkcs15KeyReferenceOf(ASNPkcs15CommonKeyAttributes *attributes)
{
    return attributes != nullptr ? attributes->getKeyReference() : -1;
}

ScStatus scPkcs15GetKeyAttribute(ASNPkcs15CommonKeyAttributes *attributes, std::uint32_t id,
                                 SCPkcs15ObjectAttribute &attribute)
{
    // This range test is what lets the default case stand for the end date. An id added inside the
    // range needs its own case, or it would be answered with the end date.
    if (id < SC_PKCS15_ATTR_KEY_ID || id > SC_PKCS15_ATTR_KEY_END_DATE)
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    if (attributes == nullptr)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    ASNPkcs15CommonKeyAttributes &key = *attributes;
    switch (id) {
    case SC_PKCS15_ATTR_KEY_ID:
        return scPkcs15StoreOctets(attribute, key.iD);
    case SC_PKCS15_ATTR_KEY_USAGE:
        // The full mask declares each of the 32 bits as given, so writing this attribute back
        // through scPkcs15SetKeyAttribute replaces the whole usage.
        return attribute.SetFlagsValue(key.usage.toUint(), 0xFFFFFFFFu) ? SC_OK : SC_E_NO_MEMORY;
    case SC_PKCS15_ATTR_KEY_NATIVE:
        return attribute.SetBool(key.isNative()) ? SC_OK : SC_E_NO_MEMORY;
    case SC_PKCS15_ATTR_KEY_ACCESS_FLAGS:
        // Access flags, reference and dates are optional in the record and are reported only when
        // their presence flag is set. Id, usage and native are answered without such a test.
        if (!key.wasAccessFlags)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return attribute.SetFlagsValue(key.accessFlags.toUint(), 0xFFFFFFFFu) ? SC_OK : SC_E_NO_MEMORY;
    case SC_PKCS15_ATTR_KEY_REFERENCE:
        if (!key.wasKeyReference)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return scPkcs15StoreInteger(attribute, key.keyReference);
    case SC_PKCS15_ATTR_KEY_START_DATE:
        return getDate(key.startDate, key.wasStartDate, attribute);
    default:
        return getDate(key.endDate, key.wasEndDate, attribute);
    }
}

ScStatus scPkcs15SetKeyAttribute(ASNPkcs15CommonKeyAttributes *attributes, std::uint32_t id,
                                 const SCPkcs15ObjectAttribute &attribute)
{
    if (id < SC_PKCS15_ATTR_KEY_ID || id > SC_PKCS15_ATTR_KEY_END_DATE)
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    // A record without key attributes cannot take a value, so this is an error of its own, where
    // the getter reports "not found".
    if (attributes == nullptr)
        return SC_E_PKCS15_INVALID_ATTR;
    ASNPkcs15CommonKeyAttributes &key = *attributes;
    std::uint32_t length = 0;
    // A null pointer means an attribute without a value. The cases treat that differently: the id
    // and the reference are cleared, while native falls back to true.
    const std::uint8_t *value = attribute.GetData(length);
    try {
        switch (id) {
        case SC_PKCS15_ATTR_KEY_ID:
            if (value == nullptr)
                key.iD.clear();
            else if (!key.iD.setValue(value, static_cast<int>(length)))
                return SC_E_NO_MEMORY;
            return SC_OK;
        case SC_PKCS15_ATTR_KEY_USAGE: {
            std::uint32_t bits = 0;
            std::uint32_t mask = 0;
            // An attribute without flags leaves the usage unchanged and still counts as success.
            if (!attribute.GetFlags(&bits, &mask))
                return SC_OK;
            // Only bits under the mask change: usage 0x05 with mask 0x03 and bits 0x02 keeps 0x04
            // and becomes 0x06.
            key.usage.setFromUint((key.usage.toUint() & ~mask) | (bits & mask));
            return SC_OK;
        }
        case SC_PKCS15_ATTR_KEY_NATIVE: {
            bool native = true;
            if (value != nullptr && !attribute.GetBool(native))
                return SC_E_PKCS15_INVALID_ATTR_VALUE;
            key.native.set(native);
            // Marked as present even when the value is the fallback, so the record then states it
            // explicitly.
            key.wasNative = true;
            return SC_OK;
        }
        case SC_PKCS15_ATTR_KEY_ACCESS_FLAGS: {
            std::uint32_t bits = 0;
            // No mask is fetched, so unlike the usage the new bits replace all earlier access
            // flags. The presence flag must be set along with them, or the getter would not report
            // them.
            if (!attribute.GetFlags(&bits, nullptr))
                return SC_OK;
            key.accessFlags.setFromUint(bits);
            key.wasAccessFlags = true;
            return SC_OK;
        }
        case SC_PKCS15_ATTR_KEY_REFERENCE:
            // A null or empty value removes the reference. Number and presence flag go together,
            // since the getter looks at the flag alone.
            if (value == nullptr || length == 0) {
                key.keyReference.clear();
                key.wasKeyReference = false;
                return SC_OK;
            }
            // On failure the function returns before the flag is touched, so a reference that was
            // absent stays absent.
            if (key.keyReference.setUnsigned(value, static_cast<int>(length)) != 1)
                return SC_E_NO_MEMORY;
            key.wasKeyReference = true;
            return SC_OK;
        case SC_PKCS15_ATTR_KEY_START_DATE:
            return setDate(key.startDate, key.wasStartDate, attribute);
        // Only the end date can reach this case, because of the range test at the top.
        default:
            return setDate(key.endDate, key.wasEndDate, attribute);
        }
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
}
