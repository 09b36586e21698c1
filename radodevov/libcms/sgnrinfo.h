#pragma once

// SignerInfo (RFC 5652 5.3): who signed, with which algorithms, the signed
// attributes the signature covers, the signature and the unsigned attributes.

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libasn/asnstreamctx.h"
#include "libx509/algid.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"

// The digest over the signed attributes (RFC 5652 5.4) is taken over their
// encoding with the SET tag: `signedAttrs.tag = TAG_SET`, digest or
// hashEncoding, then `signedAttrs.tag = 0xA0` (setTag would drop the
// constructed bit). A set that was read is hashed as received.
class SignerInfo : public ASNsequenceF {
public:
    // Incremental decoding: `stage` is the step, `consumed` the content
    // octets taken by the finished members.
    using StreamCtx = ASNStreamCtx;

    SignerInfo();

    using ASNobject::assign;
    // Deep copy; the attribute sets keep the source's as-received state.
    // std::bad_alloc (that set emptied) when memory fails.
    void assign(SignerInfo &source);

    // Does nothing: the members stay as they are.
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;
    void createStreamContext() override;
    int streamReadContents(GenericFile &in, int length, GenericFile *sink) override;

    // True when sid names the holder of `certificate`: its issuer and serial
    // number, or as subject key identifier the one of its extension.
    bool isFor(SignedCertificate &certificate);

    ASNinteger version;
    // sid: issuerAndSerialNumber, or [0] subjectKeyIdentifier when
    // `useSubjectKeyIdentifier` is set.
    IssuerAndSerialNumber issuerAndSerialNumber;
    ASNoctstr subjectKeyIdentifier;
    AlgorithmIdentifier digestAlgorithm;
    ASNsetList<Attribute> signedAttrs;
    AlgorithmIdentifier signatureAlgorithm;
    ASNoctstr signature;
    ASNsetList<Attribute> unsignedAttrs;

    bool useSubjectKeyIdentifier = false;
    bool signedAttrsPresent = false;
    bool unsignedAttrsPresent = false;

private:
    // Calls `f` with the members written, measured and hashed (null: absent).
    template <class F>
    auto withMembers(F &&f);
};
