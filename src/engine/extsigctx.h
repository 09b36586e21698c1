#pragma once

// The external-signature context of an engine context: a signature made in
// two passes by an outside signer. The first pass leaves the prepared
// SignerInfo and the digest to sign here; the second brings the value.

#include <memory>
#include <string>

#include "libcms/sgnrinfo.h"
#include "libx509/certificate.h"

struct ExtSigCtx {
    // The outside signer's certificate.
    std::unique_ptr<SignedCertificate> certificate;
    // The SignerInfo of the first pass, signed attributes complete.
    std::unique_ptr<SignerInfo> signerInfo;
    // The digest the outside signer signs.
    std::string digest;
    // The outside signature value; empty in the first pass.
    std::string signatureValue;
};
