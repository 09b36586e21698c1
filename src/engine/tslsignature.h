#pragma once

// The XML signature of a trusted list: its shape (one enveloped signature,
// child of the root, over the whole list) is checked here; the
// cryptographic check goes to a verifier that can be replaced.

#include <cstdint>
#include <memory>
#include <vector>

#include "libx509/certificate.h"

struct ORVctx;

class TslSignatureVerifier {
public:
    virtual ~TslSignatureVerifier() = default;
    // The signer's certificate of the list's single signature, or an
    // OrvApiException: 89 "ovXmlVerify()" without signature, 170 for more
    // than one, 94 "Kod przyczyny: <reason>" when it does not verify.
    virtual std::unique_ptr<SignedCertificate> verify(ORVctx *context, const std::vector<std::uint8_t> &bytes) = 0;
};

// Replaces the verifier (null: the installed one again). Not synchronised:
// set it before lists are loaded.
void setTslSignatureVerifier(TslSignatureVerifier *verifier);

// The verifier used while none is set: a program installs the XML
// library's own by installXmlListVerifier at start-up. With neither, verification fails with
// EORV_NOT_IMPL "ovXmlVerify()". Gives back the one installed before.
TslSignatureVerifier *installTslSignatureVerifier(TslSignatureVerifier *verifier);

// 170 unless the list carries exactly one enveloped signature, child of the
// root, with one reference to the whole document ("" or the root's Id) and
// only the enveloped and canonicalisation transforms; 89 "ovXmlVerify()"
// without signature.
void checkListSignatureShape(const std::vector<std::uint8_t> &bytes);

// The shape check, then the verifier with option 37 of `context` set to 1
// (no path building); the option gets its former value back in every case.
std::unique_ptr<SignedCertificate> verifyListSignature(ORVctx *context, const std::vector<std::uint8_t> &bytes);
