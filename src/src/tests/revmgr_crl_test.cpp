// The revocation status of a certificate and the verification of CRLs, on
// CRLs made by `openssl ca -gencrl`; each row beside `openssl verify
// -crl_check` of the same certificate and CRL.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "src/api/orvctx.h"
#include "src/api/siginfo.h"
#include "src/src/revmgr.h"
#include "src/src/sgcrtdsc.h"
#include "src/src/tests/crl_peers.h"
#include "src/src/tests/crl_pki.h"

namespace {

using crlpeers::ContextPtr;
using crlpeers::reportText;
using crlpki::Bytes;
using crlpki::revokedLine;

// Seconds in a day; the times handed to the CRL maker and to timeFromNow are offsets in seconds
// from now.
constexpr std::int64_t kDay = 86400;

// Converts through UTC, so the result does not depend on the time zone of the machine. struct tm
// counts years from 1900 and months from 0, hence the two corrections. A negative offset gives a
// time in the past.
ASNgenTime timeFromNow(std::int64_t seconds) {
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(seconds);
    std::tm broken{};
    gmtime_r(&t, &broken);
    ASNgenTime time;
    time.setTime(broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour, broken.tm_min,
                 broken.tm_sec);
    return time;
}

// An engine context with the CA as its trust point.
class CrlContext : public testing::Test {
protected:
    void SetUp() override {
        // A new context for each test, made with an empty server list, so the CRLs a test hands in
        // are the ones that decide.
        ctx.reset(crlpeers::contextWithServers({}));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use ctx
        // without checking it.
        ASSERT_TRUE(ctx);
    }

    RevocationManager &manager() { return ctx->revManager; }

    void trust(const orvalis::test::OpensslCert &cert) {
        auto anchor = std::make_shared<SignedCertificate>();
        // A fatal assertion in a helper leaves only the helper: the test is marked as failed but
        // runs on without this anchor.
        ASSERT_TRUE(crlpki::decodeCertificate(cert.der, *anchor));
        // The list takes the raw pointer, and the certificate itself is shared with it.
        ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(anchor, 1));
    }

    std::string report() { return reportText(ctx->reportBuffer); }

    ContextPtr ctx;
};

// ---------------------------------------------------------------- status

class CertificateStatus : public CrlContext {
protected:
    struct Result {
        // Starts at -1 so that a code never set cannot pass for the 0 the tests expect.
        int code = -1;
        CertificateItem item;
        RevocationValuesUsed used;
        SignedCertRevList *toVerify = nullptr;
    };

    // The status of the user certificate decided by `crl`, handed in as
    // the caller's CRL.
    Result statusWith(SignedCertRevList &crl, const ASNgenTime *timemark = nullptr, bool checkThisUpdate = false) {
        Result r;
        // EXPECT and not ASSERT, because the fatal form cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(crlpki::decodeCertificate(pki.user.der, r.item.certificate));
        // The CRL goes in as the caller's own, next to the out-pointer for a CRL still to be
        // verified. The rows check that this pointer stays null for such a CRL.
        r.code = manager().checkCertificateStatus(r.item, timemark, nullptr, checkThisUpdate, nullptr, nullptr,
                                                  &r.toVerify, true, &r.used, &crl, nullptr);
        return r;
    }

    // A new CA and user certificate for each test, as the fixture is constructed anew.
    crlpki::Pki pki;
};

TEST_F(CertificateStatus, RowsBesideOpensslVerify) {
    // The two times lie on either side of the end of the certificate: at 2 days it is still valid,
    // at 40 days it has expired.
    const ASNgenTime later = timeFromNow(2 * kDay);
    const ASNgenTime afterExpiry = timeFromNow(40 * kDay);
    struct Row {
        const char *name;
        std::string index;
        std::int64_t lastUpdate, nextUpdate;
        // Points to one of the two times above, which outlive the table; null means that no
        // signing time is given.
        const ASNgenTime *timemark;
        bool checkThisUpdate;
        std::function<void(SignedCertRevList &)> mutate;
        // The expected item, in the order in which it is checked. Status is 1 for valid, 2 for
        // revoked, 3 for expired and 5 for on hold; revocationCheck is 1 when the CRL settled the
        // matter and another number when it did not fully do so.
        int status, revocationCheck, refreshWanted, reason;
        // The expected openssl result for the CRL as issued. It differs from ours where a signing
        // time counts, since openssl judges by the present unless told otherwise.
        int opensslError;
        std::vector<std::string> opensslOptions;
    };
    // Extensions of a CRL entry: a critical certificateIssuer after the reason.
    auto criticalEntryExtension = [](SignedCertRevList &crl) {
        auto *extension = new Extension;
        extension->extnID.set("2.5.29.29");
        extension->critical.set(true);
        const std::uint8_t empty[] = {0x30, 0x00};
        extension->extnValue.setValue(empty, 2);
        // Needs a revoked entry in the CRL, so it suits only rows whose index lists a certificate.
        crl.tbsCertList.revokedCertificates.GetHead()->crlEntryExtensions.AddTail(extension);
    };
    // A traced row: in "revoked after the timemark" the entry dates from 3 days ahead and the
    // signing time from 2, so the certificate was valid at signing and gets status 1, while
    // openssl calls it revoked. In "expired before the timemark" the CRL ends after half a day,
    // before the same signing time, which gives check 6 and a wish for newer data. A hold gives 5
    // with instruction none but 2 with reject, and the reason stays 6 in both.
    const Row rows[] = {
        {"not listed", revokedLine("08", -kDay, "keyCompromise"), -60, kDay, nullptr, false, nullptr, 1, 1, 0, 0, 0, {}},
        {"key compromise", revokedLine("07", -kDay, "keyCompromise"), -60, kDay, nullptr, false, nullptr, 2, 1, 0, 1,
         crlpki::kCertRevoked, {}},
        {"no reason", revokedLine("07", -kDay, ""), -60, kDay, nullptr, false, nullptr, 2, 1, 0, 0,
         crlpki::kCertRevoked, {}},
        {"hold, instruction none", revokedLine("07", -kDay, "certificateHold,holdInstructionNone"), -60, kDay, nullptr,
         false, nullptr, 5, 1, 0, 6, crlpki::kCertRevoked, {}},
        {"hold, instruction reject", revokedLine("07", -kDay, "certificateHold,holdInstructionReject"), -60, kDay,
         nullptr, false, nullptr, 2, 1, 0, 6, crlpki::kCertRevoked, {}},
        {"hold, unknown critical entry extension", revokedLine("07", -kDay, "certificateHold,holdInstructionNone"), -60,
         kDay, nullptr,
         false, criticalEntryExtension, 2, 1, 0, 6, crlpki::kCertRevoked, {}},
        // Revoked after the signing time: valid then (openssl knows no signing time).
        {"revoked after the timemark", revokedLine("07", 3 * kDay, "keyCompromise"), -60, 5 * kDay, &later, false,
         nullptr, 1, 4, 1, 0, crlpki::kCertRevoked, {}},
        {"next update passed", "", -10 * kDay, -kDay, nullptr, false, nullptr, 1, 3, 1, 0, crlpki::kCrlHasExpired, {}},
        {"fresh data wanted", "", -60, kDay, nullptr, true, nullptr, 1, 4, 0, 0, 0, {}},
        {"older than the timemark", "", -60, 5 * kDay, &later, false, nullptr, 1, 4, 1, 0, 0, {}},
        {"expired before the timemark", "", -60, kDay / 2, &later, false, nullptr, 1, 6, 1, 0, 0, {}},
        {"certificate expired at the timemark", "", -60, kDay, &afterExpiry, false, nullptr, 3, 0, 0, 0,
         10 /* certificate has expired */, {"-attime", std::to_string(std::time(nullptr) + 40 * kDay)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Replaces the index of the CA, so the CRL made next lists just what this row names.
        pki.setIndex(row.index);
        const Bytes der = pki.crl(row.lastUpdate, row.nextUpdate);
        // openssl sees the encoded CRL before any change by the row, so its result speaks for the
        // unchanged list.
        EXPECT_EQ(pki.oracle(der, row.opensslOptions), row.opensslError);
        SignedCertRevList crl;
        ASSERT_TRUE(crlpki::decodeCrl(der, crl));
        // Changes only the decoded copy; the encoded bytes and the signature over them stay as
        // they were.
        if (row.mutate) row.mutate(crl);
        Result r = statusWith(crl, row.timemark, row.checkThisUpdate);
        // The call succeeds for a revoked or expired certificate too: the code tells whether the
        // check ran, the item what it found.
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.item.status, row.status);
        EXPECT_EQ(r.item.revocationCheck, row.revocationCheck);
        EXPECT_EQ(r.item.refreshWanted, row.refreshWanted);
        EXPECT_EQ(r.item.revocationReason, row.reason);
        // For an expired certificate revocationCheck is 0 and no CRL is expected to have been
        // used, so the checks of the source and the used CRL do not apply.
        if (row.status == 3) continue;
        EXPECT_EQ(r.item.revocationSource, 1);
        // The item has to carry the issue time of the CRL that decided, not the time of the check.
        EXPECT_EQ(r.item.revocationDataTime.compare(crl.tbsCertList.thisUpdate), 0);
        ASSERT_TRUE(r.used.crl);
        // Compared by content, so the record may hold a copy of the CRL.
        EXPECT_TRUE(RevocationManager::isSameCrl(r.used.crl.get(), &crl));
        EXPECT_EQ(r.toVerify, nullptr);  // the caller's own CRL
    }
    // The context lives through the whole table, so the report holds the messages of all rows and
    // is searched once at the end.
    const std::string text = report();
    EXPECT_NE(text.find("Certyfikat znajduje się na CRL/OCSP, ale data unieważnienia jest późniejsza od daty "
                        "złożenia podpisu"),
              std::string::npos);
    EXPECT_NE(text.find("Zawieszenie certyfikatu zawiera nieobsługiwane rozszerzenie krytyczne, więc traktowane "
                        "jest jako unieważnienie."),
              std::string::npos);
    EXPECT_NE(text.find("Nieobsługiwane krytyczne rozszerzenie listy CRL: 2.5.29.29"), std::string::npos);
}

// The pending CRLs: the newest that covers the certificate decides and is
// handed back for verification; a hold lifted by a later CRL is over.
TEST_F(CertificateStatus, HoldLiftedByTheNewerPendingCrl) {
    // Two CRLs of one CA: the one issued 120 seconds ago has the certificate on hold, the one
    // issued 60 seconds ago no longer lists it.
    pki.setIndex(revokedLine("07", -kDay, "certificateHold,holdInstructionNone"));
    const Bytes held = pki.crl(-120, kDay);
    pki.setIndex("");
    const Bytes lifted = pki.crl(-60, kDay);
    EXPECT_EQ(pki.oracle(held), crlpki::kCertRevoked);
    EXPECT_EQ(pki.oracle(lifted), 0);

    for (const Bytes *der : {&held, &lifted}) {
        auto crl = std::make_unique<SignedCertRevList>();
        ASSERT_TRUE(crlpki::decodeCrl(*der, *crl));
        // Ownership moves to the manager, so the test decodes its own copies later for comparing.
        ASSERT_TRUE(manager().addUnverifiedCrl(std::move(crl)));
    }
    CertificateItem item;
    ASSERT_TRUE(crlpki::decodeCertificate(pki.user.der, item.certificate));
    SignedCertRevList *toVerify = nullptr;
    ASSERT_EQ(manager().checkCertificateStatus(item, nullptr, nullptr, false, nullptr, nullptr, &toVerify, true,
                                               nullptr, nullptr, nullptr),
              0);
    // Valid and settled: the older CRL alone would have put the certificate on hold.
    EXPECT_EQ(item.status, 1);
    EXPECT_EQ(item.revocationCheck, 1);
    ASSERT_NE(toVerify, nullptr);
    SignedCertRevList newest;
    ASSERT_TRUE(crlpki::decodeCrl(lifted, newest));
    // The CRL to verify must be the newer one, which decided, and not the first one added.
    EXPECT_TRUE(RevocationManager::isSameCrl(toVerify, &newest));

    // Verified, the newer one replaces nothing older of another scope and
    // the older one of the same scope goes.
    manager().markCrlVerified(newest);
    SignedCertRevList oldest;
    ASSERT_TRUE(crlpki::decodeCrl(held, oldest));
    // Marked second although it is older: the order of marking must not let it displace the newer
    // CRL of the same scope, so the count below stays at 1.
    manager().markCrlVerified(oldest);
    EXPECT_EQ(manager().verifiedCrls.GetCount(), 1);
    EXPECT_TRUE(RevocationManager::isSameCrl(manager().verifiedCrls.GetHead(), &newest));
    EXPECT_EQ(manager().unverifiedCrls.GetCount(), 0);
    // A verified CRL decides without a request for verification.
    toVerify = nullptr;
    // The pointer was reset just before, so a value left by the first call cannot be mistaken for
    // the answer of this one.
    ASSERT_EQ(manager().checkCertificateStatus(item, nullptr, nullptr, false, nullptr, nullptr, &toVerify, true,
                                               nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(item.revocationCheck, 1);
    EXPECT_EQ(toVerify, nullptr);
    // Both CRLs have to be pending again, two in number, although the verified list held only one
    // just before.
    manager().unverifyAllCrls();
    EXPECT_EQ(manager().verifiedCrls.GetCount(), 0);
    EXPECT_EQ(manager().unverifiedCrls.GetCount(), 2);
}

TEST_F(CertificateStatus, WithoutRevocationDataTheCertificateStaysValid) {
    CertificateItem item;
    ASSERT_TRUE(crlpki::decodeCertificate(pki.user.der, item.certificate));
    // Null is passed for the CRL to verify and for the usage record, so both outputs are optional
    // here.
    ASSERT_EQ(manager().checkCertificateStatus(item, nullptr, nullptr, false, nullptr, nullptr, nullptr, true, nullptr,
                                               nullptr, nullptr),
              0);
    // Status 1 alone does not say that revocation was checked. Only revocationCheck 2, source 0
    // and the wish for newer data show that nothing was found to decide by, so a caller has to
    // read them together.
    EXPECT_EQ(item.status, 1);
    EXPECT_EQ(item.revocationCheck, 2);
    EXPECT_EQ(item.refreshWanted, 1);
    EXPECT_EQ(item.revocationSource, 0);
}

// ---------------------------------------------------------------- extensions

TEST(CrlExtensions, RefusedCriticalExtensionsBesideOpensslVerify) {
    crlpki::Pki pki;
    const struct {
        const char *name;
        // Lines of openssl configuration. A value such as @idp refers to the section that the same
        // text opens further down, so both have to stay in one string.
        const char *extensions;
        bool accepted;
        const char *text;
        // openssl refuses the same CRLs but not with one code: three rows count as no usable CRL,
        // the critical freshest CRL as an unhandled extension.
        int opensslError;
    } rows[] = {
        {"plain", "", true, nullptr, 0},
        {"only user certificates", "issuingDistributionPoint = critical, @idp\n[idp]\nonlyuser = TRUE", true, nullptr,
         0},
        {"delta CRL", "deltaCRLIndicator = critical, 4", false, "Nieobsługiwane krytyczne rozszerzenie listy CRL: 2.5.29.27",
         crlpki::kUnableToGetCrl},
        {"only some reasons", "issuingDistributionPoint = critical, @idp\n[idp]\nonlysomereasons = keyCompromise",
         false, "zwiera nieobsługiwane pole onlySomeReasons", crlpki::kUnableToGetCrl},
        {"indirect", "issuingDistributionPoint = critical, @idp\n[idp]\nindirectCRL = TRUE", false,
         "zwiera nieobsługiwane pole indirectCRL", crlpki::kUnableToGetCrl},
        {"critical freshest CRL", "freshestCRL = critical, URI:http://127.0.0.1/delta.crl", false,
         "Nieobsługiwane krytyczne rozszerzenie listy CRL: 2.5.29.46", crlpki::kUnhandledCriticalCrlExtension},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes der = pki.crl(-60, kDay, row.extensions);
        EXPECT_EQ(pki.oracle(der), row.opensslError);
        SignedCertRevList crl;
        ASSERT_TRUE(crlpki::decodeCrl(der, crl));
        // A new context for each row keeps its report apart, so the text found below cannot stem
        // from an earlier row.
        ContextPtr ctx(crlpeers::contextWithServers({}));
        ASSERT_TRUE(ctx);
        // Called directly, without trust point or signature check, so the result rests on the
        // extensions alone.
        EXPECT_EQ(ctx->revManager.checkCrlExtensions(crl), row.accepted);
        // Accepted rows have no text to look for. The others match a part of the message, so words
        // around it may change.
        if (row.text) EXPECT_NE(reportText(ctx->reportBuffer).find(row.text), std::string::npos);
    }
}

// ---------------------------------------------------------------- verification

class CrlVerification : public CrlContext {
protected:
    // Returns the code of verifyCrl: the tests expect 0 for verified, 4 for a refused extension, 7
    // for a bad signature and 10 when no signer is found. `expired` may stay null when the caller
    // does not need it.
    int verify(const Bytes &der, bool *expired = nullptr) {
        SignedCertRevList crl;
        EXPECT_TRUE(crlpki::decodeCrl(der, crl));
        // The two empty sets say that no CRL or OCSP check is already under way, as on a first
        // call.
        return manager().verifyCrl(crl, nullptr, nullptr, expired, {}, {}, true, nullptr);
    }
};

TEST_F(CrlVerification, ByTheTrustPointBesideOpensslVerify) {
    crlpki::Pki pki;
    // Its key usage allows signing certificates but not CRLs.
    crlpki::Pki noCrlSign({"-subj", "/CN=Certificates Only CA", "-addext", "keyUsage = critical, keyCertSign"});
    trust(pki.ca);
    // Both CAs are trust points, so the failure for the second one below comes from its key usage
    // and not from missing trust.
    trust(noCrlSign.ca);
    const Bytes good = pki.crl();
    Bytes badSignature = good;
    // Flips one bit close to the end, where a CRL keeps its signature value. The structure still
    // decodes, which verify() checks, so only the signature is wrong.
    badSignature[badSignature.size() - 3] ^= 0x01;
    const Bytes expired = pki.crl(-10 * kDay, -kDay);
    const Bytes delta = pki.crl(-60, kDay, "deltaCRLIndicator = critical, 4");
    const Bytes unsigned_ = noCrlSign.crl();

    EXPECT_EQ(pki.oracle(good), 0);
    EXPECT_EQ(verify(good), 0);
    EXPECT_NE(report().find("CRL został bezpośrednio zweryfikowany przez punkt zaufania"), std::string::npos);

    EXPECT_EQ(pki.oracle(badSignature), crlpki::kCrlSignatureFailure);
    EXPECT_EQ(verify(badSignature), 7);

    bool isExpired = false;
    EXPECT_EQ(pki.oracle(expired), crlpki::kCrlHasExpired);
    // Expiry does not change the return code, so a caller that cares about it has to pass the flag
    // and read it.
    EXPECT_EQ(verify(expired, &isExpired), 0);  // still verified, reported as expired
    EXPECT_TRUE(isExpired);
    EXPECT_NE(report().find("CRL przeterminowany"), std::string::npos);

    EXPECT_EQ(pki.oracle(delta), crlpki::kUnableToGetCrl);
    // The signature of this CRL is good, as the trusted CA made it; the critical delta indicator
    // alone causes the refusal.
    EXPECT_EQ(verify(delta), 4);

    // The anchor may not sign CRLs: it is no signer, and no other is found.
    EXPECT_EQ(noCrlSign.oracle(unsigned_), crlpki::kNoCrlSign);
    EXPECT_EQ(verify(unsigned_), 10);
    EXPECT_NE(report().find("CRL nie został zweryfikowany bezpośrednio przez żaden punkt zaufania"),
              std::string::npos);
}

TEST_F(CrlVerification, APendingCrlMovesToTheVerifiedOnes) {
    crlpki::Pki pki;
    trust(pki.ca);
    const Bytes der = pki.crl();
    auto pending = std::make_unique<SignedCertRevList>();
    ASSERT_TRUE(crlpki::decodeCrl(der, *pending));
    // The manager now owns the CRL and keeps it as pending.
    ASSERT_TRUE(manager().addUnverifiedCrl(std::move(pending)));
    // Verifies another decoded copy of the same bytes. The pending CRL has to move all the same,
    // so it is matched by content.
    EXPECT_EQ(verify(der), 0);
    EXPECT_EQ(manager().unverifiedCrls.GetCount(), 0);
    ASSERT_EQ(manager().verifiedCrls.GetCount(), 1);
    SignedCertRevList crl;
    ASSERT_TRUE(crlpki::decodeCrl(der, crl));
    // A third copy serves as the key for both lookups: the CRL must be found among the verified
    // ones and no longer among the pending ones.
    EXPECT_NE(manager().findVerifiedCrl(crl), nullptr);
    EXPECT_EQ(manager().findUnverifiedCrl(crl), nullptr);
}

}  // namespace
