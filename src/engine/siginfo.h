#pragma once

// The records a verification hands back: one MsgInfo per message with one
// SigInfo per signature, each with the certification path of its signer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnseql.h"
#include "libutils/src/ptrlist.h"
#include "libx509/certificate.h"
#include "libx509/x509time.h"
#include "src/base/api/orvobject.h"
#include "src/engine/signatureproperties.h"
#include "src/engine/timestamptoken.h"
#include "src/validation/certpath.h"

class MsgInfo;

// Result of an accessor that finds no signer certificate.
inline constexpr int kSigInfoNoSigner = 14;

// Signature forms.
enum : int {
    SIGF_INVALID = 0,
    SIGF_RAW = 1,
    SIGF_PKCS1 = 2,
    SIGF_SIMPLE = 3,
    SIGF_BES = 4,
    SIGF_T = 5,
    SIGF_C = 6,
    SIGF_X_TYPE_1 = 7,
    SIGF_X_TYPE_2 = 8,
    SIGF_X_LONG = 9,
    SIGF_X_LONG_TYPE_1 = 10,
    SIGF_X_LONG_TYPE_2 = 11,
    SIGF_A = 12,
};

// Message formats.
enum : int {
    SIG_SMIME = 0,
    SIG_PKCS7_ENVELOPED_DATA = 1,
    SIG_PKCS7_SIGNED_DATA = 2,
    SIG_XML = 4,
    SIG_ORV = 5,
    SIG_PDF = 6,
    SIG_ZIP = 7,
};

class SigInfo : public ORVObject {
public:
    SigInfo() = default;
    ~SigInfo() override;
    SigInfo(const SigInfo &) = delete;
    SigInfo &operator=(const SigInfo &) = delete;

    // 0 and the certificate of the path's first item; kSigInfoNoSigner and null
    // when the path is empty.
    int getSignerCertificate(SignedCertificate *&out);
    int getSignerIssuer(DistinguishedName *&out);
    int getSignerSubject(DistinguishedName *&out);
    // The generation time of the first timestamp that passed verification
    // (status 3 or 4) and its position, else the claimed signing time and -1.
    void getSignatureTime(int &year, int &month, int &day, int &hour, int &minute, int &second,
                          int *index = nullptr) const;
    bool hasVerifiedTimeStamp() const;
    // The digest algorithm's name, "nieznana" when unknown.
    std::string getHashAlgorithmName() const;
    int getArchiveTimeStampCount() const;
    // Empty when `index` is not below the count.
    std::shared_ptr<TimeStampToken> getArchiveTimeStamp(int index) const;

    CertificatePath path;
    MsgInfo *message = nullptr;
    std::unique_ptr<SignatureProperties> properties;
    // 0 not verified, 1 cannot be verified, 2 invalid, 3 partially verified, 4 verified.
    int status = 0;
    int reason = 0;
    int pathFlags = 0;
    X509time signingTime{0};
    std::vector<std::shared_ptr<TimeStampToken>> timestamps;
    int form = SIGF_INVALID;
    // The time the verdict holds for: the signature's time of existence,
    // else the time of the verification.
    ASNgenTime verificationTime;
};

// The text of a signature status 1 to 4, null for any other.
const char *sigInfoStatusText(int status);

class MsgInfo : public TypedPointerList<SigInfo>, public ORVObject {
public:
    MsgInfo() : TypedPointerList<SigInfo>(1) {}
    ~MsgInfo() override = default;

    // The lowest status of the message's signatures.
    int status = 0;
    int type = 0;
    int extra = 0;
    int format = SIG_SMIME;
};

// The verification contexts a message record keeps are owned through these
// handles, which know how to release what they hold.
using OwnedContext = std::shared_ptr<void>;

class MsgInfoPkcs7 : public MsgInfo {
public:
    ~MsgInfoPkcs7() override;

    OwnedContext cmsContext;
    std::unique_ptr<ASNobject> signedData;
};

class MsgInfoXml : public MsgInfo {
public:
    ~MsgInfoXml() override;

    OwnedContext xmlContext;
};

