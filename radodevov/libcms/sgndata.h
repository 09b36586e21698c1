#pragma once

// SignedData (RFC 5652 5.1): the encapsulated content, the certificate and
// revocation-information sets and the signer infos; whole and incremental
// reading (the content may pass through to a sink), whole and incremental
// writing.

#include <cstdint>
#include <memory>

#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libasn/asnstreamctx.h"
#include "libcms/cmschoices.h"
#include "libcms/continfo.h"
#include "libcms/keptset.h"
#include "libcms/sgnrinfo.h"
#include "libx509/algid.h"
#include "libx509/certificate.h"

// Incremental reading and writing of SignedData: `stage` is the read step,
// `writeStage` the member being written, `consumed` and `written` the octets
// taken and given.
class SignedDataStreamCtx : public ASNStreamCtx {
public:
    void reset() override;

    bool started = false;
    // The result of handing a collected header to the member it starts.
    std::int32_t memberResult = EASN_INCOMPLETE;
    // The certificate set as it streams by (its octets go to `captured`).
    std::unique_ptr<ASNsetList<CertificateChoices>> certificateChoices;
    // The octets of the certificate or CRL set being read.
    MemFile captured;
};

// SignedData ::= SEQUENCE { version INTEGER, digestAlgorithms SET OF
//     AlgorithmIdentifier, encapContentInfo EncapsulatedContentInfo,
//     certificates [0] IMPLICIT CertificateSet OPTIONAL,
//     crls [1] IMPLICIT RevocationInfoChoices OPTIONAL,
//     signerInfos SET OF SignerInfo }
// The certificate and CRL sets are written back as received while their
// lists hold the same elements (also the certificate alternatives other
// than X.509 certificates, which `certificates` does not hold).
class SignedData : public ASNsequenceF {
public:
    using StreamCtx = SignedDataStreamCtx;

    // A tag below 0x40 gives SEQUENCE; any other is used, constructed.
    explicit SignedData(std::uint8_t t = 0);

    // Empties every member and clears both presence flags.
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;
    void createStreamContext() override;
    // `length` -1: the indefinite form. The sink is passed to every member;
    // the encapsulated OCTET STRING delivers to it when set to.
    int streamReadContents(GenericFile &in, int length, GenericFile *sink) override;
    int streamWriteContents(GenericFile &source, bool last, GenericFile &out) override;

    // The certificates [0] (`crlSet` false) or crls [1] member as
    // write_contents writes it, nothing when it is absent: 1, or the
    // failure of the write.
    int writeSetMember(bool crlSet, GenericFile &out);
    // The member is written as it was received.
    bool setMemberAsReceived(bool crlSet);

    ASNinteger version;
    ASNsetList<AlgorithmIdentifier> digestAlgorithms;
    // EncapsulatedContentInfo: eContentType, [0] EXPLICIT OCTET STRING OPTIONAL.
    ContentInfo<ASNoctstr> encapContentInfo;
    ASNsetList<SignedCertificate> certificates;
    ASNsetList<RevocationInfoChoice> crls;
    ASNsetList<SignerInfo> signerInfos;
    bool certificatesPresent = false;
    bool crlsPresent = false;

private:
    // A member as it is written: null when absent; `kept` is the received
    // encoding written in its place, or null.
    struct Member {
        ASNobject *object;
        const std::vector<std::uint8_t> *kept;
    };
    static constexpr int kMemberCount = 6;

    int readMembers(GenericFile &in, int length, bool indefinite);
    // The [0] element: its X.509 certificates into `certificates`.
    int takeCertificates(ASNany &element);
    // The [1] element into `crls`.
    int takeCrls(ASNany &element);
    // The set captured by the incremental read, taken as the whole read takes it.
    int takeCaptured(SignedDataStreamCtx &ctx, bool certificateSet);
    Member member(int index);
    void resetMemberStreams();
    int collectHeader(SignedDataStreamCtx &ctx, GenericFile &in, int length);
    int handHeader(SignedDataStreamCtx &ctx, ASNobject &target, bool capture, GenericFile *sink);
    int feedCapturing(SignedDataStreamCtx &ctx, ASNobject &target, GenericFile &in, int length, GenericFile *sink);

    ReceivedSetEncoding receivedCertificates;
    ReceivedSetEncoding receivedCrls;
};
