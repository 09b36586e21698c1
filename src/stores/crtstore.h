#pragma once

// The certificate searches of path building over one collection of
// certificates, and the helpers the stores share.

#include <cstdint>
#include <vector>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"

class ASNinteger;
class ASNoctstr;
class DistinguishedName;

// Results: 0 at least one certificate matched (findByIssuerAndSerial: copied
// into `out`), 14 nothing matched, 1 stopped by an allocation failure. The
// collecting searches append copies to `results` and never remove anything;
// with `forEncryption` only certificates usable for encryption match.
class CertificateStore {
public:
    static constexpr int kFound = 0;
    static constexpr int kNoMemory = 1;
    static constexpr int kNotFound = 14;

    virtual ~CertificateStore() = default;
    virtual int findByIssuerAndKeyId(ASNsequenceList<SignedCertificate> &results, DistinguishedName &issuer,
                                     ASNoctstr &keyId, bool forEncryption) = 0;
    virtual int findByIssuerAndSerial(SignedCertificate &out, DistinguishedName &issuer, ASNinteger &serial) = 0;
    virtual int findBySubject(ASNsequenceList<SignedCertificate> &results, DistinguishedName &subject,
                              bool forEncryption) = 0;
    virtual int findByEmail(ASNsequenceList<SignedCertificate> &results, const char *email,
                            bool forEncryption) = 0;
};

// The key usage of a certificate for encryption.
enum class EncryptionUsage {
    Usable,       // no key usage extension, or keyEncipherment or dataEncipherment set
    NotUsable,    // neither bit set
    Undecodable,  // the extension does not decode
    NoMemory,     // the decoder ran out of memory
};
EncryptionUsage encryptionUsage(SignedCertificate &certificate);

// SHA-1 of the subjectPublicKey bits without their unused-bits octet;
// VididException with the hash library's text when it fails.
std::vector<std::uint8_t> subjectKeyDigest(SignedCertificate &certificate);

// The engine result of a message reader's status code; `status` gets the
// reader status 0 to 3 where one applies, else 0.
int mimeStatusToResult(int &status, int readerCode);

// The tests each search applies to one certificate, shared by the store
// implementations: 1 match, 0 no match, -1 allocation failure.
namespace crtstore {

int matchesIssuerAndKeyId(SignedCertificate &certificate, DistinguishedName &issuer, ASNoctstr &keyId,
                          bool forEncryption);
int matchesSubject(SignedCertificate &certificate, DistinguishedName &subject, bool forEncryption);
// VididException when forEncryption is set and the key usage does not decode.
int matchesEmail(SignedCertificate &certificate, const char *email, bool forEncryption);
bool matchesIssuerAndSerial(SignedCertificate &certificate, DistinguishedName &issuer, ASNinteger &serial);

// Appends a copy of `certificate`; false (the copy dropped) when the list refuses it.
bool appendCopy(ASNsequenceList<SignedCertificate> &results, const SignedCertificate &certificate);

}  // namespace crtstore
