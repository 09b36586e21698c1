#pragma once

// X.509 certificates (RFC 5280 4.1): Certificate, TBSCertificate, Validity,
// Extension and the extension list shared with CRLs.

#include <cstdint>
#include <utility>
#include <vector>

#include "libasn/asnbitst.h"
#include "libasn/asnbool.h"
#include "libasn/asnexpl.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libx509/algid.h"
#include "libx509/dn.h"
#include "libx509/isigned.h"
#include "libx509/subpubkeyinfo.h"
#include "libx509/x509time.h"

// Extension ::= SEQUENCE { extnID OBJECT IDENTIFIER,
//     critical BOOLEAN DEFAULT FALSE, extnValue OCTET STRING }
class Extension : public ASNsequenceF {
public:
    Extension();
    Extension(const Extension &other);
    Extension &operator=(const Extension &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId extnID;
    ASNbool critical;
    // The DER of the extension's value.
    ASNoctstr extnValue;

private:
    bool isCritical() const { return critical.notEquals(0); }
};

// The identifier of a list element whose first member is its type
// (extensions here; attributes add their own overload).
inline const ASNobjectId &asnElementTypeId(const Extension &e) { return e.extnID; }

// The first element of `list` whose type identifier equals `oid`, or null.
template <class List>
auto findExtensionByOid(List &list, const ASNobjectId &oid) -> decltype(list.GetNext(std::declval<ListPosition &>())) {
    for (ListPosition pos = list.GetHeadPosition(); pos;) {
        auto *element = list.GetNext(pos);
        if (asnElementTypeId(*element) == oid) return element;
    }
    return nullptr;
}

// Extensions ::= SEQUENCE OF Extension (owning its elements).
class Extensions : public ASNsequenceList<Extension> {
public:
    explicit Extensions(std::uint8_t t = 0) : ASNsequenceList<Extension>(t) {}

    // The first extension whose extnID is the dotted `oidText`; null when the
    // text does not parse or no extension has it.
    Extension *findByOidText(const char *oidText);
};

// Validity ::= SEQUENCE { notBefore Time, notAfter Time }
class Validity : public ASNsequenceF {
public:
    // `timeTag` is the time tag of both members.
    explicit Validity(std::uint8_t timeTag);
    Validity &operator=(const Validity &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    X509time notBefore;
    X509time notAfter;
};

class TBSCertificate : public ASNsequenceF {
public:
    TBSCertificate();
    // std::bad_alloc (extension list left empty) when an extension cannot be allocated.
    TBSCertificate &operator=(const TBSCertificate &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // Key type number of the subject key.
    int getKeyType();
    // Bits for EC keys, octets for every other key.
    int getKeySize();
    // -1 before notBefore, 1 after notAfter, else 0 (bounds inclusive).
    int checkValidity(const X509time &t);

    // The version field equals `value` (0 version 1, the DEFAULT when absent).
    bool isVersion(std::uint64_t value);

    // 0 version 1, 1 version 2, 2 version 3; DEFAULT 0.
    ASNexpl<ASNinteger> version;
    ASNinteger serialNumber;
    AlgorithmIdentifier signature;
    DistinguishedName issuer;
    Validity validity;
    DistinguishedName subject;
    SubPubKeyInfo subjectPublicKeyInfo;
    ASNbitstr issuerUniqueID;
    ASNbitstr subjectUniqueID;
    ASNexpl<Extensions> extensions;
    bool issuerUniqueIDPresent = false;
    bool subjectUniqueIDPresent = false;

private:
    // The version or the extension list from the content of `element`.
    static int readWrappedFrom(ASNobject &wrapper, ASNany &element);
    // One of issuerUniqueID, subjectUniqueID, extensions; 1 or a read result.
    int readOptionalElement(ASNany &element, bool &extensionsSeen);
    bool hasVersion();
    std::vector<ASNobject *> encodedMembers();
};

class SignedCertificate : public ASNsequenceF, public ISigned {
public:
    // The reader every certificate read goes through when set.
    using ReaderHook = int (*)(SignedCertificate &cert, GenericFile &in, int maxLength, std::uint8_t readFlags);

    SignedCertificate();
    SignedCertificate(const SignedCertificate &other);
    // A source that keeps its encoding is re-read from it (flags CONST|COPY).
    SignedCertificate &operator=(const SignedCertificate &other);

    // readFlags 0 means ASN_FLAG_CONST | ASN_FLAG_COPY.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // Installs the DER-or-PEM reader as the certificate reader hook; true.
    static bool enablePemReading();

    // Same signature, signature algorithm and TBS encoding.
    bool operator==(const SignedCertificate &other) const;
    bool operator!=(const SignedCertificate &other) const { return !(*this == other); }

    // basicConstraints present, decodable and with cA TRUE.
    bool isCA();

    ASNobject &getSignedPart() override { return tbsCertificate; }
    ASNbitstr &getSignatureValue() override { return signatureValue; }
    std::vector<AlgorithmIdentifier *> getAlgorithmIdentifiers() override;
    // DER of SEQUENCE { tbsCertificate without altSignatureValue, signatureAlgorithm }.
    std::vector<std::uint8_t> getAltSignatureData() override;
    ASNexpl<Extensions> *getExtensions() override { return &tbsCertificate.extensions; }

    TBSCertificate tbsCertificate;
    AlgorithmIdentifier signatureAlgorithm;
    ASNbitstr signatureValue;
    // Not encoded: leaves signatureValue out of writing, measuring and hashing.
    bool signatureOmitted = false;

private:
    static int readPemOrDer(SignedCertificate &cert, GenericFile &in, int maxLength, std::uint8_t readFlags);
    static ReaderHook readerHook;
};
