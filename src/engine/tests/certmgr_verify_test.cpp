// Path verification of chains made by openssl: the path is built by the
// certificate manager, the CRLs come from `python3 -m http.server` through
// the certificates' distribution points, and every row is also run through
// `openssl verify -crl_check_all` with the same certificates and CRLs.

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <thread>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "libx509/attribut.h"
#include "libx509/certpolicies.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/crl_pki.h"
#include "src/validation/verificationvalues.h"
#include "testsupport/peer_process.h"

namespace {

namespace fs = std::filesystem;
using crlpeers::ContextPtr;
using crlpki::Bytes;
using crlpki::timeText;
using orvalis::test::OpensslCert;
using orvalis::test::readFileBytes;
using orvalis::test::runChecked;
using orvalis::test::writeFile;

// Offsets in the rows are seconds from now, so the table stays valid whatever day the test runs.
constexpr std::int64_t kDay = 86400;
// The first two are results expected from buildPathForCertificate, in a row's `build`;
// kNotVerified is one of verifyPath, in `verify`. A row with a build result other than 0 never
// reaches verifyPath.
constexpr int kNoPath = 10;
constexpr int kNotFound = 14;
constexpr int kNotVerified = 11;

// Two distinct policies: rows assert one of them, map P1 to P2, or put P1 in the user's set while
// the chain asserts P2.
const std::string P1 = "1.3.6.1.4.1.32473.99.1";
const std::string P2 = "1.3.6.1.4.1.32473.99.2";
// The user's set when none is configured.
const std::string kAnyPolicy = "2.5.29.32.0";

// Gives the UTC time `seconds` away from now, with a negative value for the past. The clock is
// read at the call, so two calls may differ by a second or more.
ASNgenTime timeFromNow(std::int64_t seconds) {
    const std::time_t t = std::time(nullptr) + static_cast<std::time_t>(seconds);
    std::tm broken{};
    gmtime_r(&t, &broken);
    ASNgenTime time;
    // std::tm counts years from 1900 and months from 0: tm_year 125 with tm_mon 0 is passed as
    // 2025 and 1. Without the two corrections the timemark would land in a wrong year and month.
    time.setTime(broken.tm_year + 1900, broken.tm_mon + 1, broken.tm_mday, broken.tm_hour, broken.tm_min,
                 broken.tm_sec);
    return time;
}

// One certificate of a chain: its issuer (the index of an earlier node, -1
// for the self-signed root) and its extension lines. In the lines "{crl}"
// stands for the URL of the issuer's CRL and "{delta}" for its delta CRL.
struct Node {
    // Also names the CRL file the node serves as a CA and its CRL folder, so two CAs of one row
    // need different names.
    std::string name;
    // Must be lower than the node's own index: RowPki::make signs the nodes in order and takes the
    // issuer's certificate from those already made.
    int issuer;
    // Lines are joined by plain concatenation, so whatever is put here ends with a newline before
    // more can be added.
    std::string extensions;
};

// Has no distribution point, as the root has no issuer whose CRL could be named. Rows append lines
// of their own, which works because the text ends in a newline.
const std::string kRootExtensions =
    "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n";

// `extra` comes last on purpose: the path length row repeats basicConstraints there with
// pathlen:0, and in an openssl configuration section the last value of a repeated name is the one
// taken.
std::string caExtensions(const std::string &extra = "") {
    return "basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign,cRLSign\n"
           "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid\ncrlDistributionPoints = URI:{crl}\n" +
           extra;
}

// Pass false for `withDistributionPoint` when `extra` brings a crlDistributionPoints line of its
// own, as the rows with a missing or unclassifiable CRL URL do; the certificate then names no
// other place to fetch the CRL from.
std::string eeExtensions(const std::string &extra = "", bool withDistributionPoint = true) {
    return "basicConstraints = CA:false\nkeyUsage = critical,digitalSignature,nonRepudiation\n"
           "authorityKeyIdentifier = keyid\n" +
           std::string(withDistributionPoint ? "crlDistributionPoints = URI:{crl}\n" : "") + extra;
}

// The issuer -1 makes RowPki issue the certificate self-signed. A row overrides the extensions to
// take away cRLSign or to add an extension to the trust point itself.
Node root(const std::string &extensions = kRootExtensions) { return {"root", -1, extensions}; }

// root → ca1 → ... → caN → user, the CAs with `caExtra`, the user with `userExtra`.
std::vector<Node> chain(int intermediates, const std::string &userExtra = "", const std::string &caExtra = "") {
    // Index 0 is the root, the CAs follow, and the user is last at intermediates + 1. chain(0) is
    // root and user; chain(1) is root, ca1 and user, with the user at index 2. The revocations
    // refer to these indexes.
    std::vector<Node> nodes{root()};
    for (int i = 1; i <= intermediates; ++i) nodes.push_back({"ca" + std::to_string(i), i - 1, caExtensions(caExtra)});
    nodes.push_back({"user", intermediates, eeExtensions(userExtra)});
    return nodes;
}

// An entry of a CA's CRL: node `node` revoked `at` seconds from now with
// the index's reason text.
struct Revocation {
    // The serial number follows from the index as 100 + node, so node 2 is entered in the CRL as
    // hexadecimal 66.
    int node;
    // Negative for a revocation already in force. The row revoked after the timemark uses half a
    // day ahead against a timemark one hour ahead, so at the timemark the certificate still holds.
    std::int64_t at;
    std::string reason;
};

// The defaults describe a chain that builds and verifies both here and in openssl; a row states
// just what differs. Designated initializers have to follow the order of declaration, so moving a
// field means reordering the rows that use it.
struct Row {
    const char *name = "";
    std::vector<Node> nodes = {};
    // Each entry lands in the CRL of the CA that issued the node, not in that of a CA chosen by
    // the row.
    std::vector<Revocation> revoked = {};
    // Seconds from now of the verification time; 0: no timemark.
    std::int64_t timemark = 0;
    // Given both to the building and to the verification of the path, since critical extended key
    // usages are accepted or refused by path type.
    int pathType = CertificateManager::PATH_SIGNER;
    // Written into the context's configuration as the accepted policies. When empty, nothing is
    // written and the context keeps its default.
    std::vector<std::string> userPolicies = {};
    // The path handed to the verification as the chain stands, not built.
    bool handBuilt = false;
    // A delta CRL of the user's issuer that lists these revocations
    // instead of its base CRL.
    bool delta = false;
    // Every CA answers OCSP requests at "{ocsp}" (startResponders).
    bool ocsp = false;
    // Anything but 0 ends the row after the build, so `verify`, `x509Failure` and `report` then
    // have no effect.
    int build = 0;
    int verify = 0;
    // Compared in every verified row, so a failure that is not about X.509 path rules, such as a
    // revocation, must leave it at 0.
    int x509Failure = 0;
    // The target's revocationCheck after the verification; -1: not examined.
    int targetRevocationCheck = -1;
    // A piece of text that must occur somewhere in the report; null skips the check.
    const char *report = nullptr;
    std::vector<std::string> opensslOptions = {};
    // Independent of the engine's results: where the two disagree, as for a revocation after the
    // timemark, the row records both answers.
    int opensslError = 0;
};

// The chain of a row in its own folder below the served one, with one CRL
// for every CA.
class RowPki {
public:
    // The order matters: the URL base and the OCSP ports must exist before the certificates, which
    // carry them in their extensions, and the certificates before the CRLs they sign. `row` is
    // kept by reference and has to outlive this object.
    RowPki(const fs::path &served, int port, const Row &row) : row_(row), dir_(served / rowFolder(row.name)) {
        fs::create_directories(dir_);
        urlBase_ = crlpeers::localUrl(port, "/" + rowFolder(row.name) + "/");
        // One port for each node, so that a port is found by its CA's index. The ports are picked
        // now because the certificates name them, although the responders start later.
        if (row.ocsp)
            for (std::size_t i = 0; i < row.nodes.size(); ++i) ocspPorts_.push_back(orvalis::test::freeLoopbackPort());
        for (std::size_t i = 0; i < row.nodes.size(); ++i) make(static_cast<int>(i));
        // Stops before the last node, the target, which signs no CRL.
        for (std::size_t i = 0; i + 1 < row.nodes.size(); ++i) issueCrl(static_cast<int>(i));
    }

    const OpensslCert &cert(int i) const { return certs_[static_cast<std::size_t>(i)]; }
    int count() const { return static_cast<int>(certs_.size()); }
    // Relies on the rows listing the end entity last.
    const OpensslCert &target() const { return certs_.back(); }

    // The X509_V_ERR number of `openssl verify`, 0 when it verifies.
    int opensslVerdict() const {
        // The untrusted certificates are the nodes between the root and the target. For a chain of
        // two the loop adds nothing, and the -untrusted option is left out below.
        std::string untrusted, crls;
        for (int i = 1; i + 1 < count(); ++i) untrusted += cert(i).pem;
        // Takes base and delta CRLs alike, in the order they were served, so openssl judges by the
        // same lists that the engine can download.
        for (const fs::path &crl : crlPems_) {
            const Bytes text = readFileBytes(crl);
            crls.append(text.begin(), text.end());
        }
        writeFile(dir_ / "untrusted.pem", untrusted);
        writeFile(dir_ / "crls.pem", crls);
        // With -crl_check_all the whole chain is checked, the root included, so openssl also needs
        // the root's CRL in the file.
        std::vector<std::string> argv{"openssl", "verify", "-crl_check_all", "-CAfile", cert(0).certPem.string(),
                                      "-CRLfile", (dir_ / "crls.pem").string()};
        if (count() > 2) argv.insert(argv.end(), {"-untrusted", (dir_ / "untrusted.pem").string()});
        if (row_.delta) argv.push_back("-use_deltas");
        // The option takes absolute seconds since the epoch, whereas the row counts from now: 3600
        // becomes the current time plus one hour. Without a timemark openssl judges at its own
        // current time.
        if (row_.timemark) argv.insert(argv.end(), {"-attime", std::to_string(std::time(nullptr) + row_.timemark)});
        argv.insert(argv.end(), row_.opensslOptions.begin(), row_.opensslOptions.end());
        // The target is a positional argument and must follow all options, the row's own among
        // them.
        argv.push_back(target().certPem.string());
        const orvalis::test::CommandResult r = orvalis::test::runCommand(argv);
        if (r.ok()) return 0;
        const std::string text = r.out + r.err;
        // Finds the first "error N at" in the output. From "error 23 at 0 depth lookup" the digits
        // after "error " are read, " at " is confirmed behind them, and 23 is returned. An "error"
        // followed by a file name has no digits there and is passed over.
        for (std::size_t at = text.find("error "); at != std::string::npos; at = text.find("error ", at + 1)) {
            std::size_t end = at + 6;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            if (end > at + 6 && text.compare(end, 4, " at ") == 0) return std::stoi(text.substr(at + 6, end - at - 6));
        }
        // openssl failed without a number that could be read. No row expects -1, so the comparison
        // in the test fails instead of passing as verified.
        return -1;
    }

    // `openssl ocsp` for every CA that issued, signing as the CA, from an
    // index where its certificates are good unless the row revokes them.
    std::vector<std::unique_ptr<orvalis::test::PeerProcess>> startResponders() const {
        // Needs a row with `ocsp` set, as otherwise there are no ports to index. The caller owns
        // the processes and must hold the vector until the verification is over.
        std::vector<std::unique_ptr<orvalis::test::PeerProcess>> responders;
        for (int ca = 0; ca < count(); ++ca) {
            std::string index;
            for (int i = 1; i < count(); ++i) {
                if (row_.nodes[static_cast<std::size_t>(i)].issuer != ca) continue;
                char serial[16];
                // The same 100 + i that make() gives the certificate: node 1 is 65 and node 2 is
                // 66. With another number the responder would not find the certificate in its
                // index.
                std::snprintf(serial, sizeof serial, "%02X", 100 + i);
                // The tab-separated fields of an openssl index: status V, expiry, an empty
                // revocation date, serial, file name and subject. The empty field has to stay, or
                // the serial would be read as a date.
                index += "V\t" + timeText(30 * kDay, true) + "\t\t" + serial + "\tunknown\t/CN=" +
                         row_.nodes[static_cast<std::size_t>(i)].name + "\n";
            }
            // Nodes that issued nothing, such as the user, get no responder; their port stays
            // unused.
            if (index.empty()) continue;
            const fs::path file = dir_ / ("ocsp-" + std::to_string(ca) + ".txt");
            writeFile(file, index);
            const OpensslCert &signer = cert(ca);
            const int port = ocspPorts_[static_cast<std::size_t>(ca)];
            // The CA's certificate serves both as -CA and as -rsigner, so the answers are signed
            // by the issuer itself and need no delegated responder certificate. -ignore_err keeps
            // the process running after a malformed request.
            auto responder = std::make_unique<orvalis::test::PeerProcess>(std::vector<std::string>{
                "openssl", "ocsp", "-index", file.string(), "-port", std::to_string(port), "-CA",
                signer.certPem.string(), "-rsigner", signer.certPem.string(), "-rkey", signer.keyPem.string(),
                "-ignore_err"});
            // A request sent before the port is open would be refused, so the loop waits for
            // openssl's message, at most 200 times 50 ms, about ten seconds. After that the
            // responder is returned in any case, and a late one shows up as a failed expectation
            // in the test.
            for (int i = 0; i < 200 && responder->err().find("waiting for OCSP client connections") == std::string::npos;
                 ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            responders.push_back(std::move(responder));
        }
        return responders;
    }

private:
    // "valid, two levels" becomes "valid__two_levels". The folder is part of the CRL URL inside an
    // extension line, where a comma would end the value. Names that differ only in punctuation
    // would share a folder, so rows need names that stay distinct.
    static std::string rowFolder(const std::string &name) {
        std::string folder;
        for (char c : name) folder += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return folder;
    }

    // For a node issued by ca1, "{crl}" becomes the row's URL followed by "ca1.crl" and "{delta}"
    // the same with "ca1-delta.crl". Text after the placeholder is kept, so "{crl}-missing" names
    // a file that is not there. "{ocsp}" is replaced by an empty text unless the row has
    // responders.
    std::string expand(std::string text, int issuer) const {
        const std::string crl = issuer >= 0 ? urlBase_ + row_.nodes[static_cast<std::size_t>(issuer)].name : "";
        const std::string ocsp =
            issuer >= 0 && row_.ocsp
                ? crlpeers::localUrl(ocspPorts_[static_cast<std::size_t>(issuer)], "/")
                : "";
        for (const auto &[key, value] : {std::pair<std::string, std::string>{"{crl}", crl + ".crl"},
                                         std::pair<std::string, std::string>{"{delta}", crl + "-delta.crl"},
                                         std::pair<std::string, std::string>{"{ocsp}", ocsp}}) {
            // Repeats until the key is gone, so several uses in one text are covered. It ends
            // because no value contains its own key.
            for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
        }
        return text;
    }

    void make(int i) {
        const Node &node = row_.nodes[static_cast<std::size_t>(i)];
        // The issuer pointer points into the vector being extended. That holds because the
        // certificate is made before push_back can move the elements; keeping such a pointer past
        // the call would not.
        certs_.push_back(orvalis::test::opensslIssueEc(dir_, node.name, expand(node.extensions, node.issuer),
                                                       100 + i, node.issuer < 0 ? nullptr : &cert(node.issuer)));
    }

    // The CRL of CA `ca` (none for a certificate that issued nothing),
    // served as "<name>.crl"; with a delta row the user's issuer serves its
    // revocations in "<name>-delta.crl" over an empty base.
    void issueCrl(int ca) {
        bool issues = false;
        for (const Node &node : row_.nodes) issues = issues || node.issuer == ca;
        if (!issues) return;
        const std::string &name = row_.nodes[static_cast<std::size_t>(ca)].name;
        std::string index;
        for (const Revocation &r : row_.revoked) {
            // In chain(1), revoking node 2 concerns the user, whose issuer is 1: the entry goes to
            // ca1's CRL, and the root's stays empty.
            if (row_.nodes[static_cast<std::size_t>(r.node)].issuer != ca) continue;
            char serial[16];
            std::snprintf(serial, sizeof serial, "%02X", 100 + r.node);
            index += crlpki::revokedLine(serial, r.at, r.reason);
        }
        // Only the CA directly above the target gets a delta; the other CAs keep their revocations
        // in the base CRL.
        const bool deltaHere = row_.delta && row_.nodes.back().issuer == ca;
        orvalis::test::OpensslCrlIssuer issuer(dir_ / ("crl-" + name), cert(ca));
        // The index decides what the next issue() lists, so it is written before each call. For
        // the delta case the base must come out empty, otherwise the base alone would already
        // revoke the certificate and the row would prove nothing about deltas.
        writeFile(dir_ / ("crl-" + name) / "index.txt", deltaHere ? std::string() : index);
        // Valid over every row's timemark, so that openssl judges the certificates.
        serve(name, issuer.issue("", {"-crl_lastupdate", timeText(-2 * kDay), "-crl_nextupdate", timeText(60 * kDay)}));
        if (!deltaHere) return;
        // The full index now replaces the empty one, after the base was issued and before the
        // delta is. The delta's thisUpdate, one minute ago, is also later than that of the base,
        // two days ago.
        writeFile(dir_ / ("crl-" + name) / "index.txt", index);
        serve(name + "-delta", issuer.issue("deltaCRL = critical,ASN1:INTEGER:4096\n",
                                            {"-crl_lastupdate", timeText(-60), "-crl_nextupdate", timeText(60 * kDay)}));
    }

    // Stores one CRL in two forms: DER under the name in the distribution points, for the engine's
    // download, and PEM for the file that opensslVerdict puts together.
    void serve(const std::string &name, const Bytes &der) {
        writeFile(dir_ / (name + ".crl"), der);
        const fs::path pem = dir_ / (name + ".crl.pem");
        writeFile(pem, orvalis::test::derToPem(der, "X509 CRL"));
        crlPems_.push_back(pem);
    }

    const Row &row_;
    fs::path dir_;
    std::string urlBase_;
    // Indexed like the row's nodes, as make() adds them one by one in that order.
    std::vector<OpensslCert> certs_;
    std::vector<fs::path> crlPems_;
    // Empty unless the row has `ocsp`; expand() tests that flag before it indexes.
    std::vector<int> ocspPorts_;
};

// One folder and one HTTP server serve all the tests of the suite. They do not disturb each other
// because every RowPki works in a subfolder named after its row, which is why the tests use
// different row names.
class PathVerification : public testing::Test {
protected:
    static void SetUpTestSuite() {
        served = new orvalis::test::TempDir();
        // The folder has to exist before the server is started on it. The call also fills in
        // `port`, which the certificates' URLs need, so no RowPki may be made earlier. The raw
        // pointer is released here and deleted in TearDownTestSuite.
        server = crlpeers::httpServer(served->path(), port).release();
    }
    static void TearDownTestSuite() {
        // The reverse of the set-up: the server goes before the folder it serves.
        delete server;
        delete served;
    }

    // A context whose trust point is the row's root and whose store holds
    // the intermediate certificates.
    static ContextPtr contextFor(const RowPki &pki, const Row &row) {
        // Every row gets a fresh context in memory, so certificates, CRLs and policies of one row
        // cannot influence the next. On a failed start null is returned, which the callers stop on
        // with ASSERT_TRUE.
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        EXPECT_EQ(profile->setAttr(ORVPROFILE_ATTR_DB_TYPE, std::string("w pamieci")), 0);
        ORVctx *created = nullptr;
        if (orvInitEx(&created, profile.release()) != ORV_OK) return nullptr;
        ContextPtr ctx(created);
        auto anchor = std::make_shared<SignedCertificate>();
        EXPECT_TRUE(crlpki::decodeCertificate(pki.cert(0).der, *anchor));
        // Only the root enters this list, which makes it the trust point. The intermediates go to
        // the ordinary store below and have to be proved by the path.
        ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(anchor, 1));
        // Skips the root at 0 and the target at the end; the target is handed to the path building
        // directly. With chain(0) nothing is inserted.
        for (int i = 1; i + 1 < pki.count(); ++i) {
            SignedCertificate cert;
            EXPECT_TRUE(crlpki::decodeCertificate(pki.cert(i).der, cert));
            EXPECT_EQ(ctx->certManager.insertCertificate(cert), CertificateManager::kInserted);
        }
        // An empty set is not written at all, since configuring no policies and leaving the
        // setting out need not mean the same.
        if (!row.userPolicies.empty()) {
            CertificatePolicies policies;
            for (const std::string &policy : row.userPolicies) EXPECT_EQ(policies.addPolicy(policy.c_str()), 1);
            EXPECT_TRUE(setAttributeValue(ctx->cfgManager.cfgFile(), ASNobjectId("1.3.6.1.4.1.32473.2.5.1"),
                                          policies, true));
        }
        return ctx;
    }

    // The path as the chain stands, target first.
    static void handBuiltPath(const RowPki &pki, CertificatePath &path) {
        // Runs from the last node to the root, because the nodes are stored root first while a
        // path starts with the target. No check is made here, which lets a row verify a chain that
        // the path building would turn down.
        for (int i = pki.count() - 1; i >= 0; --i) {
            auto *item = new CertificateItem();
            EXPECT_TRUE(crlpki::decodeCertificate(pki.cert(i).der, item->certificate));
            path.AddTail(item);
        }
    }

    static orvalis::test::TempDir *served;
    static orvalis::test::PeerProcess *server;
    static int port;
};

orvalis::test::TempDir *PathVerification::served = nullptr;
orvalis::test::PeerProcess *PathVerification::server = nullptr;
int PathVerification::port = 0;

TEST_F(PathVerification, ChainsBesideOpensslVerify) {
    // Shared by the two name constraint rows, so that these differ only in the user's DNS name:
    // one inside orvalis.test, one outside.
    const std::string criticalNameConstraints = "nameConstraints = critical,permitted;DNS:orvalis.test\n";
    // Fields left out mean success. "revoked" gives a chain and a past revocation of node 2,
    // expects the build to succeed, verifyPath to return kNotVerified and openssl to report 23. A
    // row with its own -purpose or policy options asks openssl the question that the path type or
    // the configuration puts to the engine.
    const std::vector<Row> rows = {
        {.name = "valid, two levels", .nodes = chain(0)},
        {.name = "valid, three levels", .nodes = chain(1)},
        {.name = "valid, four levels", .nodes = chain(2)},
        {.name = "expired at the timemark",
         .nodes = chain(1),
         .timemark = 40 * kDay,
         .verify = kNotVerified,
         .opensslError = 10},
        {.name = "not yet valid at the timemark",
         .nodes = chain(1),
         .timemark = -kDay,
         .verify = kNotVerified,
         .opensslError = 9},
        {.name = "revoked",
         .nodes = chain(1),
         .revoked = {{2, -60, "keyCompromise"}},
         .verify = kNotVerified,
         .opensslError = 23},
        {.name = "intermediate revoked by the root's ARL",
         .nodes = chain(2),
         .revoked = {{2, -60, "cACompromise"}},
         .verify = kNotVerified,
         .opensslError = 23},
        // openssl knows no signing time: for it the certificate is revoked.
        {.name = "revoked after the timemark",
         .nodes = chain(1),
         .revoked = {{2, kDay / 2, "keyCompromise"}},
         .timemark = 3600,
         .opensslError = 23},
        {.name = "on hold",
         .nodes = chain(1),
         .revoked = {{2, -60, "certificateHold,holdInstructionNone"}},
         .verify = kNotVerified,
         .opensslError = 23},
        {.name = "intermediate without keyCertSign",
         .nodes = {root(),
                   {"ca1", 0,
                    "basicConstraints = critical,CA:true\nkeyUsage = critical,cRLSign\nsubjectKeyIdentifier = "
                    "hash\nauthorityKeyIdentifier = keyid\ncrlDistributionPoints = URI:{crl}\n"},
                   {"user", 1, eeExtensions()}},
         .build = kNoPath,
         .opensslError = 79},
        // The root's CRL cannot be verified, so it revokes nothing.
        {.name = "CRL signer without cRLSign",
         .nodes = {root("basicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign\nsubjectKeyIdentifier = "
                        "hash\n"),
                   {"user", 0, eeExtensions()}},
         .revoked = {{1, -60, "keyCompromise"}},
         .opensslError = 35},
        {.name = "critical EKU timeStamping on a timestamp path",
         .nodes = chain(1, "extendedKeyUsage = critical,timeStamping\n"),
         .pathType = CertificateManager::PATH_TIMESTAMP,
         .opensslOptions = {"-purpose", "timestampsign"}},
        {.name = "critical EKU outside the accepted ones",
         .nodes = chain(1, "extendedKeyUsage = critical,1.3.6.1.4.1.32473.99.9\n"),
         .build = kNoPath,
         .opensslOptions = {"-purpose", "smimesign"},
         .opensslError = 26},
        {.name = "intermediate with cA false",
         .nodes = {root(),
                   {"ca1", 0,
                    "basicConstraints = critical,CA:false\nsubjectKeyIdentifier = hash\nauthorityKeyIdentifier = "
                    "keyid\ncrlDistributionPoints = URI:{crl}\n"},
                   {"user", 1, eeExtensions()}},
         .handBuilt = true,
         .verify = kNotVerified,
         .x509Failure = 2,
         .report = "Weryfikacja ścieżki X.509: certyfikat nie jest certyfikatem CCK",
         .opensslError = 79},
        {.name = "path length exceeded",
         .nodes = {root(), {"ca1", 0, caExtensions("basicConstraints = critical,CA:true,pathlen:0\n")},
                   {"ca2", 1, caExtensions()}, {"user", 2, eeExtensions()}},
         .verify = kNotVerified,
         .x509Failure = 2,
         .report = "Weryfikacja ścieżki X.509: zbyt długa ścieżka certyfikacji",
         .opensslError = 25},
        {.name = "unknown critical extension",
         .nodes = chain(1, "1.3.6.1.4.1.32473.99.7 = critical,ASN1:NULL\n"),
         .build = kNoPath,
         .opensslError = 34},
        // The trust point's extensions are checked as the path's own: with
        // the root refused no issuer of the user is left.
        {.name = "root with an unknown critical extension",
         .nodes = {root(kRootExtensions + "1.3.6.1.4.1.32473.99.7 = critical,ASN1:NULL\n"),
                   {"user", 0, eeExtensions()}},
         .build = kNotFound,
         .opensslError = 34},
        {.name = "root with critical name constraints excluding the user's address",
         .nodes = {root(kRootExtensions + "nameConstraints = critical,excluded;IP:192.0.2.0/255.255.255.0\n"),
                   {"user", 0, eeExtensions("subjectAltName = IP:192.0.2.1\n")}},
         .build = kNotFound,
         .opensslError = 48},
        // Name constraints are not among the extensions the engine takes
        // critical: inside or outside them, no path.
        {.name = "critical name constraints, name inside",
         .nodes = {root(), {"ca1", 0, caExtensions(criticalNameConstraints)},
                   {"user", 1, eeExtensions("subjectAltName = DNS:www.orvalis.test\n")}},
         .build = kNoPath},
        {.name = "critical name constraints, name outside",
         .nodes = {root(), {"ca1", 0, caExtensions(criticalNameConstraints)},
                   {"user", 1, eeExtensions("subjectAltName = DNS:www.elsewhere.test\n")}},
         .build = kNoPath,
         .opensslError = 47},
        {.name = "explicit policy required and met",
         .nodes = chain(1, "certificatePolicies = " + P1 + "\n",
                        "certificatePolicies = " + P1 + "\npolicyConstraints = requireExplicitPolicy:0\n"),
         .opensslOptions = {"-policy_check", "-policy", kAnyPolicy}},
        {.name = "explicit policy required, none asserted",
         .nodes = chain(1, "", "certificatePolicies = " + P1 + "\npolicyConstraints = requireExplicitPolicy:0\n"),
         .verify = kNotVerified,
         .x509Failure = 1,
         .report = "Weryfikacja ścieżki X.509: brak akceptowanych polityk",
         .opensslOptions = {"-policy_check", "-policy", kAnyPolicy},
         .opensslError = 43},
        {.name = "policy mapped to the user's",
         .nodes = chain(1, "certificatePolicies = " + P2 + "\n",
                        "certificatePolicies = " + P1 + "\npolicyMappings = " + P1 + ":" + P2 +
                            "\npolicyConstraints = requireExplicitPolicy:0\n"),
         .opensslOptions = {"-policy_check", "-policy", kAnyPolicy}},
        {.name = "policy mapping inhibited",
         .nodes = {root(),
                   {"ca1", 0,
                    caExtensions("certificatePolicies = " + P1 +
                                 "\npolicyConstraints = requireExplicitPolicy:0,inhibitPolicyMapping:0\n")},
                   {"ca2", 1, caExtensions("certificatePolicies = " + P1 + "\npolicyMappings = " + P1 + ":" + P2 + "\n")},
                   {"user", 2, eeExtensions("certificatePolicies = " + P2 + "\n")}},
         .verify = kNotVerified,
         .x509Failure = 1,
         .report = "Weryfikacja ścieżki X.509: brak akceptowanych polityk",
         .opensslOptions = {"-policy_check", "-policy", kAnyPolicy},
         .opensslError = 43},
        {.name = "policies outside the user's set",
         .nodes = chain(1, "certificatePolicies = " + P2 + "\n", "certificatePolicies = " + P2 + "\n"),
         .userPolicies = {P1},
         .verify = kNotVerified,
         .x509Failure = 1,
         .report = "Weryfikacja ścieżki X.509: polityki nie zgodne ze zbiorem polityk użytkownika",
         .opensslOptions = {"-policy", P1, "-explicit_policy"},
         .opensslError = 43},
        {.name = "policies within the user's set",
         .nodes = chain(1, "certificatePolicies = " + P1 + "\n", "certificatePolicies = " + P1 + "\n"),
         .userPolicies = {P1},
         .opensslOptions = {"-policy", P1, "-explicit_policy"}},
        // The delta CRL's critical deltaCRLIndicator is not among the CRL
        // extensions the engine takes: the delta cannot be verified and
        // revokes nothing, where openssl revokes.
        {.name = "revoked by a delta CRL",
         .nodes = chain(1, "freshestCRL = URI:{delta}\n"),
         .revoked = {{2, -60, "keyCompromise"}},
         .delta = true,
         .opensslError = 23},
        // A distribution point that no network client takes is passed over.
        {.name = "unclassifiable CRL URL before the served one",
         .nodes = {root(), {"ca1", 0, caExtensions()},
                   {"user", 1, eeExtensions("crlDistributionPoints = URI:nothing-here, URI:gopher://x/, URI:{crl}\n",
                                            false)}},
         .revoked = {{2, -60, "keyCompromise"}},
         .verify = kNotVerified,
         .opensslError = 23},
        // openssl is handed the issuer's CRL; the engine cannot fetch the one
        // the critical point names, and no other CRL stands in for it.
        {.name = "critical distribution point without a CRL",
         .nodes = {root(), {"ca1", 0, caExtensions()},
                   {"user", 1, eeExtensions("crlDistributionPoints = critical,URI:{crl}-missing\n", false)}},
         .verify = kNotVerified,
         .targetRevocationCheck = 5,
         .report = "Nie powiodło się pobranie lub zweryfikowanie listy CRL niezbędnej do weryfikacji certyfikatu."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RowPki pki(served->path(), port, row);
        // Checked before the engine runs, and so also for rows whose path is not built. It shows
        // that the generated chain really has the property the row is named after.
        EXPECT_EQ(pki.opensslVerdict(), row.opensslError);

        ContextPtr ctx = contextFor(pki, row);
        ASSERT_TRUE(ctx);
        CertificatePath path;
        if (row.handBuilt) {
            handBuiltPath(pki, path);
        } else {
            SignedCertificate target;
            ASSERT_TRUE(crlpki::decodeCertificate(pki.target().der, target));
            ASSERT_EQ(ctx->certManager.buildPathForCertificate(path, target, row.pathType, false, nullptr, false),
                      row.build);
            // There is no path to verify, and the expected refusal was confirmed just above.
            if (row.build != 0) continue;
            // A built path reaches from the target to the root inclusive: three items for
            // chain(1).
            EXPECT_EQ(path.GetCount(), pki.count());
        }
        const ASNgenTime timemark = timeFromNow(row.timemark);
        // Both are empty, so the engine has to fetch the revocation data itself through the
        // distribution points.
        const CrlsInProgress crls;
        const OcspInProgress responses;
        // A timemark of 0 is passed as null, which means no timemark, and not as the current time.
        EXPECT_EQ(ctx->certManager.verifyPath(path, row.timemark ? &timemark : nullptr, nullptr, false, row.pathType,
                                              crls, responses, false, nullptr, &ctx->report, nullptr),
                  row.verify);
        EXPECT_EQ(path.x509Failure, row.x509Failure);
        // Tells a target whose revocation state could not be determined, with status 0, from one
        // that was found revoked; the result of verifyPath is the same for both.
        if (row.targetRevocationCheck >= 0) {
            EXPECT_EQ(path.GetHead()->status, 0);
            EXPECT_EQ(path.GetHead()->revocationCheck, row.targetRevocationCheck);
        }
        // Verifying a CRL means verifying its signer's path in turn. The depth must be back at 0
        // after failures as well as after successes, or later verifications in the same context
        // would start from a wrong level.
        EXPECT_EQ(ctx->certManager.verifyDepth, 0);
        if (row.report) {
            EXPECT_NE(crlpeers::reportText(ctx->reportBuffer).find(row.report), std::string::npos);
        }
    }
}

// Verifies the row's chain as built; the path is left in `path`.
int verifyRow(const RowPki &pki, const Row &row, ContextPtr &ctx, CertificatePath &path,
              VerificationValues *collector) {
    // Works without a timemark. The checks here are EXPECTs, as ASSERT cannot be used in a
    // function that returns a value; after a failed build the verification still runs and its
    // result goes to the caller.
    SignedCertificate target;
    EXPECT_TRUE(crlpki::decodeCertificate(pki.target().der, target));
    EXPECT_EQ(ctx->certManager.buildPathForCertificate(path, target, row.pathType, false, nullptr, false), 0);
    const CrlsInProgress crls;
    const OcspInProgress responses;
    return ctx->certManager.verifyPath(path, nullptr, nullptr, false, row.pathType, crls, responses, false, nullptr,
                                       &ctx->report, collector);
}

// The collector keeps the certificates of the path (the signer's and the
// timestamp authority's own left out) and the CRL that decided each
// element; what the CRL issuers' paths used is all on the top level already.
TEST_F(PathVerification, CollectorKeepsWhatDecided) {
    for (const int pathType : {CertificateManager::PATH_SIGNER, CertificateManager::PATH_CRL}) {
        SCOPED_TRACE(pathType);
        // The two passes need different names, or the second would be built in the folder of the
        // first.
        const Row row{.name = pathType == CertificateManager::PATH_SIGNER ? "collector signer" : "collector crl",
                      .nodes = chain(1),
                      .pathType = pathType};
        RowPki pki(served->path(), port, row);
        ContextPtr ctx = contextFor(pki, row);
        ASSERT_TRUE(ctx);
        CertificatePath path;
        VerificationValues collector;
        ASSERT_EQ(verifyRow(pki, row, ctx, path, &collector), 0);
        // The offset of the target's own certificate. On the signer path the list holds ca1 and
        // root, two items; on the CRL path it holds user, ca1 and root, three items, and ca1 moves
        // from index 0 to 1.
        const std::size_t own = pathType == CertificateManager::PATH_SIGNER ? 0 : 1;
        ASSERT_EQ(collector.certificates.items.size(), 2 + own);
        SignedCertificate ca1, root;
        ASSERT_TRUE(crlpki::decodeCertificate(pki.cert(1).der, ca1));
        ASSERT_TRUE(crlpki::decodeCertificate(pki.cert(0).der, root));
        EXPECT_TRUE(*collector.certificates.items[own] == ca1);
        EXPECT_TRUE(*collector.certificates.items[own + 1] == root);
        // One CRL for each element below the trust point, in path order: ca1's CRL for the user,
        // then the root's for ca1. The root itself adds none.
        ASSERT_EQ(collector.revocationValues.size(), 2u);
        // Asserted before the entries are dereferenced below, since an entry without a CRL would
        // crash the test.
        for (const auto &value : collector.revocationValues) ASSERT_TRUE(value->m_crl);
        EXPECT_TRUE(collector.revocationValues[0]->m_crl->tbsCertList.issuer == ca1.tbsCertificate.subject);
        EXPECT_TRUE(collector.revocationValues[1]->m_crl->tbsCertList.issuer == root.tbsCertificate.subject);
        EXPECT_TRUE(collector.nested.certificates.items.empty());
        EXPECT_TRUE(collector.nested.revocationValues.empty());
    }
}

// A suspended end entity fails the path only after the other elements were
// checked; a revoked one at once.
TEST_F(PathVerification, SuspendedChecksTheRestRevokedStops) {
    // The issuer's status shows how far the check went: 1 after the suspended user means ca1 was
    // examined and accepted, while 0 after the revoked one means it was not reached.
    const struct {
        const char *name;
        const char *reason;
        int userStatus, issuerStatus;
    } cases[] = {{"suspended", "certificateHold,holdInstructionNone", 5, 1}, {"revoked", "keyCompromise", 2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Row row{.name = c.name, .nodes = chain(1), .revoked = {{2, -60, c.reason}}};
        RowPki pki(served->path(), port, row);
        ContextPtr ctx = contextFor(pki, row);
        ASSERT_TRUE(ctx);
        CertificatePath path;
        EXPECT_EQ(verifyRow(pki, row, ctx, path, nullptr), kNotVerified);
        // GetNext returns the item and moves the position on, so the first call yields the user
        // and the second ca1. Swapping the two lines would swap the expectations.
        ListPosition pos = path.GetHeadPosition();
        EXPECT_EQ(path.GetNext(pos)->status, c.userStatus);
        EXPECT_EQ(path.GetNext(pos)->status, c.issuerStatus);
    }
}

// A path of one certificate that a trusted list accepted needs no
// revocation data; an empty path is not verified.
TEST_F(PathVerification, TrustedListPathOfOne) {
    // The chain has a root, yet only the user is put into the path below, so the acceptance cannot
    // come from the trust point.
    const Row row{.name = "trusted list", .nodes = chain(0)};
    RowPki pki(served->path(), port, row);
    ContextPtr ctx = contextFor(pki, row);
    ASSERT_TRUE(ctx);
    CertificatePath path;
    auto *item = new CertificateItem();
    ASSERT_TRUE(crlpki::decodeCertificate(pki.target().der, item->certificate));
    path.AddTail(item);
    // This flag is what lets a single certificate without its issuer pass; it has to be set before
    // verifyPath is called.
    path.tslVerified = true;
    const CrlsInProgress crls;
    const OcspInProgress responses;
    EXPECT_EQ(ctx->certManager.verifyPath(path, nullptr, nullptr, false, CertificateManager::PATH_SIGNER, crls,
                                          responses, false, nullptr, &ctx->report, nullptr),
              0);
    EXPECT_EQ(item->status, 1);
    EXPECT_EQ(item->revocationCheck, 1);
    // The user's certificate does name a distribution point, so a report without "CRL" shows that
    // no revocation check was recorded.
    EXPECT_EQ(crlpeers::reportText(ctx->reportBuffer).find("CRL"), std::string::npos);

    CertificatePath empty;
    EXPECT_EQ(ctx->certManager.verifyPath(empty, nullptr, nullptr, false, CertificateManager::PATH_SIGNER, crls,
                                          responses, false, nullptr, &ctx->report, nullptr),
              kNotVerified);
}

// An OCSP responder's own certificate is not checked by OCSP, its CA's is;
// on a signer's path both are.
TEST_F(PathVerification, ResponderCertificateIsNotCheckedByOcsp) {
    // "{ocsp}" expands to the responder of the issuing CA, so the user asks ca1's responder and
    // ca1 asks the root's.
    const std::string aia = "authorityInfoAccess = OCSP;URI:{ocsp}\n";
    for (const int pathType : {CertificateManager::PATH_SIGNER, CertificateManager::PATH_OCSP}) {
        SCOPED_TRACE(pathType);
        // Both passes use the same extensions, OCSPSigning included, so that the path type alone
        // accounts for a different revocation source.
        const Row row{.name = pathType == CertificateManager::PATH_OCSP ? "ocsp responder" : "ocsp signer",
                      .nodes = chain(1, aia + "extendedKeyUsage = OCSPSigning\n", aia),
                      .pathType = pathType,
                      .ocsp = true};
        RowPki pki(served->path(), port, row);
        // Started before the verification and kept in this variable to the end of the pass, as the
        // engine contacts the responders during verifyRow.
        const auto responders = pki.startResponders();
        ContextPtr ctx = contextFor(pki, row);
        ASSERT_TRUE(ctx);
        ctx->cfgManager.setOption(ORVOPT_USE_OCSP, 1, true);
        CertificatePath path;
        ASSERT_EQ(verifyRow(pki, row, ctx, path, nullptr), 0) << crlpeers::reportText(ctx->reportBuffer);
        ListPosition pos = path.GetHeadPosition();
        const CertificateItem *user = path.GetNext(pos);
        const CertificateItem *ca1 = path.GetNext(pos);
        // 2 stands where OCSP answered and 1 where the CRL decided. The certificates carry a CRL
        // distribution point besides the OCSP address, so the responder's own certificate still
        // gets a revocation check.
        EXPECT_EQ(user->revocationSource, pathType == CertificateManager::PATH_OCSP ? 1 : 2);
        EXPECT_EQ(ca1->revocationSource, 2);
        EXPECT_EQ(user->status, 1);
        EXPECT_EQ(ca1->status, 1);
    }
}

// The certificates of a path but its anchor join a list once.
TEST_F(PathVerification, AddPathCertificatesLeavesTheAnchorOut) {
    // The path is user, ca1, root, and the list already holds ca1.
    const Row row{.name = "path certificates", .nodes = chain(1)};
    RowPki pki(served->path(), port, row);
    ContextPtr ctx = contextFor(pki, row);
    ASSERT_TRUE(ctx);
    CertificatePath path;
    handBuiltPath(pki, path);
    ASNsequenceList<SignedCertificate> list;
    auto *held = new SignedCertificate();
    ASSERT_TRUE(crlpki::decodeCertificate(pki.cert(1).der, *held));
    list.AddTail(held);
    // Of the three certificates the root is the anchor and ca1 is present already, so one is added
    // and the list grows from 1 to 2.
    EXPECT_EQ(ctx->certManager.addPathCertificates(list, path), 1);
    ASSERT_EQ(list.GetCount(), 2);
    SignedCertificate user;
    ASSERT_TRUE(crlpki::decodeCertificate(pki.cert(2).der, user));
    EXPECT_TRUE(*list.GetTail() == user);
    // A second call finds the user there as well and adds nothing, which shows that the comparison
    // is by content and not by object.
    EXPECT_EQ(ctx->certManager.addPathCertificates(list, path), 0);
}

// Of the CRLs that cover a certificate the one with the latest thisUpdate
// is taken, on a tie the later one; a CRL whose scope cannot be read covers
// nothing.
TEST(SelectCrl, LatestCoveringLaterOnTies) {
    // Calls the selection directly on CRLs in memory; neither the HTTP server nor a context takes
    // part.
    crlpki::Pki pki;
    SignedCertificate user;
    ASSERT_TRUE(crlpki::decodeCertificate(pki.user.der, user));
    const std::string older = timeText(-2 * kDay), newer = timeText(-kDay), next = timeText(kDay);
    const std::string caOnly = "issuingDistributionPoint = critical,@idp\n[idp]\nonlyCA = TRUE\n";
    // Claims to cover only CA certificates and only user certificates at once, which is
    // contradictory. It is made the newer CRL in its row, so that choosing the older one proves it
    // was passed over and did not win by date.
    const std::string bothScopes = "issuingDistributionPoint = critical,@idp\n[idp]\nonlyCA = TRUE\nonlyuser = TRUE\n";
    struct Crl {
        std::string lastUpdate, extensions;
    };
    const struct {
        const char *name;
        std::vector<Crl> crls;
        // In the tie row all three CRLs have the same thisUpdate, and index 2, the last, is
        // expected.
        int chosen;  // index into `crls`, -1 none
    } rows[] = {
        {"the later of two", {{older, ""}, {newer, ""}}, 1},
        {"the later first", {{newer, ""}, {older, ""}}, 0},
        {"a tie: the later in order", {{older, ""}, {older, ""}, {older, ""}}, 2},
        {"CA certificates only", {{newer, caOnly}}, -1},
        {"a scope that cannot be read", {{newer, bothScopes}, {older, ""}}, 1},
        {"none", {}, -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        CertificateManager::CrlList list;
        std::vector<const SignedCertRevList *> issued;
        for (const Crl &c : row.crls) {
            auto crl = std::make_unique<SignedCertRevList>();
            ASSERT_TRUE(crlpki::decodeCrl(
                pki.crls.issue(c.extensions, {"-crl_lastupdate", c.lastUpdate, "-crl_nextupdate", next}), *crl));
            // Remembers the address before ownership moves into the list. Moving a unique_ptr
            // leaves the object where it is, so the address still identifies the CRL after the
            // selection.
            issued.push_back(crl.get());
            list.push_back(std::move(crl));
        }
        const std::unique_ptr<SignedCertRevList> chosen = CertificateManager::selectCrl(user, list);
        // Compares addresses only. The CRLs that were not chosen may be gone by now, so the
        // pointers in `issued` must not be dereferenced here.
        EXPECT_EQ(chosen.get(), row.chosen < 0 ? nullptr : issued[static_cast<std::size_t>(row.chosen)]);
        // The selection uses up the list whether or not a CRL was chosen; a caller that needs the
        // other CRLs later has to keep copies.
        EXPECT_TRUE(list.empty());
    }
}

}  // namespace
