#pragma once

// The two certificate stores held in memory: the certificates of a signature
// under verification, and those an engine context has collected.

#include <functional>
#include <list>
#include <memory>

#include "libasn/asnsetl.h"
#include "src/stores/crtstore.h"

// The certificates carried by a signature or message, in the order they were
// added; shared with the verification context's other lists.
class LCertificateStore : public CertificateStore {
public:
    // Appends `certificate` unless an equal one is held already.
    void add(const std::shared_ptr<SignedCertificate> &certificate);
    bool empty() const { return certificates_.empty(); }
    // The first certificate held, in the order added, that `test` accepts; null when none does.
    std::shared_ptr<SignedCertificate> firstAccepted(const std::function<bool(SignedCertificate &)> &test) const;

    int findByIssuerAndKeyId(ASNsequenceList<SignedCertificate> &results, DistinguishedName &issuer,
                             ASNoctstr &keyId, bool forEncryption) override;
    int findByIssuerAndSerial(SignedCertificate &out, DistinguishedName &issuer, ASNinteger &serial) override;
    int findBySubject(ASNsequenceList<SignedCertificate> &results, DistinguishedName &subject,
                      bool forEncryption) override;
    int findByEmail(ASNsequenceList<SignedCertificate> &results, const char *email, bool forEncryption) override;

private:
    template <class Test>
    int collect(ASNsequenceList<SignedCertificate> &results, Test test);

    std::list<std::shared_ptr<SignedCertificate>> certificates_;
};

// The certificates an engine context collected, searched in list order and
// encodable as a SET OF Certificate.
class ListCertificateStore : public CertificateStore, public ASNsetList<SignedCertificate> {
public:
    ListCertificateStore() : ASNsetList<SignedCertificate>(0x31) {}

    int findByIssuerAndKeyId(ASNsequenceList<SignedCertificate> &results, DistinguishedName &issuer,
                             ASNoctstr &keyId, bool forEncryption) override;
    int findByIssuerAndSerial(SignedCertificate &out, DistinguishedName &issuer, ASNinteger &serial) override;
    int findBySubject(ASNsequenceList<SignedCertificate> &results, DistinguishedName &subject,
                      bool forEncryption) override;
    int findByEmail(ASNsequenceList<SignedCertificate> &results, const char *email, bool forEncryption) override;

private:
    template <class Test>
    int collect(ASNsequenceList<SignedCertificate> &results, Test test);
};
