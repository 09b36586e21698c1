#pragma once

// The key nodes of the card tree: private, public and secret keys. Private
// and public keys choose their attribute set by key type and take the typed
// one when the card reveals the type. The key records built from them are
// in keyrecords.cpp, their matching and test signatures in keymatching.cpp
// and testsignatures.cpp.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/TokenDesk/cardobjectinfo.h"

class ASNinteger;
class DSAPrivateKey;
class ECPrivateKey;
class Pkcs3DHParameter;
class PrivateKeyInfo;
class PublKey;
class RSAPrivateKey;
class SubPubKeyInfo;
class X942DomainParameters;

// Bits of a key's use in its CSP container.
enum : int {
    kCspKeyExchange = 1,  // AT_KEYEXCHANGE
    kCspSignature = 2,    // AT_SIGNATURE
};

class PrvKey : public CardObjectInfo {
public:
    explicit PrvKey(CK_ULONG keyType = CK_UNAVAILABLE_INFORMATION);
    ~PrvKey() override;

    int ReadFromCard() override;
    void BuildProperties() override;
    int GetImageIndex() override { return IsReadCleanly() ? 4 : 14; }
    int GetSecondImageIndex() override { return IsReadCleanly() ? 9 : 19; }
    int GetKind() override { return kKindPrivateKey; }
    tokendesk::CardAttributes *GetPkcs11Object() override { return keyObject.get(); }
    tokendesk::CardAttributes *GetPrivateKeyObject() { return keyObject.get(); }

    // The attribute set of `keyType`, keeping what is cached; false (the old
    // set kept) when the new one cannot be made.
    bool SetKeyType(CK_ULONG keyType);
    CK_ULONG GetKeyType() const { return keyObject->GetKeyType(); }
    // 0 when it cannot be derived.
    int GetKeySizeBits();

    // Key records (the caller owns them).
    bool MakePublicKeyInfo(SubPubKeyInfo &info);
    bool MakePrivateKeyInfo(PrivateKeyInfo &info);
    bool MakeRsaPrivateKey(RSAPrivateKey &key);
    bool MakeDsaPrivateKey(DSAPrivateKey &key);
    bool MakeDhPrivateValue(ASNinteger &value, Pkcs3DHParameter &parameters);
    bool MakeX942PrivateValue(ASNinteger &value, X942DomainParameters &parameters);
    bool MakeEcPrivateKey(ECPrivateKey &key);

    // Matching: 1 the keys belong together, 0 they do not, -1 undecided.
    int MatchesPublicKeyNode(PublKey &publicKey);
    int MatchesCertificate(CertificateObj &certificate);
    int MatchesPublicKeyInfo(SubPubKeyInfo &info);
    int MatchesKeyFile(PrivateKeyInfo &keyFile);

    // The cached test signature, made on the card once while it is unknown.
    bool ComputeTestSignature();
    // A PKCS#11 result; `pinLength` -1: the PIN's string length.
    CK_RV SignOnCard(int algorithm, const std::uint8_t *data, CK_ULONG length, std::uint8_t *signature,
                     CK_ULONG *signatureLength, const char *pin = nullptr, long pinLength = 0);

    PublKey *pairedPublicKey = nullptr;       // not owned
    std::vector<CertificateObj *> certificates;  // not owned
    CString cspContainerName = EmptyCString();
    std::int32_t cspKeySpec = 0;
    std::int32_t designatedRole = 0;  // 1 exchange key, 2 signature key of the token
    std::vector<std::uint8_t> testSignature;
    std::uint32_t testSignatureLength = 0;
    std::int32_t testSignatureState = -1;  // -1 not computed, 0 failed, 1 ready
    std::unique_ptr<tokendesk::CardAttributes> keyObject;

protected:
    const std::vector<CertificateObj *> *LinkedCertificates() const override { return &certificates; }

private:
    // The test signature against a record: 1, 0 or -1.
    int TestAgainst(SubPubKeyInfo &info);
};

class PublKey : public CardObjectInfo {
public:
    explicit PublKey(CK_ULONG keyType = CK_UNAVAILABLE_INFORMATION);
    ~PublKey() override;

    int ReadFromCard() override;
    void BuildProperties() override;
    int GetImageIndex() override { return IsReadCleanly() ? 5 : 15; }
    int GetSecondImageIndex() override { return IsReadCleanly() ? 10 : 20; }
    int GetKind() override { return kKindPublicKey; }
    tokendesk::CardAttributes *GetPkcs11Object() override { return keyObject.get(); }

    bool SetKeyType(CK_ULONG keyType);
    CK_ULONG GetKeyType() const { return keyObject->GetKeyType(); }
    int GetKeySizeBits();

    bool MakePublicKeyInfo(SubPubKeyInfo &info);

    int MatchesCertificate(CertificateObj &certificate);
    int MatchesPublicKeyInfo(SubPubKeyInfo &info);
    int MatchesKeyFile(PrivateKeyInfo &keyFile);

    // PKCS#11 results.
    CK_RV VerifyWithKey(int algorithm, const std::uint8_t *data, CK_ULONG length, const std::uint8_t *signature,
                        CK_ULONG signatureLength);
    // The test message's signature: 1 valid, 0 invalid, -1 undecided.
    int VerifyTestSignature(const std::uint8_t *signature, CK_ULONG length);

    PrvKey *pairedPrivateKey = nullptr;          // not owned
    std::vector<CertificateObj *> certificates;  // not owned
    std::unique_ptr<tokendesk::CardAttributes> keyObject;

protected:
    const std::vector<CertificateObj *> *LinkedCertificates() const override { return &certificates; }
};

class SecretKeyObj : public CardObjectInfo {
public:
    SecretKeyObj();

    void BuildProperties() override;
    int GetImageIndex() override { return IsReadCleanly() ? 6 : 16; }
    int GetSecondImageIndex() override { return IsReadCleanly() ? 11 : 21; }
    int GetKind() override { return kKindSecretKey; }
    tokendesk::CardAttributes *GetPkcs11Object() override { return &secretKey; }
    // The key length in bits from CKA_VALUE_LEN.
    int GetKeySizeBits();

    tokendesk::CardAttributes secretKey{CKO_SECRET_KEY, CKK_GENERIC_SECRET};
};

// The signature-algorithm id of a key type's test signature; 0: none.
int TestAlgorithmOfKeyType(CK_ULONG keyType);
// The fixed message the test signatures sign (20 bytes with the final zero).
const std::uint8_t *TestMessage();
inline constexpr CK_ULONG kTestMessageLength = 20;
