#include "libcms/ess.h"

#include <memory>
#include <new>

#include "libasn/asnany.h"
#include "libasn/asnoids.h"
#include "libx509/crlread.h"
#include "libx509/extmembers.h"

namespace {

constexpr std::uint8_t kUtf8StringTag = 0x0C;
constexpr int kSequenceNumber = 16;
constexpr int kOctetStringNumber = 4;

ASNobject *ifPresent(ASNobject &member, bool present) { return present ? &member : nullptr; }

// Reads `member` when octets remain and flags it only when it read: 1 or the read result.
int readOptional(crlread::Members &members, ASNobject &member, bool &present) {
    present = false;
    if (members.atEnd()) return 1;
    const int r = members.read(member);
    present = r == 1;
    return r;
}

}  // namespace

// ---------------------------------------------------------------- IssuerSerial

IssuerSerial::IssuerSerial(std::uint8_t t) : ASNsequenceF(t) {}

void IssuerSerial::clear() {
    issuer.clear();
    serialNumber.clear();
    issuerName.clear();
    issuerIsName = false;
}

int IssuerSerial::read_contents(GenericFile &in, int n) {
    clear();
    crlread::Members members(in, n, flags);
    ASNany element;
    int r = members.readElement(element);
    if (r != 1) return r;
    if (issuer.readFromAny(element) != 1) {
        issuer.clear();
        r = issuerName.readFromAny(element);
        if (r != 1) return r < 0 ? r : 0;
        // Callers that look at `issuer` find the name there too.
        GeneralName *name = issuer.AddNew();
        if (!name) return EASN_MEM;
        try {
            name->directoryName.setName(issuerName);
            name->setChosen(&name->directoryName);
        } catch (const std::bad_alloc &) {
            return EASN_MEM;
        }
        issuerIsName = true;
    }
    r = members.read(serialNumber);
    return r == 1 ? members.finish() : r;
}

int IssuerSerial::write_contents(GenericFile &out) {
    return extmembers::write(out, {issuerIsName ? static_cast<ASNobject *>(&issuerName) : &issuer, &serialNumber});
}

int IssuerSerial::lenOfBody() {
    return extmembers::length({issuerIsName ? static_cast<ASNobject *>(&issuerName) : &issuer, &serialNumber});
}

void IssuerSerial::hashContents(LaHash *hash) {
    extmembers::hash(hash, {issuerIsName ? static_cast<ASNobject *>(&issuerName) : &issuer, &serialNumber});
}

// ---------------------------------------------------------------- ESSCertID

ESSCertID::ESSCertID(std::uint8_t t) : ASNsequenceF(t) {}

void ESSCertID::clear() {
    certHash.clear();
    issuerSerial.clear();
    issuerSerialPresent = false;
}

int ESSCertID::read_contents(GenericFile &in, int n) {
    clear();
    crlread::Members members(in, n, flags);
    int r = members.read(certHash);
    if (r == 1) r = readOptional(members, issuerSerial, issuerSerialPresent);
    return r == 1 ? members.finish() : r;
}

int ESSCertID::write_contents(GenericFile &out) {
    return extmembers::write(out, {&certHash, ifPresent(issuerSerial, issuerSerialPresent)});
}

int ESSCertID::lenOfBody() { return extmembers::length({&certHash, ifPresent(issuerSerial, issuerSerialPresent)}); }

void ESSCertID::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&certHash, ifPresent(issuerSerial, issuerSerialPresent)});
}

// ---------------------------------------------------------------- ESSCertIDV2

ESSCertIDV2::ESSCertIDV2(std::uint8_t t) : ASNsequenceF(t), hashAlgorithm(TAG_SEQUENCE) {}

void ESSCertIDV2::clear() {
    hashAlgorithm.clear();
    certHash.clear();
    issuerSerial.clear();
    issuerSerialPresent = false;
}

int ESSCertIDV2::read_contents(GenericFile &in, int n) {
    clear();
    crlread::Members members(in, n, flags);
    ASNany element;
    int r = members.readElement(element);
    if (r != 1) return r;
    const int number = crlread::tagNumber(element);
    if (number == kSequenceNumber) {
        r = extmembers::takeElement(hashAlgorithm, element);
        if (r == 1) r = members.read(certHash);
    } else if (number == kOctetStringNumber) {
        if (!hashAlgorithm.set(oids::id_sha256, nullptr)) return EASN_MEM;
        r = extmembers::takeElement(certHash, element);
    } else {
        return 0;
    }
    if (r == 1) r = readOptional(members, issuerSerial, issuerSerialPresent);
    return r == 1 ? members.finish() : r;
}

int ESSCertIDV2::write_contents(GenericFile &out) {
    return extmembers::write(out, {&hashAlgorithm, &certHash, ifPresent(issuerSerial, issuerSerialPresent)});
}

int ESSCertIDV2::lenOfBody() {
    return extmembers::length({&hashAlgorithm, &certHash, ifPresent(issuerSerial, issuerSerialPresent)});
}

void ESSCertIDV2::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&hashAlgorithm, &certHash, ifPresent(issuerSerial, issuerSerialPresent)});
}

// ---------------------------------------------------------------- signing certificates

template <class CertId>
void SigningCertificateOf<CertId>::clear() {
    certs.clear();
    policies.clear();
    policiesPresent = false;
}

template <class CertId>
int SigningCertificateOf<CertId>::read_contents(GenericFile &in, int n) {
    clear();
    crlread::Members members(in, n, flags);
    int r = members.read(certs);
    if (r == 1) r = readOptional(members, policies, policiesPresent);
    return r == 1 ? members.finish() : r;
}

template <class CertId>
int SigningCertificateOf<CertId>::write_contents(GenericFile &out) {
    return extmembers::write(out, {&certs, ifPresent(policies, policiesPresent)});
}

template <class CertId>
int SigningCertificateOf<CertId>::lenOfBody() {
    return extmembers::length({&certs, ifPresent(policies, policiesPresent)});
}

template <class CertId>
void SigningCertificateOf<CertId>::hashContents(LaHash *hash) {
    extmembers::hash(hash, {&certs, ifPresent(policies, policiesPresent)});
}

template class SigningCertificateOf<ESSCertID>;
template class SigningCertificateOf<ESSCertIDV2>;

// ---------------------------------------------------------------- ContentHints

ContentHints::ContentHints(std::uint8_t t) : ASNsequenceF(t) {}

void ContentHints::clear() {
    contentDescription.clear();
    contentDescriptionPresent = false;
    contentType.clear();
}

int ContentHints::read_contents(GenericFile &in, int n) {
    clear();
    crlread::Members members(in, n, flags);
    ASNany element;
    element.flags |= ASN_FLAG_CONTEXT;
    int r = members.readElement(element);
    if (r != 1) return r;
    if (element.tag == kUtf8StringTag) {
        // A description that does not decode fails the read, as the type does.
        r = extmembers::takeElement(contentDescription, element);
        if (r != 1) return r;
        contentDescriptionPresent = true;
        element.clear();
        r = members.readElement(element);
        if (r != 1) return r;
    }
    r = extmembers::takeElement(contentType, element);
    return r == 1 ? members.finish() : r;
}

int ContentHints::write_contents(GenericFile &out) {
    return extmembers::write(out, {ifPresent(contentDescription, contentDescriptionPresent), &contentType});
}

int ContentHints::lenOfBody() {
    return extmembers::length({ifPresent(contentDescription, contentDescriptionPresent), &contentType});
}

void ContentHints::hashContents(LaHash *hash) {
    extmembers::hash(hash, {ifPresent(contentDescription, contentDescriptionPresent), &contentType});
}
