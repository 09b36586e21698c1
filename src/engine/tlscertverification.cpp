#include "src/engine/tlscertverification.h"

#include <atomic>

#include "src/base/orvresultcodes.h"

namespace TLSAPI {

namespace {

constinit std::atomic<TLSCertVerification> installed{nullptr};

void cannotVerify(TLSCertificateVerdict &verdict) {
    verdict.status = TLSCertificateVerdict::CANNOT_VERIFY;
    verdict.reason = 0;
    verdict.path.clear();
}

}  // namespace

TLSCertVerification setTLSCertVerification(TLSCertVerification check) { return installed.exchange(check); }

int verifyTLSCertificate(ORVctx *engine, const SignedCertificate &certificate,
                         const std::vector<const SignedCertificate *> &carried, bool peerMode, bool strictPath,
                         TLSCertificateVerdict &verdict) {
    cannotVerify(verdict);
    const TLSCertVerification check = installed.load();
    if (!check) return EORV_NOT_IMPL;
    const int result = check(engine, certificate, carried, peerMode, strictPath, verdict);
    if (result != ORV_OK) cannotVerify(verdict);
    return result;
}

}  // namespace TLSAPI
