// The common object attributes of the object lists.
#include "libpkcs15/scpkcs15objectattrs.h"

#include <new>
#include <vector>

#include "lahash/lasha1.h"

#include "libpkcs15/scpkcs15status.h"

ScStatus scPkcs15StoreOctets(SCPkcs15ObjectAttribute &attribute, ASNoctstr &octets)
{
    const std::uint8_t *value = octets.length > 0 ? octets.valueData() : nullptr;
    return attribute.SetValue(value, value != nullptr ? static_cast<std::uint32_t>(octets.length) : 0)
               ? SC_OK
               : SC_E_NO_MEMORY;
}

ScStatus scPkcs15StoreInteger(SCPkcs15ObjectAttribute &attribute, ASNinteger &number)
{
    const std::uint8_t *value = number.length > 0 ? number.valueData() : nullptr;
    std::uint32_t length = value != nullptr ? static_cast<std::uint32_t>(number.length) : 0;
    while (length > 0 && *value == 0) {
        ++value;
        --length;
    }
    return attribute.SetValue(length != 0 ? value : nullptr, length) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus scPkcs15StoreKeyHash(SCPkcs15ObjectAttribute &attribute, ASNinteger &modulus)
{
    const std::uint8_t *value = modulus.length > 0 ? modulus.valueData() : nullptr;
    std::uint32_t length = value != nullptr ? static_cast<std::uint32_t>(modulus.length) : 0;
    while (length > 0 && *value == 0) {
        ++value;
        --length;
    }
    return scPkcs15StoreSha1(attribute, value, length);
}

ScStatus scPkcs15StoreSha1(SCPkcs15ObjectAttribute &attribute, const std::uint8_t *value, std::uint32_t length)
{
    LaSha1 sha1;
    sha1.init();
    if (length > 0)
        sha1.step(value, length);
    sha1.finish();
    return attribute.SetValue(sha1.getHashPtr(), sha1.getHashOctets()) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus scPkcs15SetInteger(const SCPkcs15ObjectAttribute &attribute, ASNinteger &number)
{
    std::uint32_t length = 0;
    const std::uint8_t *bytes = attribute.GetValue(length);
    try {
        return number.setUnsigned(bytes, static_cast<int>(length)) == 1 ? SC_OK : SC_E_NO_MEMORY;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
}

ScStatus scPkcs15DecodeMember(const SCPkcs15ObjectAttribute &attribute, ASNobject &member, bool present)
{
    std::uint32_t length = 0;
    const std::uint8_t *bytes = attribute.GetData(length);
    try {
        std::vector<std::uint8_t> before;
        if (present && member.encode(before) <= 0)
            return SC_E_NO_MEMORY;
        const int rv = member.readFrom(bytes, static_cast<int>(length), 0);
        if (rv > 0 && rv == static_cast<int>(length))
            return SC_OK;
        if (present)
            member.readFrom(before, 0);
        else
            member.clear();
        return rv == EASN_MEM ? SC_E_NO_MEMORY : SC_E_PKCS15_INVALID_ATTR_VALUE;
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
}

ScStatus scPkcs15FlagPrivate(ASNPkcs15CommonObjectAttributes *common)
{
    if (common == nullptr || !common->wasObjectFlags)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    return (common->objectFlags.toUint() & PKCS15_OBJECT_FLAG_PRIVATE) != 0 ? 1 : 0;
}

ScStatus scPkcs15FlagReadOnly(ASNPkcs15CommonObjectAttributes *common)
{
    if (common == nullptr || !common->wasObjectFlags)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    return (common->objectFlags.toUint() & PKCS15_OBJECT_FLAG_MODIFIABLE) == 0 ? 1 : 0;
}

ScStatus scPkcs15GetCommonAttribute(ASNPkcs15CommonObjectAttributes *common, std::uint32_t id,
                                    SCPkcs15ObjectAttribute &attribute, ScStatus objectType, ScStatus isPrivate,
                                    ScStatus isReadOnly)
{
    switch (id) {
    case SC_PKCS15_ATTR_CLASS:
        if (objectType < 0)
            return objectType;
        return attribute.SetIntValue(static_cast<std::uint32_t>(objectType)) ? SC_OK : SC_E_NO_MEMORY;
    case SC_PKCS15_ATTR_LABEL:
        if (common == nullptr || !common->wasLabel)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return scPkcs15StoreOctets(attribute, common->label);
    case SC_PKCS15_ATTR_FLAGS: {
        std::uint32_t bits = 0;
        if (isPrivate > 0)
            bits |= PKCS15_OBJECT_FLAG_PRIVATE;
        if (isReadOnly <= 0)
            bits |= PKCS15_OBJECT_FLAG_MODIFIABLE;
        return attribute.SetFlagsValue(bits, 0xFFFFFFFFu) ? SC_OK : SC_E_NO_MEMORY;
    }
    case SC_PKCS15_ATTR_AUTH_ID:
        if (common == nullptr || !common->wasAuthId)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return scPkcs15StoreOctets(attribute, common->authId);
    case SC_PKCS15_ATTR_USER_CONSENT:
        if (common == nullptr || !common->wasUserConsent)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return scPkcs15StoreInteger(attribute, common->userConsent);
    default:
        return SC_E_PKCS15_INVALID_ATTR;
    }
}

ScStatus scPkcs15SetCommonAttribute(ASNPkcs15CommonObjectAttributes *common, std::uint32_t id,
                                    const SCPkcs15ObjectAttribute &attribute)
{
    if (id < SC_PKCS15_ATTR_LABEL || id > SC_PKCS15_ATTR_USER_CONSENT)
        return SC_E_PKCS15_INVALID_ATTR;
    if (common == nullptr)
        return SC_E_PKCS15_INVALID_ATTR;
    std::uint32_t length = 0;
    const std::uint8_t *value = attribute.GetData(length);
    try {
        switch (id) {
        case SC_PKCS15_ATTR_LABEL:
            if (!common->label.setValue(value != nullptr ? value : reinterpret_cast<const std::uint8_t *>(""),
                                        static_cast<int>(value != nullptr ? length : 0)))
                return SC_E_NO_MEMORY;
            common->wasLabel = true;
            return SC_OK;
        case SC_PKCS15_ATTR_FLAGS: {
            std::uint32_t bits = 0;
            std::uint32_t mask = 0;
            if (!attribute.GetFlags(&bits, &mask))
                return SC_E_PKCS15_INVALID_ATTR_VALUE;
            const std::uint32_t current = common->wasObjectFlags ? common->objectFlags.toUint() : 0;
            common->objectFlags.setFromUint((current & ~mask) | (bits & mask));
            common->wasObjectFlags = true;
            return SC_OK;
        }
        case SC_PKCS15_ATTR_AUTH_ID:
            if (value == nullptr) {
                common->authId.clear();
                common->wasAuthId = false;
                return SC_OK;
            }
            if (!common->authId.setValue(value, static_cast<int>(length)))
                return SC_E_NO_MEMORY;
            common->wasAuthId = true;
            return SC_OK;
        default: {
            std::uint32_t consent = 0;
            if (value != nullptr && !attribute.GetInt(consent))
                return SC_E_PKCS15_INVALID_ATTR_VALUE;
            if (consent == 0) {
                common->userConsent.clear();
                common->wasUserConsent = false;
            } else {
                common->userConsent.setUint64(consent);
                common->wasUserConsent = true;
            }
            return SC_OK;
        }
        }
    } catch (const std::bad_alloc &) {
        return SC_E_NO_MEMORY;
    }
}

const SCPkcs15ObjectAttribute *scPkcs15TemplateAttribute(const SCPkcs15ObjectAttributeList *templ, std::uint32_t id)
{
    return templ != nullptr ? templ->Find(static_cast<std::int32_t>(id)) : nullptr;
}

int scPkcs15TemplateInt(const SCPkcs15ObjectAttributeList *templ, std::uint32_t id, std::uint32_t &value)
{
    const SCPkcs15ObjectAttribute *attribute = scPkcs15TemplateAttribute(templ, id);
    if (attribute == nullptr)
        return 0;
    return attribute->GetInt(value) ? 1 : -1;
}

bool scPkcs15TemplateFlags(const SCPkcs15ObjectAttributeList *templ, std::uint32_t id, std::uint32_t &value,
                           std::uint32_t &mask)
{
    const SCPkcs15ObjectAttribute *attribute = scPkcs15TemplateAttribute(templ, id);
    return attribute != nullptr && attribute->GetFlags(&value, &mask);
}
