// Path building over certificates made by openssl: trust points, a
// self-signed certificate of the key manager's list, system roots, a
// certificate server (slapd) and caIssuers URLs (python3 http.server); each
// path is compared with the chain `openssl verify -show_chain` builds.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "libasn/asnoids.h"
#include "libutils/src/digest.h"
#include "src/base/api/orvapi.h"
#include "src/core/certrefs.h"
#include "src/validation/certmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/certmgr_fixture.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/tests/ldap_directory.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/stores/crtstore.h"
#include "src/stores/lcrtstore.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using certmgrtest::kCaExtensions;
using certmgrtest::kEeExtensions;
using certmgrtest::Pki;
using orvalis::test::writeFile;

// Writes an OCSP entry followed by one caIssuers entry per file, in the order given. That order is
// the order of download, which the tests on limits and on failed URLs rely on. The line break at
// the end lets the text follow other extension lines.
std::string aia(int port, const std::vector<std::string> &files) {
    std::string text = "authorityInfoAccess = OCSP;URI:http://127.0.0.1:1/ocsp";
    for (const auto &file : files) text += ",caIssuers;URI:" + crlpeers::localUrl(port, "/" + file);
    return text + "\n";
}

// Gives the subject key identifier in the colon-separated form openssl's configuration accepts,
// for example "3F:A0". It is empty when the extension is absent or does not decode.
std::string keyIdentifierHex(SignedCertificate certificate) {
    Extension *extension = findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::subjectKeyIdentifier);
    ASNoctstr id;
    if (!extension || id.readFrom(extension->extnValue, 0) <= 0) return "";
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (int i = 0; i < id.length; ++i) {
        if (i) hex += ':';
        hex += digits[id.valueData()[i] >> 4];
        hex += digits[id.valueData()[i] & 0x0F];
    }
    return hex;
}

// The certificates, the HTTP server and the LDAP directory are made once for the suite; each test
// gets a fresh context. What a test stores, collects or switches on therefore ends with it, but
// the HTTP server's log goes on growing across tests.
class PathBuilding : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("KRB5CCNAME", "FILE:/nonexistent/orvalis-krb5cc", 1);
        pki = new Pki;
        std::filesystem::create_directories(pki->dir.file("www"));
        // The server starts before the certificates are made because its port is written into
        // their caIssuers URLs. The pointer is released from its owner and deleted in
        // TearDownTestSuite().
        http = crlpeers::httpServer(pki->dir.file("www"), httpPort).release();
        // Copies the DER as it is at the time of the call. A certificate made again under the same
        // name has to be published after its last make().
        const auto publish = [](const std::string &name) {
            writeFile(pki->dir.file("www/" + name + ".der"), pki->at(name).der);
        };

        // The digit in Ee2, Ee3 and Ee4 is the number of certificates in the expected path: Ee4
        // goes through Inter2 and Inter1 to Root.
        pki->make("Root", "", kCaExtensions);
        pki->make("Inter1", "Root", kCaExtensions);
        pki->make("Inter2", "Inter1", kCaExtensions);
        pki->make("Ee2", "Root", kEeExtensions);
        pki->make("Ee3", "Inter1", kEeExtensions);
        pki->make("Ee4", "Inter2", kEeExtensions);
        pki->make("SelfEe", "", kEeExtensions);
        // SysRoot is not added to the key manager's list; it is reachable only through the system
        // roots file, so EeSys shows whether those roots were consulted.
        pki->make("SysRoot", "", kCaExtensions);
        pki->make("EeSys", "SysRoot", kEeExtensions);
        // A CA by its basic constraints whose key usage lacks keyCertSign. EeNoSign has no other
        // issuer, so its path must fail.
        pki->make("NoSignCa", "Root", "basicConstraints = critical,CA:TRUE\nkeyUsage = critical,digitalSignature\n");
        pki->make("EeNoSign", "NoSignCa", kEeExtensions);
        pki->make("EeCritical", "Root", std::string(kEeExtensions) + "1.2.3.4.5 = critical,ASN1:NULL\n");
        // Root's name with a different key, for the checks where the name agrees and the key does
        // not.
        pki->make("RootTwin", "", kCaExtensions, "/CN=Root");
        // Another key under Inter1's name and key identifier, and a child of
        // Inter1 that names no key identifier.
        pki->make("InterFake", "Root",
                  "basicConstraints = critical,CA:TRUE\nkeyUsage = critical,keyCertSign\nsubjectKeyIdentifier = " +
                      keyIdentifierHex(pki->decoded("Inter1")) + "\n",
                  "/CN=Inter1");
        pki->make("EeNoKeyId", "Inter1",
                  "keyUsage = critical,digitalSignature\nsubjectKeyIdentifier = none\nauthorityKeyIdentifier = none\n");
        // A root that is put neither on the trust list nor among the system roots. EeStranger
        // therefore cannot be anchored, even with the system roots enabled.
        pki->make("Stranger", "", kCaExtensions);
        pki->make("EeStranger", "Stranger", kEeExtensions);
        // Issuers only a certificate server or a caIssuers URL knows.
        pki->make("InterLdap", "Root", kCaExtensions);
        // Carries no caIssuers URL, so its issuer can be found only through the certificate
        // server.
        pki->make("EeLdap", "InterLdap", kEeExtensions);
        pki->make("InterAia", "Root", kCaExtensions);
        publish("InterAia");
        // The first URL names a file that does not exist. The path succeeds only if a failed
        // download leads on to the next URL.
        pki->make("EeAia", "InterAia", std::string(kEeExtensions) + aia(httpPort, {"missing.der", "InterAia.der"}));
        // URLs of every kind before the issuer's: only http and https are fetched.
        publish("Inter1");
        // The string from aia() is joined to the entries before it by cutting off its first 21
        // characters, the extension name and the equals sign. The rest begins with " OCSP;URI:"
        // and continues the same comma-separated list. Changing the prefix in aia() means changing
        // this number.
        pki->make("EeOdd", "InterAia",
                  std::string(kEeExtensions) +
                      "authorityInfoAccess = caIssuers;URI:ldap://127.0.0.1:1/cn=x,caIssuers;URI:ftp://127.0.0.1:1/x,"
                      "caIssuers;URI:nonsense,caIssuers;URI:gopher://127.0.0.1:1/x,caIssuers;email:ca@example.pl," +
                      aia(httpPort, {"InterAia.der", "Root.der", "Inter1.der"}).substr(21));
        pki->make("EeOcspOnly", "InterAia",
                  std::string(kEeExtensions) + "authorityInfoAccess = OCSP;URI:" + crlpeers::localUrl(httpPort, "/x") +
                      "\n");
        publish("Root");
        // A self-signed certificate offered by URL but not trusted. Being able to download it must
        // not make it an anchor.
        pki->make("RootAia", "", kCaExtensions);
        publish("RootAia");
        pki->make("EeRootAia", "RootAia", std::string(kEeExtensions) + aia(httpPort, {"RootAia.der"}));
        // Two CAs that certify each other, each naming the other by AIA.
        pki->make("LoopA", "", kCaExtensions);
        // LoopA was first made self-signed just to have a key that signs LoopB. The next call
        // issues LoopA again from LoopB with the same key, so each signature verifies under the
        // other and neither leads to a root.
        pki->make("LoopB", "LoopA", std::string(kCaExtensions) + aia(httpPort, {"LoopA.der"}));
        pki->make("LoopA", "LoopB", std::string(kCaExtensions) + aia(httpPort, {"LoopB.der"}));
        publish("LoopA");
        publish("LoopB");
        pki->make("EeLoop", "LoopA", std::string(kEeExtensions) + aia(httpPort, {"LoopA.der"}));
        // One intermediate named by its 64th caIssuers URL, another by its 65th.
        std::vector<std::string> urls(kAiaLimit - 1, "missing.der");
        // After kAiaLimit - 1 misses the issuer's URL is the last one within the limit. Inserting
        // one more miss at the front, below, moves it one place beyond.
        urls.push_back("InterAia.der");
        pki->make("EeAia64", "InterAia", std::string(kEeExtensions) + aia(httpPort, urls));
        urls.insert(urls.begin(), "missing.der");
        pki->make("EeAia65", "InterAia", std::string(kEeExtensions) + aia(httpPort, urls));
        // A chain of kLevels intermediates below Root, each fetched by AIA.
        std::string issuer = "Root";
        // Each level names the file of the one above it. Deep1 has no URL, because its issuer Root
        // is on the trust list already.
        for (int i = 1; i <= kLevels; ++i) {
            const std::string name = "Deep" + std::to_string(i);
            pki->make(name, issuer, std::string(kCaExtensions) + (i > 1 ? aia(httpPort, {issuer + ".der"}) : ""));
            publish(name);
            issuer = name;
        }
        pki->make("EeDeep", issuer, std::string(kEeExtensions) + aia(httpPort, {issuer + ".der"}));

        // The system trust list is read once per process, so this file and the variables naming it
        // must be in place before a test first builds a path with system roots.
        writeFile(pki->dir.file("system.pem"), pki->pemText("SysRoot"));
        ::setenv("ORVALIS_CERTSTORE_ROOT", pki->dir.file("system.pem").c_str(), 1);
        ::setenv("ORVALIS_CERTSTORE_CA", "", 1);
        ::setenv("ORVALIS_CERTSTORE_AUTHROOT", "", 1);

        // The attribute with ":<" takes its value from the file, so the entry holds InterLdap's
        // DER. The empty line ends the entry.
        std::string ldif = "dn: cn=InterLdap,ou=special,dc=test\nobjectClass: inetOrgPerson\ncn: InterLdap\nsn: X\n"
                           "userCertificate;binary:< file://" + pki->dir.file("InterLdap.der").string() + "\n\n";
        directory = new ldapfixture::Directory(ldif);
    }
    // The servers go before the certificates, since the HTTP server serves files from the
    // directory that belongs to pki.
    static void TearDownTestSuite() {
        delete directory;
        delete http;
        delete pki;
    }

    void SetUp() override {
        // A memory profile with the in-memory database and the certificate server.
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
        ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_DB_TYPE, std::string("w pamieci")), 0);
        profile->addSrv(crlpeers::serverEntry(
            "katalog", "ldap://127.0.0.1:" + std::to_string(directory->port) + "/dc=test??sub?(cn=$cn)", SRV_CRT,
            "CN=InterLdap"));
        ORVctx *created = nullptr;
        ASSERT_EQ(orvInitEx(&created, profile.release()), ORV_OK);
        ctx.reset(created);
        // Two kinds of trust point: Root as an issuer, and SelfEe as an end certificate trusted
        // directly, whose path is just itself.
        trust("Root");
        trust("SelfEe");
        // These intermediates go into the context's own store and are found without the network.
        // InterLdap and InterAia are left out, so their paths have to fetch them.
        for (const char *name : {"Inter1", "Inter2", "NoSignCa"}) {
            SignedCertificate local = pki->decoded(name);
            ASSERT_NE(ctx->certManager.insertCertificate(local), CertificateManager::kDatabaseError);
        }
    }

    // Appends to the list of trust points with the description 1; the entries of the system trust
    // list carry 4.
    void trust(const std::string &name) {
        auto certificate = std::make_shared<SignedCertificate>(pki->decoded(name));
        ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(certificate, 1));
    }

    // The helper takes system before localOnly, the reverse of the call below. It builds for
    // PATH_SIGNER without a reference list. In these tests 0 means that a path was found, while 10
    // and 14 are two kinds of failure.
    int build(const std::string &name, CertificatePath &path, bool system = false, bool localOnly = false) {
        SignedCertificate certificate = pki->decoded(name);
        return ctx->certManager.buildPathForCertificate(path, certificate, CertificateManager::PATH_SIGNER, localOnly,
                                                        nullptr, system);
    }

    // Runs from the head of the list, so the leaf comes first and the trust point last, the same
    // order as opensslChain().
    std::vector<std::string> namesOf(CertificatePath &path) {
        std::vector<std::string> names;
        for (ListPosition pos = path.GetHeadPosition(); pos;) names.push_back(pki->nameOf(path.GetNext(pos)->certificate));
        return names;
    }

    static constexpr int kAiaLimit = CertificateManager::kMaxAiaDownloads;
    // One intermediate more than the path builder's bound, so EeDeep fails by its length. Both
    // constants are taken from CertificateManager, and the generated certificates follow a change
    // of the limits.
    static constexpr int kLevels = CertificateManager::kMaxPathLevels + 1;
    static inline Pki *pki = nullptr;
    static inline orvalis::test::PeerProcess *http = nullptr;
    static inline int httpPort = 0;
    static inline ldapfixture::Directory *directory = nullptr;
    crlpeers::ContextPtr ctx;
};

// Each leaf is built by the engine and, where the row names trusted certificates, also by openssl
// with the issuers our side had to find by itself. A refusal on both sides shows as an empty path.
TEST_F(PathBuilding, ChainsAgreeWithOpenssl) {
    const std::vector<std::string> local = {"Inter1", "Inter2", "NoSignCa"};
    // A row with an empty trusted list is checked against the engine alone. The untrusted list
    // must hold the fetched intermediates as well, because openssl is handed them and does not
    // download anything here.
    const struct Row {
        const char *leaf;
        bool system;
        int result;
        std::vector<std::string> path;  // ours, and openssl's chain when it finds one
        std::vector<std::string> trusted, untrusted;
        std::vector<std::string> opensslOptions = {};
    } rows[] = {
        {"Ee2", false, 0, {"Ee2", "Root"}, {"Root"}, local},
        {"Ee3", false, 0, {"Ee3", "Inter1", "Root"}, {"Root"}, local},
        {"Ee4", false, 0, {"Ee4", "Inter2", "Inter1", "Root"}, {"Root"}, local},
        {"SelfEe", false, 0, {"SelfEe"}, {"SelfEe"}, {}},
        {"Root", false, 0, {"Root"}, {"Root"}, {}},
        {"EeSys", false, 14, {}, {}, {}},
        {"EeSys", true, 0, {"EeSys", "SysRoot"}, {"SysRoot"}, {}},
        {"EeStranger", true, 14, {}, {"Root", "SysRoot"}, local},
        // The issuer lacks keyCertSign: skipped, as openssl refuses it.
        {"EeNoSign", false, 10, {}, {"Root"}, local},
        {"EeCritical", false, 10, {}, {"Root"}, local},
        {"EeLdap", false, 0, {"EeLdap", "InterLdap", "Root"}, {"Root"}, {"InterLdap"}},
        {"EeAia", false, 0, {"EeAia", "InterAia", "Root"}, {"Root"}, {"InterAia"}},
        // A root from a caIssuers URL is never taken.
        {"EeRootAia", false, 14, {}, {}, {}},
        {"EeLoop", false, 10, {}, {}, {}},
        {"EeOdd", false, 0, {"EeOdd", "InterAia", "Root"}, {"Root"}, {"InterAia"}},
        {"EeAia64", false, 0, {"EeAia64", "InterAia", "Root"}, {"Root"}, {"InterAia"}},
        {"EeDeep", false, 10, {}, {"Root"}, {}, {"-verify_depth", std::to_string(kLevels - 2)}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.leaf);
        CertificatePath path;
        EXPECT_EQ(build(row.leaf, path, row.system), row.result);
        // On failure the contents of path are not compared, only the result code.
        if (row.result == 0) {
            EXPECT_EQ(namesOf(path), row.path);
        }
        if (row.trusted.empty()) continue;
        std::vector<std::string> untrusted = row.untrusted;
        // The table leaves these names out because their number depends on kLevels. With them
        // openssl has the complete chain, and only the -verify_depth option of the row makes it
        // refuse.
        if (std::string(row.leaf) == "EeDeep")
            for (int i = 1; i <= kLevels; ++i) untrusted.push_back("Deep" + std::to_string(i));
        EXPECT_EQ(pki->opensslChain(row.leaf, row.trusted, untrusted, row.opensslOptions), row.path);
    }
    // Without the bound the same chain is anchored.
    EXPECT_EQ(pki->opensslChain("EeDeep", {"Root"}, [] {
                  // The expected size counts the leaf, kLevels intermediates and Root. This proves
                  // that the certificates themselves form a valid chain and that depth alone
                  // explains the refusals above.
                  std::vector<std::string> all;
                  for (int i = 1; i <= kLevels; ++i) all.push_back("Deep" + std::to_string(i));
                  return all;
              }()).size(),
              static_cast<std::size_t>(kLevels + 2));
}

// Failed downloads count as well: EeAia65 has 64 URLs to a missing file before the right one, and
// they use up the allowance. EeAia64 has 63 misses and reaches its issuer with the 64th attempt,
// right after a call that had spent its own allowance in full.
TEST_F(PathBuilding, AiaDownloadsAreBoundedPerCall) {
    CertificatePath path;
    EXPECT_EQ(build("EeAia65", path), 10) << "the 65th caIssuers URL is not fetched";
    // The next call has its own allowance.
    CertificatePath again;
    EXPECT_EQ(build("EeAia64", again), 0);
    EXPECT_EQ(namesOf(again), (std::vector<std::string>{"EeAia64", "InterAia", "Root"}));
}

TEST_F(PathBuilding, NetGetCertsFetchesHttpUrlsInOrderAndNoRoots) {
    // Decodes the certificate's AuthorityInfoAccess and calls the download step directly, without
    // a path search. The names are cleared on each call, and the return value tells whether
    // something was obtained.
    const auto fetched = [&](const std::string &name, std::vector<std::string> &names) {
        SignedCertificate certificate = pki->decoded(name);
        Extension *extension =
            findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::id_pe_authorityInfoAccess);
        AuthorityInfoAccess aia;
        EXPECT_GT(aia.readFrom(extension->extnValue, 0), 0);
        CertificateManager::CertificateList certificates;
        const bool got = ctx->certManager.netGetCerts(aia, certificates);
        names.clear();
        for (ListPosition pos = certificates.GetHeadPosition(); pos;)
            names.push_back(pki->nameOf(*certificates.GetNext(pos)));
        return got;
    };
    std::vector<std::string> names;
    // The server's log is cumulative, so its present state is kept and only what is added
    // afterwards is examined.
    const std::string before = http->err();
    EXPECT_TRUE(fetched("EeOdd", names));
    // Of EeOdd's list the ldap, ftp, gopher, e-mail and malformed entries yield nothing. Root is
    // offered between the two results and dropped, so the order InterAia, Inter1 is that of the
    // URLs.
    EXPECT_EQ(names, (std::vector<std::string>{"InterAia", "Inter1"})) << "Root is self-issued";
    EXPECT_FALSE(fetched("EeOcspOnly", names));
    const std::string log = http->err().substr(before.size());
    EXPECT_EQ(log.find("GET /x"), std::string::npos) << "the OCSP address is not fetched";

    // The same certificate that yielded two issuers above yields none with this option, and the
    // server's log keeps its length, so no request went out.
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_NO_NET, 1), ORV_OK);
    EXPECT_FALSE(fetched("EeOdd", names));
    EXPECT_EQ(http->err().size(), before.size() + log.size()) << "nothing is fetched with the network off";
}

// The issuers of EeLdap and EeAia exist only behind the network, and localOnly makes both paths
// fail. The second half limits the candidates to a list of certificate digests.
TEST_F(PathBuilding, LocalOnlyAndTheReferenceList) {
    CertificatePath path;
    EXPECT_EQ(build("EeLdap", path, false, true), 10) << "no certificate server with localOnly";
    CertificatePath aiaOnly;
    EXPECT_EQ(build("EeAia", aiaOnly, false, true), 10);

    SignedCertificate ee = pki->decoded("Ee3");
    SignedCertificate inter = pki->decoded("Inter1");
    CertificateManager::References references(2);
    // The reference holds the SHA-1 of the complete encoded certificate, 20 octets, with
    // digestAlgorithm 1 to match.
    const auto refer = [](CertRef &reference, SignedCertificate &certificate) {
        std::vector<std::uint8_t> der;
        certificate.encode(der);
        reference.digestAlgorithm = 1;
        reference.digest.resize(20);
        sha1Digest(der.data(), der.size(), reference.digest.data(), 20);
    };
    refer(references[0], ee);
    // Both entries name the leaf, so the list has the right length but lacks Inter1. Inter1 is in
    // the local store, and so only the list can be the reason for the refusal.
    refer(references[1], ee);
    CertificatePath refused;
    EXPECT_EQ(ctx->certManager.buildPathForCertificate(refused, ee, CertificateManager::PATH_SIGNER, false,
                                                        &references, false),
              10)
        << "Inter1 is not on the list";
    // With leaf and intermediate listed the path is accepted. Root is not on the list and still
    // ends the path, so the trust point needs no reference.
    refer(references[1], inter);
    CertificatePath accepted;
    EXPECT_EQ(ctx->certManager.buildPathForCertificate(accepted, ee, CertificateManager::PATH_SIGNER, false,
                                                        &references, false),
              0);
    EXPECT_EQ(namesOf(accepted), (std::vector<std::string>{"Ee3", "Inter1", "Root"}));
}

TEST_F(PathBuilding, FetchedIssuersAreKeptWithOption49) {
    // Counts requests for InterAia.der in the whole log, including those of earlier tests. Callers
    // compare against a count taken at the start.
    const auto downloads = [] {
        const std::string log = http->err();
        std::size_t count = 0;
        for (auto at = log.find("GET /InterAia.der"); at != std::string::npos; at = log.find("GET /InterAia.der", at + 1))
            ++count;
        return count;
    };
    CertificatePath path;
    const std::size_t before = downloads();
    ASSERT_EQ(build("EeAia", path), 0);
    EXPECT_EQ(ctx->fetchedCerts.GetCount(), 0) << "option 49 is clear";
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_COLLECT_CERTS, 1), ORV_OK);
    CertificatePath collected;
    ASSERT_EQ(build("EeAia", collected), 0);
    ASSERT_EQ(ctx->fetchedCerts.GetCount(), 1);
    EXPECT_EQ(pki->nameOf(*ctx->fetchedCerts.GetHead()), "InterAia");
    // One download for each of the two builds so far: the first kept nothing, so the second had to
    // fetch again. The third build, with the option set since the second, leaves the count where
    // it is.
    EXPECT_EQ(downloads(), before + 2);
    CertificatePath again;
    EXPECT_EQ(build("EeAia", again), 0);
    EXPECT_EQ(downloads(), before + 2) << "the context's own store answers";
}

TEST_F(PathBuilding, EntryPointsByIssuerAndSerialAndByKeyIdentifier) {
    SignedCertificate ee = pki->decoded("Ee4");
    // The search by issuer and serial number looks for the leaf itself, so it has to be in the
    // store first. Ee4 is not among the certificates SetUp() inserts.
    ASSERT_NE(ctx->certManager.insertCertificate(ee), CertificateManager::kDatabaseError);
    bool found = false;
    CertificatePath bySerial;
    EXPECT_EQ(ctx->certManager.buildPathForIssuerAndSerial(bySerial, ee.tbsCertificate.issuer,
                                                            ee.tbsCertificate.serialNumber,
                                                            CertificateManager::PATH_SIGNER, false, nullptr, &found),
              0);
    EXPECT_TRUE(found);
    EXPECT_EQ(namesOf(bySerial), (std::vector<std::string>{"Ee4", "Inter2", "Inter1", "Root"}));

    // EeLdap is in no local store, and localOnly keeps the search there. found was left true by
    // the call before, so the false expected below shows that the function resets it.
    SignedCertificate unknown = pki->decoded("EeLdap");
    CertificatePath missing;
    EXPECT_EQ(ctx->certManager.buildPathForIssuerAndSerial(missing, unknown.tbsCertificate.issuer,
                                                            unknown.tbsCertificate.serialNumber,
                                                            CertificateManager::PATH_SIGNER, true, nullptr, &found),
              10);
    EXPECT_FALSE(found);

    // The key identifier in Ee4 names its issuer's key. The path found by it therefore starts with
    // Inter2 and does not contain Ee4.
    AuthorityKeyIdentifier aki;
    Extension *extension = findExtensionByOid(ee.tbsCertificate.extensions.inner, oids::authorityKeyIdentifier);
    ASSERT_NE(extension, nullptr);
    ASSERT_GT(aki.readFrom(extension->extnValue, 0), 0);
    CertificatePath byKey;
    EXPECT_EQ(ctx->certManager.buildPathForIssuerAndKeyId(byKey, ee.tbsCertificate.issuer, aki,
                                                           CertificateManager::PATH_SIGNER, false, &found),
              0);
    EXPECT_TRUE(found);
    EXPECT_EQ(namesOf(byKey), (std::vector<std::string>{"Inter2", "Inter1", "Root"}));
    // Another key identifier names no local Inter2.
    aki.keyIdentifier.valueData()[0] ^= 0xFF;
    // The issuer name is still right, and only the first octet of the key identifier differs. The
    // refusal shows that a matching name is not enough.
    CertificatePath none;
    EXPECT_EQ(ctx->certManager.buildPathForIssuerAndKeyId(none, ee.tbsCertificate.issuer, aki,
                                                           CertificateManager::PATH_SIGNER, true, &found),
              10);
}

// EeStranger has no trusted issuer and fails elsewhere with 14. With this option the result is 0
// and the path holds just the leaf, so no issuer is looked for.
TEST_F(PathBuilding, OptionThirtySevenAcceptsThePathAsItStands) {
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_NO_PATH_BUILDING, 1), ORV_OK);
    CertificatePath path;
    EXPECT_EQ(build("EeStranger", path), 0);
    EXPECT_EQ(namesOf(path), std::vector<std::string>{"EeStranger"});
}

// InterFake shares Inter1's name and key identifier but has another key, and it stands first in
// the operation's store. Ee3 names that identifier, so InterFake is taken as its issuer, its key
// does not verify the signature, and the search stops with 10. EeNoKeyId names none, and the next
// candidate is tried.
TEST_F(PathBuilding, ACandidateNamedByTheKeyIdentifierThatDoesNotVerifyEndsTheSearch) {
    ListCertificateStore carried;
    carried.AddTail(new SignedCertificate(pki->decoded("InterFake")));
    carried.AddTail(new SignedCertificate(pki->decoded("Inter1")));
    ASSERT_TRUE(ctx->certManager.addOperationStore(&carried));
    CertificatePath named, unnamed;
    EXPECT_EQ(build("Ee3", named), 10) << "Inter1 comes after the impostor";
    EXPECT_EQ(build("EeNoKeyId", unnamed), 0) << "without a key identifier the impostor is passed over";
    EXPECT_EQ(namesOf(unnamed), (std::vector<std::string>{"EeNoKeyId", "Inter1", "Root"}));
    // The store is a local object and the context outlives this function, so the manager has to
    // let go of it before it is destroyed.
    ctx->certManager.removeStore(&carried);
}

// Four threads ask for the list at the same time, each writing to its own element of seen, so no
// lock is needed. Equal addresses show that they share one list. The single entry expected is the
// certificate in system.pem.
TEST_F(PathBuilding, TheSystemTrustListIsLoadedOnceForAllThreads) {
    std::vector<const void *> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &CertificateManager::systemTrustList(); });
    for (std::thread &thread : threads) thread.join();
    for (const void *list : seen) EXPECT_EQ(list, seen[0]);
    ASNsequenceList<SignedCertificateWithDesc> &list = CertificateManager::systemTrustList();
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetHead()->description, 4u);
    EXPECT_EQ(pki->nameOf(*list.GetHead()->certificate), "SysRoot");
}

// The rows separate mismatches found before the signature, -3, from a signature that fails.
// RootTwin has the right name, so with Ee2's key identifier it gives -3, and without it the check
// gets as far as the signature and ends with some negative value.
TEST_F(PathBuilding, CheckIssuedBy) {
    const struct {
        const char *issuer, *certificate;
        bool withKeyId;
        int result;
    } cases[] = {
        {"Root", "Ee2", true, 1},
        {"Inter1", "Ee3", false, 1},
        {"Root", "Ee3", false, -3},       // another issuer name
        {"RootTwin", "Ee2", true, -3},    // the name, not the key identifier
        {"NoSignCa", "EeNoSign", false, -3},  // its key usage forbids signing certificates
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.issuer) + " " + c.certificate);
        SignedCertificate issuer = pki->decoded(c.issuer), certificate = pki->decoded(c.certificate);
        AuthorityKeyIdentifier aki;
        Extension *extension =
            findExtensionByOid(certificate.tbsCertificate.extensions.inner, oids::authorityKeyIdentifier);
        // The certificates of the table are made with kEeExtensions, so the extension is present.
        // Its content is passed on only if the row asks for it; otherwise the check gets null.
        ASSERT_GT(aki.readFrom(extension->extnValue, 0), 0);
        EXPECT_EQ(CertificateManager::checkIssuedBy(issuer, certificate, c.withKeyId ? &aki : nullptr), c.result);
    }
    SignedCertificate twin = pki->decoded("RootTwin"), ee = pki->decoded("Ee2");
    EXPECT_LT(CertificateManager::checkIssuedBy(twin, ee, nullptr), 0) << "the twin's key does not verify";
}

TEST_F(PathBuilding, AuthorityKeyIdentifierForms) {
    SignedCertificate inter = pki->decoded("Inter1");
    // Inter1's subject key identifier was made by openssl's hash method, which equals this digest
    // of its public key. The first row can therefore match by identifier.
    const std::vector<std::uint8_t> digest = subjectKeyDigest(inter);
    const struct {
        const char *name;
        std::vector<std::uint8_t> keyId;
        bool issuerSerial;
        bool matches;
    } cases[] = {
        {"method 1", digest, false, true},
        {"method 2", [&] {
             // The short form of RFC 5280: the last 8 octets of the digest with the upper four
             // bits of the first replaced by 0100, so that 0xB7 becomes 0x47.
             std::vector<std::uint8_t> id(digest.end() - 8, digest.end());
             id[0] = static_cast<std::uint8_t>(0x40 | (id[0] & 0x0F));
             return id;
         }(), false, false},  // Inter1 carries a subject key identifier: only its bytes count
        {"another key", std::vector<std::uint8_t>(20, 0xAB), false, false},
        {"issuer and serial", std::vector<std::uint8_t>(20, 0xAB), true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AuthorityKeyIdentifier aki;
        aki.keyIdentifier.setValue(c.keyId.data(), static_cast<int>(c.keyId.size()));
        aki.keyIdentifierPresent = true;
        // In this row the key identifier is wrong and the match must come from issuer and serial
        // number. These describe the issuing certificate itself, so the name is that of Root,
        // which issued Inter1, together with Inter1's serial.
        if (c.issuerSerial) {
            auto *name = new GeneralName;
            name->directoryName.setName(inter.tbsCertificate.issuer);
            // Selects directoryName, which has tag 4 in GeneralName.
            name->chooseByIndex(4);
            aki.authorityCertIssuer.AddTail(name);
            aki.authorityCertSerialNumber.copyFrom(inter.tbsCertificate.serialNumber);
            // The identifier is put together by hand and not decoded, so its presence flags have
            // to be set along with the values.
            aki.issuerAndSerialPresent = true;
        }
        EXPECT_EQ(CertificateManager::matchesAuthorityKeyId(&inter, &aki), c.matches);
    }
}

// ---------------------------------------------------------------- hybrids

using orvalis::test::Bytes;

// Records a test failure when encoding yields nothing and then returns the empty result, so a
// failure shows here first.
Bytes encoded(ASNobject &object) {
    std::vector<std::uint8_t> out;
    EXPECT_GT(object.encode(out), 0);
    return out;
}

// Appends at the end of the list and leaves the critical flag at its default.
void addExtension(SignedCertificate &certificate, const ASNobjectId &id, const Bytes &value) {
    auto *extension = new Extension();
    extension->extnID = id;
    extension->extnValue.setValue(value.data(), static_cast<int>(value.size()));
    certificate.tbsCertificate.extensions.inner.AddTail(extension);
}

// `der` signed again with `signerKey` after gaining the public key of
// `carriedAltKey` as its alternative key and an alternative signature
// (ecdsa-with-SHA384) by `altSigner`, each when given; `tamper` breaks the
// alternative signature.
Bytes hybridOf(const Bytes &der, const std::filesystem::path &signerKey, const std::filesystem::path *carriedAltKey,
               const std::filesystem::path *altSigner, bool tamper = false) {
    SignedCertificate certificate;
    EXPECT_GT(certificate.readFrom(der, ASN_FLAG_CONTEXT), 0);
    if (carriedAltKey)
        addExtension(certificate, oids::subjectAltPublicKeyInfo, orvalis::test::opensslPublicKeyInfo(*carriedAltKey));
    // The order matters. The data for the alternative signature is taken after the alternative key
    // and algorithm are in place, so it covers them, and before altSignatureValue is added,
    // because a signature cannot cover itself.
    if (altSigner) {
        addExtension(certificate, oids::altSignatureAlgorithm, orvalis::test::fromHex("300a06082a8648ce3d040303"));
        Bytes signature = orvalis::test::opensslSign(*altSigner, "SHA384", certificate.getAltSignatureData());
        // One bit is flipped in the third octet from the end, inside the second number of the
        // ECDSA signature. The structure still decodes, and only the verification fails.
        if (tamper) signature[signature.size() - 3] ^= 0x01;
        ASNbitstr bits;
        EXPECT_EQ(bits.setBits(signature.data(), static_cast<int>(signature.size()), 0), 1);
        addExtension(certificate, oids::altSignatureValue, encoded(bits));
    }
    // The classical signature comes last because it covers all extensions, including the altered
    // alternative signature. A tampered certificate is thus still valid for a check that looks at
    // the classical signature alone.
    const Bytes signature = orvalis::test::opensslSign(signerKey, "SHA256", encoded(certificate.tbsCertificate));
    EXPECT_EQ(certificate.signatureValue.setBits(signature.data(), static_cast<int>(signature.size()), 0), 1);
    return encoded(certificate);
}

// Path building over a hybrid intermediate (an alternative key of its own)
// and a hybrid trust point, next to a classical twin of the intermediate
// (same name and key): the module build checks alternative signatures, the
// application build only the classical ones.
TEST(HybridPathBuilding, SignatureCheckResultsInEachBuild) {
    // In the test program this runs both children and returns, so everything below happens only in
    // a child, where the build is fixed before main.
    ORV_IN_EACH_BUILD();
    Pki pki;
    pki.make("Root", "", kCaExtensions);
    pki.make("HybridCa", "Root", kCaExtensions);
    pki.make("HybridRoot", "", kCaExtensions);
    for (const char *name : {"EeAlt", "EeNoAlt", "EeBadAlt"}) pki.make(name, "HybridCa", kEeExtensions);
    pki.make("EeNoAltNoAki", "HybridCa",
             "keyUsage = critical,digitalSignature\nsubjectKeyIdentifier = none\nauthorityKeyIdentifier = none\n");
    for (const char *name : {"EeUnderHybridRoot", "EeAltUnderHybridRoot"}) pki.make(name, "HybridRoot", kEeExtensions);
    // One P-384 key serves as the alternative key of both HybridCa and HybridRoot, so an
    // alternative signature made with it fits either issuer.
    const std::filesystem::path altKey =
        orvalis::test::opensslGenKey(pki.dir.path(), "alt", {"EC", "-pkeyopt", "ec_paramgen_curve:P-384"});
    const auto &key = [&](const char *name) { return pki.at(name).keyPem; };
    // The final encodings by name. A twin is the certificate as openssl made it, before the
    // extensions were added: it has the same subject and key as the hybrid, so a leaf's classical
    // signature verifies under both. EeNoAlt and EeUnderHybridRoot stay purely classical although
    // their issuers have an alternative key.
    const std::map<std::string, Bytes> certificates = {
        {"Root", pki.at("Root").der},
        {"HybridCa", hybridOf(pki.at("HybridCa").der, key("Root"), &altKey, nullptr)},
        {"PlainTwin", pki.at("HybridCa").der},
        {"HybridRoot", hybridOf(pki.at("HybridRoot").der, key("HybridRoot"), &altKey, &altKey)},
        {"HybridRootTwin", pki.at("HybridRoot").der},
        {"EeAlt", hybridOf(pki.at("EeAlt").der, key("HybridCa"), nullptr, &altKey)},
        {"EeBadAlt", hybridOf(pki.at("EeBadAlt").der, key("HybridCa"), nullptr, &altKey, true)},
        {"EeNoAlt", pki.at("EeNoAlt").der},
        {"EeNoAltNoAki", pki.at("EeNoAltNoAki").der},
        {"EeUnderHybridRoot", pki.at("EeUnderHybridRoot").der},
        {"EeAltUnderHybridRoot", hybridOf(pki.at("EeAltUnderHybridRoot").der, key("HybridRoot"), nullptr, &altKey)},
    };
    const auto decoded = [&](const std::string &name) {
        SignedCertificate certificate;
        EXPECT_GT(certificate.readFrom(certificates.at(name), 0), 0) << name;
        return certificate;
    };
    // Searches the map above and not pki, which knows only the encodings openssl made and would
    // answer "?" for a hybrid.
    const auto nameOf = [&](SignedCertificate &certificate) {
        std::vector<std::uint8_t> der;
        certificate.encode(der);
        for (const auto &[name, bytes] : certificates)
            if (bytes == der) return name;
        return std::string("?");
    };

    // The system roots: the hybrid trust point's classical twin.
    writeFile(pki.dir.file("system.pem"), pki.pemText("HybridRoot"));
    ::setenv("ORVALIS_CERTSTORE_ROOT", pki.dir.file("system.pem").c_str(), 1);
    ::setenv("ORVALIS_CERTSTORE_CA", "", 1);
    ::setenv("ORVALIS_CERTSTORE_AUTHROOT", "", 1);
    std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_MEMORY);
    ASSERT_EQ(profile->setAttr(ORVPROFILE_ATTR_DB_TYPE, std::string("w pamieci")), 0);
    ORVctx *created = nullptr;
    ASSERT_EQ(orvInitEx(&created, profile.release()), ORV_OK);
    crlpeers::ContextPtr ctx(created);
    // Both trust points are entered in the form listed above, so HybridRoot carries its
    // alternative key while its twin is known only as a system root.
    for (const char *name : {"Root", "HybridRoot"})
        ctx->keyManager.certificateList.AddTail(
            new SignedCertificateWithDesc(std::make_shared<SignedCertificate>(decoded(name)), 1));
    // The hybrid intermediate is tried before its twin.
    ListCertificateStore carried;
    carried.AddTail(new SignedCertificate(decoded("HybridCa")));
    carried.AddTail(new SignedCertificate(decoded("PlainTwin")));
    ASSERT_TRUE(ctx->certManager.addOperationStore(&carried));

    // Expected result, names from leaf to trust point, and optionally a log line with its level.
    // An empty level means that the line must not appear.
    struct Outcome {
        int result;
        std::vector<std::string> path;
        const char *line;  // with its level; null: no line checked
        const char *level;
    };
    // For EeNoAlt the application build accepts HybridCa by the classical signature, while the
    // module build misses the alternative one and ends with 53. EeNoAltNoAki is the same case
    // without a key identifier: there the module build goes on to PlainTwin and succeeds.
    // EeUnderHybridRoot repeats this with trust points, failing with 14 until the system roots
    // offer the twin.
    const struct Row {
        const char *leaf;
        Outcome application, module;
        bool system = false;
    } rows[] = {
        {"EeAlt", {0, {"EeAlt", "HybridCa", "Root"}}, {0, {"EeAlt", "HybridCa", "Root"}}},
        {"EeNoAlt",
         {0, {"EeNoAlt", "HybridCa", "Root"}, "verify_no_add_pq error", ""},
         {53, {}, "CertificateManager::buildPath verify_no_add_pq error", "[ERROR]"}},
        // Without a key identifier the hybrid candidate is passed over.
        {"EeNoAltNoAki", {0, {"EeNoAltNoAki", "HybridCa", "Root"}}, {0, {"EeNoAltNoAki", "PlainTwin", "Root"}}},
        {"EeBadAlt",
         {0, {"EeBadAlt", "HybridCa", "Root"}},
         {10, {}, "CertificateManager::buildPath return error", "[ERROR]"}},
        // The hybrid trust point's -5 goes on to the other sources without a line.
        {"EeUnderHybridRoot",
         {0, {"EeUnderHybridRoot", "HybridRoot"}, "Certificate is verified by root.", "[INFO]"},
         {14, {}, "by root.", ""}},
        {"EeUnderHybridRoot",
         {0, {"EeUnderHybridRoot", "HybridRoot"}, "Certificate is verified by root.", "[INFO]"},
         {0, {"EeUnderHybridRoot", "HybridRootTwin"}, "Certificate is verified by system root.", "[INFO]"},
         true},
        {"EeAltUnderHybridRoot", {0, {"EeAltUnderHybridRoot", "HybridRoot"}}, {0, {"EeAltUnderHybridRoot", "HybridRoot"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.leaf) + (row.system ? " with system roots, " : ", ") + buildchild::buildName());
        const Outcome &expected = buildchild::pick(row.application, row.module);
        SignedCertificate leaf = decoded(row.leaf);
        CertificatePath path;
        // A capture for each row, started before the build, so that a line from an earlier row
        // cannot satisfy this one.
        netmgrtest::LogCapture log;
        EXPECT_EQ(ctx->certManager.buildPathForCertificate(path, leaf, CertificateManager::PATH_SIGNER, false, nullptr,
                                                            row.system),
                  expected.result);
        const std::string text = log.text();
        if (expected.result == 0) {
            std::vector<std::string> names;
            for (ListPosition pos = path.GetHeadPosition(); pos;) names.push_back(nameOf(path.GetNext(pos)->certificate));
            EXPECT_EQ(names, expected.path);
        }
        if (expected.line) EXPECT_EQ(netmgrtest::levelOf(text, expected.line), expected.level) << text;
    }

    // Levels: the module build's key-identifier lines only above INFO; its
    // trust-list line at ERROR even at level 1.
    const auto logAt = [&](int severity, const char *leaf) {
        // Builds one path at the given log severity and returns what was written. The path's
        // result is ignored, because the rows above have checked it already.
        netmgrtest::LogCapture log;
        getLogger()->severity = severity;
        SignedCertificate certificate = decoded(leaf);
        CertificatePath path;
        ctx->certManager.buildPathForCertificate(path, certificate, CertificateManager::PATH_SIGNER, false, nullptr,
                                                 false);
        return log.text();
    };
    // Expected empty in both builds: the application build has no such line, and the module build
    // does not write it at this severity, although the rows above found it.
    EXPECT_EQ(netmgrtest::levelOf(logAt(kLogInfo, "EeNoAlt"), "verify_no_add_pq"), "");
    EXPECT_EQ(netmgrtest::levelOf(logAt(kLogError, "EeAlt"), "CertificateManager::buildPath. Certificate isn't verified by nqual TSL."),
              buildchild::pick<std::string>("", "[ERROR]"));
    EXPECT_EQ(netmgrtest::levelOf(logAt(kLogInfo, "EeUnderHybridRoot"), "verified by root."),
              buildchild::pick<std::string>("[INFO]", ""));
    // carried is declared after ctx and so destroyed before it. Removing it here keeps the manager
    // from holding a store that no longer exists.
    ctx->certManager.removeStore(&carried);
}

}  // namespace
