// The engine's TLS certificate check: whatever the installed check or its
// absence, a failed or missing check never leaves a verified verdict behind.

#include <gtest/gtest.h>

#include <vector>

#include "src/base/orvresultcodes.h"
#include "src/engine/tlscertverification.h"

namespace {

using TLSAPI::TLSCertificateVerdict;
using TLSAPI::TLSCertVerification;

// What the last call of a check was given.
struct Seen {
    ORVctx *engine = nullptr;
    const SignedCertificate *certificate = nullptr;
    std::size_t carried = 0;
    bool peerMode = false;
    bool strictPath = false;
};
Seen seen;

void record(ORVctx *engine, const SignedCertificate &certificate, const std::vector<const SignedCertificate *> &carried,
            bool peerMode, bool strictPath) {
    seen = {engine, &certificate, carried.size(), peerMode, strictPath};
}

int verifies(ORVctx *engine, const SignedCertificate &certificate,
             const std::vector<const SignedCertificate *> &carried, bool peerMode, bool strictPath,
             TLSCertificateVerdict &verdict) {
    record(engine, certificate, carried, peerMode, strictPath);
    verdict.status = TLSCertificateVerdict::VERIFIED;
    verdict.reason = 3;
    verdict.path.assign(2, certificate);
    return ORV_OK;
}

// Writes a verified verdict, then fails.
int fails(ORVctx *engine, const SignedCertificate &certificate, const std::vector<const SignedCertificate *> &carried,
          bool peerMode, bool strictPath, TLSCertificateVerdict &verdict) {
    verifies(engine, certificate, carried, peerMode, strictPath, verdict);
    return EORV_INTERNAL_ERROR;
}

// Puts the process's check back as it was.
struct InstalledCheck {
    explicit InstalledCheck(TLSCertVerification check) : previous(TLSAPI::setTLSCertVerification(check)) {}
    ~InstalledCheck() { TLSAPI::setTLSCertVerification(previous); }
    TLSCertVerification previous;
};

TEST(TlsCertVerification, VerdictFollowsTheInstalledCheck) {
    const struct {
        const char *name;
        TLSCertVerification check;
        int result;
        int status;
        int reason;
        std::size_t pathLength;
    } rows[] = {
        {"none installed", nullptr, EORV_NOT_IMPL, TLSCertificateVerdict::CANNOT_VERIFY, 0, 0},
        {"check fails", fails, EORV_INTERNAL_ERROR, TLSCertificateVerdict::CANNOT_VERIFY, 0, 0},
        {"check verifies", verifies, ORV_OK, TLSCertificateVerdict::VERIFIED, 3, 2},
    };
    // Only handed through, never used.
    auto *engine = reinterpret_cast<ORVctx *>(&seen);
    const SignedCertificate certificate, other;
    const std::vector<const SignedCertificate *> carried{&other, nullptr};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        InstalledCheck installed(row.check);
        seen = {};
        // A verdict left over from an earlier peer.
        TLSCertificateVerdict verdict;
        verdict.status = TLSCertificateVerdict::VERIFIED;
        verdict.reason = 5;
        verdict.path.assign(1, certificate);
        EXPECT_EQ(TLSAPI::verifyTLSCertificate(engine, certificate, carried, true, false, verdict), row.result);
        EXPECT_EQ(verdict.status, row.status);
        EXPECT_EQ(verdict.reason, row.reason);
        EXPECT_EQ(verdict.path.size(), row.pathLength);
        if (row.check) {
            EXPECT_EQ(seen.engine, engine);
            EXPECT_EQ(seen.certificate, &certificate);
            EXPECT_EQ(seen.carried, 2u);
            EXPECT_TRUE(seen.peerMode);
            EXPECT_FALSE(seen.strictPath);
        }
    }
}

}  // namespace
