// The signer's certificate and the verdict of its certification path, on a
// PKI made by openssl whose CRLs (and one intermediate certificate, through
// caIssuers) are served over loopback HTTP.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "libutils/src/vidid.h"
#include "libx509/attribut.h"
#include "src/base/api/orvapi.h"
#include "src/api/tests/stubsignatureproperties.h"
#include "src/api/tests/verifypki.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/validation/crtcache.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/crl_pki.h"
#include "src/messages/signatureverifier.h"
#include "src/stores/crtstore.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using crlpeers::ContextPtr;
using crlpki::Bytes;
using crlpki::timeText;
using orvalis::test::OpensslCert;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::writeFile;

// Both are in seconds, as are all the offsets from now in this file.
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// The engine runs a day ahead, so that the CRLs, issued an hour from now,
// are not in its future, while the certificates are valid at the timemarks.
std::int64_t clockADayAhead() { return static_cast<std::int64_t>(std::time(nullptr)) + kDay; }

// Counts from the real time, not from the engine's shifted clock: 60 means a minute after the
// present, nearly a day before the engine's "now". The result is in UTC.
ASNgenTime timeFromNow(std::int64_t seconds) {
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(seconds);
    std::tm broken{};
    gmtime_r(&t, &broken);
    // std::tm counts years from 1900 and months from zero, so 124 and 0 become 2024 and 1.
    ASNgenTime time;
    time.setTime(broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour, broken.tm_min,
                 broken.tm_sec);
    return time;
}

// The text that the engine has gathered in the context so far. Tests that reuse a context call
// resetCallState before the next step, so that they don't find the words of the step before.
std::string reportOf(ORVctx &ctx) { return crlpeers::reportText(ctx.reportBuffer); }

// One certificate of the PKI: its issuer ("" self-signed) and extensions;
// "{crl}" stands for the issuer's CRL URL and "{base}" for the served folder.
struct Node {
    std::string name;
    std::string issuer;
    std::string extensions;
};

// Extensions of a self-signed CA. They name no CRL address, so nothing in this text needs
// expanding.
const std::string kCa = "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n"
                        "subjectKeyIdentifier = hash\n";
// Built from kCa, so it has to stay below it: the constants of one file are initialised in the
// order in which they stand.
const std::string kIssuedCa = kCa + "authorityKeyIdentifier = keyid\ncrlDistributionPoints = URI:{crl}\n";
// An end entity without any address for revocation data. It is used as it is where a test wants no
// CRL to be reachable for the certificate, or where there is no path anyway.
const std::string kUser = "basicConstraints = CA:false\nkeyUsage = critical,digitalSignature,nonRepudiation\n"
                          "authorityKeyIdentifier = keyid\n";
const std::string kUserWithCrl = kUser + "crlDistributionPoints = URI:{crl}\n";

// The CRL of a CA: revoked certificates with the index's reason text, and
// its lastUpdate and nextUpdate from now.
struct CrlContents {
    // Maps a certificate's name to its reason. The serial number is looked up when the CRL is
    // issued, so the certificate must have been added by then.
    std::map<std::string, std::string> revoked;
    // This hour splits the timemarks used below: at 60 seconds the list is newer than the
    // signature, at two hours it is older. The verdicts for "user" rest on that difference.
    std::int64_t lastUpdate = kHour;
    std::int64_t nextUpdate = 20 * kDay;
};

// The whole hierarchy, made once in the constructor and read-only afterwards. Under "root" stand
// "ca", "caHold" and "caAia", under "oldRoot" stands "caOld", and "stray" is a root that no
// context knows. Each branch gives one kind of verdict.
class TestPki {
public:
    // The order of the steps is binding. An issuer must be added before the certificates it signs,
    // since add() looks it up and at() throws for an unknown name. The CRLs come last, because
    // they need the serial numbers of the certificates they revoke.
    TestPki(const fs::path &dir, const std::string &base) : dir_(dir), base_(base) {
        add({"root", "", kCa});
        add({"ca", "root", kIssuedCa});
        add({"user", "ca", kUserWithCrl});
        add({"userRevoked", "ca", kUserWithCrl});
        add({"caHold", "root", kIssuedCa});
        add({"userUnderHold", "caHold", kUserWithCrl});
        add({"oldRoot", "", kCa});
        // No CRL is issued for this CA, so "userNoCrl" below it has no revocation data of its own.
        add({"caOld", "oldRoot", kIssuedCa});
        add({"userNoCrl", "caOld", kUser});
        // Reachable only through the caIssuers URL of its user.
        add({"caAia", "root", kIssuedCa});
        add({"userAia", "caAia",
             kUserWithCrl + "authorityInfoAccess = caIssuers;URI:" + base + "caAia.der\n"});
        // Left out of the anchors and of the database, so the path of "userOrphan" cannot be
        // completed.
        add({"stray", "", kCa});
        add({"userOrphan", "stray", kUser});
        add({"userRevokedLater", "ca", kUserWithCrl});
        // The file name must match the end of the caIssuers address written into "userAia" above.
        writeFile(dir_ / "caAia.der", cert("caAia").der);
        issueCrl("root", {.revoked = {{"caHold", "certificateHold,holdInstructionNone"}}});
        // Both have the same reason but not the same date: issueCrl() places the revocation of
        // "userRevokedLater" in the future.
        issueCrl("ca", {.revoked = {{"userRevoked", "keyCompromise"}, {"userRevokedLater", "keyCompromise"}}});
        issueCrl("caHold", {});
        // This list ran from ten days ago until yesterday, so it had expired before any timemark
        // that the tests use.
        issueCrl("oldRoot", {.revoked = {}, .lastUpdate = -10 * kDay, .nextUpdate = -kDay});
        issueCrl("caAia", {});
    }

    const OpensslCert &cert(const std::string &name) const { return certs_.at(name); }

    // Every call decodes anew, so a test may hand its copy on without touching what others hold. A
    // failure is reported under the certificate's name, and the object is returned all the same.
    std::shared_ptr<SignedCertificate> decoded(const std::string &name) const {
        auto certificate = std::make_shared<SignedCertificate>();
        EXPECT_TRUE(crlpki::decodeCertificate(cert(name).der, *certificate)) << name;
        return certificate;
    }

    // A context trusting the two roots, with the intermediates but caAia in
    // the database.
    ContextPtr context() const {
        // Each call makes a new context with its own options, report and trust anchors.
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_DB_TYPE, std::string("w pamieci")), 0);
        ORVctx *created = nullptr;
        // release() gives up the profile before the call, so this function does not delete it
        // whatever the outcome. On failure the result is null, which is why the tests assert the
        // context first.
        if (orvInitEx(&created, profile.release()) != ORV_OK) return nullptr;
        ContextPtr ctx(created);
        // Both roots are anchors, so a path under "oldRoot" can be built and its verdict depends
        // on the revocation data alone.
        for (const char *anchor : {"root", "oldRoot"})
            ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(decoded(anchor), 1));
        // The memory database outlives the contexts: a second insertion finds it there.
        for (const char *intermediate : {"ca", "caHold", "caOld"}) {
            const int inserted = ctx->certManager.insertCertificate(*decoded(intermediate));
            EXPECT_TRUE(inserted == CertificateManager::kInserted || inserted == CertificateManager::kAlreadyPresent);
        }
        return ctx;
    }

private:
    std::string expand(std::string text, const std::string &issuer) const {
        const std::string crl = base_ + issuer + ".crl";
        // The 5 is the length of "{crl}". The search restarts at the beginning each time and ends
        // because the inserted address holds no placeholder. For the issuer "ca" the address is
        // the base followed by "ca.crl", the very name under which issueCrl() saves the list.
        for (std::size_t at; (at = text.find("{crl}")) != std::string::npos;) text.replace(at, 5, crl);
        return text;
    }

    void add(const Node &node) {
        // An empty issuer passes a null pointer, which makes the certificate self-signed.
        const OpensslCert made = orvalis::test::opensslIssueEc(dir_, node.name, expand(node.extensions, node.issuer),
                                                               100 + static_cast<int>(certs_.size()),
                                                               node.issuer.empty() ? nullptr : &cert(node.issuer));
        // The serial is 100 plus the number of certificates made so far: "root" gets 100, "ca"
        // 101, "user" 102. This line must stay above the insertion into certs_, or the recorded
        // number would be one higher than the one in the certificate.
        serials_[node.name] = 100 + static_cast<int>(certs_.size());
        certs_[node.name] = made;
    }

    // Writes openssl's index of revoked certificates by hand and has a list issued from it. With
    // no revoked names the index is empty and so is the CRL.
    void issueCrl(const std::string &ca, const CrlContents &contents) {
        std::string index;
        for (const auto &[name, reason] : contents.revoked) {
            char serial[16];
            // The index holds serials as hexadecimal digits: "userRevoked" is the fourth
            // certificate, serial 103, and is written as "67".
            std::snprintf(serial, sizeof serial, "%02X", serials_.at(name));
            // Revocation dates from a minute ago, except for "userRevokedLater", which is revoked
            // half an hour from now. A timemark at 60 seconds falls before that date and one at an
            // hour falls after it.
            index += crlpki::revokedLine(serial, name == "userRevokedLater" ? kHour / 2 : -60, reason);
        }
        orvalis::test::OpensslCrlIssuer issuer(dir_ / ("crl-" + ca), cert(ca));
        // Must come before issue(), since openssl takes the revoked entries from this index.
        writeFile(dir_ / ("crl-" + ca) / "index.txt", index);
        writeFile(dir_ / (ca + ".crl"), issuer.issue("", {"-crl_lastupdate", timeText(contents.lastUpdate),
                                                          "-crl_nextupdate", timeText(contents.nextUpdate)}));
    }

    fs::path dir_;
    std::string base_;
    std::map<std::string, OpensslCert> certs_;
    // Kept beside the certificates so that a CRL can be written without decoding them.
    std::map<std::string, int> serials_;
};

// Properties of a signature whose signer is named by issuer and serial and
// whose message carries `certificates`.
class SignerProperties : public StubSignatureProperties {
public:
    // Both getters lend out members of this object, so it has to outlive the verifier's use of
    // them.
    IssuerAndSerialNumber *getSignerIdentifier() override { return &signer; }
    CertificateSet *getCertificates() override { return &certificates; }

    // Sets who signed but leaves the certificates alone. A test that wants the message to carry
    // the signer's certificate adds it to the set itself; leaving it out makes the signer one that
    // must be searched for elsewhere.
    void signedBy(const SignedCertificate &certificate) {
        signer.issuer = const_cast<SignedCertificate &>(certificate).tbsCertificate.issuer;
        signer.serialNumber.copyFrom(const_cast<SignedCertificate &>(certificate).tbsCertificate.serialNumber);
    }

    IssuerAndSerialNumber signer;
    CertificateSet certificates;
};

// A store answering every search with one code.
class FailingStore : public CertificateStore {
public:
    // The answer is returned as it is and the output parameters stay as they came, which makes any
    // error code of a store easy to provoke.
    explicit FailingStore(int answer) : answer_(answer) {}
    int findByIssuerAndKeyId(ASNsequenceList<SignedCertificate> &, DistinguishedName &, ASNoctstr &, bool) override {
        return answer_;
    }
    int findByIssuerAndSerial(SignedCertificate &, DistinguishedName &, ASNinteger &) override { return answer_; }
    int findBySubject(ASNsequenceList<SignedCertificate> &, DistinguishedName &, bool) override { return answer_; }
    int findByEmail(ASNsequenceList<SignedCertificate> &, const char *, bool) override { return answer_; }

private:
    int answer_;
};

// Read back after a call to see that the caller's setting is what it was before, even if the
// search changed it for a while.
int networkOption(ORVctx &ctx) { return ctx.cfgManager.getIntOption(ORVOPT_NO_NET); }

class SignerPath : public testing::Test {
protected:
    // The folder comes first because the server serves it. The server comes before the PKI because
    // starting it yields the port, and the port is written into the certificates' CRL addresses.
    static void SetUpTestSuite() {
        served = new orvalis::test::TempDir();
        // The fixture takes the process over as a raw pointer and ends it in TearDownTestSuite.
        server = crlpeers::httpServer(served->path(), port).release();
        pki = new TestPki(served->path(), crlpeers::localUrl(port, "/"));
    }
    static void TearDownTestSuite() {
        delete pki;
        delete server;
        delete served;
    }
    // Set for each test and taken back in TearDown, so that the shifted clock does not reach the
    // tests outside this fixture.
    void SetUp() override { orvSetClock(clockADayAhead); }
    void TearDown() override { orvSetClock(nullptr); }

    static orvalis::test::TempDir *served;
    static orvalis::test::PeerProcess *server;
    static int port;
    static TestPki *pki;
};

orvalis::test::TempDir *SignerPath::served = nullptr;
orvalis::test::PeerProcess *SignerPath::server = nullptr;
int SignerPath::port = 0;
TestPki *SignerPath::pki = nullptr;

// Runs the whole verification of a single certificate and compares the verdict with the report, so
// the two cannot drift apart unnoticed.
TEST_F(SignerPath, LoneCertificateVerdicts) {
    struct Row {
        const char *certificate;
        // Seconds from now at which the signature is taken to exist.
        std::int64_t timemark;
        int status;
        int reason;
        std::vector<std::string> report;
    };
    const std::string reasonOlder = orvReasonText(11);
    // The first two rows differ in the timemark alone. The CRL is issued at 3600 seconds: seen
    // from 60 it is newer and the certificate is good, seen from 7200 it is older and the verdict
    // drops to partial with reason 11. A revoked certificate makes the signature invalid, while a
    // CA on hold leaves it partial.
    const std::vector<Row> rows = {
        {"user", 60, SGN_OK, 0,
         {"<I>Certyfikat poprawnie zweryfikowany</I>", "<I>Podpis poprawnie zweryfikowany</I>",
          "<WeryfikacjaSciezkiCertyfikacji>", "<I>Budowanie ścieżki certyfikacji powiodło się</I>",
          "<I>Niekwalifikowany podpis elektroniczny</I>"}},
        {"user", 2 * kHour, SGN_PART_OK, 11,
         {"<W>Lista CRL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu</W>",
          "<W>Podpis niekompletnie zweryfikowany</W>", "<E>Powód: <I>" + reasonOlder + "</I></E>"}},
        {"userRevoked", 60, SGN_INV, 6,
         {"<E>Certyfikat unieważniony</E>", "<E>Podpis negatywnie zweryfikowany</E>"}},
        {"userUnderHold", 60, SGN_PART_OK, 15, {"<E>Certyfikat zawieszony</E>"}},
        // No CRL for the end entity (9, weight 60) outweighs the ARL that
        // expired before the timemark (14, weight 10).
        {"userNoCrl", 60, SGN_PART_OK, 9,
         {"<W>Brak listy CRL lub odpowiedzi OCSP niezbędnej do weryfikacji certyfikatu</W>",
          "<W>Lista ARL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu i przeterminowana</W>"}},
        {"userOrphan", 60, SGN_NOT_VER, 2,
         {"<I>Błąd podczas weryfikacji podpisu: </I><I>Brak możliwości zbudowania ścieżki certyfikatów</I>"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.certificate) + " at +" + std::to_string(row.timemark));
        // A context for each row, so that neither the report nor a remembered path of the row
        // before can answer for this one.
        ContextPtr ctx = pki->context();
        ASSERT_TRUE(ctx);
        SignatureVerifier verifier(ctx.get());
        CertInfo info;
        const ASNgenTime timemark = timeFromNow(row.timemark);
        // The decoded certificate is a temporary that lives until the end of this statement, which
        // covers the whole call.
        verifier.verifyCertificate(&info, pki->decoded(row.certificate).get(), &timemark, nullptr);
        EXPECT_EQ(info.status, row.status);
        EXPECT_EQ(info.reason, row.reason);
        const std::string report = reportOf(*ctx);
        // The search section is expected for every row, also for the one that ends without a path.
        EXPECT_NE(report.find("<PoszukiwanieCertyfikatuDoWeryfikacjiPodpisu><NumerSeryjny>"), std::string::npos);
        for (const std::string &text : row.report) EXPECT_NE(report.find(text), std::string::npos) << text;
    }
}

// The same path and the same CRL are judged twice. Data older than the given time lowers a
// signature to reason 11 and leaves a timestamp token untouched.
TEST_F(SignerPath, OlderRevocationDataIsNoFindingForATimestampToken) {
    ContextPtr ctx = pki->context();
    ASSERT_TRUE(ctx);
    SignatureVerifier verifier(ctx.get());
    CertificatePath path;
    int qualification = -1;
    // ASSERT, because the rest works on this path: "user", "ca" and "root", three certificates in
    // all.
    ASSERT_TRUE(verifier.buildCertificatePath(pki->decoded("user").get(), false, &path, qualification));
    EXPECT_EQ(qualification, 0);
    EXPECT_EQ(path.GetCount(), 3);
    // Two hours from now, an hour later than the CRL was issued.
    const ASNgenTime existence = timeFromNow(2 * kHour);
    for (const bool token : {true, false}) {
        SCOPED_TRACE(token ? "token" : "signature");
        ctx->resetCallState();
        // Both start at the good verdict. For a token they must still be there after the call, for
        // a signature the call has to lower them.
        int status = SGN_OK, reason = 0;
        verifier.verifyPathAtTime(&path, status, reason, qualification, &existence, nullptr, token, nullptr);
        EXPECT_EQ(status, token ? SGN_OK : SGN_PART_OK);
        EXPECT_EQ(reason, token ? 0 : 11);
        // The section is written for a signature only.
        EXPECT_EQ(reportOf(*ctx).find("<WeryfikacjaSciezkiCertyfikacji>") != std::string::npos, !token);
    }
}

// The issuer of "userAia" is absent from the database and from the message, so a path of three
// certificates proves that caAia was fetched over HTTP. That must happen with option 18 at 1 as
// well.
TEST_F(SignerPath, ASignerReachableOnlyOnlineIsFoundWhateverTheNetworkOption) {
    for (const int callerOption : {0, 1}) {
        SCOPED_TRACE("option 18 = " + std::to_string(callerOption));
        ContextPtr ctx = pki->context();
        ASSERT_TRUE(ctx);
        ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_NO_NET, callerOption), ORV_OK);
        SignatureVerifier verifier(ctx.get());
        SignerProperties properties;
        const auto signer = pki->decoded("userAia");
        properties.signedBy(*signer);
        // The set gets a copy of its own, made with new; the shared original stays with the test,
        // which compares it with the path below.
        properties.certificates.AddTail(new SignedCertificate(*signer));
        SigInfo info;
        EXPECT_TRUE(verifier.findSignerCertificate(&info, &properties));
        // The path has just been built, so it must not be marked as taken from the cache.
        EXPECT_FALSE(verifier.signerFromCache);
        // ASSERT guards the access to the head of the path on the next line.
        ASSERT_EQ(info.path.GetCount(), 3);
        EXPECT_TRUE(info.path.GetHead()->certificate == *signer);
        // The option must read as the caller left it, although the search with the option at 1 has
        // gone online.
        EXPECT_EQ(networkOption(*ctx), callerOption);
        const std::string report = reportOf(*ctx);
        EXPECT_NE(report.find("<PoszukiwanieCertyfikatuDoWeryfikacjiPodpisu><NumerSeryjny>"), std::string::npos);
        EXPECT_NE(report.find("<OdnalezionoCertyfikatDoWeryfikacjiPodpisu>"), std::string::npos);
        EXPECT_NE(report.find("<WystawionyDla>"), std::string::npos);
    }
}

// The counterpart of the test before: when a lone certificate is verified, the caller's option
// does bind the search for its issuer.
TEST_F(SignerPath, ALoneCertificateStaysOfflineWhenTheNetworkIsOff) {
    for (const int callerOption : {1, 0}) {
        SCOPED_TRACE("option 18 = " + std::to_string(callerOption));
        ContextPtr ctx = pki->context();
        ASSERT_TRUE(ctx);
        ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_NO_NET, callerOption), ORV_OK);
        SignatureVerifier verifier(ctx.get());
        CertInfo info;
        const ASNgenTime timemark = timeFromNow(60);
        verifier.verifyCertificate(&info, pki->decoded("userAia").get(), &timemark, nullptr);
        // Offline, caAia stays unknown and the verdict is "not verified" with reason 2, as for an
        // orphan. Online, the same certificate gets its full path.
        if (callerOption) {
            EXPECT_EQ(info.status, SGN_NOT_VER);
            EXPECT_EQ(info.reason, 2);
        } else {
            // Built online; the verdict on the CRLs is the revocation manager's.
            EXPECT_EQ(info.path.GetCount(), 3);
            EXPECT_NE(info.status, SGN_NOT_VER);
        }
        EXPECT_EQ(networkOption(*ctx), callerOption);
    }
}

// Tells two failures apart. With the certificate carried by the message the signer is known but
// "stray" is not, which is reason 2; without it the signer is not found at all, which is reason 1.
TEST_F(SignerPath, UnknownOrPathlessSigners) {
    ContextPtr ctx = pki->context();
    ASSERT_TRUE(ctx);
    struct Row {
        const char *signer;
        bool carried;
        int reason;
    } rows[] = {{"userOrphan", true, 2}, {"userOrphan", false, 1}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.carried ? "carried" : "absent");
        // A new verifier for each row, so the second one does not start with the certificate that
        // the first message brought.
        SignatureVerifier verifier(ctx.get());
        SignerProperties properties;
        const auto signer = pki->decoded(row.signer);
        properties.signedBy(*signer);
        if (row.carried) properties.certificates.AddTail(new SignedCertificate(*signer));
        SigInfo info;
        EXPECT_FALSE(verifier.findSignerCertificate(&info, &properties));
        EXPECT_EQ(info.status, SGN_NOT_VER);
        EXPECT_EQ(info.reason, row.reason);
    }
}

// Leaving by an exception must put the option back just as a normal return does. Each store error
// also has its own code: no memory becomes EORV_MEM and a database error EORV_DB.
TEST_F(SignerPath, TheNetworkOptionIsRestoredWhenTheSearchThrows) {
    const struct {
        int storeAnswer;
        int code;
    } rows[] = {{CertificateManager::kNoMemory, EORV_MEM}, {CertificateManager::kDatabaseError, EORV_DB}};
    for (const auto &row : rows)
        for (const int callerOption : {0, 1}) {
            SCOPED_TRACE(std::to_string(row.storeAnswer) + ", option 18 = " + std::to_string(callerOption));
            ContextPtr ctx = pki->context();
            ASSERT_TRUE(ctx);
            ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_NO_NET, callerOption), ORV_OK);
            FailingStore failing(row.storeAnswer);
            // The manager is handed the address of a local object, so the store must be removed
            // again before it goes.
            ASSERT_TRUE(ctx->certManager.addOperationStore(&failing));
            SignatureVerifier verifier(ctx.get());
            SignerProperties properties;
            // The message carries no certificate, so the signer has to be looked for in the
            // stores, where the failing one answers.
            properties.signedBy(*pki->decoded("user"));
            SigInfo info;
            try {
                verifier.findSignerCertificate(&info, &properties);
                // Reached if the search returns normally, which would mean that the store's error
                // was swallowed.
                ADD_FAILURE() << "no exception";
            } catch (const OrvApiException &e) {
                EXPECT_EQ(e.code, row.code);
            }
            // Read after the exception has been caught, when the unwinding that restores the
            // option is complete.
            EXPECT_EQ(networkOption(*ctx), callerOption);
            // Needed before the end of this pass: locals are destroyed in reverse order, so the
            // store goes before the context, which would be left with a dangling pointer.
            ctx->certManager.removeStore(&failing);
        }
}

// The verdict and the length of the path must be the same with and without the cache. The
// difference shows in the report, where a cached path leaves no search section, and in
// signerFromCache.
TEST_F(SignerPath, ASecondVerificationComesFromTheCacheWhileOptionTwentyThreeIsOn) {
    for (const int cache : {1, 0}) {
        SCOPED_TRACE("option 23 = " + std::to_string(cache));
        ContextPtr ctx = pki->context();
        ASSERT_TRUE(ctx);
        ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_CRT_CACHE, cache), ORV_OK);
        const auto user = pki->decoded("user");
        const ASNgenTime timemark = timeFromNow(60);
        {
            // The first pass fills the cache. Its verifier and result end with this block, so the
            // second pass can profit from nothing but what the context keeps.
            SignatureVerifier verifier(ctx.get());
            CertInfo info;
            verifier.verifyCertificate(&info, user.get(), &timemark, nullptr);
            ASSERT_EQ(info.status, SGN_OK);
        }
        // Empties the report but not the cache; otherwise the search section of the first pass
        // would still be found below.
        ctx->resetCallState();
        SignatureVerifier verifier(ctx.get());
        CertInfo info;
        verifier.verifyCertificate(&info, user.get(), &timemark, nullptr);
        EXPECT_EQ(info.status, SGN_OK);
        EXPECT_EQ(info.path.GetCount(), 3);
        // Compares two truths: the search section is missing exactly when the cache is on.
        EXPECT_EQ(reportOf(*ctx).find("Poszukiwanie") == std::string::npos, cache == 1) << reportOf(*ctx);

        // A signer of a message takes the same shortcut.
        ctx->resetCallState();
        SignatureVerifier signerVerifier(ctx.get());
        SignerProperties properties;
        properties.signedBy(*user);
        properties.certificates.AddTail(new SignedCertificate(*user));
        SigInfo signerInfo;
        EXPECT_TRUE(signerVerifier.findSignerCertificate(&signerInfo, &properties));
        EXPECT_EQ(signerVerifier.signerFromCache, cache == 1);
        EXPECT_EQ(signerInfo.path.GetCount(), 3);
    }
}

// A path verified for a time before its certificate's revocation is not
// taken from the cache for a later time.
TEST_F(SignerPath, ACachedPathOfACertificateRevokedSinceIsVerifiedAgain) {
    ContextPtr ctx = pki->context();
    ASSERT_TRUE(ctx);
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_CRT_CACHE, 1), ORV_OK);
    const auto user = pki->decoded("userRevokedLater");
    // The order matters: the good verdict at 60 seconds comes first and leaves its path in the
    // cache. The revocation takes effect after half an hour, so at one hour that path may not be
    // reused and the verdict must be invalid with reason 6.
    const struct {
        std::int64_t timemark;
        int status;
        int reason;
    } rows[] = {{60, SGN_OK, 0}, {kHour, SGN_INV, 6}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.timemark);
        // Clears the state of the call and keeps the cached path, which is the point of the second
        // row.
        ctx->resetCallState();
        SignatureVerifier verifier(ctx.get());
        CertInfo info;
        const ASNgenTime timemark = timeFromNow(row.timemark);
        verifier.verifyCertificate(&info, user.get(), &timemark, nullptr);
        EXPECT_EQ(info.status, row.status);
        EXPECT_EQ(info.reason, row.reason);
    }
}

// Builds paths by hand and has them reported without any verification, so that every pair of
// status and revocation check can be reached, also those that are hard to provoke with real
// certificates.
TEST_F(SignerPath, PathReportTexts) {
    struct Row {
        int status;
        int revocationCheck;
        // The two texts differ where a list is named: the end entity's findings speak of a CRL, a
        // CA's of an ARL.
        const char *endEntityText;
        const char *caText;
    };
    const Row rows[] = {
        {0, 0, "<W>Status certyfikatu niezdefiniowany</W>", "<W>Status certyfikatu niezdefiniowany</W>"},
        {0, 5, "<E>Nie powiodło się pobranie listy CRL niezbędnej do weryfikacji certyfikatu</E>",
         "<E>Nie powiodło się pobranie listy ARL niezbędnej do weryfikacji certyfikatu</E>"},
        {0, 3, "", ""},
        {1, 0, "", ""},
        {1, 1, "<I>Certyfikat poprawnie zweryfikowany</I>", "<I>Certyfikat poprawnie zweryfikowany</I>"},
        {1, 2, "<W>Brak listy CRL lub odpowiedzi OCSP niezbędnej do weryfikacji certyfikatu</W>",
         "<W>Brak listy ARL lub odpowiedzi OCSP niezbędnej do weryfikacji certyfikatu</W>"},
        {1, 3, "<W>Lista CRL lub odpowiedź OCSP przeterminowana</W>", "<W>Lista ARL lub odpowiedź OCSP przeterminowana</W>"},
        {1, 4, "<W>Lista CRL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu</W>",
         "<W>Lista ARL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu</W>"},
        {1, 6, "<W>Lista CRL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu i przeterminowana</W>",
         "<W>Lista ARL lub odpowiedź OCSP wcześniejsza niż data utworzenia podpisu i przeterminowana</W>"},
        {2, 1, "<E>Certyfikat unieważniony</E>", "<E>Certyfikat unieważniony</E>"},
        {3, 1, "<E>Certyfikat przeterminowany</E>", "<E>Certyfikat przeterminowany</E>"},
        {4, 1, "<E>Certyfikat przed okresem ważności</E>", "<E>Certyfikat przed okresem ważności</E>"},
        {5, 1, "<E>Certyfikat zawieszony</E>", "<E>Certyfikat zawieszony</E>"},
    };
    ContextPtr ctx = pki->context();
    ASSERT_TRUE(ctx);
    const auto user = pki->decoded("user");
    const auto ca = pki->decoded("ca");
    for (const Row &row : rows)
        for (const bool endEntity : {true, false}) {
            SCOPED_TRACE(std::to_string(row.status) + "/" + std::to_string(row.revocationCheck) +
                         (endEntity ? " end entity" : " CA"));
            CertificatePath path;
            auto *first = new CertificateItem();
            first->certificate = *user;
            // The certificate not under test gets the plain good result, whose text is an
            // information, so it adds no warning or error to the count below.
            first->status = endEntity ? row.status : WWC_OK;
            first->revocationCheck = endEntity ? row.revocationCheck : 1;
            path.AddTail(first);
            auto *second = new CertificateItem();
            second->certificate = *ca;
            second->status = endEntity ? WWC_OK : row.status;
            second->revocationCheck = endEntity ? 1 : row.revocationCheck;
            path.AddTail(second);
            ctx->resetCallState();
            reportCertificationPath(ctx.get(), &path);
            const std::string report = reportOf(*ctx);
            ASSERT_NE(report.find("<WeryfikacjaSciezkiCertyfikacji>"), std::string::npos);
            ASSERT_NE(report.find("</WeryfikacjaSciezkiCertyfikacji>"), std::string::npos);
            const std::string expected = endEntity ? row.endEntityText : row.caText;
            const std::string other = "<I>Certyfikat poprawnie zweryfikowany</I>";
            // Counts the warnings and errors in the whole report. Searching on from at + 1 steps
            // past the tag just found, without which the loops would not end.
            const std::size_t texts = [&] {
                std::size_t n = 0;
                for (std::size_t at = report.find("<W>"); at != std::string::npos; at = report.find("<W>", at + 1)) ++n;
                for (std::size_t at = report.find("<E>"); at != std::string::npos; at = report.find("<E>", at + 1)) ++n;
                return n;
            }();
            // A row without an expected text wants no warning and no error at all, so the count is
            // checked instead of a string.
            if (expected.empty()) {
                EXPECT_EQ(texts, 0u) << report;
            } else {
                EXPECT_NE(report.find(expected), std::string::npos) << report;
                // The other certificate's text is there too and names no list.
                EXPECT_NE(report.find(other), std::string::npos);
            }
        }
    // Failures of the path as a whole. They are reported even for a path without certificates,
    // since they depend on x509Failure and not on the items.
    const struct {
        int x509Failure;
        const char *text;
    } failures[] = {{1, "<E>Ścieżka nie spełnia wymagań polityk użytkownika</E>"},
                    {2, "<E>Błąd weryfikacji ścieżki X509</E>"}};
    for (const auto &failure : failures) {
        CertificatePath path;
        path.x509Failure = failure.x509Failure;
        ctx->resetCallState();
        reportCertificationPath(ctx.get(), &path);
        EXPECT_NE(reportOf(*ctx).find(failure.text), std::string::npos);
    }
    CertificatePath broken;
    auto *item = new CertificateItem();
    item->certificate = *user;
    // Lies outside the values 0 to 5 of the table above; such a status has no text and must raise
    // an exception.
    item->status = 7;
    broken.AddTail(item);
    EXPECT_THROW(reportCertificationPath(ctx.get(), &broken), VididException);
}

// The verdict of the one signature of `message` (attached, DER) unprotected
// on `ctx`, and the report of the call.
struct MessageVerdict {
    // Stays negative when the call yields no signature, so a missing result can't pass for a
    // verdict.
    int result = -1;
    int status = -1;
    int reason = -1;
    std::string report;
};

MessageVerdict verifyMessage(verifypki::VerifyPki &pki, ORVctx &ctx, const Bytes &message) {
    // Numbers the messages across all calls, so each gets files of its own: "message1.p7" and
    // "message1.p7.out", then "message2.p7" and so on.
    static int count = 0;
    const std::string in = pki.file("message" + std::to_string(++count) + ".p7");
    const std::string out = in + ".out";
    writeFile(in, message);
    MessageVerdict verdict;
    MsgInfo *list = nullptr;
    verdict.result = orvUnprotectMessageFile(&ctx, in.c_str(), out.c_str(), &list);
    // Taken whatever the result was, since the report also tells about failed calls.
    verdict.report = reportOf(ctx);
    if (list) {
        SigInfo *info = nullptr;
        // The signature's data belong to the list, so status and reason are copied out before the
        // list is deleted.
        if (orvGetMessageSignature(list, 0, &info) == 0 && info) {
            verdict.status = info->status;
            verdict.reason = info->reason;
        }
        orvDeleteObject(list);
    }
    return verdict;
}

// Signatures of openssl verified through the message layer: the signer's
// search and the verdict of its path.
TEST(SignerOfAMessage, VerdictsOfTheSignerAndItsPath) {
    using namespace verifypki;
    // These certificates name neither CRL nor OCSP addresses, so the revocation data are those
    // that the context installs.
    VerifyPki pki(PkiOptions{.distributionPoints = false, .ocsp = false});
    const Bytes content{'t', 'r', 'e', 's', 'c'};
    const struct {
        const char *name;
        // Points at a member of pki, which is declared first and therefore outlives the table.
        const Issued *signer;
        bool withChain;
        // Also decides whether the CRLs are installed, because they need the intermediate in the
        // store.
        bool intermediateInStore;
        // The setting of option 47. In the rows without a path, 1 changes the reason from 2 to 24,
        // while 0 and 2 both leave it at 2.
        int valueWithoutPath;
        int status;
        int reason;
        std::vector<std::string> report;
        // Further options for openssl, empty in the rows that leave them out. One row uses
        // -nocerts to keep the signer's certificate out of the message.
        std::vector<std::string> options = {};
    } rows[] = {
        {"revoked signer", &pki.revoked, true, true, 0, SGN_INV, 6,
         {"<WeryfikacjaSciezkiCertyfikacji>", "<E>Certyfikat unieważniony</E>",
          "Podpis negatywnie zweryfikowany"}},
        {"signer on hold", &pki.onHold, true, true, 0, SGN_PART_OK, 15, {"<E>Certyfikat zawieszony</E>"}},
        // The intermediate is neither carried nor stored: found, but no path.
        {"no path, option 47 off", &pki.ec, false, false, 0, SGN_NOT_VER, 2,
         {"<I>Błąd podczas weryfikacji podpisu: </I><I>Brak możliwości zbudowania ścieżki certyfikatów</I>"}},
        {"no path, option 47 = 2", &pki.ec, false, false, 2, SGN_NOT_VER, 2, {}},
        {"no path, option 47 on", &pki.ec, false, false, 1, SGN_NOT_VER, 24,
         {"<E>Powód: <I>" + std::string(orvReasonText(24)) + "</I></E>"}},
        // No certificate to check the value with.
        {"signer not carried, option 47 on", &pki.ec, false, false, 1, SGN_NOT_VER, 1,
         {"<E>Powód: <I>" + std::string(orvReasonText(1)) + "</I></E>"}, {"-nocerts"}},
        // The intermediate's CRL cannot be installed without it: no CRL for the signer.
        {"path carried by the message", &pki.ec, true, false, 1, SGN_PART_OK, 9,
         {"<I>Budowanie ścieżki certyfikacji powiodło się</I>", "<I>Niekwalifikowany podpis elektroniczny</I>"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A context for each row, since the rows differ in what the store holds and in option 47.
        ContextPtr ctx = pki.context(
            ContextOptions{.intermediateInStore = row.intermediateInStore, .installCrls = row.intermediateInStore});
        ASSERT_TRUE(ctx);
        ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_VALUE_WITHOUT_PATH, row.valueWithoutPath), ORV_OK);
        const MessageVerdict verdict =
            verifyMessage(pki, *ctx, pki.sign(*row.signer, content, joined({kAttached, row.options}), row.withChain));
        // A bad verdict is no failure of the call: the result stays within this bound and the
        // verdict is read from the signature's status.
        EXPECT_LE(verdict.result, 10);
        EXPECT_EQ(verdict.status, row.status);
        EXPECT_EQ(verdict.reason, row.reason);
        // The search is reported even if the message carries no certificate to be found.
        EXPECT_NE(verdict.report.find("<PoszukiwanieCertyfikatuDoWeryfikacjiPodpisu><NumerSeryjny>"),
                  std::string::npos);
        for (const std::string &text : row.report) EXPECT_NE(verdict.report.find(text), std::string::npos) << text;
    }
}

// A timestamp token's signer: found by issuer and serial with no key usage
// asked, and the token's wording of the qualification and of a failure.
TEST(SignerOfAMessage, TimestampSignerTexts) {
    using namespace verifypki;
    VerifyPki pki(PkiOptions{.distributionPoints = false, .ocsp = false});
    // The intermediate alone decides between the two outcomes: with it in the store the path is
    // complete, without it the signer is found but leads nowhere.
    for (const bool intermediateInStore : {true, false}) {
        SCOPED_TRACE(intermediateInStore ? "with path" : "without path");
        ContextPtr ctx = pki.context(
            ContextOptions{.intermediateInStore = intermediateInStore, .installCrls = intermediateInStore});
        ASSERT_TRUE(ctx);
        ctx->resetCallState();
        SignatureVerifier verifier(ctx.get());
        const auto tsa = decoded(pki.tsa);
        // Puts the certificate into the verifier's own store, so the search by issuer and serial
        // can find it without a message.
        verifier.store.add(tsa);
        CertificatePath path;
        int qualification = -1;
        // Starts as true so that the case with a path shows the call clearing it; the value -1
        // above does the same for the qualification.
        bool foundButNoPath = true;
        const bool built = verifier.searchSignerAndPath(tsa->tbsCertificate.issuer, tsa->tbsCertificate.serialNumber,
                                                        true, &path, qualification, foundButNoPath);
        EXPECT_EQ(built, intermediateInStore);
        EXPECT_EQ(foundButNoPath, !intermediateInStore);
        const std::string report = reportOf(*ctx);
        if (intermediateInStore) {
            EXPECT_EQ(qualification, 0);
            EXPECT_NE(report.find("<I>Znacznik czasu wystawiony przez zwykły podmiot</I>"), std::string::npos);
        } else {
            EXPECT_NE(report.find("<I>Błąd weryfikacji znacznika czasu</I><I>Brak możliwości zbudowania ścieżki "
                                  "certyfikatów</I>"),
                      std::string::npos);
        }
        // Holds for both outcomes: the wording meant for signatures must not turn up in a token's
        // report.
        EXPECT_EQ(report.find("podpis elektroniczny"), std::string::npos);
    }
}

}  // namespace
