#pragma once

// EF(SKDF): the secret keys of the application. A record's key is held in
// the record or in a key file read through an SCPkcs15SecretKeyObject; the
// list answers the key type, the key value and the key length.

#include <cstdint>

#include "libpkcs15/asnpkcs15secretkeytype.h"
#include "libpkcs15/scpkcs15keylist.h"
#include "libpkcs15/scpkcs15secretkeyobject.h"

// Object classes and attribute ids of secret keys.
constexpr std::uint32_t SC_PKCS15_CLASS_SECRET_KEY = 0x00030100;
constexpr std::uint32_t SC_PKCS15_ATTR_SECRET_KEY_FAMILY = 0x30100;
constexpr std::uint32_t SC_PKCS15_ATTR_SECRET_VALUE = 0x30101;
constexpr std::uint32_t SC_PKCS15_ATTR_SECRET_LENGTH = 0x30102;

class SCPkcs15SecretKeyList : public SCPkcs15KeyList<ASNPkcs15SecretKeyType> {
public:
    explicit SCPkcs15SecretKeyList(SCCard *card);
    ~SCPkcs15SecretKeyList() override;

    ScStatus GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute) override;
    ScStatus GetObjectType(const ASNobject *record) override;
    ScStatus GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create) override;
    ScStatus IsPrivate(const ASNobject *record) override;
    ScStatus IsReadOnly(const ASNobject *record) override;
    ScStatus NewRecord(ASNobject **record, std::uint32_t objectClass) override;
    ASNPkcs15Path *GetRecordPath(ASNobject *record) override;
    ScStatus MapAttributeType(std::uint32_t id) override;

    ScStatus CreateKeyObject(ASNobject *record);

private:
    ScStatus SetTypeAttribute(ASNPkcs15SecretKeyType &record, std::uint32_t id, std::uint32_t family,
                              const SCPkcs15ObjectAttribute &attribute) override;
    SCPkcs15SecretKeyObject *KeyObject(const ASNPkcs15SecretKeyType &record);
    // The key object of a path value loaded: SC_OK, 1 when its file is
    // not there to read (no value known), or a load error.
    ScStatus LoadedKeyObject(ASNPkcs15SecretKeyType &record, SCPkcs15SecretKeyObject *&object);
    ScStatus GetClass(ASNPkcs15SecretKeyType &record, SCPkcs15ObjectAttribute &attribute);
    ScStatus GetKeyLength(ASNPkcs15SecretKeyType &record, SCPkcs15ObjectAttribute &attribute);
    ScStatus GetFromKeyObject(ASNPkcs15SecretKeyType &record, std::uint32_t id, SCPkcs15ObjectAttribute &attribute);
    ScStatus SetValue(ASNPkcs15SecretKeyType &record, const SCPkcs15ObjectAttribute &attribute);
};
