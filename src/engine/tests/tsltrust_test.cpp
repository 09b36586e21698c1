/*
 * Drives TSLManager and the path, revocation and network managers that consult it with real
 * certificates and CRLs issued by openssl. Signed EU, PL and DE lists are built around those
 * certificates, then installed from disk or fetched from a local HTTP server, and the tests check
 * which certificates and CRLs a list vouches for. The certificates are made once per suite, while
 * held lists are erased before each test, so a test installs what it needs, the EU list first
 * because it carries the signer certificates of the others. Time stands still at fixedNow until a
 * test advances it, which is how lists grow old.
 */
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "libx509/extensions.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/core/reportelement.h"
#include "src/core/reportstream.h"
#include "src/validation/certmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/validation/revmgr.h"
#include "src/engine/siginfo.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/tsl_fixture.h"
#include "src/engine/tslmanager.h"
#include "src/engine/tslsignature.h"
#include "testsupport/crl_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"

using namespace tsltest;
namespace fs = std::filesystem;

namespace {

constexpr const char *kSvc = "http://uri.etsi.org/TrstSvc/Svctype/";
constexpr const char *kQualifier = "http://uri.etsi.org/TrstSvc/TrustedList/SvcInfoExt/";
// QcStatements: QcCompliance, QcSSCD; QcCompliance alone.
constexpr const char *kQcComplianceSscd = "1.3.6.1.5.5.7.1.3 = DER:30143008060604008E4601013008060604008E460104\n";
constexpr const char *kQcCompliance = "1.3.6.1.5.5.7.1.3 = DER:300A3008060604008E460101\n";

// Seconds since the epoch, at namespace scope because fixedClock takes no argument and so has
// nowhere else to read from. SetUp loads the real time, so certificates issued moments earlier are
// within their validity; tests then add whole days.
std::int64_t fixedNow = 0;
std::int64_t fixedClock() { return fixedNow; }

std::string type(const char *suffix) { return std::string(kSvc) + suffix; }

// The length is passed explicitly, so a zero byte in the buffer does not cut the text short. An
// empty buffer gives an empty string without asking for its pointer.
std::string contents(MemFile &file) {
    const std::int32_t size = file.GetSize();
    return size > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), size) : std::string();
}

// Builds the opening tag the report uses for a phrase. Searching for the tag, brackets included,
// keeps a match from coming out of ordinary message text.
std::string elementName(const char *phrase) {
    std::string name;
    reportElementName(name, phrase);
    return "<" + name + ">";
}

// Certificates made by openssl: a key, a request, and `openssl x509 -req`
// signed by the issuer's key or, without issuer, by its own.
struct Issued {
    // With a reused key, keyPem is the key file of another entry, so two entries can share it.
    fs::path keyPem, certPem;
    // The PEM body joined into one line without its BEGIN and END lines, which is the form the
    // lists' digital identities are given.
    std::string base64;
    std::vector<std::uint8_t> der;
    // Parses afresh on each call from a copy, since der is const in here. A parse failure is
    // recorded as a non-fatal failure, so the caller still gets an object back, possibly
    // incomplete.
    SignedCertificate parsed() const {
        SignedCertificate certificate;
        std::vector<std::uint8_t> copy = der;
        EXPECT_GT(certificate.readFrom(copy, 0), 0);
        return certificate;
    }
};

// Keeps what openssl made under the name the test chose, and derives file names from that same
// name. Making a name a second time overwrites its files and its map entry, so anything read from
// the earlier one no longer matches.
class CertMaker {
public:
    // An empty issuer gives a self-signed certificate; otherwise the issuer must have been made
    // before, or certs_.at throws. A reuseKey path skips key generation, which allows two
    // certificates over one key. The returned reference points into a std::map, so making other
    // names later leaves it valid.
    const Issued &make(const std::string &name, const std::string &subject, const std::string &issuer,
                       const std::string &extensions, const fs::path &reuseKey = {}) {
        const fs::path key = reuseKey.empty() ? dir_.file(name + ".key") : reuseKey;
        if (reuseKey.empty())
            orvalis::test::runChecked({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt",
                                       "ec_paramgen_curve:P-256", "-out", key.string()});
        const fs::path csr = dir_.file(name + ".csr"), pem = dir_.file(name + ".pem"), ext = dir_.file(name + ".ext");
        // The extensions come from this file's [ext] section and not from the request, because
        // `openssl x509 -req` is told to take them with -extfile and -extensions.
        orvalis::test::writeFile(ext, "[ext]\n" + extensions);
        orvalis::test::runChecked(
            {"openssl", "req", "-new", "-key", key.string(), "-subj", subject, "-out", csr.string()});
        // The serial grows with each certificate, starting at 101. Two authorities with the same
        // name, such as caQc and caQcAlt, therefore still differ in issuer and serial number.
        std::vector<std::string> argv = {"openssl", "x509", "-req", "-in", csr.string(), "-days", "365",
                                         "-set_serial", std::to_string(++serial_), "-extfile", ext.string(),
                                         "-extensions", "ext", "-out", pem.string()};
        if (issuer.empty()) {
            argv.insert(argv.end(), {"-signkey", key.string()});
        } else {
            const Issued &ca = certs_.at(issuer);
            argv.insert(argv.end(), {"-CA", ca.certPem.string(), "-CAkey", ca.keyPem.string()});
        }
        orvalis::test::runChecked(argv);
        Issued out;
        out.keyPem = key;
        out.certPem = pem;
        const std::string text = orvalis::test::runChecked({"openssl", "x509", "-in", pem.string()});
        // Drops the lines starting with "-----" and joins the rest: "-----BEGIN…", "MIIB", "AAA=",
        // "-----END…" leaves "MIIBAAA=". If the last line has no newline, find returns npos,
        // substr takes the remainder and start jumps to the end, which stops the loop.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            if (line.rfind("-----", 0) != 0) out.base64 += line;
            start = end == std::string::npos ? text.size() : end + 1;
        }
        const fs::path der = dir_.file(name + ".der");
        orvalis::test::runChecked({"openssl", "x509", "-in", pem.string(), "-outform", "DER", "-out", der.string()});
        out.der = orvalis::test::readFileBytes(der);
        // The assignment yields the stored entry, so the function returns a reference into the map
        // and not to the local out.
        return certs_[name] = out;
    }
    // Throws for a name that was never made, so a misspelt name in a table fails loudly instead of
    // adding an empty entry.
    const Issued &operator[](const std::string &name) const { return certs_.at(name); }
    // An independent opinion on whether anchor signed name. With -partial_chain the anchor need
    // not be self-signed. A refusal is an expected answer here, so the command's outcome is
    // returned instead of being required to succeed.
    bool opensslVerifies(const std::string &anchor, const std::string &name) const {
        return orvalis::test::runCommand({"openssl", "verify", "-partial_chain", "-CAfile",
                                          certs_.at(anchor).certPem.string(), certs_.at(name).certPem.string()})
            .ok();
    }
    const fs::path &dir() const { return dir_.path(); }

private:
    orvalis::test::TempDir dir_;
    std::map<std::string, Issued> certs_;
    int serial_ = 100;
};

constexpr const char *kCaExt = "basicConstraints = critical,CA:true\nkeyUsage = keyCertSign,cRLSign\n"
                               "subjectKeyIdentifier = hash\n";
// keyid copies the issuer's subjectKeyIdentifier, which kCaExt derives from the issuer's key. That
// is what lets eeAlt point at caQcAlt although caQc bears the same name.
constexpr const char *kEeExt = "basicConstraints = CA:false\nsubjectKeyIdentifier = hash\n"
                               "authorityKeyIdentifier = keyid\n";

// The order given is the order in the list, and the supply point test compares against it. Like
// the other builders here it inserts its arguments unescaped, so they must already be valid XML
// text.
std::string supplyPoints(const std::vector<std::string> &points) {
    std::string out = "<tsl:ServiceSupplyPoints>";
    for (const auto &p : points) out += "<tsl:ServiceSupplyPoint>" + p + "</tsl:ServiceSupplyPoint>";
    return out + "</tsl:ServiceSupplyPoints>";
}

// One QualificationElement: qualifier uris (after the SvcInfoExt prefix) and a CriteriaList body.
std::string qualification(const std::vector<std::string> &qualifiers, const std::string &assertion,
                          const std::string &criteria) {
    std::string out = "<tsl:QualificationElement><tsl:Qualifiers>";
    for (const auto &q : qualifiers) out += "<tsl:Qualifier uri=\"" + std::string(kQualifier) + q + "\"/>";
    return out + "</tsl:Qualifiers><tsl:CriteriaList assert=\"" + assertion + "\">" + criteria +
           "</tsl:CriteriaList></tsl:QualificationElement>";
}

// All elements go into one extension marked critical, so a service can carry several qualifiers,
// each with its own criteria.
std::string qualifications(const std::vector<std::string> &elements) {
    std::string out = "<tsl:ServiceInformationExtensions><tsl:Extension Critical=\"true\"><tsl:Qualifications>";
    for (const auto &e : elements) out += e;
    return out + "</tsl:Qualifications></tsl:Extension></tsl:ServiceInformationExtensions>";
}

// The policies of one set belong together: the certificate must hold each of them for the set to
// be met. Alternatives need separate sets.
std::string policySet(const std::vector<std::string> &policies) {
    std::string out = "<tsl:PolicySet>";
    for (const auto &p : policies)
        out += "<tsl:PolicyIdentifier><tsl:Identifier>" + p + "</tsl:Identifier></tsl:PolicyIdentifier>";
    return out + "</tsl:PolicySet>";
}

// A service whose history holds `historyStatus` (the current status decides alone).
std::string withHistory(const std::string &serviceXml, const std::string &historyStatus) {
    // The past entry is of type CA/QC with an empty digital identity, whatever service it is put
    // into; only its status varies. Used with a status contrary to the current one, it shows up a
    // decision that wrongly reads the history.
    const std::string history =
        "<tsl:ServiceHistory><tsl:ServiceHistoryInstance><tsl:ServiceTypeIdentifier>" + type("CA/QC") +
        "</tsl:ServiceTypeIdentifier><tsl:ServiceName><tsl:Name xml:lang=\"en\">S</tsl:Name></tsl:ServiceName>"
        "<tsl:ServiceDigitalIdentity/><tsl:ServiceStatus>" +
        historyStatus +
        "</tsl:ServiceStatus><tsl:StatusStartingTime>2016-07-01T00:00:00Z</tsl:StatusStartingTime>"
        "</tsl:ServiceHistoryInstance></tsl:ServiceHistory>";
    std::string out = serviceXml;
    // Places the history just before the last closing tag, as the final child of the service. The
    // input must hold a complete TSPService element: without the tag rfind returns npos and insert
    // throws.
    out.insert(out.rfind("</tsl:TSPService>"), history);
    return out;
}

// The test's certificates: PL authorities in a PL list, end entities they issued.
class TrustPki {
public:
    // Authorities come before the end entities, because make looks the issuer up by name. What the
    // tests expect rests on the small differences between these certificates: country, policy, key
    // usage and issuer.
    TrustPki() {
        m.make("caQc", "/C=PL/O=Kwalifikowany/CN=PL QC CA", "", kCaExt);
        // Same name, another key: told apart by the key identifier.
        m.make("caQcAlt", "/C=PL/O=Kwalifikowany/CN=PL QC CA", "", kCaExt);
        m.make("caPkc", "/C=PL/O=Zwykly/CN=PL PKC CA", "", kCaExt);
        m.make("caTsa", "/C=PL/CN=PL QTST CA", "", kCaExt);
        m.make("caOld", "/C=PL/CN=PL Old CA", "", kCaExt);
        m.make("caUs", "/C=US/CN=US CA", "", kCaExt);
        // Only the case of the country differs from PL. eeLower below has "PL" in its own subject,
        // so its refusal shows that the issuer's country picks the list.
        m.make("caLower", "/C=pl/CN=lower", "", kCaExt);
        m.make("caNoCountry", "/CN=nowhere", "", kCaExt);
        m.make("eeQc", "/C=PL/CN=Jan Kowalski", "caQc",
               std::string(kEeExt) + "certificatePolicies = 1.2.3.4\nkeyUsage = critical,nonRepudiation\n" +
                   kQcComplianceSscd);
        m.make("eeSeal", "/C=PL/organizationIdentifier=VATPL-5260001234/CN=Firma", "caQc",
               std::string(kEeExt) + "certificatePolicies = 1.2.3.5\n" + kQcCompliance);
        m.make("eeAlt", "/C=PL/CN=Anna Nowak", "caQcAlt",
               std::string(kEeExt) + "keyUsage = critical,nonRepudiation\n" + kQcCompliance);
        m.make("eePkc", "/C=PL/CN=Piotr", "caPkc", std::string(kEeExt) + kQcCompliance);
        m.make("eeByTsaCa", "/C=PL/CN=Znacznik", "caTsa", kEeExt);
        m.make("eeOld", "/C=PL/CN=Stary", "caOld", kEeExt);
        m.make("eeUs", "/C=US/CN=John", "caUs", kEeExt);
        m.make("eeLower", "/C=PL/CN=lower ee", "caLower", kEeExt);
        m.make("eeNoCountry", "/CN=ee", "caNoCountry", kEeExt);
        // Issued by caQc but also listed in its own right as a TSA/QTST service, so it is accepted
        // directly and no trust point is appended. tsaGone differs in that its service is
        // withdrawn.
        m.make("tsaUnit", "/C=PL/CN=TSA unit", "caQc", std::string(kEeExt) + "extendedKeyUsage = critical,timeStamping\n");
        m.make("tsaGone", "/C=PL/CN=TSA gone", "caQc", std::string(kEeExt) + "extendedKeyUsage = critical,timeStamping\n");
    }

    // The PL list's providers; `marker` names the first provider.
    std::vector<std::string> providers(const std::string &marker = "P") const {
        // Two qualifications on one service that split its certificates: eeQc meets the first by
        // its policy, eeSeal the second by its subject attribute, and neither meets both.
        const std::string qc = qualifications(
            {qualification({"QCWithQSCD", "QCForESig"}, "atLeastOne", policySet({"1.2.3.4"})),
             qualification({"QCNoQSCD", "QCForLegalPerson"}, "all",
                           "<tsl:OtherCriteria><tsl:CertSubjectDNAttribute><tsl:AttributeOID><tsl:Identifier>"
                           "2.5.4.97</tsl:Identifier></tsl:AttributeOID></tsl:CertSubjectDNAttribute>"
                           "</tsl:OtherCriteria>")});
        const std::string notQualified = qualifications({qualification(
            {"NotQualified"}, "all",
            "<tsl:KeyUsage><tsl:KeyUsageBit name=\"nonRepudiation\">true</tsl:KeyUsageBit></tsl:KeyUsage>")});
        // Order matters: the caQc service precedes the caQcAlt one of the same name. The CRL test
        // relies on caQc being tried first, and the supply point test on the resulting order of
        // addresses.
        return {
            provider(marker,
                     {withHistory(service(type("CA/QC"), kGranted, digitalIdentity({m["caQc"].base64}),
                                          supplyPoints({"http://crl.pl/qc.crl", "ldap://crl.pl/qc"}) + qc),
                                  "http://uri.etsi.org/TrstSvc/TrustedList/Svcstatus/undersupervision"),
                      withHistory(service(type("CA/QC"), kWithdrawn, digitalIdentity({m["caOld"].base64}),
                                          supplyPoints({"http://crl.pl/old.crl"})),
                                  kGranted),
                      service(type("CA/PKC"), kGranted, digitalIdentity({m["caPkc"].base64}),
                              supplyPoints({"http://crl.pl/pkc.crl"}))}),
            provider("T", {service(type("TSA/QTST"), kGranted, digitalIdentity({m["caTsa"].base64})),
                           service(type("TSA/QTST"), kGranted, digitalIdentity({m["tsaUnit"].base64})),
                           service(type("TSA/QTST"), kWithdrawn, digitalIdentity({m["tsaGone"].base64}))}),
            provider("A", {service(type("CA/QC"), kGranted, digitalIdentity({m["caQcAlt"].base64}),
                                   supplyPoints({"http://crl.pl/alt.crl"}) + notQualified)}),
        };
    }

    // Public so that tests can add certificates. They stay for the rest of the suite, so a test
    // that needs a name not made in the constructor must make it itself and not count on an
    // earlier test.
    CertMaker m;
};

class TslTrustTest : public ::testing::Test {
protected:
    // Built once per suite because each certificate takes several openssl runs.
    // TslTrustDownloadTest inherits this and gets a set of its own, after the previous suite's has
    // been deleted.
    static void SetUpTestSuite() { pki_ = new TrustPki(); }
    static void TearDownTestSuite() {
        delete pki_;
        pki_ = nullptr;
    }

    // Points the process-wide settings and the one TSLManager at this test's folders, signers and
    // clock. The setters act beyond this object, so TearDown has to take back those that refer to
    // fixture members.
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        setTslSignatureVerifier(&verifier);
        // Makes the test's own "eu" signer the accepted one for the EU list; euList signs with the
        // same key.
        setEuSigners({&signers.signer("eu")});
        // Downloads go nowhere unless a test serves them.
        setEuLocation("http://127.0.0.1:9/eu.xml");
        fixedNow = std::time(nullptr);
        orvSetClock(fixedClock);
        ASSERT_EQ(orvInitTSLManager(nullptr, 0, dir.path().c_str()), 0);
        // The manager is a single instance for the whole process, so a list held from the previous
        // test could otherwise decide in this one. Erasing changes the held lists and is done
        // under the exclusive lock, released when SetUp returns.
        ExclusiveLockGuard guard(TSLManager::instance().lock());
        for (const char *territory : {"EU", "PL", "DE"}) TSLManager::instance().eraseList(territory);
    }
    // The verifier is a member of this fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    void TearDown() override {
        orvSetClock(nullptr);
        setTslSignatureVerifier(nullptr);
    }

    // Each pointer holds a territory, the address of its list and the certificate that list must
    // be signed with. base has to end with a slash, as the file names are appended directly. The
    // list has no providers of its own.
    std::vector<std::uint8_t> euList(const std::string &base = "http://127.0.0.1:9/") {
        return sign(list("EU",
                         {{"PL", base + "pl.xml", {signers.signer("pl").base64}},
                          {"EU", base + "eu.xml", {signers.signer("eu").base64}},
                          {"DE", base + "de.xml", {signers.signer("de").base64}}},
                         {}),
                    signers.signer("eu"), signers.dir());
    }
    // marker becomes the name of the first provider and changes nothing else, so heldMarker can
    // tell which of several otherwise equal PL lists is in use.
    std::vector<std::uint8_t> plList(const std::string &marker = "P") {
        return sign(list("PL", {}, pki().providers(marker)), signers.signer("pl"), signers.dir());
    }
    // Writes to the work folder, apart from the folder the manager keeps its own copies in. The
    // ASSERT leaves only this helper: after a failure the calling test goes on.
    void install(const std::string &name, const std::vector<std::uint8_t> &content) {
        const fs::path path = work.file(name);
        orvalis::test::writeFile(path, content);
        ASSERT_EQ(orvInstallTSL(path.c_str()), 0) << name;
    }
    // The EU list goes first, since it holds the certificate the PL list's signature is checked
    // against.
    void installLists() {
        install("eu.xml", euList());
        install("pl.xml", plList());
    }

    // The path sits behind a pointer, so a Decision can be returned and reassigned whether or not
    // CertificatePath itself can be copied or moved.
    struct Decision {
        bool accepted = false;
        std::unique_ptr<CertificatePath> path = std::make_unique<CertificatePath>();
        std::string report;
    };
    // The list's decision for `name` on a path holding the certificate, with
    // its authority key identifier as path building gives it (or none) and
    // no check of the anchor beyond the list's.
    Decision decide(const std::string &name, const std::string &serviceType, std::int32_t maxAgeDays = 30,
                    bool withKeyId = true) {
        Decision out;
        // The path keeps this very object, and item stays in use after AddTail to pass the same
        // certificate to the manager.
        auto *item = new CertificateItem();
        item->certificate = pki().m[name].parsed();
        out.path->AddTail(item);
        AuthorityKeyIdentifier keyId;
        Extension *extension = item->certificate.tbsCertificate.extensions.inner.findByOidText("2.5.29.35");
        // The null test comes before the read, as a certificate may lack the extension. Anything
        // short of a successful read leads to a null key identifier in the call below.
        const bool haveKeyId = withKeyId && extension && keyId.readFrom(extension->extnValue, 0) > 0;
        MemFile sink;
        ReportStream report(&sink);
        out.accepted = TSLManager::instance().isVerifiedByTsl(item->certificate, haveKeyId ? &keyId : nullptr,
                                                             serviceType, maxAgeDays, *out.path, &report, {});
        out.report = contents(sink);
        return out;
    }
    // Returns -1 when the list is not held, a value no real time takes here. The document belongs
    // to the manager and may be replaced by a download, so the field is copied out while the
    // shared lock is held.
    std::int64_t heldAt(const std::string &territory) {
        SharedLockGuard guard(TSLManager::instance().lock());
        const TslDocument *held = TSLManager::instance().findList(territory);
        return held ? held->obtainedAt : -1;
    }
    // Gives an empty string when no list is held. It reads the first provider without checking
    // that there is one, so it must not be used for the EU list, which euList builds with none.
    std::string heldMarker(const std::string &territory) {
        SharedLockGuard guard(TSLManager::instance().lock());
        const TslDocument *held = TSLManager::instance().findList(territory);
        return held ? held->providers[0]->names.at("en") : std::string();
    }

    static TrustPki &pki() { return *pki_; }

    // dir is the manager's storage, where local copies end up under "tsl"; work holds the files
    // the tests hand to install.
    orvalis::test::TempDir registry, dir, work;
    Pki signers;
    XmlsecVerifier verifier;
    static TrustPki *pki_;
};

TrustPki *TslTrustTest::pki_ = nullptr;

TEST_F(TslTrustTest, CertificatesAcceptedByTheIssuersCountryList) {
    installLists();
    // A current status outside the table makes the whole list unusable.
    const fs::path rejected = work.file("pl-undersupervision.xml");
    // The list is properly signed and names a known certificate, so the refusal comes from its
    // service status and not from the signature.
    orvalis::test::writeFile(
        rejected, sign(list("PL", {}, {provider("U", {service(kCaQc,
                                                             "http://uri.etsi.org/TrstSvc/TrustedList/Svcstatus/"
                                                             "undersupervision",
                                                             digitalIdentity({pki().m["caQc"].base64}))})}),
                       signers.signer("pl"), signers.dir()));
    EXPECT_EQ(orvInstallTSL(rejected.c_str()), EORV_INV_TSL_FORMAT);
    // A refused installation leaves the list held before it in place.
    EXPECT_EQ(heldMarker("PL"), "P");
    // These two report lines tell the two ways of acceptance apart: verified by a trust point, or
    // found directly on the list.
    const std::string trustPoint = elementName("Certyfikat został zweryfikowany przez punkt zaufania");
    const std::string listed = elementName("Certyfikat znajduje sie bezpośrednio na TSL");
    struct Row {
        const char *certificate;
        const char *serviceType;
        bool accepted;
        const char *anchor;  // appended trust point, "" for none
    };
    // Three outcomes are covered. Accepted with an anchor means a service certificate issued it;
    // accepted without one means the certificate is itself a service; refused leaves the path
    // untouched. The "TSA" row shows that a type must match in full, not as a prefix of
    // "TSA/QTST".
    const std::vector<Row> rows = {
        {"eeQc", "CA/QC", true, "caQc"},
        {"eeAlt", "CA/QC", true, "caQcAlt"},  // the same name as caQc, another key
        {"eePkc", "CA/PKC", true, "caPkc"},
        {"eeByTsaCa", "CA/QC", true, "caTsa"},  // qualified timestamp services after the CA/QC ones
        {"eeQc", "CA/PKC", false, ""},
        {"eePkc", "CA/QC", false, ""},
        {"eeOld", "CA/QC", false, ""},  // withdrawn now, granted in its history
        {"tsaUnit", "TSA/QTST", true, ""},
        {"tsaGone", "TSA/QTST", false, ""},
        {"tsaUnit", "TSA", false, ""},
        {"eeQc", "TSA/QTST", false, ""},
        {"tsaUnit", "Certstatus/OCSP/QC", false, ""},
        {"eeQc", "Other", false, ""},
        {"eeUs", "CA/QC", false, ""},
        {"eeLower", "CA/QC", false, ""},  // "pl" names no list
        {"eeNoCountry", "CA/QC", false, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.certificate) + " " + row.serviceType);
        Decision d = decide(row.certificate, type(row.serviceType));
        EXPECT_EQ(d.accepted, row.accepted);
        EXPECT_EQ(d.path->tslVerified, row.accepted);
        const bool anchored = *row.anchor != 0;
        // Fatal on purpose: the tail is read next and is the anchor only if the path has grown to
        // two items.
        ASSERT_EQ(d.path->GetCount(), anchored ? 2 : 1);
        if (anchored) {
            EXPECT_TRUE(d.path->GetTail()->certificate == pki().m[row.anchor].parsed());
            // Checks the table itself: openssl agrees that the appended authority signed the
            // certificate.
            EXPECT_TRUE(pki().m.opensslVerifies(row.anchor, row.certificate));
            EXPECT_NE(d.report.find(trustPoint), std::string::npos) << d.report;
        } else if (row.accepted) {
            EXPECT_NE(d.report.find(listed), std::string::npos) << d.report;
        } else {
            // A refusal must not leave either acceptance line in the report.
            EXPECT_EQ(d.report.find(trustPoint), std::string::npos) << d.report;
            EXPECT_EQ(d.report.find(listed), std::string::npos) << d.report;
        }
    }
    // The key identifier tells caQcAlt from caQc; without it the signature does.
    EXPECT_TRUE(decide("eeAlt", type("CA/QC"), 30, false).accepted);
    // Without a report the decision is the same.
    CertificatePath path;
    // Besides the report, the key identifier is null too, so the caQc service is found by name and
    // signature.
    auto *item = new CertificateItem();
    item->certificate = pki().m["eeQc"].parsed();
    path.AddTail(item);
    EXPECT_TRUE(TSLManager::instance().isVerifiedByTsl(item->certificate, nullptr, type("CA/QC"), 30, path, nullptr, {}));
}

// A service certificate ends a path as a trust point does: a critical
// extension the engine does not process leaves it unusable (RFC 5280 4.2).
TEST_F(TslTrustTest, ServiceCertificatesPassTheExtensionCheckOfThePath) {
    CertMaker &m = pki().m;
    const std::string subject = "/C=PL/O=Nietypowy/CN=PL odd CA";
    // The extension is critical and its OID unknown to the engine; apart from that the certificate
    // is an ordinary authority like the others.
    m.make("caOdd", subject, "", std::string(kCaExt) + "1.3.6.1.4.1.32473.99.7 = critical,ASN1:NULL\n");
    // The same name and key without that extension.
    m.make("caPlain", subject, "", kCaExt, m["caOdd"].keyPem);
    // Signed with the key that caOdd and caPlain share, and both have the same subject, so either
    // could be its issuer. Only the extension decides between them.
    m.make("eeOdd", "/C=PL/CN=Pod nietypowym", "caOdd", kEeExt);
    // Establishes the premise before the engine is asked: openssl also refuses the path through
    // caOdd and accepts the one through caPlain.
    ASSERT_FALSE(m.opensslVerifies("caOdd", "eeOdd"));
    ASSERT_TRUE(m.opensslVerifies("caPlain", "eeOdd"));
    // Only the EU list is installed here; each row below installs a PL list of its own, which
    // replaces the previous one.
    install("eu.xml", euList());

    const std::string refused = "Nieobsługiwane krytyczne rozszerzenie certyfikatu: 1.3.6.1.4.1.32473.99.7";
    struct Row {
        const char *name;
        std::vector<std::string> identities;
        const char *anchor;  // "" for no path
    };
    const std::vector<Row> rows = {
        {"the service certificate with the extension", {"caOdd"}, ""},
        {"the same certificate without it", {"caPlain"}, "caPlain"},
        // In whichever order the service holds them, the refused one is passed over.
        {"both in one service", {"caOdd", "caPlain"}, "caPlain"},
    };
    // Numbers the files, so each row installs from a file name of its own.
    int installed = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> identities;
        for (const std::string &name : row.identities) identities.push_back(m[name].base64);
        install("pl-odd-" + std::to_string(++installed) + ".xml",
                sign(list("PL", {}, {provider("O", {service(kCaQc, kGranted, digitalIdentity(identities))})}),
                     signers.signer("pl"), signers.dir()));

        OrvProfile *profile = orvCreateProfile(7);
        ASSERT_NE(profile, nullptr);
        // The last argument is the length of the string, 9 characters without the terminating
        // zero, and has to change along with it.
        ASSERT_EQ(orvSetProfileAttr(profile, 17, "w pamieci", 9), 0);
        ORVctx *context = nullptr;
        ASSERT_EQ(orvInitEx(&context, profile), 0);
        CertificatePath path;
        SignedCertificate ee = m["eeOdd"].parsed();
        // Goes through the full path builder and not straight to isVerifiedByTsl, so the outcome
        // includes the extension check made on the way.
        const int result = context->certManager.buildPathForCertificate(path, ee, CertificateManager::PATH_SIGNER,
                                                                        true, nullptr, false);
        // Copied out before orvDeinit, because the report buffer belongs to the context.
        const std::string report = contents(context->reportBuffer);
        orvDeinit(context);

        if (*row.anchor) {
            EXPECT_EQ(result, 0) << report;
            EXPECT_TRUE(path.tslVerified);
            ASSERT_EQ(path.GetCount(), 2);
            EXPECT_TRUE(path.GetTail()->certificate == m[row.anchor].parsed());
        } else {
            EXPECT_EQ(result, CertificateManager::kNoPath) << report;
            EXPECT_FALSE(path.tslVerified);
            // The path still holds the end entity alone: the refused service certificate was not
            // left behind in it.
            EXPECT_EQ(path.GetCount(), 1);
            EXPECT_NE(report.find(refused), std::string::npos) << report;
        }
    }
}

// A path anchored by the non-qualified list: the module build writes its
// line at ERROR even at level 1, the application build at DEBUG only.
TEST_F(TslTrustTest, NonQualifiedListLineInEachBuild) {
    ORV_IN_EACH_BUILD();
    installLists();
    // Builds one path at the given log level and returns the level the line was written with, or
    // an empty string if it was not written. EXPECT is used throughout because a fatal assertion
    // returns without a value, which a lambda returning a string does not allow.
    const auto lineAt = [&](int severity) {
        OrvProfile *profile = orvCreateProfile(7);
        EXPECT_NE(profile, nullptr);
        EXPECT_EQ(orvSetProfileAttr(profile, 17, "w pamieci", 9), 0);
        ORVctx *context = nullptr;
        EXPECT_EQ(orvInitEx(&context, profile), 0);
        SignedCertificate ee = pki().m["eePkc"].parsed();
        CertificatePath path;
        netmgrtest::LogCapture log;
        // Set after the context has been created, so the level in force while the path is built is
        // the one the test asked for.
        getLogger()->severity = severity;
        EXPECT_EQ(context->certManager.buildPathForCertificate(path, ee, CertificateManager::PATH_SIGNER, true,
                                                               nullptr, false),
                  0);
        orvDeinit(context);
        return netmgrtest::levelOf(log.text(), "CertificateManager::buildPath. Certificate is verified by TSL.");
    };
    // pick takes the application build's value first and the module build's second. At error level
    // the application writes nothing, hence the empty string.
    EXPECT_EQ(lineAt(kLogError), buildchild::pick<std::string>("", "[ERROR]"));
    EXPECT_EQ(lineAt(kLogDebug), buildchild::pick<std::string>("[DEBUG]", "[ERROR]"));
}

TEST_F(TslTrustTest, QualifiedStatusFromTheServiceAndItsQualifiers) {
    installLists();
    // qualifiers is the bit set collected from the list, status the result derived from it, the
    // service type and the certificate's own statements. For eeQc the list contributes 0x21, one
    // bit for each of its two qualifiers, and the status comes to 0x1 | 0x2 | 0x8 = 0xB.
    struct Row {
        const char *certificate, *serviceType;
        std::int32_t qualifiers;
        int status;
    };
    // eeQc: QcCompliance and QcSSCD, policy 1.2.3.4 (QCWithQSCD, QCForESig);
    // eeSeal: organizationIdentifier, QcCompliance (QCNoQSCD, QCForLegalPerson);
    // eeAlt: NotQualified for nonRepudiation keys; eePkc: QcCompliance, non-qualified service.
    const std::vector<Row> rows = {
        {"eeQc", "CA/QC", 0x21, 0x1 | 0x2 | 0x8},
        {"eeSeal", "CA/QC", 0x12, 0x1 | 0x4},
        {"eeAlt", "CA/QC", 0x04, 0},
        {"eePkc", "CA/PKC", 0, 0},
        {"tsaUnit", "TSA/QTST", 0, 0x1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.certificate);
        Decision d = decide(row.certificate, type(row.serviceType));
        ASSERT_TRUE(d.accepted);
        // Fatal, since the first element is read on the next line.
        ASSERT_FALSE(d.path->tslQualifiers.empty());
        EXPECT_EQ(d.path->tslQualifiers[0], row.qualifiers);
        // Depends on the service type alone. For eeAlt it is true even though the status is 0:
        // NotQualified overrides both the qualified service and the certificate's QcCompliance.
        EXPECT_EQ(d.path->qualifiedService, std::string(row.serviceType) != "CA/PKC");
        EXPECT_EQ(d.path->qualifiedStatus(), row.status);
    }
}

TEST_F(TslTrustTest, CriteriaUnderEachAssertion) {
    CertMaker &m = pki().m;
    // Holds two policies, digitalSignature without nonRepudiation, two key purposes, and only
    // country and common name in its subject. The rows using it are met or missed by exactly
    // these.
    m.make("cPolicy", "/C=PL/CN=policy", "caQc",
           std::string(kEeExt) +
               "certificatePolicies = 1.2.3.5, 1.2.3.6\nkeyUsage = digitalSignature\n"
               "extendedKeyUsage = clientAuth, emailProtection\n");
    // Has neither keyUsage nor policies, to show how a criterion is treated when the certificate
    // offers nothing to compare.
    m.make("cBare", "/CN=bare", "caQc", "basicConstraints = CA:false\n");
    // The extension is present, but its content is not the bit string a keyUsage must hold, so it
    // cannot be decoded.
    m.make("cBadKeyUsage", "/C=PL/CN=bad", "caQc", "keyUsage = DER:05:00\n");
    const SignedCertificate policy = m["cPolicy"].parsed(), bare = m["cBare"].parsed(),
                            badKeyUsage = m["cBadKeyUsage"].parsed(), seal = m["eeSeal"].parsed();
    // One slot for each of the nine KeyUsage bits: 1 wants the bit set, 0 wants it clear, -1
    // leaves it out. {{0, 1}, {1, 0}} gives 1, 0, -1, -1 and so on: digitalSignature required,
    // nonRepudiation forbidden.
    auto keyUsage = [](std::initializer_list<std::pair<int, int>> bits) {
        std::array<std::int32_t, 9> out;
        out.fill(-1);
        for (auto [bit, value] : bits) out[static_cast<std::size_t>(bit)] = value;
        return out;
    };
    // The assertion is 0 for all, 1 for atLeastOne and 2 for none, as the row labels say.
    auto criteria = [](std::int32_t assertion) {
        auto c = std::make_unique<TslCriteriaList>();
        c->assert = assertion;
        return c;
    };
    struct Row {
        const char *what;
        std::unique_ptr<TslCriteriaList> list;
        const SignedCertificate *certificate;
        bool matches;
    };
    std::vector<Row> rows;
    // Stores the address of the certificate, so it must outlive rows. The four certificates above
    // do, as locals of the test declared earlier.
    auto add = [&](const char *what, std::unique_ptr<TslCriteriaList> c, const SignedCertificate &cert, bool want) {
        rows.push_back({what, std::move(c), &cert, want});
    };
    {
        auto c = criteria(1);
        c->policySets = {{"1.2.3.4"}, {"1.2.3.5"}};
        add("atLeastOne: the second policy set", std::move(c), policy, true);
    }
    {
        auto c = criteria(0);
        c->policySets = {{"1.2.3.4"}, {"1.2.3.5"}};
        add("all: one policy set missing", std::move(c), policy, false);
    }
    {
        auto c = criteria(0);
        c->policySets = {{"1.2.3.5", "1.2.3.6"}};
        add("all: every policy of the set", std::move(c), policy, true);
    }
    {
        // With no keyUsage extension the criterion cannot be evaluated, and under "all" it is
        // skipped, not counted as failed.
        auto c = criteria(0);
        c->keyUsages = {keyUsage({{1, 1}})};
        add("all: no keyUsage extension", std::move(c), bare, true);
    }
    {
        // The counterpart of the row above: under "atLeastOne" a criterion that cannot be
        // evaluated does not count as met, and the policy set fails as well, so nothing remains to
        // satisfy the list.
        auto c = criteria(1);
        c->keyUsages = {keyUsage({{1, 1}})};
        c->policySets = {{"1.2.3.4"}};
        add("atLeastOne: nothing evaluable", std::move(c), bare, false);
    }
    {
        // An extension that cannot be decoded is treated like a missing one: it passes under "all"
        // here and does not help under "atLeastOne" in the next row.
        auto c = criteria(0);
        c->keyUsages = {keyUsage({{1, 1}})};
        add("all: undecodable keyUsage", std::move(c), badKeyUsage, true);
    }
    {
        auto c = criteria(1);
        c->keyUsages = {keyUsage({{1, 1}})};
        add("atLeastOne: undecodable keyUsage", std::move(c), badKeyUsage, false);
    }
    {
        auto c = criteria(0);
        c->keyUsages = {keyUsage({{0, 1}, {1, 0}})};
        add("all: wanted set and clear bits", std::move(c), policy, true);
    }
    {
        // Two separate key usage criteria, each of which "all" requires. digitalSignature is set,
        // so the first is met; nonRepudiation is not, and the list fails.
        auto c = criteria(0);
        c->keyUsages = {keyUsage({{0, 1}}), keyUsage({{1, 1}})};
        add("all: second key usage not met", std::move(c), policy, false);
    }
    {
        auto c = criteria(2);
        c->policySets = {{"1.2.3.5"}};
        add("none: a set met", std::move(c), policy, false);
    }
    {
        // The policy is absent and bit 5, keyCertSign, is not set, so no criterion is met, which
        // is what "none" asks for.
        auto c = criteria(2);
        c->policySets = {{"1.2.3.4"}};
        c->keyUsages = {keyUsage({{5, 1}})};
        add("none: nothing met", std::move(c), policy, true);
    }
    {
        // These are clientAuth and emailProtection, both in the certificate; the next row asks for
        // serverAuth, which is not.
        auto c = criteria(0);
        c->extKeyUsages = {"1.3.6.1.5.5.7.3.2", "1.3.6.1.5.5.7.3.4"};
        add("all: key purposes held", std::move(c), policy, true);
    }
    {
        auto c = criteria(0);
        c->extKeyUsages = {"1.3.6.1.5.5.7.3.1"};
        add("all: key purpose missing", std::move(c), policy, false);
    }
    {
        // Country and organizationIdentifier, looked up by attribute type alone; the values play
        // no part. eeSeal has both, while the certificate of the next row has only the country.
        auto c = criteria(0);
        c->subjectAttributes = {"2.5.4.6", "2.5.4.97"};
        add("all: subject attributes", std::move(c), seal, true);
    }
    {
        auto c = criteria(0);
        c->subjectAttributes = {"2.5.4.6", "2.5.4.97"};
        add("all: organizationIdentifier missing", std::move(c), policy, false);
    }
    {
        auto c = criteria(1);
        auto inner = criteria(0);
        inner->policySets = {{"1.2.3.9"}};
        c->nested.push_back(std::move(inner));
        inner = criteria(0);
        inner->subjectAttributes = {"2.5.4.3"};
        c->nested.push_back(std::move(inner));
        add("atLeastOne: second nested list", std::move(c), policy, true);
    }
    for (Row &row : rows) {
        // The rows share const certificates, so each match works on a copy of its own.
        SignedCertificate certificate(*row.certificate);
        EXPECT_EQ(row.list->matches(certificate), row.matches) << row.what;
    }

    // A service's qualifications add their bits; bits already set stay.
    TslService service;
    service.qualifications.resize(2);
    service.qualifications[0].qualifiers = 0x01;
    service.qualifications[0].criteria.policySets = {{"1.2.3.5"}};
    service.qualifications[1].qualifiers = 0x02;
    service.qualifications[1].criteria.policySets = {{"1.2.3.4"}};
    std::int32_t qualifiers = 0x40;
    SignedCertificate certificate(policy);
    service.collectQualifiers(qualifiers, certificate);
    EXPECT_EQ(qualifiers, 0x41);
}

TEST_F(TslTrustTest, CrlsVerifiedByCaQcServices) {
    installLists();
    CertMaker &m = pki().m;
    // The EU list points to a DE list, but none is installed and its address serves nothing, so
    // this issuer has no list to be looked up in.
    m.make("caDe", "/C=DE/CN=DE CA", "", kCaExt);
    const std::string byTrustPoint = elementName("CRL został bezpośrednio zweryfikowany przez punkt zaufania");
    // Issues a CRL with the key and certificate of an authority already made, in a folder named
    // after it. It is called twice or more for caQc, and create_directories accepts a folder that
    // already exists.
    auto crlOf = [&](const std::string &issuer) {
        orvalis::test::OpensslCert ca;
        ca.keyPem = m[issuer].keyPem;
        ca.certPem = m[issuer].certPem;
        ca.der = m[issuer].der;
        const fs::path folder = work.file("crl-" + issuer);
        fs::create_directories(folder);
        orvalis::test::OpensslCrlIssuer crlIssuer(folder, ca);
        auto crl = std::make_unique<SignedCertRevList>();
        std::vector<std::uint8_t> der = crlIssuer.issue();
        EXPECT_GT(crl->readFrom(der, 0), 0);
        return crl;
    };
    // Returns false when the extension is missing or unreadable; keyId is meaningful only after
    // true.
    auto keyIdOf = [](SignedCertRevList &crl, AuthorityKeyIdentifier &keyId) {
        Extension *extension = crl.tbsCertList.crlExtensions.inner.findByOidText("2.5.29.35");
        return extension && keyId.readFrom(extension->extnValue, 0) > 0;
    };
    // result is 1 when a service verified the CRL, -1 when a service of the issuer's name was
    // tried and failed, and 0 when no usable CA/QC service exists for the issuer.
    struct Row {
        const char *issuer;
        bool withKeyId;
        int result;
    };
    // A failed signature ends the search here, so caQcAlt without a key identifier gives -1
    // although the right service follows. Certificates behave differently: decide accepts eeAlt
    // without one.
    const std::vector<Row> rows = {
        {"caQc", true, 1},
        {"caQc", false, 1},
        {"caQcAlt", true, 1},    // the key identifier passes over caQc
        {"caQcAlt", false, -1},  // caQc, of the same name, is asked first and fails
        {"caPkc", true, 0},      // only the CA/QC services sign CRLs here
        {"caOld", true, 0},      // withdrawn
        {"caTsa", true, 0},
        {"caLower", true, 0},
        {"caDe", true, 0},  // no DE list held or stored
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.issuer) + (row.withKeyId ? " with key id" : ""));
        auto crl = crlOf(row.issuer);
        AuthorityKeyIdentifier keyId;
        ASSERT_TRUE(keyIdOf(*crl, keyId));
        MemFile sink;
        ReportStream report(&sink);
        EXPECT_EQ(TSLManager::instance().verifyCrlByTsl(*crl, row.withKeyId ? &keyId : nullptr, &report),
                  row.result);
        // The line appears in the report exactly when the result is 1, so neither 0 nor -1 may
        // write it.
        EXPECT_EQ(contents(sink).find(byTrustPoint) != std::string::npos, row.result == 1) << contents(sink);
    }

    // The list not in memory: its local copy is loaded, never downloaded.
    {
        ExclusiveLockGuard guard(TSLManager::instance().lock());
        TSLManager::instance().eraseList("PL");
    }
    auto crl = crlOf("caQc");
    EXPECT_EQ(TSLManager::instance().verifyCrlByTsl(*crl, nullptr, nullptr), 1);
    // The list is held again with its provider name intact, which shows it was read back from the
    // manager's storage.
    EXPECT_EQ(heldMarker("PL"), "P");

    // The CRL checks of a context accept it through the list; those of the
    // manager's own context never ask the lists.
    OrvProfile *profile = orvCreateProfile(7);
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(orvSetProfileAttr(profile, 17, "w pamieci", 9), 0);
    ORVctx *context = nullptr;
    ASSERT_EQ(orvInitEx(&context, profile), 0);
    EXPECT_EQ(context->revManager.verifyCrl(*crl, nullptr, nullptr, nullptr, {}, {}, false, nullptr), 0);
    orvDeinit(context);
    // A new CRL object, so nothing the earlier checks may have left in crl can influence this one.
    auto other = crlOf("caQc");
    EXPECT_NE(TSLManager::instance().context()->revManager.verifyCrl(*other, nullptr, nullptr, nullptr, {}, {}, false,
                                                                     nullptr),
              0);
}

TEST_F(TslTrustTest, CrlSupplyPointsOfCaServices) {
    installLists();
    SignedCertificate qc = pki().m["caQc"].parsed(), old = pki().m["caOld"].parsed(),
                      tsa = pki().m["caTsa"].parsed(), pkc = pki().m["caPkc"].parsed();
    // References into the certificates above, which therefore have to stay alive as long as the
    // names are used.
    DistinguishedName &qcName = qc.tbsCertificate.subject, &oldName = old.tbsCertificate.subject,
                      &tsaName = tsa.tbsCertificate.subject, &pkcName = pkc.tbsCertificate.subject;
    std::vector<std::string> points;
    TSLManager::instance().getCrlSupplyPoints(qcName, points);
    // caQc and caQcAlt share the name; the withdrawn and the timestamp services are not searched.
    EXPECT_EQ(points, (std::vector<std::string>{"http://crl.pl/qc.crl", "ldap://crl.pl/qc", "http://crl.pl/alt.crl"}));
    // Emptied so that the check below sees only what the next call adds. No further clearing is
    // needed after it, as the vector has just been found empty.
    points.clear();
    TSLManager::instance().getCrlSupplyPoints(oldName, points);
    EXPECT_TRUE(points.empty());
    TSLManager::instance().getCrlSupplyPoints(tsaName, points);
    EXPECT_TRUE(points.empty());
    // The caPkc service has a single http address, found with 2 as the first argument but not with
    // 4. The caOld service has one as well, but being withdrawn it does not count.
    EXPECT_TRUE(TSLManager::instance().hasCrlSupplyPoints(2, pkcName));
    EXPECT_FALSE(TSLManager::instance().hasCrlSupplyPoints(4, pkcName));
    EXPECT_FALSE(TSLManager::instance().hasCrlSupplyPoints(2, oldName));

    // The network step of a context with no CRL server goes on for such an
    // issuer; the manager's own context never asks the lists.
    OrvProfile *profile = orvCreateProfile(7);
    ASSERT_NE(profile, nullptr);
    ASSERT_EQ(orvSetProfileAttr(profile, 17, "w pamieci", 9), 0);
    ORVctx *context = nullptr;
    ASSERT_EQ(orvInitEx(&context, profile), 0);
    // Same pair of issuers as in the direct queries: a granted service with an address lets the
    // step go on, a withdrawn one does not.
    EXPECT_TRUE(context->netManager.checkNetworkEnabled(2, &pkcName));
    EXPECT_FALSE(context->netManager.checkNetworkEnabled(2, &oldName));
    orvDeinit(context);
    EXPECT_TRUE(TSLManager::instance().context()->skipTrustedLists);
    EXPECT_FALSE(TSLManager::instance().context()->netManager.checkNetworkEnabled(2, &pkcName));
}

// python3's http.server over a folder the test fills, the EU list pointing there.
class TslTrustDownloadTest : public TslTrustTest {
protected:
    // The base class goes first, because it sets an EU address where nothing answers and this one
    // then replaces it. base needs the port, which is known only once the server has been started.
    void SetUp() override {
        TslTrustTest::SetUp();
        server = orvalis::test::PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", std::to_string(p), "--bind",
                                                "127.0.0.1", "--directory", served.path().string()};
            },
            port);
        base = "http://127.0.0.1:" + std::to_string(port) + "/";
        setEuLocation(base + "eu.xml");
    }
    // The option was set without a context, so it would carry over to later tests if it were not
    // put back to 0.
    void TearDown() override {
        ::unsetenv("TSL_TEST_DELAY");
        orvSetOption(nullptr, 44, 0);
        TslTrustTest::TearDown();
    }
    // Writing a name again replaces the content, so the next download gets the new list without a
    // restart of the server.
    void serve(const std::string &name, const std::vector<std::uint8_t> &content) {
        orvalis::test::writeFile(served.file(name), content);
    }
    // A wget under the installation folder that waits a second before the system's.
    void slowWget() {
        // The script stands in for the system's wget and passes all its arguments on unchanged.
        // The second it waits makes a download long enough for other threads to run into it.
        fs::create_directories(installDir.file("wget"));
        const fs::path script = installDir.file("wget") / "wget";
        orvalis::test::writeFile(script, std::string("#!/bin/sh\nsleep 1\nexec /usr/bin/wget \"$@\"\n"));
        // Without the execute permission the script could not be started as a program.
        fs::permissions(script, fs::perms::owner_all);
        setInstallDir(installDir.path().string());
        ASSERT_EQ(orvSetOption(nullptr, 44, 1), 0);
    }

    orvalis::test::TempDir served, installDir;
    // Declared after served, so it is destroyed first and the folder is still there when the
    // server object goes.
    std::unique_ptr<orvalis::test::PeerProcess> server;
    int port = 0;
    std::string base;
};

TEST_F(TslTrustDownloadTest, ListsRefreshedByAge) {
    install("eu.xml", euList(base));
    install("pl.xml", plList("first"));
    // The served EU list matches the installed one, while the PL lists differ in their marker, so
    // heldMarker shows whether a fetch took place.
    serve("eu.xml", euList(base));
    serve("pl.xml", plList("second"));

    // Fresh enough: nothing fetched.
    EXPECT_TRUE(decide("eeQc", type("CA/QC"), 30).accepted);
    EXPECT_EQ(heldMarker("PL"), "first");
    // A "US" issuer: never accepted, nothing fetched, whatever the age.
    fixedNow += 2 * 86400;
    // Recorded after the clock moved two days on, so a fetch of the EU list would show as a
    // changed time.
    const std::int64_t euAt = heldAt("EU");
    EXPECT_FALSE(decide("eeUs", type("CA/QC"), 0).accepted);
    EXPECT_EQ(heldMarker("PL"), "first");
    EXPECT_EQ(heldAt("EU"), euAt);
    // Older than the maximum age: both lists fetched again, the new PL list used.
    EXPECT_TRUE(decide("eeQc", type("CA/QC"), 1).accepted);
    // The lists are two days old and the limit is one. The time of the EU list below proves that
    // it was fetched along with the PL list.
    EXPECT_EQ(heldMarker("PL"), "second");
    EXPECT_EQ(heldAt("EU"), fixedNow);
    // Obtained in this second: fresh even for age 0.
    serve("pl.xml", plList("third"));
    EXPECT_TRUE(decide("eeQc", type("CA/QC"), 0).accepted);
    // "third" is already on the server but was not fetched, as the age of the held list is 0 and
    // that does not exceed the limit of 0.
    EXPECT_EQ(heldMarker("PL"), "second");
    // The download fails: the old list still decides.
    fixedNow += 86400;
    // The PL list is now a day old with a limit of 0, so a fetch is due, and the server has
    // nothing to give.
    fs::remove(served.file("pl.xml"));
    EXPECT_TRUE(decide("eeQc", type("CA/QC"), 0).accepted);
    EXPECT_EQ(heldMarker("PL"), "second");
}

// A download that replaces the held list and then fails to write its copy
// answers an error: the decision uses the list held now, not the one it
// replaced (which is gone).
TEST_F(TslTrustDownloadTest, DownloadFailingAfterItReplacedTheList) {
    install("eu.xml", euList(base));
    install("pl.xml", plList("first"));
    serve("eu.xml", euList(base));
    serve("pl.xml", plList("second"));
    // The manager's local copy of the PL list, written when it was installed.
    const fs::path copy = dir.path() / "tsl" / "PL.xml";
    // A folder is put where the file was. The new list can be fetched and checked, but writing its
    // copy fails.
    fs::remove(copy);
    fs::create_directories(copy);
    fixedNow += 2 * 86400;
    {
        // The exclusive lock is taken by the caller here, because the download replaces the held
        // list.
        ExclusiveLockGuard guard(TSLManager::instance().lock());
        EXPECT_EQ(TSLManager::instance().downloadTSLInt("PL"), EORV_WR_OUTFILE);
    }
    // The error concerns the copy on disk only: in memory the new list has already taken over.
    EXPECT_EQ(heldMarker("PL"), "second");
    serve("pl.xml", plList("third"));
    fixedNow += 2 * 86400;
    // Two days old with a limit of one, so the decision itself triggers a download that fails in
    // the same way, as the folder is still in place. It must then look the list up anew, since the
    // document it found before the download has been destroyed.
    const Decision d = decide("eeQc", type("CA/QC"), 1);
    EXPECT_TRUE(d.accepted);
    EXPECT_EQ(heldMarker("PL"), "third");
}

TEST_F(TslTrustDownloadTest, ListNotHeldIsLoadedOrFetched) {
    install("eu.xml", euList(base));
    // No DE list anywhere: the report says so, no decision.
    {
        CertMaker &m = pki().m;
        m.make("caDe", "/C=DE/CN=DE CA", "", kCaExt);
        m.make("eeDe", "/C=DE/CN=Hans", "caDe", kEeExt);
    }
    Decision d = decide("eeDe", type("CA/QC"));
    EXPECT_FALSE(d.accepted);
    EXPECT_NE(d.report.find("Nie mogę załadować TSL dla kraju: DE"), std::string::npos) << d.report;
    // Served now: fetched after the failed local load, held and used.
    serve("de.xml", sign(list("DE", {}, {provider("D", {service(kCaQc, kGranted,
                                                                  digitalIdentity({pki().m["caDe"].base64}))})}),
                         signers.signer("de"), signers.dir()));
    d = decide("eeDe", type("CA/QC"));
    EXPECT_TRUE(d.accepted);
    // The download also stored a local copy, which the next step depends on.
    EXPECT_TRUE(fs::exists(dir.path() / "tsl" / "DE.xml"));
    // Dropped from memory: its local copy serves without a download.
    {
        ExclusiveLockGuard guard(TSLManager::instance().lock());
        TSLManager::instance().eraseList("DE");
    }
    // With the file gone from the server a download could not succeed, so an acceptance can only
    // come from the local copy.
    fs::remove(served.file("de.xml"));
    d = decide("eeDe", type("CA/QC"));
    EXPECT_TRUE(d.accepted);
    EXPECT_EQ(d.report.find("Nie mogę załadować"), std::string::npos) << d.report;
    EXPECT_EQ(heldMarker("DE"), "D");
}

TEST_F(TslTrustDownloadTest, FourThreadsCheckWhileADownloadHoldsTheLock) {
    install("eu.xml", euList(base));
    install("pl.xml", plList("first"));
    serve("eu.xml", euList(base));
    serve("pl.xml", plList("served"));
    // Needed after the lists are installed and before the threads start, so that both downloads
    // below run slowly while checks are under way.
    slowWget();
    std::atomic<bool> done{false};
    // The threads only count; the result is asserted once, after they have ended.
    std::atomic<int> wrong{0}, checks{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // Odd threads check eeQc, which gains a trust point and ends with two items in its
            // path; even ones check tsaUnit, which is listed directly and stays at one. Each
            // thread parses its own certificate, so they share nothing but the manager and
            // counters.
            const SignedCertificate own = pki().m[i % 2 ? "eeQc" : "tsaUnit"].parsed();
            while (!done) {
                CertificatePath path;
                auto *item = new CertificateItem();
                item->certificate = own;
                path.AddTail(item);
                const bool accepted = TSLManager::instance().isVerifiedByTsl(
                    item->certificate, nullptr, type(i % 2 ? "CA/QC" : "TSA/QTST"), 30, path, nullptr, {});
                if (!accepted || path.GetCount() != (i % 2 ? 2 : 1)) ++wrong;
                ++checks;
            }
        });
    // Waits until the threads together have finished that many more checks. The first call makes
    // sure they are running before a download starts, the later ones that they get through again
    // with the replaced list.
    auto runFor = [&](int more) {
        const int until = checks + more;
        while (checks < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    runFor(40);
    for (int i = 0; i < 2; ++i) {
        // The checks wait for the download, which replaces the list they read.
        EXPECT_EQ(orvNetGetTSL("PL"), 0);
        EXPECT_EQ(heldMarker("PL"), "served");
        runFor(40);
    }
    // Ends the loops. The threads use locals of this test and the fixture's certificates, so they
    // must be joined before it returns, and before wrong is read.
    done = true;
    for (auto &t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
