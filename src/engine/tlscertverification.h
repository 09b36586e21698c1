#pragma once

// The check of a TLS peer's certificate on an engine context. The engine
// holds no certificate verifier of its own: the messages layer installs its
// signature verifier here at start-up. Until one is installed the check
// answers EORV_NOT_IMPL and the peer counts as one that cannot be verified.

#include <vector>

#include "src/tls/tls_keyservices.h"

struct ORVctx;

namespace TLSAPI {

// Judges `certificate` on `engine` with the certificates the peer carried
// (`carried`, as a signature's own certificates, for this check only):
// `peerMode` checks it as a TLS peer, `strictPath` is the verifier's
// strict-path switch. Fills `verdict` and returns ORV_OK when it ran;
// exceptions of the verifier pass through.
using TLSCertVerification = int (*)(ORVctx *engine, const SignedCertificate &certificate,
                                    const std::vector<const SignedCertificate *> &carried, bool peerMode,
                                    bool strictPath, TLSCertificateVerdict &verdict);

// Installs `check` (nullptr: none) and returns the one it replaces.
TLSCertVerification setTLSCertVerification(TLSCertVerification check);

// Runs the installed check. Without one (EORV_NOT_IMPL) or when it fails,
// `verdict` is CANNOT_VERIFY with no path.
int verifyTLSCertificate(ORVctx *engine, const SignedCertificate &certificate,
                         const std::vector<const SignedCertificate *> &carried, bool peerMode, bool strictPath,
                         TLSCertificateVerdict &verdict);

}  // namespace TLSAPI
