// The revocation status of a certificate and the verification of CRLs, on
// CRLs made by `openssl ca -gencrl`; each row beside `openssl verify
// -crl_check` of the same certificate and CRL.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "src/base/api/orvapi.h"
#include "src/validation/certmgr.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/validation/revmgr_ocsputil.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/crl_pki.h"

namespace {

using crlpeers::ContextPtr;
using crlpeers::reportText;
using crlpki::Bytes;
using crlpki::revokedLine;

// Offsets in the tests below are seconds relative to now: negative lies in the past, positive
// ahead, so `-10 * kDay` is ten days ago. The 64-bit type carries over to products such as `50 *
// kDay`.
constexpr std::int64_t kDay = 86400;

// The shifted time is broken down in UTC by gmtime_r, so the result does not depend on the
// machine's time zone. struct tm counts years from 1900 and months from 0, hence the two
// corrections: tm_year 124 with tm_mon 0 becomes year 2024, month 1.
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
    // The two variables must be set before orvInitEx, so that code reading them during
    // initialisation finds this test's own directory. They stay set in the process afterwards; the
    // next SetUp overwrites them because the last argument is 1. If an ASSERT fails here,
    // GoogleTest does not run the test body.
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", home.path().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", home.path().c_str(), 1);
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "revmgr-crl");
        ORVctx *made = nullptr;
        // release() gives the profile away, so the unique_ptr no longer deletes it. The new
        // context comes back through `made` and is owned by `ctx` from the next line on.
        ASSERT_EQ(orvInitEx(&made, profile.release()), ORV_OK);
        ctx.reset(made);
    }

    RevocationManager &manager() { return ctx->revManager; }

    // Has to be called before the CRL or path that relies on this anchor is verified. A failing
    // ASSERT returns from this helper only; the test itself would go on without the anchor.
    void trust(const orvalis::test::OpensslCert &cert) {
        auto anchor = std::make_shared<SignedCertificate>();
        ASSERT_TRUE(crlpki::decodeCertificate(cert.der, *anchor));
        ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(anchor, 1));
    }

    // Tests that read this once after a loop rely on the buffer still holding the messages of the
    // earlier calls.
    std::string report() { return reportText(ctx->reportBuffer); }

    // Members are destroyed in reverse order, so the context goes before the directory object its
    // environment variables were taken from. Keep `home` declared ahead of `ctx`.
    orvalis::test::TempDir home;
    ContextPtr ctx;
};

// ---------------------------------------------------------------- status

class CertificateStatus : public CrlContext {
protected:
    // Outputs of one status check. `code` starts at -1 so that a call that never happened cannot
    // pass for success, which is 0. `toVerify` is a plain pointer the test does not own; for a
    // pending CRL it points at the manager's own list entry.
    struct Result {
        int code = -1;
        CertificateItem item;
        RevocationValuesUsed used;
        SignedCertRevList *toVerify = nullptr;
    };

    // The status of the user certificate decided by `crl`, handed in as
    // the caller's CRL.
    void statusWith(Result &r, SignedCertRevList &crl, const ASNgenTime *timemark, bool checkThisUpdate) {
        // EXPECT lets the check run even if decoding fails, so each call needs a fresh Result. The
        // null arguments leave out the OCSP response and the issuer certificate that the OCSP test
        // passes in the same places. The eighth argument is true in these tests except the one on
        // database CRLs, which passes false.
        EXPECT_TRUE(crlpki::decodeCertificate(pki.user.der, r.item.certificate));
        r.code = manager().checkCertificateStatus(r.item, timemark, nullptr, checkThisUpdate, nullptr, nullptr,
                                                  &r.toVerify, true, &r.used, &crl, nullptr);
    }

    // GoogleTest builds a new fixture for each test, so each one starts with its own CA and user
    // certificate. The user's serial is 07: an index line for "07" revokes it, one for "08" does
    // not concern it.
    crlpki::Pki pki;
};

TEST_F(CertificateStatus, RowsBesideOpensslVerify) {
    const ASNgenTime later = timeFromNow(2 * kDay);
    const ASNgenTime afterExpiry = timeFromNow(40 * kDay);
    // One CRL and the answers expected for it. `lastUpdate` and `nextUpdate` are offsets in
    // seconds from now, and a null `timemark` means no signing time is given. `mutate` may be
    // empty. `opensslError` is openssl's verdict on the same CRL, which may differ from the
    // engine's where openssl lacks an input, such as the signing time.
    struct Row {
        const char *name;
        std::string index;
        std::int64_t lastUpdate, nextUpdate;
        const ASNgenTime *timemark;
        bool checkThisUpdate;
        std::function<void(SignedCertRevList &)> mutate;
        int status, revocationCheck, refreshWanted, reason;
        int opensslError;
        std::vector<std::string> opensslOptions;
    };
    // Extensions appended to the first CRL entry: a holdInstructionCode
    // (openssl writes none), a critical certificateIssuer.
    auto appendExtension = [](SignedCertRevList &crl, const char *oid, bool critical, std::vector<std::uint8_t> value) {
        // The extension is allocated with new and handed to the entry's list. GetHead() needs at
        // least one revoked entry, so these mutations fit only rows whose index text lists a
        // certificate.
        auto *extension = new Extension;
        extension->extnID.set(oid);
        extension->critical.set(critical);
        extension->extnValue.setValue(value.data(), static_cast<int>(value.size()));
        crl.tbsCertList.revokedCertificates.GetHead()->crlEntryExtensions.AddTail(extension);
    };
    // The returned closure outlives this call, so it must hold `last` and `appendExtension` by
    // value, which [=] does; a reference to the parameter `last` would dangle. The rows use 0x01
    // for the instruction "none" and 0x03 for "reject".
    auto holdInstruction = [&](std::uint8_t last) {
        return [=](SignedCertRevList &crl) {
            appendExtension(crl, "2.5.29.23", false, {0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x38, 0x02, last});
        };
    };
    // The first extension is the same one with which the "instruction none" row stays a hold
    // (status 5). What turns this row into a revocation (status 2) is therefore the critical
    // second extension alone.
    auto criticalEntryExtension = [&](SignedCertRevList &crl) {
        appendExtension(crl, "2.5.29.23", false, {0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x38, 0x02, 0x01});
        appendExtension(crl, "2.5.29.29", true, {0x30, 0x00});
    };
    // Status is 1 for valid, 2 revoked, 3 expired, 5 on hold. A revocationCheck of 1 means the CRL
    // settled the question; other values say why it did not. In "expired before the timemark" the
    // CRL ends in half a day but the timemark is two days ahead, giving 6. With nextUpdate five
    // days ahead the CRL is still current then but was issued before the timemark, giving 4.
    // Reasons follow the standard CRL codes: 1 is keyCompromise, 6 certificateHold.
    const Row rows[] = {
        {"not listed", revokedLine("08", -kDay, "keyCompromise"), -60, kDay, nullptr, false, nullptr, 1, 1, 0, 0, 0, {}},
        {"key compromise", revokedLine("07", -kDay, "keyCompromise"), -60, kDay, nullptr, false, nullptr, 2, 1, 0, 1,
         crlpki::kCertRevoked, {}},
        {"no reason", revokedLine("07", -kDay, ""), -60, kDay, nullptr, false, nullptr, 2, 1, 0, 0,
         crlpki::kCertRevoked, {}},
        {"hold", revokedLine("07", -kDay, "certificateHold,holdInstructionNone"), -60, kDay, nullptr, false, nullptr,
         5, 1, 0, 6, crlpki::kCertRevoked, {}},
        {"hold, instruction none", revokedLine("07", -kDay, "certificateHold,holdInstructionNone"), -60, kDay, nullptr,
         false, holdInstruction(0x01), 5, 1, 0, 6, crlpki::kCertRevoked, {}},
        {"hold, instruction reject", revokedLine("07", -kDay, "certificateHold,holdInstructionReject"), -60, kDay,
         nullptr, false, holdInstruction(0x03), 2, 1, 0, 6, crlpki::kCertRevoked, {}},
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
        {"certificate expired at the timemark", "", -60, 50 * kDay, &afterExpiry, false, nullptr, 3, 0, 0, 0,
         10 /* certificate has expired */, {"-attime", std::to_string(std::time(nullptr) + 40 * kDay)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The index must be set before the CRL is made from it. An empty index gives a CRL that
        // revokes nothing.
        pki.setIndex(row.index);
        const Bytes der = pki.crl(row.lastUpdate, row.nextUpdate);
        // openssl judges the DER as issued. The mutation below touches only the decoded object, so
        // added entry extensions influence the engine's answer and not this one.
        EXPECT_EQ(pki.oracle(der, row.opensslOptions), row.opensslError);
        SignedCertRevList crl;
        ASSERT_TRUE(crlpki::decodeCrl(der, crl));
        if (row.mutate) row.mutate(crl);
        Result r;
        statusWith(r, crl, row.timemark, row.checkThisUpdate);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.item.status, row.status);
        EXPECT_EQ(r.item.revocationCheck, row.revocationCheck);
        EXPECT_EQ(r.item.refreshWanted, row.refreshWanted);
        EXPECT_EQ(r.item.revocationReason, row.reason);
        // A certificate already expired at the timemark is expected with revocationCheck 0: no
        // revocation data was used, so the checks on the source and the CRL used do not apply.
        if (row.status == 3) continue;
        EXPECT_EQ(r.item.revocationSource, 1);
        EXPECT_EQ(r.item.revocationDataTime.compare(crl.tbsCertList.thisUpdate), 0);
        ASSERT_TRUE(r.used.crl);
        EXPECT_TRUE(RevocationManager::isSameCrl(r.used.crl.get(), &crl));
        EXPECT_EQ(r.toVerify, nullptr);  // the caller's own CRL
    }
    // Read after the loop because the three messages come from different rows: the revocation
    // later than the timemark, and the hold with the critical entry extension, which accounts for
    // the other two.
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
    // Both CRLs issued within the certificate's validity, which began when it was made.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    pki.setIndex(revokedLine("07", -kDay, "certificateHold,holdInstructionNone"));
    // With the three seconds of sleep, -2 and -1 both fall after the certificate was made, at
    // about one and two seconds of its age. They also keep the two CRLs at least a second apart,
    // so "newer" is unambiguous at the one-second resolution of the dates.
    const Bytes held = pki.crl(-2, kDay);
    pki.setIndex("");
    const Bytes lifted = pki.crl(-1, kDay);
    EXPECT_EQ(pki.oracle(held), crlpki::kCertRevoked);
    EXPECT_EQ(pki.oracle(lifted), 0);

    // The manager takes ownership of each CRL. Both are accepted, so two pending CRLs of one
    // issuer can stand side by side until one is verified.
    for (const Bytes *der : {&held, &lifted}) {
        auto crl = std::make_unique<SignedCertRevList>();
        ASSERT_TRUE(crlpki::decodeCrl(*der, *crl));
        ASSERT_TRUE(manager().addUnverifiedCrl(std::move(crl)));
    }
    CertificateItem item;
    ASSERT_TRUE(crlpki::decodeCertificate(pki.user.der, item.certificate));
    SignedCertRevList *toVerify = nullptr;
    ASSERT_EQ(manager().checkCertificateStatus(item, nullptr, nullptr, false, nullptr, nullptr, &toVerify, true,
                                               nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(item.status, 1);
    EXPECT_EQ(item.revocationCheck, 1);
    // A decision taken from a pending CRL is provisional: the caller receives that CRL and has to
    // verify it before relying on the status.
    ASSERT_NE(toVerify, nullptr);
    SignedCertRevList newest;
    ASSERT_TRUE(crlpki::decodeCrl(lifted, newest));
    EXPECT_TRUE(RevocationManager::isSameCrl(toVerify, &newest));

    // Verified after the older one, the newer CRL of the issuer and scope
    // takes its place.
    SignedCertRevList oldest;
    ASSERT_TRUE(crlpki::decodeCrl(held, oldest));
    // `oldest` and `newest` are separately decoded copies, not the pending objects, so the manager
    // has to find its own entries by comparing CRLs. Afterwards the pending list is empty and only
    // the newer CRL is left among the verified ones.
    manager().markCrlVerified(oldest);
    manager().markCrlVerified(newest);
    EXPECT_EQ(manager().verifiedCrls.GetCount(), 1);
    EXPECT_TRUE(RevocationManager::isSameCrl(manager().verifiedCrls.GetHead(), &newest));
    EXPECT_EQ(manager().unverifiedCrls.GetCount(), 0);
    // A verified CRL decides without a request for verification.
    toVerify = nullptr;
    ASSERT_EQ(manager().checkCertificateStatus(item, nullptr, nullptr, false, nullptr, nullptr, &toVerify, true,
                                               nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(item.revocationCheck, 1);
    EXPECT_EQ(toVerify, nullptr);
    // Verified CRLs go back to pending and are not dropped. Just one returns, because the older
    // CRL was already replaced when the newer one was marked verified.
    manager().unverifyAllCrls();
    EXPECT_EQ(manager().verifiedCrls.GetCount(), 0);
    ASSERT_EQ(manager().unverifiedCrls.GetCount(), 1);
    EXPECT_TRUE(RevocationManager::isSameCrl(manager().unverifiedCrls.GetHead(), &newest));
}

// Status 1 alone does not prove that revocation was checked. Here it comes with revocationCheck 2,
// source 0 and a wish for refresh, so callers have to read these fields together. The call also
// shows that the pointer for the CRL to verify may be null.
TEST_F(CertificateStatus, WithoutRevocationDataTheCertificateStaysValid) {
    CertificateItem item;
    ASSERT_TRUE(crlpki::decodeCertificate(pki.user.der, item.certificate));
    ASSERT_EQ(manager().checkCertificateStatus(item, nullptr, nullptr, false, nullptr, nullptr, nullptr, true, nullptr,
                                               nullptr, nullptr),
              0);
    EXPECT_EQ(item.status, 1);
    EXPECT_EQ(item.revocationCheck, 2);
    EXPECT_EQ(item.refreshWanted, 1);
    EXPECT_EQ(item.revocationSource, 0);
}

// An OCSP response of `openssl ocsp -index` signed by the CA for the
// user certificate, and the openssl client's reading of it.
struct OcspAnswer {
    // The steps depend on each other through files: the index and a request for `asked` go in, the
    // responder answers from the index and signs with the CA key, and the client then reads the
    // saved response. No nonce is used, since the response is read back without its request. A
    // serial absent from the index yields "unknown". The files are overwritten by the next answer,
    // so `der` keeps the bytes in memory.
    OcspAnswer(crlpki::Pki &pki, const std::string &index, const orvalis::test::OpensslCert &asked) {
        const auto dir = pki.dir.path();
        orvalis::test::writeFile(dir / "ocsp-index.txt", index);
        orvalis::test::runChecked({"openssl", "ocsp", "-issuer", pki.ca.certPem.string(), "-cert",
                                   asked.certPem.string(), "-no_nonce", "-reqout", (dir / "req.der").string()});
        orvalis::test::runChecked({"openssl", "ocsp", "-index", (dir / "ocsp-index.txt").string(), "-rsigner",
                                   pki.ca.certPem.string(), "-rkey", pki.caKey.string(), "-CA",
                                   pki.ca.certPem.string(), "-reqin", (dir / "req.der").string(), "-respout",
                                   (dir / "resp.der").string(), "-ndays", "1"});
        der = orvalis::test::readFileBytes(dir / "resp.der");
        verdict = orvalis::test::runCommand({"openssl", "ocsp", "-respin", (dir / "resp.der").string(), "-issuer",
                                             pki.ca.certPem.string(), "-cert", asked.certPem.string(), "-CAfile",
                                             pki.ca.certPem.string(), "-no_nonce"})
                      .out;
    }

    Bytes der;
    std::string verdict;
};

TEST_F(CertificateStatus, OcspResponseAgainstCrl) {
    const std::string revokedIndex = revokedLine("07", -kDay, "keyCompromise");
    // Fields of an openssl index line are separated by tabs: state V, expiry, revocation date,
    // serial, file name, subject. The revocation date stays empty for a valid certificate, which
    // is why two tabs follow the expiry.
    const std::string goodIndex = "V\t" + crlpki::timeText(30 * kDay, true) + "\t\t07\tunknown\t/CN=User\n";
    const auto otherKey =
        orvalis::test::opensslGenKey(pki.dir.path(), "other", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    // Its serial 9 is not in `goodIndex`, which lists only 07. The responder therefore says
    // "unknown", and the response concerns a different certificate from the one whose status is
    // asked.
    const auto other = orvalis::test::opensslIssued(pki.dir.path(), "other", otherKey, "Other", "9", pki.ca, "");
    SignedCertificate caCert;
    ASSERT_TRUE(crlpki::decodeCertificate(pki.ca.der, caCert));

    pki.setIndex(revokedIndex);
    // The OCSP answers are made inside the loop, at the current time. A CRL dated 60 seconds back
    // is thus older than its answer, and one dated 120 seconds ahead is newer as long as its row
    // runs within two minutes.
    const Bytes olderRevoking = pki.crl(-60, kDay);
    const Bytes newerRevoking = pki.crl(120, kDay);
    pki.setIndex(revokedLine("07", -kDay, "certificateHold,holdInstructionNone"));
    const Bytes olderHolding = pki.crl(-60, kDay);
    // The revocation date lies a day ahead, so this CRL lists the certificate but does not revoke
    // it yet. The newer good answer can then decide, giving status 1 from source 2.
    pki.setIndex(revokedLine("07", kDay, "keyCompromise"));
    const Bytes olderRevokingLater = pki.crl(-60, kDay);
    pki.setIndex("");
    const Bytes newerClean = pki.crl(120, kDay);
    // Source 1 is the CRL, 2 the OCSP response, and 0 means neither was used. The two kinds of
    // data are not treated alike: a newer good answer leaves a CRL's revocation in force (status
    // 2, source 1), while a newer clean CRL prevails over a revoked answer (status 1, source 1).
    const struct {
        const char *name;
        std::string index;
        const orvalis::test::OpensslCert *asked;
        const char *verdict;
        const Bytes *crl;
        int status, revocationCheck, source, reason;
        const char *warning;
    } rows[] = {
        // A revocation stands: a later "good" answer ends only a hold.
        {"good answer newer than the revoking CRL", goodIndex, &pki.user, ": good", &olderRevoking, 2, 1, 1, 1,
         nullptr},
        {"good answer newer than the CRL holding it", goodIndex, &pki.user, ": good", &olderHolding, 1, 1, 2, 0,
         nullptr},
        {"good answer newer than a CRL revoking it later", goodIndex, &pki.user, ": good", &olderRevokingLater, 1, 1,
         2, 0, nullptr},
        {"revoking CRL newer than the good answer", goodIndex, &pki.user, ": good", &newerRevoking, 2, 1, 1, 1,
         nullptr},
        {"revoked answer", revokedIndex, &pki.user, ": revoked", nullptr, 2, 1, 2, 1, nullptr},
        {"revoked answer, clean CRL newer", revokedIndex, &pki.user, ": revoked", &newerClean, 1, 1, 1, 0, nullptr},
        {"answer for another certificate", goodIndex, &other, ": unknown", nullptr, 1, 2, 0, 0,
         "Odpowiedź OCSP nie odpowiada certyfikatowi!"},
        {"unknown status", "", &pki.user, ": unknown", nullptr, 1, 2, 0, 0,
         "Odpowiedź OCSP zawiera nieznany status certyfikatu."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const OcspAnswer answer(pki, row.index, *row.asked);
        // Confirms first that the response really says what the row is about, so that a later
        // mismatch points to the engine and not to the test data.
        EXPECT_NE(answer.verdict.find(row.verdict), std::string::npos) << answer.verdict;
        OCSPResponse envelope;
        ASSERT_GT(envelope.readFrom(answer.der, 0), 0);
        BasicOCSPResponse response;
        ASSERT_TRUE(manager().checkOcspResponse(envelope, response));
        // Declared outside the condition because its address is passed to the status check below.
        // Rows without a CRL pass null instead of this empty object.
        SignedCertRevList crl;
        if (row.crl) {
            ASSERT_TRUE(crlpki::decodeCrl(*row.crl, crl));
        }
        CertificateItem item;
        ASSERT_TRUE(crlpki::decodeCertificate(pki.user.der, item.certificate));
        RevocationValuesUsed used;
        ASSERT_EQ(manager().checkCertificateStatus(item, nullptr, nullptr, false, &response, &caCert, nullptr, true,
                                                   &used, row.crl ? &crl : nullptr, nullptr),
                  0);
        EXPECT_EQ(item.status, row.status);
        EXPECT_EQ(item.revocationCheck, row.revocationCheck);
        EXPECT_EQ(item.revocationSource, row.source);
        EXPECT_EQ(item.revocationReason, row.reason);
        // Exactly the source that decided is recorded: a revoked answer overruled by a newer CRL
        // leaves `used.ocsp` null, and data that settled nothing leaves both null.
        EXPECT_EQ(used.ocsp != nullptr, row.source == 2);
        EXPECT_EQ(used.crl != nullptr, row.source == 1);
        if (row.source == 2) {
            ASSERT_NE(used.singleResponse, nullptr);
            // The response's time is of another type than the item's, so it is converted before
            // comparing; compare() gives 0 for equal times.
            EXPECT_EQ(item.revocationDataTime.compare(revmgrocsp::toX509Time(used.singleResponse->thisUpdate)), 0);
        }
        if (row.warning) {
            EXPECT_NE(report().find(row.warning), std::string::npos);
        }
    }
}

// CRLs of the database: a current one joins the pending CRLs and is handed
// back for verification; a newer one from the future is never used.
TEST_F(CertificateStatus, CrlsOfTheDatabase) {
    // The CRL below is dated one second back. After two seconds of sleep that still lies about a
    // second after the certificate was made.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    pki.setIndex(revokedLine("07", -kDay, "keyCompromise"));
    SignedCertRevList current;
    ASSERT_TRUE(crlpki::decodeCrl(pki.crl(-1, kDay), current));
    ASSERT_EQ(manager().insert(current), 0);
    CertificateItem item;
    ASSERT_TRUE(crlpki::decodeCertificate(pki.user.der, item.certificate));
    SignedCertRevList *toVerify = nullptr;
    ASSERT_EQ(manager().checkCertificateStatus(item, nullptr, nullptr, false, nullptr, nullptr, &toVerify, false,
                                               nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(item.status, 2);
    EXPECT_EQ(item.revocationReason, 1);
    ASSERT_NE(toVerify, nullptr);
    EXPECT_TRUE(RevocationManager::isSameCrl(toVerify, &current));
    // The pointer handed back is the pending list's own entry, not the local `current`. The
    // manager keeps owning it, so the caller must not delete it.
    EXPECT_EQ(manager().findUnverifiedCrl(current), toVerify);

    pki.setIndex("");
    SignedCertRevList future;
    // Issued an hour ahead and listing nothing. Had the manager used it, the status would become
    // 1, so the 2 expected below shows that it was passed over, and it does not join the pending
    // CRLs either.
    ASSERT_TRUE(crlpki::decodeCrl(pki.crl(3600, kDay), future));
    ASSERT_EQ(manager().insert(future), 0);
    toVerify = nullptr;
    ASSERT_EQ(manager().checkCertificateStatus(item, nullptr, nullptr, false, nullptr, nullptr, &toVerify, false,
                                               nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(item.status, 2);  // still the current CRL's answer
    EXPECT_TRUE(RevocationManager::isSameCrl(toVerify, &current));
    EXPECT_EQ(manager().findUnverifiedCrl(future), nullptr);
    EXPECT_NE(report().find("Lista CRL odczytana z bazy danych nie może być użyta ponieważ czas jej utworzenia jest "
                            "późniejszy niż czas aktualny"),
              std::string::npos);
}

// ---------------------------------------------------------------- extensions

// openssl up to 3.0.21 takes a lone delta CRL for a complete one (also with
// -use_deltas); 3.0.22 finds no complete CRL beside it. The engine refuses
// lists of changes whichever openssl answers.
bool opensslTakesOrFindsNoCrl(int opensslError) {
    return opensslError == 0 || opensslError == crlpki::kUnableToGetCrl;
}
constexpr int kDeltaAnswer = -1;  // either of opensslTakesOrFindsNoCrl's answers

TEST(CrlExtensions, RefusedCriticalExtensionsBesideOpensslVerify) {
    crlpki::Pki pki;
    // `extensions` is openssl configuration text: "@idp" refers to the section "[idp]" that
    // follows after the line break. `text` is searched for in the report as it stands, so it must
    // match the engine's message exactly; it is null for accepted CRLs.
    const struct {
        const char *name;
        const char *extensions;
        bool accepted;
        const char *text;
        int opensslError;
    } rows[] = {
        {"plain", "", true, nullptr, 0},
        {"only user certificates", "issuingDistributionPoint = critical, @idp\n[idp]\nonlyuser = TRUE", true, nullptr,
         0},
        {"delta CRL", "deltaCRL = critical, DER:02:01:04", false,
         "Nieobsługiwane krytyczne rozszerzenie listy CRL: 2.5.29.27", kDeltaAnswer},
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
        // kDeltaAnswer is a marker and no openssl code, so it must be handled before the plain
        // comparison, which it could never satisfy.
        if (row.opensslError == kDeltaAnswer)
            EXPECT_TRUE(opensslTakesOrFindsNoCrl(pki.oracle(der)));
        else
            EXPECT_EQ(pki.oracle(der), row.opensslError);
        SignedCertRevList crl;
        ASSERT_TRUE(crlpki::decodeCrl(der, crl));
        // A new context for each row keeps the report free of earlier messages; otherwise a text
        // left by another row could satisfy the search.
        ContextPtr ctx(crlpeers::contextWithServers({}));
        ASSERT_TRUE(ctx);
        EXPECT_EQ(ctx->revManager.checkCrlExtensions(crl), row.accepted);
        if (row.text) {
            EXPECT_NE(reportText(ctx->reportBuffer).find(row.text), std::string::npos);
        }
    }
}

// A critical extension whose identifier has no dotted form (a fuzz
// finding: a padded first subidentifier) is refused and named by its octets.
TEST(CrlExtensions, UnreadableIdentifierIsNamedByItsOctets) {
    crlpki::Pki pki;
    SignedCertRevList crl;
    ASSERT_TRUE(crlpki::decodeCrl(pki.crl(), crl));
    // The identifier's octets 80 1D 1C reappear as "801D1C" in the expected message. The extension
    // is also marked critical; without that there would be no reason to refuse the CRL for not
    // knowing it.
    const std::vector<std::uint8_t> der = {0x30, 0x0A, 0x06, 0x03, 0x80, 0x1D, 0x1C, 0x01, 0x01, 0xFF, 0x04, 0x00};
    auto extension = std::make_unique<Extension>();
    ASSERT_GT(extension->readFrom(der, 0), 0);
    // Added to the decoded object, so the CRL itself is an ordinary one and this extension is the
    // only reason for refusal. release() hands it over to the list.
    crl.tbsCertList.crlExtensions.inner.AddTail(extension.release());
    ContextPtr ctx(crlpeers::contextWithServers({}));
    ASSERT_TRUE(ctx);
    EXPECT_FALSE(ctx->revManager.checkCrlExtensions(crl));
    EXPECT_NE(reportText(ctx->reportBuffer).find("Nieobsługiwane krytyczne rozszerzenie listy CRL: HEX: 801D1C"),
              std::string::npos);
}

// ---------------------------------------------------------------- verification

class CrlVerification : public CrlContext {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Results seen
    // below: 0 verified, 4 refused for its extensions, 7 bad signature, 10 no signer found.
    // `expired` may be null when the caller does not care.
    int verify(const Bytes &der, bool *expired = nullptr) {
        SignedCertRevList crl;
        EXPECT_TRUE(crlpki::decodeCrl(der, crl));
        return manager().verifyCrl(crl, nullptr, nullptr, expired, {}, {}, true, nullptr);
    }
};

TEST_F(CrlVerification, ByTheTrustPointBesideOpensslVerify) {
    crlpki::Pki pki;
    // This CA may sign certificates but not CRLs, since its critical keyUsage lacks cRLSign. It is
    // trusted like the other one, so only the key usage can explain why its CRL fails.
    crlpki::Pki noCrlSign({"-subj", "/CN=Certificates Only CA", "-addext", "keyUsage = critical, keyCertSign"});
    trust(pki.ca);
    trust(noCrlSign.ca);
    const Bytes good = pki.crl();
    Bytes badSignature = good;
    // The signature is the last element of a CRL, so flipping one bit three bytes from the end
    // damages only the signature value. The lengths stay right, the CRL still decodes, and the
    // failure comes from the signature check.
    badSignature[badSignature.size() - 3] ^= 0x01;
    const Bytes expired = pki.crl(-10 * kDay, -kDay);
    const Bytes delta = pki.crl(-60, kDay, "deltaCRL = critical, DER:02:01:04");
    const Bytes unsigned_ = noCrlSign.crl();

    EXPECT_EQ(pki.oracle(good), 0);
    EXPECT_EQ(verify(good), 0);
    EXPECT_NE(report().find("<CRLZostalBezposrednioZweryfikowanyPrzezPunktZaufania><Certyfikat>"), std::string::npos);

    EXPECT_EQ(pki.oracle(badSignature), crlpki::kCrlSignatureFailure);
    EXPECT_EQ(verify(badSignature), 7);

    bool isExpired = false;
    EXPECT_EQ(pki.oracle(expired), crlpki::kCrlHasExpired);
    // Expiry does not show in the return value, which is 0 as for a current CRL. A caller that
    // cares has to pass the flag and look at it.
    EXPECT_EQ(verify(expired, &isExpired), 0);  // still verified, reported as expired
    EXPECT_TRUE(isExpired);
    EXPECT_NE(report().find("CRL przeterminowany"), std::string::npos);

    EXPECT_TRUE(opensslTakesOrFindsNoCrl(pki.oracle(delta)));
    EXPECT_EQ(verify(delta), 4);

    // The anchor may not sign CRLs: it is no signer, and no other is found.
    EXPECT_EQ(noCrlSign.oracle(unsigned_), crlpki::kNoCrlSign);
    EXPECT_EQ(verify(unsigned_), 10);
    EXPECT_NE(report().find("CRL nie został zweryfikowany bezpośrednio przez żaden punkt zaufania"),
              std::string::npos);
}

// Through path verification: a pending CRL that revokes the certificate
// decides only once it verifies; one with a bad signature revokes nothing.
TEST_F(CrlVerification, AnUnverifiableCrlRevokesNothing) {
    crlpki::Pki pki;
    trust(pki.ca);
    pki.setIndex(revokedLine("07", -kDay, "keyCompromise"));
    const Bytes good = pki.crl();
    Bytes badSignature = good;
    badSignature[badSignature.size() - 3] ^= 0x01;
    EXPECT_EQ(pki.oracle(badSignature), crlpki::kCrlSignatureFailure);
    EXPECT_EQ(pki.oracle(good), crlpki::kCertRevoked);
    // The bad CRL ends like having no revocation data at all: path result 0, status 1,
    // revocationCheck 2. The good one revokes: result 11, status 2, revocationCheck 1.
    const struct {
        const Bytes *crl;
        int result, status, revocationCheck;
    } rows[] = {{&badSignature, 0, 1, 2}, {&good, 11, 2, 1}};
    for (const auto &row : rows) {
        auto pending = std::make_unique<SignedCertRevList>();
        ASSERT_TRUE(crlpki::decodeCrl(*row.crl, *pending));
        ASSERT_TRUE(manager().addUnverifiedCrl(std::move(pending)));
        CertificatePath path;
        // Order matters: the user certificate goes in first and its issuer after it, and GetHead()
        // below counts on the user being at the head.
        for (const Bytes *der : {&pki.user.der, &pki.ca.der}) {
            auto item = std::make_unique<CertificateItem>();
            ASSERT_TRUE(crlpki::decodeCertificate(*der, item->certificate));
            path.AddTail(item.release());
        }
        EXPECT_EQ(ctx->certManager.verifyPath(path, nullptr, nullptr, false, CertificateManager::PATH_SIGNER, {}, {},
                                              true, nullptr, nullptr, nullptr),
                  row.result);
        CertificateItem *user = path.GetHead();
        EXPECT_EQ(user->status, row.status);
        EXPECT_EQ(user->revocationCheck, row.revocationCheck);
        // Both lists are emptied so that the next row sees only its own CRL, wherever the previous
        // one ended up.
        manager().unverifiedCrls.Clear();
        manager().verifiedCrls.Clear();
    }
}

TEST_F(CrlVerification, APendingCrlMovesToTheVerifiedOnes) {
    crlpki::Pki pki;
    trust(pki.ca);
    const Bytes der = pki.crl();
    auto pending = std::make_unique<SignedCertRevList>();
    ASSERT_TRUE(crlpki::decodeCrl(der, *pending));
    ASSERT_TRUE(manager().addUnverifiedCrl(std::move(pending)));
    // verify() decodes its own copy of the DER, so the pending object is not the one passed to
    // verifyCrl. The move to the verified list therefore depends on comparing CRLs, not pointers.
    EXPECT_EQ(verify(der), 0);
    EXPECT_EQ(manager().unverifiedCrls.GetCount(), 0);
    ASSERT_EQ(manager().verifiedCrls.GetCount(), 1);
    SignedCertRevList crl;
    ASSERT_TRUE(crlpki::decodeCrl(der, crl));
    EXPECT_NE(manager().findVerifiedCrl(crl), nullptr);
    EXPECT_EQ(manager().findUnverifiedCrl(crl), nullptr);
}

}  // namespace
