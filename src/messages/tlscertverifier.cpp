// The signature verifier as the engine's check of TLS peer certificates,
// installed at start-up.

#include <memory>

#include "src/base/orvresultcodes.h"
#include "src/engine/siginfo.h"
#include "src/engine/tlscertverification.h"
#include "src/messages/signatureverifier.h"

namespace {

int verifyPeerCertificate(ORVctx *engine, const SignedCertificate &certificate,
                          const std::vector<const SignedCertificate *> &carried, bool peerMode, bool strictPath,
                          TLSAPI::TLSCertificateVerdict &verdict) {
    SignatureVerifier verifier(engine);
    verifier.peerCertificateMode = peerMode;
    verifier.strictPathOption = strictPath;
    // As a signature's own certificates: in the verifier's store, which path
    // building and checking consult for this verification only.
    for (const SignedCertificate *other : carried)
        if (other) verifier.store.add(std::make_shared<SignedCertificate>(*other));
    SignedCertificate checked(certificate);
    CertInfo info;
    verifier.verifyCertificate(&info, &checked, nullptr, nullptr);
    verdict.status = info.status;
    verdict.reason = info.reason;
    for (ListPosition pos = info.path.GetHeadPosition(); pos;) verdict.path.push_back(info.path.GetNext(pos)->certificate);
    return ORV_OK;
}

[[maybe_unused]] const bool installed = (TLSAPI::setTLSCertVerification(verifyPeerCertificate), true);

}  // namespace

// Named by the library's link option so that every program using the
// message library carries this object, and with it the installed check.
extern "C" const int orvTlsCertVerifierLinked = 1;
