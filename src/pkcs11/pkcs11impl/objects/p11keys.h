#pragma once

#include "p11object.h"

// Key objects: the common key attributes, then public, private and secret
// keys, then one class per asymmetric key type.
class CPkcs11ObjectKey : public CPkcs11ObjectStorage {
public:
    CPkcs11ObjectKey(const P11ClassInfo &info, CK_OBJECT_CLASS objectClass, CK_KEY_TYPE keyType)
        : CPkcs11ObjectStorage(info, objectClass, keyType) {}

    // Secret components only while CKA_EXTRACTABLE is true and CKA_SENSITIVE false.
    bool IsReadable(CK_ATTRIBUTE_TYPE type) const override;
};

class CPkcs11ObjectPublicKey : public CPkcs11ObjectKey {
public:
    CPkcs11ObjectPublicKey(const P11ClassInfo &info, CK_KEY_TYPE keyType)
        : CPkcs11ObjectKey(info, CKO_PUBLIC_KEY, keyType) {}
};

class CPkcs11ObjectPrivateKey : public CPkcs11ObjectKey {
public:
    CPkcs11ObjectPrivateKey(const P11ClassInfo &info, CK_KEY_TYPE keyType)
        : CPkcs11ObjectKey(info, CKO_PRIVATE_KEY, keyType) {}
};

// Every secret key type; CKA_VALUE_LEN exists only for types of variable length.
class CPkcs11ObjectSecretKey : public CPkcs11ObjectKey {
public:
    CPkcs11ObjectSecretKey();

protected:
    bool IsRecordActive(const CPkcs11Attribute &record) const override;
};

class CPkcs11ObjectRsaPublicKey : public CPkcs11ObjectPublicKey {
public:
    CPkcs11ObjectRsaPublicKey();
    // A stored modulus also sets CKA_MODULUS_BITS, which a creation template
    // may not give.
    CK_RV StoreValue(CK_ATTRIBUTE_TYPE type, const void *value, CK_ULONG length) override;
};
class CPkcs11ObjectDsaPublicKey : public CPkcs11ObjectPublicKey {
public:
    CPkcs11ObjectDsaPublicKey();
};
class CPkcs11ObjectEcPublicKey : public CPkcs11ObjectPublicKey {
public:
    CPkcs11ObjectEcPublicKey();
};
class CPkcs11ObjectDhPublicKey : public CPkcs11ObjectPublicKey {
public:
    CPkcs11ObjectDhPublicKey();
};
class CPkcs11ObjectX942DhPublicKey : public CPkcs11ObjectPublicKey {
public:
    CPkcs11ObjectX942DhPublicKey();
};
class CPkcs11ObjectRsaPrivateKey : public CPkcs11ObjectPrivateKey {
public:
    CPkcs11ObjectRsaPrivateKey();
};
class CPkcs11ObjectDsaPrivateKey : public CPkcs11ObjectPrivateKey {
public:
    CPkcs11ObjectDsaPrivateKey();
};
class CPkcs11ObjectEcPrivateKey : public CPkcs11ObjectPrivateKey {
public:
    CPkcs11ObjectEcPrivateKey();
};
class CPkcs11ObjectDhPrivateKey : public CPkcs11ObjectPrivateKey {
public:
    CPkcs11ObjectDhPrivateKey();
};
class CPkcs11ObjectX942DhPrivateKey : public CPkcs11ObjectPrivateKey {
public:
    CPkcs11ObjectX942DhPrivateKey();
};

// Attribute table of the common key level (the secret-key file uses it).
extern const P11AttrTable P11_KEY_ATTRS;
// The key-common part of every key check: fixed attributes under
// modification, CKA_LOCAL true under creation, CKA_KEY_GEN_MECHANISM under
// creation and generation.
CK_RV CheckKeyCommonRules(const CK_ATTRIBUTE *templ, CK_ULONG count, CK_ULONG operation);
