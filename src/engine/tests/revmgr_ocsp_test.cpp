// The OCSP client of the revocation manager against `openssl ocsp -index`
// responders: which responders may answer for a certificate (each row also
// put to `openssl ocsp -respin` with the same trust), where responses come
// from and in which order, the retries and the envelope checks.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "libcms/ocspreq.h"
#include "libcms/ocspresp.h"
#include "src/base/lasterrortext.h"
#include "src/core/orvclock.h"
#include "src/engine/apiexception.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/revmgr.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/stores/lcrtstore.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using orvalis::test::Bytes;
using orvalis::test::OpensslCert;
using orvalis::test::PeerProcess;

// Hash identifier as prepareOCSPRequest takes it: in the request test below openssl prints a
// request made with 1 as sha1 and one made with 3 as sha256.
constexpr std::int32_t kSha1 = 1;
// Has to agree with the -subj given to `ca` in Pki, because the server entries tie a configured
// responder to the issuer by this name.
constexpr const char *kCaName = "CN=OCSP Test CA";
// Expiry column of the openssl index files, in the YYMMDDHHMMSSZ form. Both the responders' index
// and the CRL's index use it.
const std::string kIndexExpiry = "301231235959Z";

// The engine clock: the system clock moved by `clockShift` seconds; the
// retry waits are recorded and take `realWaitMs` of real time each.
std::atomic<std::int64_t> clockShift{0};
// At zero a requested wait is recorded and returns at once, so the 1, 2 and 4 s waits cost the
// tests no time.
std::atomic<int> realWaitMs{0};
// Held around the push_back only; the tests read and clear `waits` between lookups, without it.
std::mutex waitsLock;
std::vector<int> waits;

// The real clock keeps running underneath, so the shift is a constant distance from the responder
// processes, which read the unshifted system clock. A shift of 3 makes a fresh answer look about 3
// s old.
std::int64_t shiftedClock() { return static_cast<std::int64_t>(std::time(nullptr)) + clockShift; }

void recordingWait(std::int32_t milliseconds) {
    {
        // The inner scope gives the lock back before the sleep below, so the lock is not held for
        // the length of a wait.
        std::lock_guard<std::mutex> hold(waitsLock);
        waits.push_back(milliseconds);
    }
    // Sleeping for real moves the responder's clock on while the shift stays the same, and that is
    // how a later answer can become new enough.
    if (realWaitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(realWaitMs.load()));
}

// Answers every POST with an OCSPResponse of the status its path names
// ("/3" tryLater), "/bytes" a successful one without response bytes. Each
// path asked is written to stdout.
const char kScriptedResponder[] = R"PY(
import http.server, sys
port = int(sys.argv[1])
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'
    def do_POST(self):
        self.rfile.read(int(self.headers.get('Content-Length', '0')))
        sys.stdout.write(self.path + '\n'); sys.stdout.flush()
        name = self.path.strip('/')
        status = 0 if name == 'bytes' else int(name)
        body = bytes.fromhex('30030a01') + bytes([status])
        self.send_response(200)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args): pass
http.server.HTTPServer(('127.0.0.1', port), Handler).serve_forever()
)PY";

// `openssl ocsp` answering from the CA's index, signed by `signer`.
class Responder {
public:
    // Starts the process and returns once its stderr announces that it is listening, so the first
    // query of a test does not meet a closed port. `options` are plain openssl switches put after
    // the common ones.
    Responder(const fs::path &index, const OpensslCert &ca, const OpensslCert &signer,
              const std::vector<std::string> &options = {}) {
        port = orvalis::test::freeLoopbackPort();
        // With -ignore_err the responder goes on serving after a malformed request instead of
        // ending, which matters because one process serves the whole suite.
        std::vector<std::string> argv{"openssl", "ocsp", "-index", index.string(), "-port", std::to_string(port),
                                      "-CA", ca.certPem.string(), "-rsigner", signer.certPem.string(), "-rkey",
                                      signer.keyPem.string(), "-ignore_err"};
        argv.insert(argv.end(), options.begin(), options.end());
        process = std::make_unique<PeerProcess>(argv);
        // Polls 200 times at 50 ms, so the start may take up to about 10 s. The loop goes on while
        // the announcement is absent, and the check below then tells an ended process from a
        // running one.
        for (int i = 0; i < 200 && process->err().find("waiting for OCSP client connections") == std::string::npos;
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!process->running()) throw std::runtime_error("openssl ocsp ended: " + process->err());
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

    int port = 0;
    std::unique_ptr<PeerProcess> process;
};

// A CA with users 7 (good) and 8 (revoked), its responders, another CA and
// a CA of the same name with a key of its own, each with a delegated
// responder, and the scripted responder.
struct Pki {
    // The order matters: keys and certificates come first, then the index and PEM files, and the
    // responders last, since their command lines name those files.
    Pki() {
        const fs::path d = dir.path();
        const auto key = [&](const std::string &name) {
            return orvalis::test::opensslGenKey(d, name, {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        };
        // The authority key identifier is put into every certificate issued here because a request
        // built without the issuer's certificate takes the issuer key hash from it.
        const auto issued = [&](const std::string &name, const std::string &cn, const std::string &serial,
                                const OpensslCert &issuer, const std::string &extensions) {
            return orvalis::test::opensslIssued(d, name, key(name), cn, serial, issuer,
                                                "authorityKeyIdentifier = keyid\n" + extensions);
        };
        // The extended key usage by which a CA delegates OCSP signing. `noPurpose` is issued
        // without it and is otherwise an ordinary certificate of the same CA.
        const std::string delegation = "extendedKeyUsage = OCSPSigning\n";
        ca = orvalis::test::opensslSelfSigned(d, "ca", key("ca"), {"-subj", "/CN=OCSP Test CA"});
        user = issued("user", "User", "7", ca, "");
        revoked = issued("revoked", "Revoked", "8", ca, "");
        delegated = issued("delegated", "OCSP Responder", "100", ca, delegation);
        // Carries id-pkix-ocsp-nocheck. The CRL below revokes this certificate as well, so
        // accepting its answers shows that its revocation was not looked up.
        noCheck = issued("nocheck", "OCSP Responder NoCheck", "101", ca, delegation + "noCheck = ignored\n");
        // Differs from `delegated` in name, key and serial only; what makes it unacceptable is the
        // CRL entry for serial 102, once that CRL is in the database.
        unchecked = issued("unchecked", "OCSP Responder Revoked", "102", ca, delegation);
        noPurpose = issued("nopurpose", "Not A Responder", "103", ca, "");
        otherCa = orvalis::test::opensslSelfSigned(d, "other", key("other"), {"-subj", "/CN=Other CA"});
        otherResponder = issued("otherresp", "Other Responder", "200", otherCa, delegation);
        // Same subject as `ca` but another key, so a comparison of names alone would take its
        // responder for one of the real CA.
        twinCa = orvalis::test::opensslSelfSigned(d, "twin", key("twin"), {"-subj", "/CN=OCSP Test CA"});
        twinResponder = issued("twinresp", "Twin Responder", "300", twinCa, delegation);

        index = d / "index.txt";
        std::string lines;
        // The index holds serials in hexadecimal: 07 is the user, and 64, 65, 66 and 67 are the
        // decimal 100 to 103 of the four responder certificates. The revocation column between the
        // two tabs stays empty for a valid entry.
        for (const char *serial : {"07", "64", "65", "66", "67"})
            lines += "V\t" + kIndexExpiry + "\t\t" + serial + "\tunknown\t/CN=serial " + serial + "\n";
        // Serial 8 is the one the responders report as revoked. A certificate issued later with
        // the same serial gets the same answer, because the lookup goes by serial.
        lines += "R\t" + kIndexExpiry + "\t250101000000Z,keyCompromise\t08\tunknown\t/CN=Revoked\n";
        orvalis::test::writeFile(index, lines);
        // All three CAs go into one file, so when openssl refuses a response the cause is not a
        // missing trust anchor.
        trustedPem = d / "trusted.pem";
        orvalis::test::writeFile(trustedPem, ca.pem + otherCa.pem + twinCa.pem);
        // The CA's CRL revokes both responders 101 and 102.
        orvalis::test::OpensslCrlIssuer crls(d / "crls", ca);
        // Written before issue() so that the CRL contains both entries. 65 and 66 are the
        // hexadecimal forms of 101 and 102. The responders' own index lists the same two as valid,
        // so their revocation shows in this CRL alone.
        orvalis::test::writeFile(d / "crls" / "index.txt",
                                 "R\t" + kIndexExpiry + "\t250101000000Z\t65\tunknown\t/CN=OCSP Responder NoCheck\n"
                                 "R\t" + kIndexExpiry + "\t250101000000Z\t66\tunknown\t/CN=OCSP Responder Revoked\n");
        respondersCrl = crls.issue();
        // Gives openssl the certificates of responders that send none with their answer, as the
        // store in the first test does for the engine.
        respondersPem = d / "responders.pem";
        orvalis::test::writeFile(respondersPem, delegated.pem + otherResponder.pem);

        bySelf = std::make_unique<Responder>(index, ca, ca);
        byDelegate = std::make_unique<Responder>(index, ca, delegated);
        // -resp_key_id identifies the responder by the hash of its key instead of its name, which
        // takes the engine through the other form of responder ID.
        byKeyId = std::make_unique<Responder>(index, ca, delegated, std::vector<std::string>{"-resp_key_id"});
        // With -resp_no_certs the answer carries no certificate, so the verifier has to find the
        // signer elsewhere by the key hash.
        byKeyIdUncarried = std::make_unique<Responder>(
            index, ca, delegated, std::vector<std::string>{"-resp_key_id", "-resp_no_certs"});
        byNoCheck = std::make_unique<Responder>(index, ca, noCheck);
        byUnchecked = std::make_unique<Responder>(index, ca, unchecked);
        byNoPurpose = std::make_unique<Responder>(index, ca, noPurpose);
        byOther = std::make_unique<Responder>(index, ca, otherResponder);
        // Another CA's responder that is named but not carried: it can be found by name in a
        // store, and must still be refused after it was found.
        byOtherUncarried =
            std::make_unique<Responder>(index, ca, otherResponder, std::vector<std::string>{"-resp_no_certs"});
        byTwin = std::make_unique<Responder>(index, ca, twinResponder);
        // -nmin 1 sets nextUpdate one minute after thisUpdate. The expiry tests need that field.
        shortLived = std::make_unique<Responder>(index, ca, ca, std::vector<std::string>{"-nmin", "1"});

        orvalis::test::writeFile(d / "scripted.py", std::string(kScriptedResponder));
        // The lambda builds the command line for the port it is offered, and scriptedPort keeps
        // the port for scriptedUrl().
        scripted = PeerProcess::onFreePort(
            [&](int port) {
                return std::vector<std::string>{"/usr/bin/python3", (d / "scripted.py").string(),
                                                std::to_string(port)};
            },
            scriptedPort);
    }

    // The path selects the answer: "/3" gives status 3, and "/0" gives status 0 without response
    // bytes, the same body as "/bytes".
    std::string scriptedUrl(const std::string &path) const {
        return "http://127.0.0.1:" + std::to_string(scriptedPort) + path;
    }

    // A user certificate of serial 7 whose AIA names `urls` as responders.
    OpensslCert userWithAia(const std::string &name, const std::vector<std::string> &urls) {
        std::string access = "authorityInfoAccess = ";
        // The order of `urls` is kept, and the tests rely on it. Two addresses a and b give
        // "OCSP;URI:a,OCSP;URI:b"; the comma is added from the second one on.
        for (std::size_t i = 0; i < urls.size(); ++i) access += (i ? "," : "") + ("OCSP;URI:" + urls[i]);
        return orvalis::test::opensslIssued(
            dir.path(), name, orvalis::test::opensslGenKey(dir.path(), name, {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}),
            "User", "7", ca, "authorityKeyIdentifier = keyid\n" + access + "\n");
    }

    // What `openssl ocsp -respin` says of `der` for `serial` with all three CAs trusted.
    std::string opensslVerdict(const Bytes &der, const std::string &serial) {
        // One file is reused, so each verdict overwrites the response of the one before.
        const fs::path file = dir.file("verdict.der");
        orvalis::test::writeFile(file, der);
        // No CRL is passed, so openssl judges the signature and the signer's authority but not
        // whether the signer is revoked.
        const auto r = orvalis::test::runCommand({"openssl", "ocsp", "-respin", file.string(), "-CAfile",
                                                  trustedPem.string(), "-verify_other", respondersPem.string(),
                                                  "-issuer", ca.certPem.string(), "-serial", serial});
        // Both streams are joined because openssl splits its result and its diagnostics between
        // them, and the caller searches for one phrase.
        return r.out + r.err;
    }

    // Declared first and therefore destroyed last, so the directory outlives the processes that
    // were started on its files.
    orvalis::test::TempDir dir;
    OpensslCert ca, user, revoked, delegated, noCheck, unchecked, noPurpose;
    OpensslCert otherCa, otherResponder, twinCa, twinResponder;
    fs::path index, trustedPem, respondersPem;
    Bytes respondersCrl;
    std::unique_ptr<Responder> bySelf, byDelegate, byKeyId, byKeyIdUncarried, byNoCheck, byUnchecked, byNoPurpose,
        byOther, byOtherUncarried, byTwin, shortLived;
    std::unique_ptr<PeerProcess> scripted;
    int scriptedPort = 0;
};

// Shared by the whole suite because generating the keys and starting a dozen processes is slow.
// The scripted responder's output therefore grows from test to test.
Pki *pki = nullptr;

// A failed decode is recorded by the non-fatal EXPECT and the function still returns, so the
// calling test goes on to its own checks.
SignedCertificate decoded(const OpensslCert &cert) {
    SignedCertificate out;
    EXPECT_GT(out.readFrom(cert.der, 0), 0);
    return out;
}

class Ocsp : public testing::Test {
protected:
    // Runs once before the first test; the tests then share the running responders, and each one
    // makes a context of its own.
    static void SetUpTestSuite() { pki = new Pki; }
    static void TearDownTestSuite() {
        delete pki;
        pki = nullptr;
    }

    // The clock hooks and the reset values are in place before open(), so the context works on the
    // test clock from its creation.
    void SetUp() override {
        orvSetClock(shiftedClock);
        orvSetClockWait(recordingWait);
        clockShift = 0;
        realWaitMs = 0;
        waits.clear();
        open({});
    }
    void TearDown() override {
        // The context goes before the hooks are removed, so whatever it does while closing still
        // sees the test clock.
        ctx.reset();
        orvSetClock(nullptr);
        orvSetClockWait(nullptr);
    }

    // A context over an in-memory database with `servers`, the three CAs as
    // trust points and OCSP on.
    void open(const std::vector<ServerEntry> &servers) {
        // The profile is owned here until release() hands it to orvInitEx below.
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        profile->dbConfig->setParam("dbtype", "w pamieci");
        for (const ServerEntry &entry : servers) profile->addSrv(entry);
        ORVctx *created = nullptr;
        // A fatal assertion leaves only this helper, not the calling test.
        ASSERT_EQ(orvInitEx(&created, profile.release()), ORV_OK);
        // A second open() within a test replaces the context here, and the old cache, temporary
        // responses and servers go with it.
        ctx.reset(created);
        // All three CAs are trusted, so the tests that refuse another CA's responder depend on the
        // authorisation rule and not on a lack of trust.
        for (const OpensslCert *anchor : {&pki->ca, &pki->otherCa, &pki->twinCa})
            ctx->keyManager.certificateList.AddTail(
                new SignedCertificateWithDesc(std::make_shared<SignedCertificate>(decoded(*anchor)), 1));
        // Set on every open(), so a test that wants OCSP off has to change the option after it.
        ctx->cfgManager.setOption(ORVOPT_USE_OCSP, 1, true);
        issuer = decoded(pki->ca);
    }

    // The reference belongs to the current context and is invalid after the next open() or a reset
    // of `ctx`.
    RevocationManager &manager() { return ctx->revManager; }
    // Entries pile up over a test, so a check that some text is absent needs reportBuffer.Clear()
    // before the call it examines.
    std::string report() { return crlpeers::reportText(ctx->reportBuffer); }

    // The envelope the responder at `url` gives for `cert`, asked with `hash`.
    bool fetch(const std::string &url, SignedCertificate &cert, OCSPResponse &envelope, std::int32_t hash = kSha1) {
        // Goes around the lookup: no cache, retry or verification takes part. The tests use it to
        // get one genuine answer, which they then change, date or feed in themselves.
        OCSPRequest request;
        if (!manager().prepareOCSPRequest(cert, &issuer, request, hash)) return false;
        return ctx->netManager.queryForOcsp(url, nullptr, true, request, envelope) == 0;
    }

    // Runs the full lookup, so despite the name a temporary response or a cached one is taken
    // before the network. The `false` after the two empty arguments allows the network; passing
    // true there limits the lookup to the temporary store.
    std::shared_ptr<BasicOCSPResponse> fromNetwork(SignedCertificate &cert, SignedCertificate *issuerCert,
                                                   bool checkThisUpdate = false) {
        return manager().getValidAndVerifiedOcspResponse(cert, issuerCert, nullptr, checkThisUpdate, {}, {}, false,
                                                         nullptr, nullptr);
    }

    crlpeers::ContextPtr ctx;
    SignedCertificate issuer;
};

// ------------------------------------------------------------- responders

TEST_F(Ocsp, WhoMayAnswerForTheCertificate) {
    // The two verdicts are kept apart because they differ in two rows: the revoked responder,
    // whose CRL openssl is not given, and the responder answering for itself, which the engine
    // refuses and openssl takes.
    const struct Row {
        const char *what;
        Responder *responder;
        const OpensslCert *checked;
        bool responderInStore;  // the responder's certificate reachable without being carried
        bool responderCrl;      // the CA's CRL revoking the responders 101 and 102 in the database
        bool accepted;
        bool opensslAccepts;
        const char *entry;  // in the report
    } rows[] = {
        {"signed by the CA", pki->bySelf.get(), &pki->user, false, false, true, true, " została pozytywnie zweryfikowana"},
        {"revoked, signed by the CA", pki->bySelf.get(), &pki->revoked, false, false, true, true,
         " została pozytywnie zweryfikowana"},
        {"delegated responder of the CA", pki->byDelegate.get(), &pki->user, false, false, true, true,
         " została pozytywnie zweryfikowana"},
        {"delegated, named by key hash", pki->byKeyId.get(), &pki->user, false, false, true, true,
         " została pozytywnie zweryfikowana"},
        {"delegated, by key hash, not carried", pki->byKeyIdUncarried.get(), &pki->user, true, false, true, true,
         " została pozytywnie zweryfikowana"},
        {"id-pkix-ocsp-nocheck: its revocation is not checked", pki->byNoCheck.get(), &pki->user, false, true, true,
         true, " została pozytywnie zweryfikowana"},
        {"a revoked responder without nocheck", pki->byUnchecked.get(), &pki->user, false, true, false, true,
         "Weryfikacja odpowiedzi OCSP nie powiodła się"},
        {"a certificate of the CA without OCSPSigning", pki->byNoPurpose.get(), &pki->user, false, false, false, false,
         "nie należy do serwera OCSP autoryzowanego dla tego wystawcy certyfikatów."},
        {"another CA's responder", pki->byOther.get(), &pki->user, false, false, false, false,
         "nie należy do serwera OCSP autoryzowanego dla tego wystawcy certyfikatów."},
        {"another CA's responder, found by name", pki->byOtherUncarried.get(), &pki->user, true, false, false, false,
         "nie należy do serwera OCSP autoryzowanego dla tego wystawcy certyfikatów."},
        {"a responder of a CA of the same name", pki->byTwin.get(), &pki->user, false, false, false, false,
         "nie należy do serwera OCSP autoryzowanego dla tego wystawcy certyfikatów."},
        {"the responder answering for itself", pki->byDelegate.get(), &pki->delegated, false, false, false, true,
         "Zakłada się, że odpowiedź została negatywnie zweryfikowana"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A new context for every row, so that a response cached or a CRL inserted by an earlier
        // row cannot decide this one.
        open({});
        LCertificateStore store;
        // Both responders are added whichever one the row uses, so the engine has to pick the
        // right certificate by the responder ID.
        if (row.responderInStore)
            for (const OpensslCert *c : {&pki->delegated, &pki->otherResponder})
                store.add(std::make_shared<SignedCertificate>(decoded(*c)));
        ctx->certManager.addContextStore(&store);
        // The CRL is inserted for the rows of responders 101 and 102 only. The first must be
        // accepted in spite of it, the second refused because of it.
        if (row.responderCrl) {
            SignedCertRevList crl;
            ASSERT_GT(crl.readFrom(pki->respondersCrl, 0), 0);
            ASSERT_EQ(manager().insert(crl), 0);
        }
        SignedCertificate cert = decoded(*row.checked);
        OCSPResponse envelope;
        // The answer is fetched once and judged twice, by openssl from its encoding and by the
        // engine from the decoded object.
        ASSERT_TRUE(fetch(row.responder->url(), cert, envelope));
        Bytes der;
        ASSERT_GT(envelope.encode(der), 0);
        std::string serial;
        cert.tbsCertificate.serialNumber.getHex(serial, true);
        // The 0x prefix matters because openssl reads a bare serial as decimal: 100 is 64 in
        // hexadecimal and would otherwise be looked up as 64. The phrase concerns the response
        // only, so it also appears for a revoked certificate.
        EXPECT_EQ(pki->opensslVerdict(der, "0x" + serial).find("Response verify OK") != std::string::npos,
                  row.opensslAccepts);

        auto basic = std::make_shared<BasicOCSPResponse>();
        ASSERT_TRUE(manager().checkOcspResponse(envelope, *basic));
        // Added as if the signature had brought it. The context has no configured server and these
        // certificates name no responder, so when this response is refused the lookup has nothing
        // else to return.
        manager().addTmpOcspResponse(basic);
        std::shared_ptr<BasicOCSPResponse> got = manager().getValidAndVerifiedOcspResponse(
            cert, &issuer, nullptr, false, {}, {}, false, nullptr, nullptr);
        EXPECT_EQ(got != nullptr, row.accepted) << report();
        // Checked for refused rows too, so that a refusal for some other reason does not pass as
        // the expected one.
        EXPECT_NE(report().find(row.entry), std::string::npos) << report();
        if (got) {
            EXPECT_NE(report().find("Znaleziono odpowiedź OCSP w podpisie archiwalnym."), std::string::npos);
            SingleResponse *single = nullptr;
            bool tooEarly = false;
            // producedAt is taken as the time asked for so that the time window cannot interfere
            // with reading the status.
            const ASNgenTime at(got->tbsResponseData.producedAt);
            ASSERT_TRUE(manager().findSingleResponse(at, false, cert, &issuer, *got, &single, tooEarly, 0));
            // The index follows the order of the CertStatus choice: 0 is good and 1 is revoked.
            EXPECT_EQ(single->certStatus.chosenIndex(), row.checked == &pki->revoked ? 1 : 0);
        }
        manager().clearPending();
        // The context holds the address of `store`, so it is destroyed here, before the store goes
        // out of scope.
        ctx.reset();
    }
}

// Calls verifyOcspResponder directly and looks at what it leaves behind: the certificates in the
// response and the entry in the cache.
TEST_F(Ocsp, NocheckResponderPathElementsAreMarkedValid) {
    SignedCertificate cert = decoded(pki->user);
    OCSPResponse envelope;
    ASSERT_TRUE(fetch(pki->byNoCheck->url(), cert, envelope));
    BasicOCSPResponse basic;
    ASSERT_TRUE(manager().checkOcspResponse(envelope, basic));
    ASNgenTime now;
    now.setNow();
    EXPECT_EQ(manager().verifyOcspResponder(cert, &issuer, basic, &now, {}, {}, true, nullptr), 0) << report();
    // The responder's path (responder, CA) adds nothing: the responder is
    // carried already, the anchor is left out.
    ASSERT_TRUE(basic.certsPresent);
    EXPECT_EQ(basic.certs.inner.GetCount(), 1);
    // The verified response is cached for the certificate.
    Bytes key;
    // The cache is keyed by the full encoding of the checked certificate, not by its serial
    // number.
    ASSERT_GT(cert.encode(key), 0);
    EXPECT_EQ(manager().ocspCache.count(key), 1u);

    // Past the responder's validity (30 days) its answers are not taken.
    manager().clearOcspCache();
    // The cache is emptied first so that the last check can show that a refused answer is not
    // stored. 40 days is past the 30 days of the responder's certificate.
    clockShift = 40 * 86400;
    ASNgenTime later;
    const std::time_t at = static_cast<std::time_t>(shiftedClock());
    std::tm broken{};
    gmtime_r(&at, &broken);
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    later.setTime(broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour, broken.tm_min,
                  broken.tm_sec);
    EXPECT_EQ(manager().verifyOcspResponder(cert, &issuer, basic, &later, {}, {}, true, nullptr), 11);
    EXPECT_TRUE(manager().ocspCache.empty());
}

// ------------------------------------------------------------ time windows

TEST_F(Ocsp, TimeWindowsOfTheSingleResponse) {
    // One response is judged at several times. Moving the time asked for replaces waiting and
    // keeps the rows independent of the speed of the test.
    SignedCertificate cert = decoded(pki->user);
    OCSPResponse envelope;
    ASSERT_TRUE(fetch(pki->shortLived->url(), cert, envelope));
    BasicOCSPResponse basic;
    ASSERT_TRUE(manager().checkOcspResponse(envelope, basic));
    // A reference into the list inside `basic`, used for the base time of every row.
    SingleResponse &single = *basic.tbsResponseData.responses.GetHead();
    ASSERT_TRUE(single.nextUpdatePresent);
    // The shift goes through seconds since the epoch, so adding an hour or taking off 5 s carries
    // correctly over minute, hour and day boundaries.
    const auto shifted = [](const ASNgenTime &base, int seconds) {
        X509time t(24);
        t.setFromGeneralizedTime(base);
        const std::time_t raw = static_cast<std::time_t>(t.toTimeT(true) + seconds);
        std::tm broken{};
        gmtime_r(&raw, &broken);
        ASNgenTime out;
        out.setTime(broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour, broken.tm_min,
                    broken.tm_sec);
        return out;
    };
    // With checkThisUpdate the answer must be later than the time asked for; an equal time is not
    // enough. An answer 3 s short with a tolerance of 7 sets tooEarly, meaning that asking again
    // may help. At 8 s short it is refused without the flag, and at -5 it is found.
    const struct {
        const char *what;
        int offset;  // of the verification time from thisUpdate
        bool checkThisUpdate;
        int tolerance;
        bool found;
        bool tooEarly;
        const char *warning;
    } rows[] = {
        {"within the window", 10, false, 0, true, false, nullptr},
        {"after nextUpdate: used, with a warning", 3600, false, 0, true, false, "Odpowiedź OCSP jest przeterminowana"},
        {"thisUpdate equal to the time asked for", 0, true, 1, false, true,
         "Odpowiedź OCSP jest wcześniejsza niż czas na który weryfikowany jest podpis"},
        {"3 s early, tolerance 7 s", 3, true, 7, false, true, "Data na który weryfikowany jest podpis: "},
        {"8 s early, tolerance 7 s", 8, true, 7, false, false, "Koniec okresu ważności OCSP: "},
        {"produced after the time asked for", -5, true, 7, true, false, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        report();
        // Cleared for every row so that a warning found below comes from this call.
        ctx->reportBuffer.Clear();
        bool tooEarly = false;
        EXPECT_EQ(manager().findSingleResponse(shifted(single.thisUpdate, row.offset), row.checkThisUpdate, cert,
                                               &issuer, basic, nullptr, tooEarly, row.tolerance),
                  row.found);
        EXPECT_EQ(tooEarly, row.tooEarly);
        if (row.warning) {
            EXPECT_NE(report().find(row.warning), std::string::npos) << report();
        }
    }
    // Another certificate's serial number matches no single response.
    SignedCertificate other = decoded(pki->revoked);
    bool tooEarly = false;
    EXPECT_FALSE(manager().findSingleResponse(single.thisUpdate, false, other, &issuer, basic, nullptr, tooEarly, 0));
}

// An answer dated after the engine's clock, beyond a few minutes of skew, is
// no evidence of the status, wherever it comes from.
TEST_F(Ocsp, AnswersDatedAfterTheClockAreNotUsed) {
    // Fetched with no shift, so the response carries about the real time; moving the engine's
    // clock back then makes it look dated in the future.
    SignedCertificate cert = decoded(pki->user);
    OCSPResponse envelope;
    ASSERT_TRUE(fetch(pki->bySelf->url(), cert, envelope));
    auto basic = std::make_shared<BasicOCSPResponse>();
    ASSERT_TRUE(manager().checkOcspResponse(envelope, *basic));
    const std::string future = "<W>Odpowiedź OCSP jest późniejsza niż czas aktualny";
    // At -60 the answer lies a minute ahead and counts as clock skew. At -86400 it lies a day
    // ahead and is refused.
    const struct {
        const char *what;
        std::int64_t clock;  // of the engine, from the responder's
        bool found;
    } rows[] = {
        {"the engine's clock a minute behind", -60, true},
        {"dated tomorrow", -86400, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        ctx->reportBuffer.Clear();
        // Has to come before `now` is taken, so that the time asked for and the engine's clock
        // agree.
        clockShift = row.clock;
        ASNgenTime now;
        setClockNow(now);
        bool tooEarly = false;
        EXPECT_EQ(manager().findSingleResponse(now, false, cert, &issuer, *basic, nullptr, tooEarly, 0), row.found);
        EXPECT_EQ(report().find(future) != std::string::npos, !row.found) << report();
    }
    // The signature's own response dated tomorrow is passed over too.
    manager().addTmpOcspResponse(basic);
    // The clock is still a day behind from the last row. The lookup is limited to the temporary
    // store, so the refused response cannot be replaced by a new one from the network.
    EXPECT_FALSE(manager().getValidAndVerifiedOcspResponse(cert, &issuer, nullptr, false, {}, {}, true, nullptr,
                                                           nullptr));
    EXPECT_NE(report().find(future), std::string::npos);
    clockShift = 0;
    // The same stored response is accepted once the clock is right, so the refusal had not removed
    // it.
    EXPECT_TRUE(manager().getValidAndVerifiedOcspResponse(cert, &issuer, nullptr, false, {}, {}, true, nullptr,
                                                          nullptr))
        << report();
}

TEST_F(Ocsp, CriticalResponseExtensionRefusesTheResponse) {
    SignedCertificate cert = decoded(pki->user);
    OCSPResponse envelope;
    ASSERT_TRUE(fetch(pki->bySelf->url(), cert, envelope));
    BasicOCSPResponse basic;
    ASSERT_TRUE(manager().checkOcspResponse(envelope, basic));
    // An extension the engine does not know, marked critical: such an extension may not be
    // ignored, so the whole response has to be refused.
    auto *extension = new Extension;
    extension->extnID.set("1.2.3.4");
    extension->critical.set(true);
    // The length is given because the value contains a zero byte; built from the literal alone the
    // string would end after its first byte.
    extension->extnValue.setValue(std::string("\x05\x00", 2));
    basic.tbsResponseData.responseExtensions.inner.AddTail(extension);
    // The presence of the optional field is a flag of its own, set here together with the list.
    basic.tbsResponseData.responseExtensionsPresent = true;
    ASNgenTime at;
    // The time asked for equals thisUpdate and checkThisUpdate is off, so the time window gives no
    // reason for a refusal.
    at.copyValue(basic.tbsResponseData.responses.GetHead()->thisUpdate);
    bool tooEarly = false;
    EXPECT_FALSE(manager().verifyOcspResponse(basic, cert, &issuer, &at, false, {}, {}, true, tooEarly, 0, nullptr));
    const std::string text = report();
    EXPECT_NE(text.find("<E>Nieobsługiwane krytyczne rozszerzenie listy CRL: 1.2.3.4</E>"), std::string::npos) << text;
    EXPECT_NE(text.find("<E>Odpowiedź OCSP posiada niepoprawne rozszerzenia.</E>"), std::string::npos);
}

// ------------------------------------------------------------- the envelope

TEST_F(Ocsp, EnvelopeStatusesAndContent) {
    // The envelopes are written by hand because openssl does not produce most of these on request.
    // In the row beyond 32 bits the status is 4294967296, whose low 32 bits are zero: cut to 32
    // bits it would read as successful.
    const struct {
        const char *what;
        std::string hex;
        const char *entry;
    } rows[] = {
        {"malformedRequest", "30030a0101", "<E>Odpowiedź OCSP zawiera kod błędu: Niepoprawne żądanie OCSP.</E>"},
        {"internalError", "30030a0102", "<E>Odpowiedź OCSP zawiera kod błędu: Błąd wewnętrzny serwera OCSP.</E>"},
        {"tryLater", "30030a0103", "<E>Odpowiedź OCSP zawiera kod błędu: Proszę spróbować później.</E>"},
        {"status 4", "30030a0104", "<E>Odpowiedź OCSP zawiera nieznany kod błędu.</E>"},
        {"sigRequired", "30030a0105", "<E>Odpowiedź OCSP zawiera kod błędu: Wymagane podpisane żądanie OCSP.</E>"},
        {"unauthorized", "30030a0106",
         "<E>Odpowiedź OCSP zawiera kod błędu: Brak autoryzacji do otrzymania odpowiedzi OCSP.</E>"},
        {"status 7", "30030a0107", "<E>Odpowiedź OCSP zawiera nieznany kod błędu.</E>"},
        {"a status beyond 32 bits", "30070a050100000000", "<E>Odpowiedź OCSP zawiera nieznany kod błędu.</E>"},
        {"successful without bytes", "30030a0100",
         "<E>Błędny format odpowiedzi OCSP: nie zawierała ona bajtów odpowiedzi.</E>"},
        {"another response type", "30130a0100a00e300c06082b060105050730020400",
         "<W>Odpowiedź OCSP jest innego typu niż obsługiwany typ podstawowy (basic).</W>"},
        {"bytes that are no basic response", "30150a0100a010300e06092b0601050507300101040105",
         "<E>Błędny format odpowiedzi OCSP.</E>"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        OCSPResponse envelope;
        const Bytes der = orvalis::test::fromHex(row.hex);
        // Every row must decode, so the refusal below comes from checkOcspResponse and not from
        // the parser.
        ASSERT_GT(envelope.readFrom(der, 0), 0);
        ctx->reportBuffer.Clear();
        BasicOCSPResponse basic;
        EXPECT_FALSE(manager().checkOcspResponse(envelope, basic));
        EXPECT_NE(report().find(row.entry), std::string::npos) << report();
    }
}

TEST_F(Ocsp, RequestIsUnsignedWithoutNonceAndOpensslReadsIt) {
    SignedCertificate cert = decoded(pki->user);
    for (const std::int32_t hash : {1, 3}) {
        // The signature and extension flags are set beforehand, so the request comes out without
        // them only if prepareOCSPRequest clears what the caller left in the object.
        OCSPRequest request;
        request.optionalSignaturePresent = true;
        request.tbsRequest.requestExtensionsPresent = true;
        ASSERT_TRUE(manager().prepareOCSPRequest(cert, &issuer, request, hash));
        Bytes der;
        ASSERT_GT(request.encode(der), 0);
        const fs::path file = pki->dir.file("req.der");
        orvalis::test::writeFile(file, der);
        // openssl reads the request back, which tests the encoding with an independent parser. The
        // missing Nonce and Signature Algorithm lines show that both flags were cleared.
        const std::string text =
            orvalis::test::runChecked({"openssl", "ocsp", "-reqin", file.string(), "-req_text"});
        EXPECT_NE(text.find("Serial Number: 07"), std::string::npos) << text;
        EXPECT_EQ(text.find("Nonce"), std::string::npos) << text;
        EXPECT_EQ(text.find("Signature Algorithm"), std::string::npos) << text;
        EXPECT_NE(text.find(hash == 1 ? "Hash Algorithm: sha1" : "Hash Algorithm: sha256"), std::string::npos) << text;
    }
    // Without the issuer's certificate only SHA-1 over the authority key
    // identifier gives the issuer key hash.
    OCSPRequest request;
    EXPECT_TRUE(manager().prepareOCSPRequest(cert, nullptr, request, kSha1));
    EXPECT_FALSE(manager().prepareOCSPRequest(cert, nullptr, request, 3));
    EXPECT_NE(report().find("<E>Nie można ustalić skrótu z klucza wystawcy certyfikatu, co jest niezbędne do "
                            "stworzenia żądania OCSP.</E>"),
              std::string::npos);
    // An unknown hash number is refused even though the issuer's certificate is given.
    EXPECT_FALSE(manager().prepareOCSPRequest(cert, &issuer, request, 77));
    EXPECT_NE(report().find("<E>RevocationManager::prepareOCSPRequest: Niewspierany algorytm skrótu</E>"),
              std::string::npos);
    // The first of the three calls succeeded and the other two were refused, and the request still
    // has exactly one entry.
    EXPECT_EQ(request.tbsRequest.requestList.GetCount(), 1);
}

// ------------------------------------------------------------ the sources

TEST_F(Ocsp, ConfiguredResponderThenTheCache) {
    // The certificate names no responder of its own, so the configured server is the only place a
    // first answer can come from.
    open({crlpeers::serverEntry("ocsp", pki->byDelegate->url(), 4, kCaName)});
    SignedCertificate cert = decoded(pki->user);
    netmgrtest::LogCapture first;
    // This lookup asks the responder, verifies the answer and stores it; the second one below must
    // do none of these.
    ASSERT_TRUE(fromNetwork(cert, &issuer));
    EXPECT_NE(first.text().find("getValidAndVerifiedOcspResponse: OCSP query successful from issuer"),
              std::string::npos);

    netmgrtest::LogCapture second;
    // Needed for the last check: the first lookup also wrote its verification to the report.
    ctx->reportBuffer.Clear();
    ASSERT_TRUE(fromNetwork(cert, &issuer));
    const std::string log = second.text();
    // The success and the failure lines of a query both contain this text, so its absence means
    // that no query was traced.
    EXPECT_EQ(log.find("OCSP query"), std::string::npos) << log;
    EXPECT_NE(log.find("Valid OCSP response was found in the cache of verified responses."), std::string::npos);
    EXPECT_NE(report().find("Znaleziono ważną odpowiedź OCSP w cache zweryfikowanych odpowiedzi"), std::string::npos);
    EXPECT_EQ(report().find("Weryfikacja odpowiedzi OCSP"), std::string::npos) << "not verified again";
}

TEST_F(Ocsp, AiaResponderAfterAnUnreachableOneRetriedThreeTimes) {
    // A port that was free a moment ago has no listener, so connecting to it fails at once and not
    // after a timeout.
    const std::string dead = "http://127.0.0.1:" + std::to_string(orvalis::test::freeLoopbackPort()) + "/";
    SignedCertificate cert = decoded(pki->userWithAia("aia-dead", {dead, pki->bySelf->url()}));
    netmgrtest::LogCapture log;
    // Without the issuer's certificate: the SHA-1 request over the key identifier.
    ASSERT_TRUE(fromNetwork(cert, nullptr)) << report();
    const std::string text = log.text();
    // Three attempts are expected on the dead address before the next address is tried; the check
    // after the loop rules out a fourth.
    for (int attempt = 1; attempt <= 3; ++attempt)
        EXPECT_NE(text.find("OCSP query failed from URI: " + dead + ", attempt: " + std::to_string(attempt)),
                  std::string::npos)
            << text;
    EXPECT_EQ(text.find("attempt: 4"), std::string::npos);
    EXPECT_NE(text.find("OCSP query successful from URI: " + pki->bySelf->url()), std::string::npos);
    EXPECT_TRUE(waits.empty()) << "transport failures are retried at once";
}

// Runs the path verification as a caller would, so the lookup is reached from verifyPath and not
// called by the test.
TEST_F(Ocsp, PathVerificationDecidedByTheAiaResponder) {
    // A user's own path: its status comes from the delegated responder its
    // AIA names, whose path is verified nested.
    const struct {
        const char *what;
        const char *serial;
        int result;
        int status;
    } rows[] = {
        {"good", "7", 0, 1},
        {"revoked", "8", 11, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        open({});
        // A name of its own for each row keeps the two keys and certificates in separate files.
        const std::string name = std::string("path-") + row.what;
        const fs::path key =
            orvalis::test::opensslGenKey(pki->dir.path(), name, {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        // The certificate is new but reuses serial 7 or 8, and the index decides by that serial: 7
        // is good and 8 is revoked.
        SignedCertificate cert = decoded(orvalis::test::opensslIssued(
            pki->dir.path(), name, key, "User", row.serial, pki->ca,
            "authorityKeyIdentifier = keyid\nauthorityInfoAccess = OCSP;URI:" + pki->byDelegate->url() + "\n"));
        CertificatePath path;
        ASSERT_EQ(ctx->certManager.buildPathForCertificate(path, cert, CertificateManager::PATH_SIGNER, false, nullptr,
                                                           false),
                  0)
            << report();
        // The path is the user followed by the CA, so the head read below is the user's
        // certificate.
        ASSERT_EQ(path.GetCount(), 2);
        EXPECT_EQ(ctx->certManager.verifyPath(path, nullptr, nullptr, false, CertificateManager::PATH_SIGNER, {}, {},
                                              false, nullptr, &ctx->report, nullptr),
                  row.result)
            << report();
        CertificateItem &user = *path.GetHead();
        EXPECT_EQ(user.status, row.status);
        // The same source is expected in both rows, since the OCSP answer decides the good status
        // as well as the revoked one.
        EXPECT_EQ(user.revocationSource, 2);
        EXPECT_NE(report().find(" została pozytywnie zweryfikowana"), std::string::npos);
    }
}

TEST_F(Ocsp, DelegatedResponderWithoutTheIssuersCertificate) {
    // The CA that signed both the certificate and its responder is found
    // among the trust points; another CA's responder is still refused.
    for (const auto &[responder, accepted] :
         {std::pair<Responder *, bool>{pki->byDelegate.get(), true}, {pki->byOther.get(), false}}) {
        open({});
        SignedCertificate cert = decoded(pki->userWithAia("aia-delegated", {responder->url()}));
        // The other CA is a trust point too and its responder's signature is genuine, so the
        // second row fails because that CA did not issue the checked certificate.
        EXPECT_EQ(fromNetwork(cert, nullptr) != nullptr, accepted) << report();
    }
}

// An answer with an error status is treated differently from a failed connection: the connection
// is retried and then passed over, while the error status stops the whole lookup.
TEST_F(Ocsp, ErrorStatusEndsTheSearch) {
    for (const char *path : {"/1", "/3", "/6", "/bytes"}) {
        SCOPED_TRACE(path);
        open({});
        // The process serves the whole suite, so the test notes how much output there is already
        // and compares only what follows.
        const std::size_t asked = pki->scripted->out().size();
        // The script writes a path before it interprets it, so even a request for "/never" would
        // leave a trace.
        SignedCertificate cert =
            decoded(pki->userWithAia("aia-scripted", {pki->scriptedUrl(path), pki->scriptedUrl("/never")}));
        netmgrtest::LogCapture log;
        EXPECT_FALSE(fromNetwork(cert, &issuer));
        const std::string text = log.text();
        EXPECT_NE(text.find("An incorrect response was received from ocsp."), std::string::npos) << text;
        // An exact comparison: one request, no second address, and no repetition either, not even
        // for tryLater.
        EXPECT_EQ(pki->scripted->out().substr(asked), std::string(path) + "\n") << "the second URI is not asked";
    }
    // A configured responder's error status ends it before the AIA.
    open({crlpeers::serverEntry("ocsp", pki->scriptedUrl("/2"), 4, kCaName)});
    const std::size_t asked = pki->scripted->out().size();
    SignedCertificate cert = decoded(pki->userWithAia("aia-after", {pki->scriptedUrl("/never")}));
    netmgrtest::LogCapture log;
    EXPECT_FALSE(fromNetwork(cert, &issuer));
    EXPECT_NE(log.text().find("End incorrect ocsp response return null"), std::string::npos);
    EXPECT_EQ(pki->scripted->out().substr(asked), "/2\n");
    EXPECT_NE(report().find("Błąd wewnętrzny serwera OCSP."), std::string::npos);
}

TEST_F(Ocsp, TooEarlyAnswersAreAskedAgainAfterDoublingWaits) {
    // A single configured server and a certificate without addresses, so the recorded waits all
    // belong to this one source.
    open({crlpeers::serverEntry("ocsp", pki->bySelf->url(), 4, kCaName)});
    SignedCertificate cert = decoded(pki->user);
    // 3 s ahead: every answer is too early; 1, 2 and 4 s waits, then the
    // next source (the certificate names none).
    clockShift = 3;
    EXPECT_FALSE(fromNetwork(cert, &issuer, true));
    // Waits are only recorded here, so the responder's clock does not advance and all the answers
    // stay too early. The three waits add up to 7 s.
    EXPECT_EQ(waits, (std::vector<int>{1000, 2000, 4000}));

    // 8 s ahead: beyond the tolerance, no wait.
    waits.clear();
    clockShift = 8;
    EXPECT_FALSE(fromNetwork(cert, &issuer, true));
    EXPECT_TRUE(waits.empty());

    // 2 s ahead with waits of real time: the second answer is new enough.
    waits.clear();
    clockShift = 2;
    // The engine is 2 s ahead, so the first answer is 2 s short. After a real wait of 3.5 s the
    // next one is later than the time asked for at the start. Were that time taken anew on each
    // attempt, the gap would stay at 2 s.
    realWaitMs = 3500;
    EXPECT_TRUE(fromNetwork(cert, &issuer, true)) << report();
    EXPECT_EQ(waits, (std::vector<int>{1000}));
}

TEST_F(Ocsp, StaleResponseUsedWithAWarning) {
    open({crlpeers::serverEntry("ocsp", pki->shortLived->url(), 4, kCaName)});
    SignedCertificate cert = decoded(pki->user);
    // The responder dates its answer by the real clock, so nextUpdate lies 59 minutes before the
    // engine's time. Without checkThisUpdate this gives a warning and not a refusal.
    clockShift = 3600;  // beyond the responder's one-minute nextUpdate
    EXPECT_TRUE(fromNetwork(cert, &issuer));
    EXPECT_NE(report().find("<W>Odpowiedź OCSP jest przeterminowana</W>"), std::string::npos) << report();
}

// The certificate names the scripted responder, so an unwanted request would show in its output.
TEST_F(Ocsp, OptionOffOrTemporaryStoreOnlyAsksNoResponder) {
    SignedCertificate cert = decoded(pki->userWithAia("aia-unused", {pki->scriptedUrl("/0")}));
    const std::size_t asked = pki->scripted->out().size();

    // Changed after open(), which had switched the option on.
    ctx->cfgManager.setOption(ORVOPT_USE_OCSP, 0, true);
    EXPECT_FALSE(fromNetwork(cert, &issuer));

    ctx->cfgManager.setOption(ORVOPT_USE_OCSP, 1, true);
    netmgrtest::LogCapture log;
    EXPECT_FALSE(manager().getValidAndVerifiedOcspResponse(cert, &issuer, nullptr, false, {}, {}, true, nullptr,
                                                           nullptr));
    EXPECT_NE(log.text().find("getValidAndVerifiedOcspResponse useOnlyTmpStore is true END return nullptr"),
              std::string::npos);
    // Covers both lookups above, since the starting point was noted before the first.
    EXPECT_EQ(pki->scripted->out().substr(asked), "");
}

TEST_F(Ocsp, SignatureReferencesChooseAmongItsResponses) {
    SignedCertificate cert = decoded(pki->user);
    OCSPResponse envelope;
    ASSERT_TRUE(fetch(pki->bySelf->url(), cert, envelope));
    auto basic = std::make_shared<BasicOCSPResponse>();
    ASSERT_TRUE(manager().checkOcspResponse(envelope, *basic));
    // The same valid response serves both lookups below; only the references change between them.
    manager().addTmpOcspResponse(basic);

    RevocationRefs refs;
    // A reference with a different production time. The response would pass by itself, but with
    // references given it must match one of them.
    refs.ocsp.emplace_back().producedAt.setTime(2001, 1, 1, 0, 0, 0);
    EXPECT_FALSE(manager().getValidAndVerifiedOcspResponse(cert, &issuer, nullptr, false, {}, {}, true, &refs,
                                                           nullptr));

    // The second reference copies the time and the responder's name from the response. One match
    // among several references is enough.
    OcspRef &same = refs.ocsp.emplace_back();
    same.producedAt.copyValue(basic->tbsResponseData.producedAt);
    same.responderNamePresent = true;
    same.responderName = basic->tbsResponseData.responderID.byName.inner;
    EXPECT_TRUE(manager().getValidAndVerifiedOcspResponse(cert, &issuer, nullptr, false, {}, {}, true, &refs,
                                                          nullptr));
}

// The lookup's sources in order, its retries and waits, in both builds: the
// application build traces it, the module build writes no line.
TEST_F(Ocsp, LookupOrderAndRetriesWithoutLogLinesInTheModuleBuild) {
    ORV_IN_EACH_BUILD();
    const std::string dead = "http://127.0.0.1:" + std::to_string(orvalis::test::freeLoopbackPort()) + "/";
    // Other parts (proxy, network) trace as in both builds.
    const auto expectTrace = [](const std::string &log, const char *applicationLine) {
        // The module build is checked for the function's name, which covers its trace lines at
        // once, while the application build must contain the given line.
        if (isModuleBuild())
            EXPECT_EQ(log.find("getValidAndVerifiedOcspResponse"), std::string::npos) << log;
        else
            EXPECT_NE(log.find(applicationLine), std::string::npos) << log;
    };
    // Returns what the scripted responder printed since the previous call and moves its start
    // forward. A call whose result is dropped discards older output before a step.
    auto asked = [start = pki->scripted->out().size()]() mutable {
        const std::string text = pki->scripted->out().substr(start);
        start += text.size();
        return text;
    };
    SignedCertificate user = decoded(pki->user);
    {
        SCOPED_TRACE("the signature's response before a configured server");
        // The configured server would answer without response bytes, which ends a lookup in
        // failure, so success here shows that it was not needed.
        open({crlpeers::serverEntry("ocsp", pki->scriptedUrl("/0"), 4, kCaName)});
        OCSPResponse envelope;
        ASSERT_TRUE(fetch(pki->bySelf->url(), user, envelope));
        auto basic = std::make_shared<BasicOCSPResponse>();
        ASSERT_TRUE(manager().checkOcspResponse(envelope, *basic));
        manager().addTmpOcspResponse(basic);
        ctx->reportBuffer.Clear();
        asked();
        netmgrtest::LogCapture log;
        EXPECT_TRUE(fromNetwork(user, &issuer));
        expectTrace(log.text(), "An OCSP response was found in the archive signature.");
        EXPECT_NE(report().find("Znaleziono odpowiedź OCSP w podpisie archiwalnym."), std::string::npos);
        EXPECT_EQ(asked(), "");
    }
    {
        SCOPED_TRACE("the cache before the configured server");
        open({crlpeers::serverEntry("ocsp", pki->bySelf->url(), 4, kCaName)});
        // Fills the cache; the second lookup is the one under test.
        ASSERT_TRUE(fromNetwork(user, &issuer));
        ctx->reportBuffer.Clear();
        netmgrtest::LogCapture log;
        EXPECT_TRUE(fromNetwork(user, &issuer));
        expectTrace(log.text(), "Valid OCSP response was found in the cache of verified responses.");
        EXPECT_NE(report().find("Znaleziono ważną odpowiedź OCSP w cache zweryfikowanych odpowiedzi"),
                  std::string::npos);
        EXPECT_EQ(report().find("Próba pobrania OCSP"), std::string::npos) << report();
    }
    {
        SCOPED_TRACE("answers too early from the configured server, three times, then the AIA address");
        open({crlpeers::serverEntry("ocsp", pki->bySelf->url(), 4, kCaName)});
        SignedCertificate cert = decoded(pki->userWithAia("aia-after-waits", {pki->scriptedUrl("/0")}));
        // Set after open(), and back to 0 below so that the later cases run on the real time.
        clockShift = 3;
        waits.clear();
        asked();
        netmgrtest::LogCapture log;
        EXPECT_FALSE(fromNetwork(cert, &issuer, true));
        expectTrace(log.text(), "OCSP query successful from issuer");
        clockShift = 0;
        EXPECT_EQ(waits, (std::vector<int>{1000, 2000, 4000}));
        // The scripted answer is an error and the lookup fails, but the recorded path shows that
        // the address was reached after the waits.
        EXPECT_EQ(asked(), "/0\n") << "the AIA address comes after the third wait";
    }
    {
        SCOPED_TRACE("three failed queries to the configured server, then the AIA address");
        // Unlike answers that come too early, failed connections are repeated without a wait, so
        // `waits` stays empty.
        open({crlpeers::serverEntry("ocsp", dead, 4, kCaName)});
        SignedCertificate cert = decoded(pki->userWithAia("aia-after-dead", {pki->bySelf->url()}));
        waits.clear();
        netmgrtest::LogCapture log;
        EXPECT_TRUE(fromNetwork(cert, &issuer)) << report();
        expectTrace(log.text(), "OCSP query failed from issuer, attempt: 3");
        EXPECT_TRUE(waits.empty());
    }
    {
        SCOPED_TRACE("tryLater from the configured server ends the lookup before the AIA address");
        // tryLater gets no second attempt here either: the output holds a single request.
        open({crlpeers::serverEntry("ocsp", pki->scriptedUrl("/3"), 4, kCaName)});
        SignedCertificate cert = decoded(pki->userWithAia("aia-after-trylater", {pki->scriptedUrl("/never")}));
        asked();
        netmgrtest::LogCapture log;
        EXPECT_FALSE(fromNetwork(cert, &issuer));
        expectTrace(log.text(), "End incorrect ocsp response return null");
        EXPECT_EQ(asked(), "/3\n");
    }
    {
        SCOPED_TRACE("OCSP off: no request");
        open({crlpeers::serverEntry("ocsp", pki->scriptedUrl("/0"), 4, kCaName)});
        SignedCertificate cert = decoded(pki->userWithAia("aia-off", {pki->scriptedUrl("/0")}));
        // Both a configured server and an address in the certificate are available, so only the
        // option keeps them from being asked.
        ctx->cfgManager.setOption(ORVOPT_USE_OCSP, 0, true);
        asked();
        netmgrtest::LogCapture log;
        EXPECT_FALSE(fromNetwork(cert, &issuer));
        expectTrace(log.text(), "OCSP is not used (option 38 is 0)");
        EXPECT_EQ(asked(), "");
    }
    {
        SCOPED_TRACE("a null response of the signature with references: the API call's 141");
        open({});
        // A null entry does harm only together with references, because matching a reference needs
        // the response's contents.
        manager().addTmpOcspResponse(nullptr);
        RevocationRefs refs;
        // Emptied first so that the text read afterwards comes from this call.
        LastErrorText::instance().set("");
        netmgrtest::LogCapture log;
        int code = 0;
        try {
            manager().getValidAndVerifiedOcspResponse(user, &issuer, nullptr, false, {}, {}, false, &refs, nullptr);
        } catch (...) {
            // Has to be called inside the handler, where the exception is still the current one.
            // If nothing is thrown the code stays 0 and the check below fails.
            code = orvTranslateCurrentException();
        }
        expectTrace(log.text(), "getValidAndVerifiedOcspResponse START");
        EXPECT_EQ(code, 141);
        std::string text;
        LastErrorText::instance().get(text);
        // Searching backwards from position 0 tests for a prefix, so the location that follows in
        // the text is left open.
        EXPECT_EQ(text.rfind("Assertion revRefs == NULL || ocsp == NULL failed in", 0), 0u) << text;
    }
}

TEST_F(Ocsp, CloneCopiesCacheAndCrlsAndClearPendingKeepsThem) {
    open({crlpeers::serverEntry("ocsp", pki->bySelf->url(), 4, kCaName)});
    SignedCertificate cert = decoded(pki->user);
    ASSERT_TRUE(fromNetwork(cert, &issuer));
    ASSERT_EQ(manager().ocspCache.size(), 1u);
    // An empty response is enough, since only its removal is checked and it is not verified.
    manager().addTmpOcspResponse(std::make_shared<BasicOCSPResponse>());
    manager().clearPending();
    EXPECT_TRUE(manager().tmpOcspResponses.empty());
    EXPECT_EQ(manager().ocspCache.size(), 1u);

    RevocationManager copy;
    // Copied twice on purpose: the second copy must not add the cached entry again, so the size
    // stays 1.
    copy.copyFrom(manager());
    copy.copyFrom(manager());
    EXPECT_EQ(copy.ocspCache.size(), 1u);
    // Clearing the original must leave the copy's entry in place, so the two managers do not share
    // one cache.
    manager().clearOcspCache();
    EXPECT_TRUE(manager().ocspCache.empty());
    EXPECT_EQ(copy.ocspCache.size(), 1u);
}

}  // namespace
