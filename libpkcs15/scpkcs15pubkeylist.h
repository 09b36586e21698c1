#pragma once

// EF(PuKDF): the public keys or trusted public keys of the application.
// A record is an RSA or an EC public key whose key is held in the record
// or in a file of its own, read through an SCPkcs15PublicRsaKeyObject or
// SCPkcs15PublicEcKeyObject.

#include <cstdint>

#include "libpkcs15/asnpkcs15publickeytype.h"
#include "libpkcs15/scpkcs15eckeyobject.h"
#include "libpkcs15/scpkcs15keylist.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"

// Object classes and attribute ids of public keys.
constexpr std::uint32_t SC_PKCS15_CLASS_RSA_PUBLIC_KEY = 0x01020100;
constexpr std::uint32_t SC_PKCS15_CLASS_EC_PUBLIC_KEY = 0x04020100;
constexpr std::uint32_t SC_PKCS15_ATTR_PUBLIC_KEY_FAMILY = 0x20100;
constexpr std::uint32_t SC_PKCS15_ATTR_PUBLIC_SUBJECT = 0x20101;
constexpr std::uint32_t SC_PKCS15_ATTR_PUBLIC_TRUSTED_USAGE = 0x20102;
constexpr std::uint32_t SC_PKCS15_ATTR_PUBLIC_TRUSTED = 0x20103;
constexpr std::uint32_t SC_PKCS15_ATTR_PUBLIC_KEY_DATA = 0x20104;
constexpr std::uint32_t SC_PKCS15_ATTR_PUBLIC_PARAMETERS = 0x20107;
constexpr std::uint32_t SC_PKCS15_ATTR_PUBLIC_KEY_HASH = 0x20180;
constexpr std::uint32_t SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS_LENGTH = 0x01020101;
constexpr std::uint32_t SC_PKCS15_ATTR_RSA_PUBLIC_KEY_INFO = 0x01020102;
constexpr std::uint32_t SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS = 0x01020103;
constexpr std::uint32_t SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT = 0x01020104;

class SCPkcs15PublicKeyList : public SCPkcs15KeyList<ASNPkcs15PublicKeyType> {
public:
    explicit SCPkcs15PublicKeyList(SCCard *card);
    ~SCPkcs15PublicKeyList() override;

    ScStatus GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute) override;
    ScStatus GetObjectType(const ASNobject *record) override;
    ScStatus GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create) override;
    ScStatus IsPrivate(const ASNobject *record) override;
    ScStatus IsReadOnly(const ASNobject *record) override;
    ScStatus NewRecord(ASNobject **record, std::uint32_t objectClass) override;
    ASNPkcs15Path *GetRecordPath(ASNobject *record) override;
    ScStatus MapAttributeType(std::uint32_t id) override;
    void Reset(bool full) override;

    ScStatus CreateKeyObject(ASNobject *record);
    ScStatus AssignKeyFile(ASNobject *record, const ASNPkcs15Path *path);
    ScStatus PrepareNewRsaKey(ASNobject *record, int kind, std::uint64_t accessFlags, const SCCardProfile *secAttrs);
    ScStatus PrepareNewEcKey(ASNobject *record, int kind, std::uint64_t accessFlags, const SCCardProfile *secAttrs);

private:
    ScStatus SetTypeAttribute(ASNPkcs15PublicKeyType &record, std::uint32_t id, std::uint32_t family,
                              const SCPkcs15ObjectAttribute &attribute) override;
    // The key object of a record, or null.
    SCPkcs15KeyObject *KeyObject(const ASNPkcs15PublicKeyType &record);
    ScStatus PrepareNewKey(ASNPkcs15PublicKeyType &record, int kind, std::uint64_t accessFlags,
                           const SCCardProfile *secAttrs);
    // The RSA public key of the record (held in it or loaded from its file)
    // with whether it was generated on the card; a status.
    ScStatus RsaValue(ASNPkcs15PublicKeyType &record, RSAPublicKey *&key, bool &local,
                      SCPkcs15ObjectAttribute &attribute);
    ScStatus GetRsaAttribute(ASNPkcs15PublicKeyType &record, std::uint32_t id, SCPkcs15ObjectAttribute &attribute);
    ScStatus GetPublicKeyAttribute(ASNPkcs15PublicKeyType &record, std::uint32_t id,
                                   SCPkcs15ObjectAttribute &attribute);
    ScStatus SetPublicKeyAttribute(ASNPkcs15PublicKeyType &record, std::uint32_t id,
                                   const SCPkcs15ObjectAttribute &attribute);
    ScStatus SetRsaValue(ASNPkcs15PublicKeyType &record, std::uint32_t id, const SCPkcs15ObjectAttribute &attribute);
};
