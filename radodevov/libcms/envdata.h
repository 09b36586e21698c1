#pragma once

// CMS EnvelopedData (RFC 5652 section 6) with its originator information
// and the recipient information of key transport, key agreement,
// previously distributed key-encryption keys and passwords. No class here
// performs a cryptographic operation.

#include <cstdint>
#include <memory>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnbitst.h"
#include "libasn/asnchoice.h"
#include "libasn/asnexpl.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libasn/asnstreamctx.h"
#include "libcms/encntinf.h"
#include "libcms/seqmembers.h"
#include "libx509/algid.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"

// Classes whose constructor takes a tag use a tag of 0x40 or above
// unchanged (constructed) and SEQUENCE for any other.

// OriginatorInfo ::= SEQUENCE { certs [0] IMPLICIT CertificateSet OPTIONAL,
//     crls [1] IMPLICIT RevocationInfoChoices OPTIONAL }
// Only X.509 certificates and CRLs are held.
class OriginatorInfoASN : public ASNsequenceF {
public:
    explicit OriginatorInfoASN(std::uint8_t t = 0);

    // Empties both sets and clears both flags.
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNsetList<SignedCertificate> certs{0xA0};
    bool certsPresent = false;
    ASNsetList<SignedCertRevList> crls{0xA1};
    bool crlsPresent = false;

private:
    seqmembers::List encodedMembers();
};

// KeyTransRecipientInfo ::= SEQUENCE { version CMSVersion,
//     rid RecipientIdentifier, keyEncryptionAlgorithm AlgorithmIdentifier,
//     encryptedKey OCTET STRING }
// RecipientIdentifier ::= CHOICE { issuerAndSerialNumber
//     IssuerAndSerialNumber, subjectKeyIdentifier [0] SubjectKeyIdentifier }
class KeyTransRecipientInfo : public ASNsequenceF {
public:
    explicit KeyTransRecipientInfo(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // True when rid names the holder of `certificate`: its issuer and serial
    // number, or as subject key identifier the one of the certificate's
    // extension or `keyIdentifier` (the caller's key's; empty: none).
    bool isFor(SignedCertificate &certificate, const std::vector<std::uint8_t> &keyIdentifier = {});

    ASNinteger version;
    // rid: `rid` (issuerAndSerialNumber), or [0] subjectKeyIdentifier when
    // `useSubjectKeyIdentifier` is set (the version 2 form).
    IssuerAndSerialNumber rid;
    ASNoctstr subjectKeyIdentifier{0x80};
    AlgorithmIdentifier keyEncryptionAlgorithm{0x30};
    ASNoctstr encryptedKey;
    bool useSubjectKeyIdentifier = false;

private:
    seqmembers::List encodedMembers();
};

// OriginatorPublicKey ::= SEQUENCE { algorithm AlgorithmIdentifier,
//     publicKey BIT STRING }
class OriginatorPublicKey : public ASNsequenceF {
public:
    explicit OriginatorPublicKey(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    AlgorithmIdentifier algorithm{0x30};
    ASNbitstr publicKey;

private:
    seqmembers::List encodedMembers();
};

// OriginatorIdentifierOrKey ::= CHOICE { issuerAndSerialNumber
//     IssuerAndSerialNumber, subjectKeyIdentifier [0] SubjectKeyIdentifier,
//     originatorKey [1] OriginatorPublicKey }
class OriginatorIdentifierOrKey : public ASNchoice {
public:
    explicit OriginatorIdentifierOrKey(std::uint8_t t = 0);
    ASNobject **objectList() override { return list; }
    // Only the identifiers of the alternatives match.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;

    IssuerAndSerialNumber issuerAndSerialNumber;
    ASNoctstr subjectKeyIdentifier{0x80};
    OriginatorPublicKey originatorKey{0xA1};

private:
    ASNobject *list[4] = {&issuerAndSerialNumber, &subjectKeyIdentifier, &originatorKey, nullptr};
};

// OtherKeyAttribute ::= SEQUENCE { keyAttrId OBJECT IDENTIFIER,
//     keyAttr ANY DEFINED BY keyAttrId OPTIONAL }
class OtherKeyAttribute : public ASNsequenceF {
public:
    explicit OtherKeyAttribute(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId keyAttrId;
    std::unique_ptr<ASNany> keyAttr;  // null when absent

private:
    seqmembers::List encodedMembers();
};

// RecipientKeyIdentifier ::= SEQUENCE { subjectKeyIdentifier
//     SubjectKeyIdentifier, date GeneralizedTime OPTIONAL,
//     other OtherKeyAttribute OPTIONAL }
class RecipientKeyIdentifier : public ASNsequenceF {
public:
    explicit RecipientKeyIdentifier(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNoctstr subjectKeyIdentifier;
    std::unique_ptr<ASNgenTime> date;          // null when absent
    std::unique_ptr<OtherKeyAttribute> other;  // null when absent

private:
    seqmembers::List encodedMembers();
};

// KeyAgreeRecipientIdentifier ::= CHOICE { issuerAndSerialNumber
//     IssuerAndSerialNumber, rKeyId [0] IMPLICIT RecipientKeyIdentifier }
class KeyAgreeRecipientIdentifier : public ASNchoice {
public:
    explicit KeyAgreeRecipientIdentifier(std::uint8_t t = 0);
    ASNobject **objectList() override { return list; }
    // Only the identifiers of the alternatives match.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;

    IssuerAndSerialNumber issuerAndSerialNumber;
    RecipientKeyIdentifier rKeyId{0xA0};

private:
    ASNobject *list[3] = {&issuerAndSerialNumber, &rKeyId, nullptr};
};

// RecipientEncryptedKey ::= SEQUENCE { rid KeyAgreeRecipientIdentifier,
//     encryptedKey EncryptedKey }
class RecipientEncryptedKey : public ASNsequenceF {
public:
    explicit RecipientEncryptedKey(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    KeyAgreeRecipientIdentifier rid;
    ASNoctstr encryptedKey;

private:
    seqmembers::List encodedMembers();
};

// KeyAgreeRecipientInfo ::= SEQUENCE { version CMSVersion,
//     originator [0] EXPLICIT OriginatorIdentifierOrKey,
//     ukm [1] EXPLICIT UserKeyingMaterial OPTIONAL,
//     keyEncryptionAlgorithm AlgorithmIdentifier,
//     recipientEncryptedKeys SEQUENCE OF RecipientEncryptedKey }
class KeyAgreeRecipientInfo : public ASNsequenceF {
public:
    explicit KeyAgreeRecipientInfo(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger version;
    ASNexpl<OriginatorIdentifierOrKey> originator{0xA0};
    std::unique_ptr<ASNexpl<ASNoctstr>> ukm;  // [1], null when absent
    AlgorithmIdentifier keyEncryptionAlgorithm{0x30};
    ASNsequenceList<RecipientEncryptedKey> recipientEncryptedKeys;

private:
    seqmembers::List encodedMembers();
};

// KEKIdentifier ::= SEQUENCE { keyIdentifier OCTET STRING } (the optional
// date and other are not supported).
class KEKIdentifier : public ASNsequenceF {
public:
    explicit KEKIdentifier(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNoctstr keyIdentifier;

private:
    seqmembers::List encodedMembers();
};

// KEKRecipientInfo ::= SEQUENCE { version CMSVersion, kekid KEKIdentifier,
//     keyEncryptionAlgorithm AlgorithmIdentifier, encryptedKey OCTET STRING }
class KEKRecipientInfo : public ASNsequenceF {
public:
    explicit KEKRecipientInfo(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger version;
    KEKIdentifier kekid;
    AlgorithmIdentifier keyEncryptionAlgorithm{0x30};
    ASNoctstr encryptedKey;

private:
    seqmembers::List encodedMembers();
};

// PasswordRecipientInfo ::= SEQUENCE { version CMSVersion,
//     keyDerivationAlgorithm [0] KeyDerivationAlgorithmIdentifier OPTIONAL,
//     keyEncryptionAlgorithm AlgorithmIdentifier, encryptedKey OCTET STRING }
// A keyDerivationAlgorithm is not supported: such a recipient is no match.
class PasswordRecipientInfo : public ASNsequenceF {
public:
    explicit PasswordRecipientInfo(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger version;
    AlgorithmIdentifier keyEncryptionAlgorithm{0x30};
    ASNoctstr encryptedKey;

private:
    seqmembers::List encodedMembers();
};

// RecipientInfo ::= CHOICE { ktri KeyTransRecipientInfo,
//     kari [1] KeyAgreeRecipientInfo, kekri [2] KEKRecipientInfo,
//     pwri [3] PasswordRecipientInfo, ori [4] OtherRecipientInfo }
// Key transport is chosen after construction. A recipient of the [4] kind,
// or one that its alternative does not read (a form not supported here), is
// held as `unsupported` and written back as received, so that the other
// recipients stay usable.
class RecipientInfo : public ASNchoice {
public:
    static constexpr int kUnsupported = 4;

    explicit RecipientInfo(std::uint8_t t = 0);
    ASNobject **objectList() override { return list; }
    // Only the identifiers of the alternatives match.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;
    // The contents of the alternative the incremental read chose.
    int read_contents(GenericFile &in, int length) override;
    int streamReadHeader(GenericFile &in, int &length) override;

    KeyTransRecipientInfo ktri;
    KeyAgreeRecipientInfo kari{0xA1};
    KEKRecipientInfo kekri{0xA2};
    PasswordRecipientInfo pwri{0xA3};
    ASNany unsupported;

private:
    ASNobject *list[6] = {&ktri, &kari, &kekri, &pwri, &unsupported, nullptr};
};

// Incremental reading and writing of EnvelopedData: `stage` is the read
// step, `writeStage` the member being written, `consumed` and `written` the
// octets taken and given, `pending` the collected identifier and first
// length octet of the element that decides the next step.
class EnvelopedDataStreamCtx : public ASNStreamCtx {
public:
    void reset() override;

    bool started = false;
    // The result of handing the collected octets to the member they start.
    std::int32_t memberResult = EASN_INCOMPLETE;
};

// EnvelopedData ::= SEQUENCE { version CMSVersion,
//     originatorInfo [0] IMPLICIT OriginatorInfo OPTIONAL,
//     recipientInfos RecipientInfos, encryptedContentInfo
//     EncryptedContentInfo, unprotectedAttrs [1] IMPLICIT
//     UnprotectedAttributes OPTIONAL }
// The version is stored and written as given, never computed.
class EnvelopedData : public ASNsequenceF {
public:
    explicit EnvelopedData(std::uint8_t t = 0);

    // Empties every member and clears both presence flags.
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;
    void createStreamContext() override;
    // `length` -1: the indefinite form. The encrypted content passes to the
    // sink as EncryptedContentInfo delivers it.
    int streamReadContents(GenericFile &in, int length, GenericFile *sink) override;
    int streamWriteContents(GenericFile &source, bool last, GenericFile &out) override;

    // The first key-transport recipient for the holder of `certificate`
    // (KeyTransRecipientInfo::isFor); null when there is none.
    KeyTransRecipientInfo *findKeyTransRecipient(SignedCertificate &certificate,
                                                 const std::vector<std::uint8_t> &keyIdentifier = {});

    ASNinteger version;
    OriginatorInfoASN originatorInfo{0xA0};
    bool originatorInfoPresent = false;
    ASNsetList<RecipientInfo> recipientInfos;
    EncryptedContentInfo encryptedContentInfo;
    ASNsetList<Attribute> unprotectedAttrs{0xA1};
    bool unprotectedAttrsPresent = false;

private:
    int readMembers(GenericFile &in, int length, bool indefinite);
    seqmembers::List encodedMembers();
    int collectHeader(EnvelopedDataStreamCtx &ctx, GenericFile &in, int length);
    int handHeader(EnvelopedDataStreamCtx &ctx, ASNobject &target, GenericFile *sink);
};
