// Attributes of the secret key list: key type, value and length.
#include <new>

#include "libpkcs15/pkcs15assert.h"
#include "libpkcs15/scpkcs15objectattrs.h"
#include "libpkcs15/scpkcs15seckeylist.h"
#include "libsmartcard/sc_filehdr.h"

namespace {

// Answers and changes the key type, value and length of secret keys. GetAttribute maps the
// requested id, then dispatches by its family bits. Data in the record itself is used where
// present; otherwise LoadedKeyObject brings in the key file and the answer comes from its object
// or its file type. Changes go to the key object when the value is a path and to the record when
// not, and the side that changed is the one marked modified.
constexpr std::uint32_t kFamilyBits = 0xFFFFFF00u;
constexpr std::uint32_t kExtractable = 0x02;
constexpr std::uint32_t kCardKeyAccess = 0x0B;  // sensitive, extractable, neverExtractable
// A value file that is not there to read: the key value is not known.
constexpr ScStatus kNoValueFile = 1;

ASNPkcs15ObjectValue<ASNoctstr> *valueOf(ASNPkcs15SecretKeyType &record)
{
    return record.getValue();
}
bool isPath(ASNPkcs15ObjectValue<ASNoctstr> *value)
{
    return value != nullptr && value->m_chosenObject == &value->indirect;
}
bool isDirect(ASNPkcs15ObjectValue<ASNoctstr> *value)
{
    return value != nullptr && value->m_chosenObject == &value->direct;
}
bool isCardKeyFile(ScStatus type)
{
    return type == SC_FILE_TYPE_SYMMETRIC || type == SC_FILE_TYPE_SYMMETRIC2;
}

// The subclass attributes of the chosen member with their presence flag.
bool subClassOf(ASNPkcs15SecretKeyType &record, ASNPkcs15CommonSecretKeyAttributes *&attributes, bool *&present)
{
    // Both pointers refer into the record, so the caller edits it in place. Kinds other than these
    // three have no such attributes here, and the outputs are then left unset.
    switch (record.chosenKind) {
    case 0:
        attributes = &record.genericSecretKey.subClassAttributes;
        present = &record.genericSecretKey.wasSubClassAttributes;
        return true;
    case 1:
        attributes = &record.otherKey.keyAttr.subClassAttributes;
        present = &record.otherKey.keyAttr.wasSubClassAttributes;
        return true;
    case 2:
        attributes = &record.genericKey.subClassAttributes;
        present = &record.genericKey.wasSubClassAttributes;
        return true;
    default:
        return false;
    }
}

// keyLen when present and not 0, as a number of bits that fits 32 bits; 0 otherwise.
std::uint32_t recordKeyLength(ASNPkcs15SecretKeyType &record)
{
    // More than four significant octets would be cut off by the cast, so such a length counts as
    // unknown. A stored 0 gives the same result as a missing keyLen, which lets callers go on to
    // the next source.
    ASNPkcs15CommonSecretKeyAttributes *attributes = record.getCommonSecretKeyAttributes();
    if (attributes == nullptr || !attributes->wasKeyLen || attributes->keyLen.significantLength() > 4)
        return 0;
    return static_cast<std::uint32_t>(attributes->keyLen.toUint64());
}

// The key length of a loaded key object in bits; 0 when it has none.
std::uint32_t objectKeyLength(SCPkcs15SecretKeyObject &object)
{
    // GetValueLength is taken as bits already, while the value's own length is in octets: 16
    // octets give 128.
    if (object.GetValueLength() != 0)
        return object.GetValueLength();
    return object.IsValuePresent() ? static_cast<std::uint32_t>(object.Value().length) * 8 : 0;
}

}  // namespace

ScStatus SCPkcs15SecretKeyList::LoadedKeyObject(ASNPkcs15SecretKeyType &record, SCPkcs15SecretKeyObject *&object)
{
    ScStatus rv = CreateKeyObject(&record);
    if (rv != SC_OK)
        return rv;
    object = KeyObject(record);
    // A loaded object is not read again; its last status stands in for the result of a load.
    rv = (object->GetState() & SC_PKCS15_STATE_LOADED) ? object->GetLastStatus() : object->Load(false);
    // This returns before the value is marked present. The caller gets SC_OK and can use the file
    // type, but must check IsValuePresent before it hands out octets.
    if (rv == SC_E_INVALID_FILE_TYPE && isCardKeyFile(object->GetFileType()))
        return SC_OK;  // a key file of the card: there, its value not handed out
    if (rv >= 0 && (object->GetState() & SC_PKCS15_STATE_LOADED))
        object->SetValuePresent(true);
    // These errors mean that no value can be read and become kNoValueFile, which is positive, so
    // callers testing for rv < 0 carry on. Other errors are passed through.
    switch (rv) {
    case SC_E_NOT_FILE:
    case SC_E_FILE_STATUS_UNKNOWN:
    case SC_E_INVALID_FILE_TYPE:
    case SC_E_INVALID_FILE_OFFSET:
    case SC_E_FILE_NOT_FOUND:
        return kNoValueFile;
    default:
        return rv < 0 ? rv : SC_OK;
    }
}

ScStatus SCPkcs15SecretKeyList::GetClass(ASNPkcs15SecretKeyType &record, SCPkcs15ObjectAttribute &attribute)
{
    const int keyType = record.getKeyType();
    std::uint32_t objectClass = SC_PKCS15_CLASS_SECRET_KEY;
    // The record's own type goes into the top byte: type 4 gives 0x04030100. Only a negative type
    // needs the file to be asked.
    if (keyType >= 0) {
        objectClass += static_cast<std::uint32_t>(keyType) << 24;
    } else {
        if (!isPath(valueOf(record)))
            return SC_E_PKCS15_ATTR_NOT_FOUND;
        // The object is created but not loaded, as the file type is enough to choose the class.
        const ScStatus created = CreateKeyObject(&record);
        if (created != SC_OK)
            return created;
        SCPkcs15SecretKeyObject *object = KeyObject(record);
        const ScStatus fileType = object->GetFileType();
        // This is key type 15 in the top byte, chosen without regard to the length.
        if (fileType == SC_FILE_TYPE_SYMMETRIC2) {
            objectClass = 0x0F030100;
        } else if (fileType == SC_FILE_TYPE_SYMMETRIC) {
            // The record's keyLen takes precedence over the object's length. 128 bits give type 4
            // and so 0x04030100; a length not listed leaves the plain class 0x00030100.
            std::uint32_t bits = recordKeyLength(record);
            if (bits == 0)
                bits = objectKeyLength(*object);
            if (bits == 64)
                objectClass = 0x03030100;
            else if (bits == 128)
                objectClass = 0x04030100;
            else if (bits == 192)
                objectClass = 0x05030100;
        }
    }
    return attribute.SetIntValue(objectClass) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCPkcs15SecretKeyList::GetKeyLength(ASNPkcs15SecretKeyType &record, SCPkcs15ObjectAttribute &attribute)
{
    // keyLen, else the loaded key object's length, else a value held in the
    // record or the key type's default length; not found when none is known.
    std::uint32_t bits = recordKeyLength(record);
    ASNPkcs15ObjectValue<ASNoctstr> *value = valueOf(record);
    if (bits == 0 && isPath(value)) {
        SCPkcs15SecretKeyObject *object = nullptr;
        const ScStatus rv = LoadedKeyObject(record, object);
        // A real load error ends the search, while a missing value file lets it go on to the key
        // type's default length.
        if (rv < 0)
            return rv;
        if (rv == SC_OK)
            bits = objectKeyLength(*object);
    }
    if (bits == 0 && isDirect(value))
        bits = static_cast<std::uint32_t>(value->direct.length) * 8;
    // Reached when neither the record nor the key gave a length, so a default does not override a
    // known one.
    if (bits == 0)
        bits = static_cast<std::uint32_t>(ASNPkcs15SecretKeyType::keyTypeDefaultLength(record.getKeyType()));
    if (bits == 0)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    return attribute.SetIntValue(bits) ? SC_OK : SC_E_NO_MEMORY;
}

ScStatus SCPkcs15SecretKeyList::GetFromKeyObject(ASNPkcs15SecretKeyType &record, std::uint32_t id,
                                                 SCPkcs15ObjectAttribute &attribute)
{
    SCPkcs15SecretKeyObject *object = nullptr;
    const ScStatus rv = LoadedKeyObject(record, object);
    if (rv < 0)
        return rv;
    // An unknown value is reported as an empty attribute with SC_OK, not as an error.
    if (rv == kNoValueFile)
        return attribute.SetValue(nullptr, 0) ? SC_OK : SC_E_NO_MEMORY;
    // With no access flags in the record, they are derived from where the key lives: a transparent
    // file gives extractable, a key file of the card gives kCardKeyAccess.
    if (id == SC_PKCS15_ATTR_KEY_ACCESS_FLAGS) {
        const ScStatus type = object->GetFileType();
        if (type == SC_FILE_TYPE_TRANSPARENT)
            return attribute.SetFlagsValue(kExtractable, 0xFFFFFFFFu) ? SC_OK : SC_E_NO_MEMORY;
        if (isCardKeyFile(type))
            return attribute.SetFlagsValue(kCardKeyAccess, 0xFFFFFFFFu) ? SC_OK : SC_E_NO_MEMORY;
        return SC_OK;
    }
    // The case of a key file of the card: the key exists, but its octets were not read.
    if (!object->IsValuePresent())
        return SC_E_PKCS15_ATTR_UNEXTRACTABLE;
    return scPkcs15StoreOctets(attribute, object->Value());
}

ScStatus SCPkcs15SecretKeyList::GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute)
{
    // OwnAttributeId both checks the record and translates the id; own may be used only after a
    // non-negative result.
    ASNPkcs15SecretKeyType *own = nullptr;
    const ScStatus mapped = OwnAttributeId(record, *attribute, own);
    if (mapped < 0)
        return mapped;
    const auto id = static_cast<std::uint32_t>(mapped);
    // Clearing the low byte leaves the family: 0x30102 belongs to 0x30100, the secret key family.
    const std::uint32_t family = id & kFamilyBits;
    if (id == SC_PKCS15_ATTR_CLASS)
        return GetClass(*own, *attribute);
    if (family == 0)
        return SCPkcs15KeyList::GetAttribute(record, attribute);
    if (family == SC_PKCS15_ATTR_KEY_FAMILY) {
        ASNPkcs15CommonKeyAttributes *key = commonKeyAttributesOf(*own);
        // Flags stored in the record win; the key file is consulted only when they are absent and
        // the value is a path.
        if (id == SC_PKCS15_ATTR_KEY_ACCESS_FLAGS && key != nullptr && !key->wasAccessFlags &&
            isPath(valueOf(*own)))
            return GetFromKeyObject(*own, id, *attribute);
        return GetKeyAttribute(*own, id, *attribute);
    }
    if (family != SC_PKCS15_ATTR_SECRET_KEY_FAMILY)
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    if (id == SC_PKCS15_ATTR_SECRET_LENGTH)
        return GetKeyLength(*own, *attribute);
    if (id != SC_PKCS15_ATTR_SECRET_VALUE)
        return SC_E_PKCS15_ATTR_NOT_FOUND;
    ASNPkcs15ObjectValue<ASNoctstr> *value = valueOf(*own);
    // A direct value is copied from the record without creating a key object.
    if (isDirect(value))
        return scPkcs15StoreOctets(*attribute, value->direct);
    if (isPath(value))
        return GetFromKeyObject(*own, id, *attribute);
    return SC_E_PKCS15_ATTR_NOT_FOUND;
}

ScStatus SCPkcs15SecretKeyList::SetValue(ASNPkcs15SecretKeyType &record, const SCPkcs15ObjectAttribute &attribute)
{
    ASNPkcs15ObjectValue<ASNoctstr> *value = valueOf(record);
    PKCS15_ASSERT(value != nullptr, "objValue", "scpkcs15seckeylistattrs.cpp");
    ASNoctstr *target = nullptr;
    SCPkcs15SecretKeyObject *object = nullptr;
    if (isDirect(value)) {
        target = &value->direct;
    } else if (isPath(value)) {
        // The object is created but not loaded, since the old contents are about to be replaced.
        const ScStatus rv = CreateKeyObject(&record);
        if (rv != SC_OK)
            return rv;
        object = KeyObject(record);
        target = &object->Value();
    } else {
        // With neither form chosen there is no place to store the octets.
        return SC_E_PKCS15_ATTRIBUTE_READ_ONLY;
    }
    std::uint32_t length = 0;
    const std::uint8_t *bytes = attribute.GetValue(length);
    // The old value is dropped before the new one is stored, so if setValue fails the previous key
    // is not restored.
    if (object != nullptr)
        object->ClearContents();
    if (!target->setValue(bytes, static_cast<int>(length)))
        return SC_E_NO_MEMORY;
    if (object != nullptr) {
        object->SetValuePresent(true);
        // LOADED keeps LoadedKeyObject from reading the file over the new value; MODIFIED marks
        // the object, not the list, because the record's path is unchanged.
        object->SetStateBits(SC_PKCS15_STATE_MODIFIED | SC_PKCS15_STATE_LOADED);
    } else {
        // A direct value is part of the record, so the list itself has changed.
        m_state |= SC_PKCS15_STATE_MODIFIED;
    }
    return SC_OK;
}

ScStatus SCPkcs15SecretKeyList::SetTypeAttribute(ASNPkcs15SecretKeyType &record, std::uint32_t id, std::uint32_t,
                                                 const SCPkcs15ObjectAttribute &attribute)
{
    if (id == SC_PKCS15_ATTR_SECRET_VALUE)
        return SetValue(record, attribute);
    if (id != SC_PKCS15_ATTR_SECRET_LENGTH)
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    ASNPkcs15CommonSecretKeyAttributes *attributes = nullptr;
    bool *present = nullptr;
    // Kinds without subclass attributes have no keyLen to set.
    if (!subClassOf(record, attributes, present))
        return SC_E_PKCS15_UNSUPPORTED_ATTR;
    const ScStatus rv = scPkcs15SetInteger(attribute, attributes->keyLen);
    if (rv != SC_OK)
        return rv;
    // Both levels are optional, so keyLen and the attributes around it each need their flag. They
    // are set only after the number was accepted, so a failed conversion does not announce a
    // length.
    attributes->wasKeyLen = true;
    *present = true;
    m_state |= SC_PKCS15_STATE_MODIFIED;
    return SC_OK;
}
