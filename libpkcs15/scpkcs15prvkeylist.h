#pragma once

// EF(PrKDF): the private keys of the application. Each record's key
// object (RSA, EC or DSA-family) is the handle of its card operations.
// Attributes the record lacks (modulus, public key, key hash, access
// flags) are looked for in the key's software value, the card key object,
// the record's key identifiers, the matching public-key record and the
// matching certificate, in that order.

#include <cstdint>
#include <optional>

#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/scpkcs15keylist.h"

class SCPkcs15PrivateEcKeyObject;
class SCPkcs15PrivateRsaKeyObject;

// Object classes of the private keys.
constexpr std::uint32_t SC_PKCS15_CLASS_RSA_PRIVATE_KEY = 0x01010100;
constexpr std::uint32_t SC_PKCS15_CLASS_DSA_PRIVATE_KEY = 0x02010100;
constexpr std::uint32_t SC_PKCS15_CLASS_DH_PRIVATE_KEY = 0x03010100;
constexpr std::uint32_t SC_PKCS15_CLASS_EC_PRIVATE_KEY = 0x04010100;
constexpr std::uint32_t SC_PKCS15_CLASS_KEA_PRIVATE_KEY = 0x05010100;

// Attribute ids of private keys.
constexpr std::uint32_t SC_PKCS15_ATTR_PRKEY_FAMILY = 0x10100;
constexpr std::uint32_t SC_PKCS15_ATTR_PRKEY_SUBJECT = 0x10101;
constexpr std::uint32_t SC_PKCS15_ATTR_PRKEY_IDENTIFIERS = 0x10102;
constexpr std::uint32_t SC_PKCS15_ATTR_PRKEY_VALUE = 0x10103;
constexpr std::uint32_t SC_PKCS15_ATTR_PRKEY_SIZE = 0x10104;
constexpr std::uint32_t SC_PKCS15_ATTR_PRKEY_OPERATIONS = 0x10105;
constexpr std::uint32_t SC_PKCS15_ATTR_PRKEY_PARAMETERS = 0x10106;
constexpr std::uint32_t SC_PKCS15_ATTR_PRKEY_HASH = 0x10180;
constexpr std::uint32_t SC_PKCS15_ATTR_PRKEY_MAKER_ID = 0x10181;
constexpr std::uint32_t SC_PKCS15_ATTR_PRKEY_PUBLIC_KEY = 0x10196;
constexpr std::uint32_t SC_PKCS15_ATTR_RSA_MODULUS_LENGTH = 0x01010101;
constexpr std::uint32_t SC_PKCS15_ATTR_RSA_KEY_INFO = 0x01010102;
constexpr std::uint32_t SC_PKCS15_ATTR_RSA_MODULUS = 0x01010103;
constexpr std::uint32_t SC_PKCS15_ATTR_RSA_PUBLIC_EXPONENT = 0x01010104;
constexpr std::uint32_t SC_PKCS15_ATTR_RSA_PRIVATE_EXPONENT = 0x01010105;
constexpr std::uint32_t SC_PKCS15_ATTR_RSA_COEFFICIENT = 0x0101010A;
constexpr std::uint32_t SC_PKCS15_ATTR_DSA_P = 0x02010101;
constexpr std::uint32_t SC_PKCS15_ATTR_DSA_Q = 0x02010102;
constexpr std::uint32_t SC_PKCS15_ATTR_DSA_G = 0x02010103;

// KeyAccessFlags words answered for a key without accessFlags.
constexpr std::uint32_t SC_PKCS15_ACCESS_EXTRACTABLE = 2;
constexpr std::uint32_t SC_PKCS15_ACCESS_CARD_KEY = 13;
constexpr std::uint32_t SC_PKCS15_ACCESS_CARD_KEY_LOCAL = 29;

class SCPkcs15PrivateKeyList : public SCPkcs15KeyList<ASNPkcs15PrivateKeyType> {
public:
    using SCPkcs15KeyList::SCPkcs15KeyList;

    ScStatus GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute) override;
    ScStatus GetObjectType(const ASNobject *record) override;
    // The card key object of a record whose value is a path; none otherwise.
    ScStatus GetValueObject(const ASNobject *record, SCPkcs15PathObjectInfo **object, bool create) override;
    ScStatus IsPrivate(const ASNobject *record) override;
    ScStatus IsReadOnly(const ASNobject *record) override;
    ScStatus NewRecord(ASNobject **record, std::uint32_t objectClass) override;
    // RSA signature, checked with the public key and repeated while the
    // card marks it unreliable.
    ScStatus SignRsa(ASNobject *record, int mode, int hashAlgorithm, const std::uint8_t *data,
                     std::uint32_t dataLength, std::uint8_t *signature, std::uint32_t *signatureLength) override;
    ScStatus SignEc(ASNobject *record, int mode, const std::uint8_t *data, std::uint32_t dataLength,
                    std::uint8_t *signature, std::uint32_t *signatureLength) override;
    ScStatus DeriveEc(ASNobject *record, const std::uint8_t *peer, std::uint32_t peerLength, std::uint8_t *out,
                      std::uint32_t *outLength) override;
    // RSA decryption; raw results the card marks unreliable are checked.
    ScStatus DecryptRsa(ASNobject *record, int mode, const std::uint8_t *data, std::uint32_t dataLength,
                        std::uint8_t *out, std::uint32_t *outLength) override;
    ASNPkcs15Path *GetRecordPath(ASNobject *record) override;
    ScStatus MapAttributeType(std::uint32_t id) override;

    // The record's card key object, created when missing.
    ScStatus CreateKeyObject(ASNobject *record);
    // The key's file or directory: `path` (none: a new one below the
    // list's directory) and its key reference (0: a free one, 0xFF: none).
    ScStatus AssignKeyFile(ASNobject *record, const ASNPkcs15Path *path, std::uint8_t keyReference);
    // A new key record made ready for key generation or import on the card.
    ScStatus PrepareNewKey(ASNobject *record, int kind, std::uint64_t accessFlags, const SCCardProfile *secAttrs);
    // The RSA key object of a record, loaded from the card: the load status.
    ScStatus GetLoadedRsaKeyObject(ASNobject *record, SCPkcs15PrivateRsaKeyObject **out);

private:
    ScStatus SetTypeAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id, std::uint32_t family,
                              const SCPkcs15ObjectAttribute &attribute) override;
    // The key-object steps of the card operations: SC_E_PKCS15_KEY_UNSUPPORTED when none can be made.
    ScStatus KeyObjectFor(ASNPkcs15PrivateKeyType &record, SCPkcs15KeyObject *&object);
    // The card key object of a record as a `Key`: SC_E_PKCS15_KEY_UNSUPPORTED for another kind.
    template <class Key>
    ScStatus CardKeyFor(ASNPkcs15PrivateKeyType &record, Key *&key);
    // The EC key object of a record whose key is on the card.
    ScStatus CardEcKeyFor(ASNobject *record, SCPkcs15PrivateEcKeyObject *&key);
    // The key object loaded unless its status is known (and not access denied).
    ScStatus LoadedKeyObject(ASNPkcs15PrivateKeyType &record, SCPkcs15KeyObject *&object, bool force);

    // Attribute steps (scpkcs15prvkeylist_attrs.cpp).
    ScStatus PrivateKeyAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                 SCPkcs15ObjectAttribute &attribute);
    ScStatus KeyIdentifierAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                    SCPkcs15ObjectAttribute &attribute);
    ScStatus RsaAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id, SCPkcs15ObjectAttribute &attribute);
    // What EC and DSA records answer alike before their key object: the key
    // identifiers, an id they do not have (`ownPart`: `id` is a part of the
    // key type's own) and a value held in the record; nothing otherwise.
    std::optional<ScStatus> AnswerBeforeKeyObject(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                                  SCPkcs15ObjectAttribute &attribute, bool ownPart);
    ScStatus EcAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id, SCPkcs15ObjectAttribute &attribute);
    ScStatus DsaAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id, SCPkcs15ObjectAttribute &attribute);
    // Attribute `wanted` from the matching public-key record, then the
    // matching certificate, asked for the ids given for each (0: not asked).
    ScStatus RelatedAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t wanted, std::uint32_t publicKeyId,
                              std::uint32_t certificateId, SCPkcs15ObjectAttribute &attribute);
    ScStatus SetPrivateKeyAttribute(ASNPkcs15PrivateKeyType &record, std::uint32_t id,
                                    const SCPkcs15ObjectAttribute &attribute);
};
