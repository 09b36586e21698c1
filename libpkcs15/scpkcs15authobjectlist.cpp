// The PIN attributes of the authentication-object list.
#include "libpkcs15/scpkcs15authobjectlist.h"

SCPkcs15AuthObjectList::SCPkcs15AuthObjectList(SCCard *card) : SCPkcs15ObjectList(card, 0x700) {}

SCPkcs15AuthObjectList::~SCPkcs15AuthObjectList() = default;

ScStatus SCPkcs15AuthObjectList::GetObjectType(const ASNobject *)
{
    return static_cast<ScStatus>(SC_PKCS15_CLASS_PIN);
}

ScStatus SCPkcs15AuthObjectList::IsPrivate(const ASNobject *record)
{
    return OwnRecord(record) != nullptr ? 0 : SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15AuthObjectList::IsReadOnly(const ASNobject *record)
{
    return OwnRecord(record) != nullptr ? 1 : SC_E_PKCS15_INVALID_HANDLE;
}

ScStatus SCPkcs15AuthObjectList::GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute)
{
    SCPkcs15PinObject *pin = OwnRecord(record);
    if (pin == nullptr)
        return SC_E_PKCS15_INVALID_HANDLE;
    const auto id = static_cast<std::uint32_t>(attribute->GetType());
    if ((id & SC_PKCS15_ATTR_FAMILY_BITS) == 0)
        return SCPkcs15ObjectList::GetAttribute(record, attribute);
    ASNPkcs15PinAttributes &pinAttributes = pin->typeAttributes;
    switch (id) {
    case SC_PKCS15_ATTR_AUTH_OBJECT_ID:
        if (!pin->classAttributes.wasAuthId)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return scPkcs15StoreOctets(*attribute, pin->classAttributes.authId);
    case SC_PKCS15_ATTR_PIN_FLAGS:
        return attribute->SetFlagsValue(pinAttributes.pinFlags.toUint(), 0xFFFFFFFFu) ? SC_OK : SC_E_NO_MEMORY;
    case SC_PKCS15_ATTR_PIN_TYPE:
        return scPkcs15StoreInteger(*attribute, pinAttributes.pinType);
    case SC_PKCS15_ATTR_PIN_MIN_LENGTH:
        return scPkcs15StoreInteger(*attribute, pinAttributes.minLength);
    case SC_PKCS15_ATTR_PIN_STORED_LENGTH:
        return scPkcs15StoreInteger(*attribute, pinAttributes.storedLength);
    case SC_PKCS15_ATTR_PIN_MAX_LENGTH:
        if (!pinAttributes.wasMaxLength)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return scPkcs15StoreInteger(*attribute, pinAttributes.maxLength);
    case SC_PKCS15_ATTR_PIN_REFERENCE:
        // An absent reference is the default 0.
        if (!pinAttributes.wasPinReference)
            return attribute->SetValue(nullptr, 0) ? SC_OK : SC_E_NO_MEMORY;
        return scPkcs15StoreInteger(*attribute, pinAttributes.pinReference);
    case SC_PKCS15_ATTR_PIN_PAD_CHAR:
        if (!pinAttributes.wasPadChar)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return scPkcs15StoreOctets(*attribute, pinAttributes.padChar);
    case SC_PKCS15_ATTR_PIN_PATH:
        if (!pinAttributes.wasPath)
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        return scPkcs15StoreOctets(*attribute, pinAttributes.path.path);
    default:
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    }
}

ScStatus SCPkcs15AuthObjectList::CompareRecords(ASNobject *first, ASNobject *second)
{
    ASNPkcs15CommonAuthObjectAttributes &a = static_cast<SCPkcs15PinObject *>(first)->classAttributes;
    ASNPkcs15CommonAuthObjectAttributes &b = static_cast<SCPkcs15PinObject *>(second)->classAttributes;
    if (!a.wasAuthId || !b.wasAuthId)
        return SC_E_PKCS15_UNSUPPORTED_OBJECT;
    return a.authId.equals(b.authId) ? SC_OK : SC_E_PKCS15_DIFFERENT;
}
