#pragma once

// The certificate node of the card tree: the certificate decoded from
// CKA_VALUE, its kind, hash and key usage, the CSP container the token
// assigns to it and the system stores that hold it.

#include <cstdint>

#include "libx509/certificate.h"
#include "src/TokenDesk/cardobjectinfo.h"

class PrvKey;
class PublKey;
class SubPubKeyInfo;

// Kinds of a decoded certificate.
enum : int {
    kCertificateEndEntity = 1,
    kCertificateCa = 2,
    kCertificateSelfSigned = 3,      // self-issued, its own key verifies it
    kCertificateSelfIssued = 4,      // self-issued, its own key does not verify it
};

class CertificateObj : public CardObjectInfo {
public:
    CertificateObj();
    ~CertificateObj() override;

    int ReadFromCard() override;
    // Decodes the cached CKA_VALUE: 1 decoded, 0 without a value or when it
    // is no certificate ("Nieprawidłowy format certyfikatu").
    int DecodeValue();
    void BuildProperties() override;
    int GetImageIndex() override { return IsReadCleanly() ? 3 : 13; }
    int GetSecondImageIndex() override { return IsReadCleanly() ? 8 : 18; }
    int GetKind() override { return kKindCertificate; }
    tokendesk::CardAttributes *GetPkcs11Object() override { return &x509Object; }

    // SHA-1 of CKA_VALUE, else of the decoded certificate's DER; false
    // without either.
    bool ComputeHash(std::uint8_t (&hash)[20]);
    bool GetPublicKeyInfo(SubPubKeyInfo &info);
    int GetCertificateKind();
    bool IsSigningOnlyCertificate();
    bool HasLogonUsage();
    void RebuildCspRows(bool rebuild);
    void RebuildStoreRows(bool rebuild);

    PublKey *publicKey = nullptr;  // not owned
    PrvKey *privateKey = nullptr;  // not owned
    SignedCertificate certificate;
    std::uint8_t isDecoded = 0;
    CString cspContainerName = EmptyCString();
    std::int32_t cspKeySpec = 0;
    tokendesk::CardAttributes x509Object{CKO_CERTIFICATE, CKC_X_509};
    std::int32_t certificateKind = 0;
    ObjectProperties cspRows;
    ObjectProperties storeRows;
};

// The kind of a decoded certificate (1-4).
int ClassifyCertificate(SignedCertificate &certificate);
