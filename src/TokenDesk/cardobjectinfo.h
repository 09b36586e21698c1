#pragma once

// The card tree's node of one PKCS#11 object on a token: its handle, the
// token that holds it, the attributes read from the card into the node's
// attribute cache, the getters over them and the row rules every object
// node shares. PrvKey, PublKey, SecretKeyObj (keynodes.h), DataObj and
// CertificateObj (dataobj.h, certificateobj.h) derive from it.

#include <cstdint>
#include <vector>

#include "pkcs11.h"
#include "src/TokenDesk/cardattributes.h"
#include "src/TokenDesk/objectinfo.h"

class CertificateObj;
class DistinguishedName;
class ECDomainParameters;
class SignedCertificate;

// What a card-object node needs of the token node that holds it.
class CardObjectOwner {
public:
    virtual ~CardObjectOwner() = default;
    // The token's slot index, the first argument of every device call.
    virtual int GetSlotIndex() const = 0;
    // The CSP's default container name of the token; empty when none.
    virtual CString GetDefaultContainerName() const = 0;
};

// Node kind codes.
enum : int {
    kKindCardObject = 0x1000,
    kKindCertificate = 0x1010,
    kKindPrivateKey = 0x1020,
    kKindPublicKey = 0x1030,
    kKindData = 0x1040,
    kKindSecretKey = 0x1050,
};

class CardObjectInfo : public ObjectInfo {
public:
    CardObjectInfo();
    ~CardObjectInfo() override;

    int GetKind() override { return kKindCardObject; }
    // 1 when the object was read, 0 when not (errorText tells why).
    int ReadFromCard() override;
    virtual tokendesk::CardAttributes *GetPkcs11Object() = 0;
    virtual int GetSecondImageIndex() { return -1; }

    // Reads CKA_KALVEX_QUALIFIED_OBJECT into isQualified (result unused).
    void ReadQualifiedFlag();
    // First a query of lengths and fixed-size values, then the values; one
    // by one when the one-call query fails. 1 done, 0 failed.
    int ReadAttributeValues(CK_ATTRIBUTE *tmpl, CK_ULONG count);

    // The cached value of an attribute. With `length`: the cached length (0
    // when the class has no such attribute) and the value or null. Without:
    // null also for a length of 0 or unavailable.
    const std::uint8_t *GetAttributeBytes(CK_ATTRIBUTE_TYPE type, CK_ULONG *length = nullptr);
    // GetAttributeBytes without leading zero bytes; null when unavailable.
    const std::uint8_t *GetAttributeBytesTrimmed(CK_ATTRIBUTE_TYPE type, CK_ULONG *length);

    CString GetLabel();
    const std::uint8_t *GetId(CK_ULONG *length) { return GetAttributeBytes(CKA_ID, length); }
    const std::uint8_t *GetSubject(CK_ULONG *length) { return GetAttributeBytes(CKA_SUBJECT, length); }
    const std::uint8_t *GetIssuer(CK_ULONG *length) { return GetAttributeBytes(CKA_ISSUER, length); }
    const std::uint8_t *GetSerialNumber(CK_ULONG *length) { return GetAttributeBytes(CKA_SERIAL_NUMBER, length); }
    bool DecodeSubject(DistinguishedName &name);
    bool DecodeIssuer(DistinguishedName &name);
    const std::uint8_t *GetModulus(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_MODULUS, l); }
    const std::uint8_t *GetPublicExponent(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_PUBLIC_EXPONENT, l); }
    const std::uint8_t *GetPrivateExponent(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_PRIVATE_EXPONENT, l); }
    const std::uint8_t *GetPrime1(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_PRIME_1, l); }
    const std::uint8_t *GetPrime2(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_PRIME_2, l); }
    const std::uint8_t *GetExponent1(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_EXPONENT_1, l); }
    const std::uint8_t *GetExponent2(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_EXPONENT_2, l); }
    const std::uint8_t *GetCoefficient(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_COEFFICIENT, l); }
    // CKA_MODULUS_BITS when it is cached as a number.
    bool GetModulusBits(std::uint32_t &bits);
    const std::uint8_t *GetPrime(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_PRIME, l); }
    const std::uint8_t *GetSubprime(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_SUBPRIME, l); }
    const std::uint8_t *GetBase(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_BASE, l); }
    // Trimmed: a key's value.
    const std::uint8_t *GetKeyValue(CK_ULONG *l) { return GetAttributeBytesTrimmed(CKA_VALUE, l); }
    // As cached: a certificate's or data object's value.
    const std::uint8_t *GetValue(CK_ULONG *l) { return GetAttributeBytes(CKA_VALUE, l); }
    // CKA_VALUE_BITS, -1 when it is not cached as a number.
    std::int32_t GetValueBits();
    const std::uint8_t *GetEcParams(CK_ULONG *l) { return GetAttributeBytes(CKA_EC_PARAMS, l); }
    const std::uint8_t *GetEcPoint(CK_ULONG *l) { return GetAttributeBytes(CKA_EC_POINT, l); }
    // CKA_EC_PARAMS decoded; a decoding counts when it takes more than one byte.
    bool DecodeEcParams(ECDomainParameters &parameters);

    // Linked certificates whose subject and issuer equal those of
    // `certificate`; qualified ones only with `includeQualified`.
    int CountLinkedCertificates(SignedCertificate *certificate, bool includeQualified);
    // Exactly one linked certificate, and that one for signing only.
    bool HasSingleSigningCertificate();

    CK_OBJECT_HANDLE handle = 0;
    CardObjectOwner *token = nullptr;  // not owned
    std::int32_t isPrivate = 0;
    std::int32_t isQualified = 0;
    std::int32_t objectSize = -1;

protected:
    // The certificates linked to a key node; null for other nodes.
    virtual const std::vector<CertificateObj *> *LinkedCertificates() const { return nullptr; }
    int SlotIndex() const { return token != nullptr ? token->GetSlotIndex() : -1; }
    // isRead set and no error text.
    bool IsReadCleanly() const { return isRead != 0 && errorText.isEmpty(); }

    // The shared rows.
    void ClearRows() { properties.DeleteChildren(); }
    void AddTypeRow(const CString &typeText);
    void AddErrorRow();
    // The root caption `title`, or "Etykieta" and "<title>: <label>".
    void AddLabelRows(const char *title);
    void AddAccessRow();
    // With `withZero` also for a size of 0.
    void AddSizeRow(bool withZero = false);
    void AddIdRow();
    // "<prefix> <CKK_ name without CKK_>".
    CString KeyTypeText(const char *prefix);
    // "Długość klucza" = "%d bit/bity/bitów".
    void AddKeyLengthRow(int bits, bool unknownWhenZero);
};

// The key-type text of a CSP container (1 AT_KEYEXCHANGE, 2 AT_SIGNATURE).
CString CspKeySpecText(int keySpec);
