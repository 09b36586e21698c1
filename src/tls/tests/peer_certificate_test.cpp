/*
 * Checks which peer certificates are accepted and which result code and text a refusal gives. The
 * fixture issues certificates from a test CA with OpenSSL, wraps them in a certificate message as
 * a peer would send it, and calls validatePeerCertificate with a suite, a role and a server name.
 * The first tests use a verifier that trusts that CA, so names, key usage, key kind and trust are
 * checked together. The last one replaces it with a scripted verifier to show how each verdict
 * becomes a result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/base/orvexception.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tls_certificatemessages.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/tempdir.h"

using namespace TLSAPI;
namespace ot = orvalis::test;

namespace {

// The suite decides which key the certificate must hold: RSA for the first two, EC for the third.
constexpr std::uint16_t ECDHE_RSA = 0xC02F;
constexpr std::uint16_t RSA_KEY_TRANSPORT = 0x002F;
constexpr std::uint16_t ECDHE_ECDSA = 0xC02B;

// A test CA, a second CA of the same name that nobody trusts, and keys.
class PeerCertificates : public ::testing::Test {
protected:
    // Keys and CAs are made once and shared, since the tests only read them. rsaKey and ecKey must
    // exist before issue() is called.
    static void SetUpTestSuite() {
        dir = std::make_unique<ot::TempDir>();
        rsaKey = ot::opensslGenKey(dir->path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        ecKey = ot::opensslGenKey(dir->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = std::make_unique<ot::OpensslCert>(ot::opensslSelfSigned(dir->path(), "ca", rsaKey, {}));
        ot::TempDir &other = *new ot::TempDir();
        stranger = std::make_unique<ot::OpensslCert>(ot::opensslSelfSigned(
            other.path(), "stranger",
            ot::opensslGenKey(other.path(), "s", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}), {}));
        strangerDir.reset(&other);
    }
    static void TearDownTestSuite() {
        ca.reset();
        stranger.reset();
        strangerDir.reset();
        dir.reset();
    }

    // Issues a leaf certificate and returns its DER. The name is used for files in the shared
    // directory, so each call needs its own. Serials count up from 101, which keeps certificates
    // of one issuer distinct. Without an issuer the trusted CA signs.
    static ByteVector issue(const std::string &name, const std::string &commonName, const std::string &extensions,
                            bool ecdsa = false, const ot::OpensslCert *issuer = nullptr) {
        static int serial = 100;
        return ot::opensslIssued(dir->path(), name, ecdsa ? ecKey : rsaKey, commonName, std::to_string(++serial),
                                 issuer ? *issuer : *ca, extensions)
            .der;
    }

    // The check of `der` as the chain a peer sent.
    int check(const ByteVector &der, std::uint16_t suite, const std::string &serverName, std::uint8_t entity = 1,
              std::uint8_t keyExchange = 2, bool tls13 = false, bool skipChecks = false) {
        // The CA made for the suite is the one given to the verifier, so a certificate signed by
        // stranger finds no path.
        tls_test::OpensslKeyServices keys("", ca->certPem);
        keys.skipChecks = skipChecks;
        std::unique_ptr<CertificateMsg> message =
            tls13 ? std::make_unique<CertificateMsg13>(&keys) : std::make_unique<CertificateMsg>(&keys);
        message->addCertificate(der.data(), der.size());
        TLSCertificateList received, session;
        EXPECT_EQ(message->getCertificates(received), 1);
        TLSPeerCheck connection;
        connection.context = &keys;
        connection.cipherSuite = suite;
        connection.serverName = serverName;
        const int result =
            message->validatePeerCertificate(false, entity, keyExchange, received, session, peerKey, connection);
        // connection and session are local, so what the tests look at is copied to members.
        // peerKey is a member already and is passed in directly.
        lastText = connection.intErrorDesc;
        sessionCount = session.GetCount();
        return result;
    }

    static std::unique_ptr<ot::TempDir> dir, strangerDir;
    static std::filesystem::path rsaKey, ecKey;
    static std::unique_ptr<ot::OpensslCert> ca, stranger;
    // gtest builds a new fixture object for each test, so these start fresh, while the static
    // members above last for the whole suite.
    TLSPeerKey peerKey;
    std::string lastText;
    int sessionCount = 0;
};

std::unique_ptr<ot::TempDir> PeerCertificates::dir, PeerCertificates::strangerDir;
std::filesystem::path PeerCertificates::rsaKey, PeerCertificates::ecKey;
std::unique_ptr<ot::OpensslCert> PeerCertificates::ca, PeerCertificates::stranger;

}  // namespace

// The server certificate must name the server the client meant to reach.
TEST_F(PeerCertificates, ServerNameMatchedAgainstTheCertificate) {
    struct Case {
        const char *what;
        std::string commonName;
        std::string extensions;
        std::string serverName;
        int expected;
    } cases[] = {
        {"dNSName", "x", "subjectAltName = DNS:other.test, DNS:orvalis.test", "orvalis.test", 0},
        {"dNSName in another case, trailing dot", "x", "subjectAltName = DNS:Orvalis.Test", "orvalis.TEST.", 0},
        {"another host", "x", "subjectAltName = DNS:orvalis.test", "evil.test", 2},
        {"suffix is not the name", "x", "subjectAltName = DNS:orvalis.test", "www.orvalis.test", 2},
        {"wildcard, one label", "x", "subjectAltName = DNS:*.orvalis.test", "www.orvalis.test", 0},
        {"wildcard, two labels", "x", "subjectAltName = DNS:*.orvalis.test", "a.www.orvalis.test", 2},
        {"wildcard, the base name", "x", "subjectAltName = DNS:*.orvalis.test", "orvalis.test", 2},
        {"partial-label wildcard", "x", "subjectAltName = DNS:w*.orvalis.test", "www.orvalis.test", 2},
        {"wildcard over a top-level domain", "x", "subjectAltName = DNS:*.test", "orvalis.test", 2},
        {"inner wildcard", "x", "subjectAltName = DNS:www.*.test", "www.orvalis.test", 2},
        {"IPv4 literal", "x", "subjectAltName = IP:127.0.0.1", "127.0.0.1", 0},
        {"other IPv4", "x", "subjectAltName = IP:127.0.0.2", "127.0.0.1", 2},
        {"IPv6 literal", "x", "subjectAltName = IP:::1", "::1", 0},
        {"address in a dNSName only", "127.0.0.1", "subjectAltName = DNS:127.0.0.1", "127.0.0.1", 2},
        {"common name without dNSName", "orvalis.test", "basicConstraints = CA:FALSE", "orvalis.test", 0},
        {"common name, other host", "orvalis.test", "basicConstraints = CA:FALSE", "evil.test", 2},
        {"common name with only an address", "orvalis.test", "subjectAltName = IP:10.0.0.1", "orvalis.test", 0},
        {"common name ignored beside dNSName", "orvalis.test", "subjectAltName = DNS:other.test", "orvalis.test", 2},
        {"no name given", "orvalis.test", "subjectAltName = DNS:orvalis.test", "", 2},
        {"serverAuth", "x", "subjectAltName = DNS:orvalis.test\nextendedKeyUsage = serverAuth", "orvalis.test", 0},
        {"anyExtendedKeyUsage", "x", "subjectAltName = DNS:orvalis.test\nextendedKeyUsage = anyExtendedKeyUsage",
         "orvalis.test", 0},
        {"clientAuth only", "x", "subjectAltName = DNS:orvalis.test\nextendedKeyUsage = clientAuth, emailProtection",
         "orvalis.test", 2},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The counter gives each certificate its own file name. It is issued once and checked
        // under both message formats, which must agree.
        const ByteVector der = issue("name" + std::to_string(++n), c.commonName, c.extensions);
        for (bool tls13 : {false, true}) {
            EXPECT_EQ(check(der, tls13 ? 0x1301 : ECDHE_RSA, c.serverName, 1, 2, tls13), c.expected)
                << c.what << (tls13 ? " (TLS 1.3)" : "");
            if (c.expected == 0) {
                EXPECT_EQ(peerKey.type, TLSPeerKey::RSA) << c.what;
                EXPECT_EQ(sessionCount, 2) << c.what;  // the certificate and the CA
            } else {
                // A refusal must explain itself and leave the session's certificate list empty, so
                // that nothing unverified is kept with the session.
                EXPECT_FALSE(lastText.empty()) << c.what;
                EXPECT_EQ(sessionCount, 0) << c.what;
            }
        }
    }
}

TEST_F(PeerCertificates, NameCheckedEvenWhenCertificateChecksAreSkipped) {
    // An EC leaf signed by the CA that the verifier does not know, with a name that does match.
    // Only trust and key kind can fail.
    const ByteVector untrusted = issue("untrusted", "x", "subjectAltName = DNS:orvalis.test", true, stranger.get());
    // The key kind is judged before trust: the same certificate gives 7 on an RSA suite and 3 once
    // the suite fits.
    EXPECT_EQ(check(untrusted, ECDHE_RSA, "orvalis.test"), 7);  // EC key on an RSA suite
    EXPECT_EQ(check(untrusted, ECDHE_ECDSA, "orvalis.test"), 3);
    // Option 37 skips the path and validity checks only.
    EXPECT_EQ(check(untrusted, ECDHE_ECDSA, "orvalis.test", 1, 2, false, true), 0);
    EXPECT_EQ(peerKey.type, TLSPeerKey::EC);
    // With the path checks off, a wrong name is still refused, and so is an empty one two lines
    // below. Skipping trust must not skip the question of whom the client reached.
    EXPECT_EQ(check(untrusted, ECDHE_ECDSA, "evil.test", 1, 2, false, true), 2);
    // The text names the host that was asked for, not a name from the certificate.
    EXPECT_EQ(lastText, "Certyfikat serwera nie jest wystawiony dla nazwy evil.test");
    EXPECT_EQ(check(untrusted, ECDHE_ECDSA, "", 1, 2, false, true), 2);
    // A client certificate, checked by a server, names no host.
    EXPECT_EQ(check(untrusted, ECDHE_ECDSA, "", 2, 2, false, true), 0);
}

TEST_F(PeerCertificates, KindAndKeyUsageOfTheEndEntityCertificate) {
    const ByteVector caDer(ca->der.begin(), ca->der.end());
    // The trailing newline puts an added keyUsage on its own line of the extension text.
    const std::string name = "subjectAltName = DNS:orvalis.test\n";
    // This certificate's one usage is keyEncipherment; the variable does not refer to the X.509
    // usage bit called encipherOnly.
    const ByteVector encipherOnly = issue("encipher", "x", name + "keyUsage = keyEncipherment");
    const ByteVector signOnly = issue("sign", "x", name + "keyUsage = digitalSignature");
    // Issued without a keyUsage extension, and accepted where a signature is needed: a missing
    // extension restricts nothing.
    const ByteVector ec = issue("ecleaf", "x", name, true);
    // 2 means the certificate is of the wrong sort or lacks the usage, 7 that its key does not fit
    // the suite. signOnly on the ECDSA suite gives 7 although digitalSignature would be right.
    // 0x1301 names no certificate kind, so it works in the TLS 1.3 message and gives 7 in the
    // older one.
    struct Case {
        const char *what;
        const ByteVector *der;
        std::uint16_t suite;
        std::uint8_t keyExchange;
        bool tls13;
        int expected;
    } cases[] = {
        {"CA first", &caDer, ECDHE_RSA, 2, false, 2},
        {"CA first, TLS 1.3", &caDer, 0x1301, 2, true, 2},
        {"RSA key transport needs keyEncipherment", &signOnly, RSA_KEY_TRANSPORT, 0, false, 2},
        {"keyEncipherment for RSA key transport", &encipherOnly, RSA_KEY_TRANSPORT, 0, false, 0},
        {"ECDHE_RSA needs digitalSignature", &encipherOnly, ECDHE_RSA, 2, false, 2},
        {"digitalSignature for ECDHE_RSA", &signOnly, ECDHE_RSA, 2, false, 0},
        {"TLS 1.3 needs digitalSignature", &encipherOnly, 0x1301, 2, true, 2},
        {"RSA certificate on an ECDSA suite", &signOnly, ECDHE_ECDSA, 2, false, 7},
        {"EC certificate on an RSA suite", &ec, RSA_KEY_TRANSPORT, 0, false, 7},
        {"EC certificate on an ECDSA suite", &ec, ECDHE_ECDSA, 2, false, 0},
        {"EC certificate in TLS 1.3", &ec, 0x1302, 2, true, 0},
        {"suite without a certificate kind", &signOnly, 0x1301, 2, false, 7},
    };
    // The rows point at the local certificates above, which therefore have to outlive this loop.
    for (const Case &c : cases)
        EXPECT_EQ(check(*c.der, c.suite, "orvalis.test", 1, c.keyExchange, c.tls13), c.expected) << c.what;
}

TEST_F(PeerCertificates, NoCertificateAndUndecodableEntries) {
    TLSSoftwareKeyServices keys;
    CertificateMsg empty(&keys);
    TLSCertificateList received, session;
    // The list starts with an entry to show that a message without certificates returns 0 and does
    // not clear what the caller had.
    received.AddTail(new SignedCertificate());
    EXPECT_EQ(empty.getCertificates(received), 0);
    EXPECT_EQ(received.GetCount(), 1);  // left alone
    received.Clear();
    TLSPeerCheck connection;
    connection.context = &keys;
    // An empty chain gives 1, a result apart from those for a certificate that was received and
    // refused.
    EXPECT_EQ(empty.validatePeerCertificate(false, 1, 2, received, session, peerKey, connection), 1);

    // Entries that are no certificate are dropped; the others stay in order.
    const ByteVector good = issue("good", "x", "subjectAltName = DNS:orvalis.test");
    CertificateMsg13 message(&keys);
    const std::uint8_t junk[] = {0x30, 0x03, 0x02, 0x01, 0x01};
    message.addCertificate(junk, sizeof junk);
    message.addCertificate(good.data(), good.size());
    // The good certificate without its last byte no longer decodes. Of the three entries only the
    // middle one remains, so the count is 1.
    message.addCertificate(good.data(), good.size() - 1);
    EXPECT_EQ(message.getCertificates(received), 1);

    // The stand-in verifier verifies nothing: every peer is unknown.
    connection.serverName = "orvalis.test";
    connection.cipherSuite = 0x1301;
    EXPECT_EQ(message.validatePeerCertificate(false, 1, 2, received, session, peerKey, connection), 3);
    // A refused peer leaves no key behind, so a later step cannot use one by mistake.
    EXPECT_EQ(peerKey.type, TLSPeerKey::NONE);
}

namespace {

// A verifier that answers one scripted outcome.
class ScriptedVerifier : public TLSSoftwareKeyServices {
public:
    // The defaults are the accepting verdict: status 4 with reason 0 gives result 0 in the table
    // below. A nonzero thrown replaces the verdict with an exception.
    int status = 4, reason = 0, thrown = 0;
    std::string thrownText;
    bool lastOptionSwitch = false;
    int option55 = 0;

    // Only option 55 can be set, all others read as 0. A test can thus tell which option reaches
    // verifyCertificate as optionSwitch.
    int getIntOption(int option) const override { return option == 55 ? option55 : 0; }
    void verifyCertificate(const SignedCertificate &certificate, const std::vector<const SignedCertificate *> &,
                           bool strict, bool optionSwitch, TLSCertificateVerdict &verdict) override {
        EXPECT_TRUE(strict);
        lastOptionSwitch = optionSwitch;
        if (thrown) throw OrvApiException(thrown, thrownText);
        verdict.status = status;
        verdict.reason = reason;
        // The path holds just the certificate itself, so an accepted peer leaves one entry in the
        // session, not the two seen with the real CA.
        verdict.path = {certificate};
    }
};

}  // namespace

TEST_F(PeerCertificates, VerifierOutcomesMappedToResults) {
    const ByteVector der = issue("outcomes", "x", "subjectAltName = DNS:orvalis.test");
    const std::string gaps = "Brak lub przeterminowana lista CRL lub ARL";
    const std::string expired =
        "Certyfikat użytkownika jest przeterminowany i brak listy CRL/ARL z jego okresu ważności";
    // Status 3 depends on the reason and on tolerate. Reasons 11 and 22 pass when tolerated, 15
    // and 8 fail even then with result 4. Reason 22 without tolerance gives 6 and the expiry text,
    // while 9 and 14 give 4 and the text on missing lists. Statuses 0 and 5 are refused with 2.
    struct Case {
        int status, reason;
        bool tolerate;
        int expected;
        std::string text;
    } cases[] = {
        {4, 0, false, 0, ""},       {1, 0, false, 3, ""}, {2, 6, false, 5, ""},
        {2, 7, false, 6, ""},       {2, 8, false, 2, ""}, {3, 9, false, 4, gaps},
        {3, 14, false, 4, gaps},    {3, 11, true, 0, ""}, {3, 15, true, 4, "Certyfikat na ścieżce jest zawieszony"},
        {3, 22, false, 6, expired}, {3, 22, true, 0, ""}, {3, 8, true, 4, "Certyfikat nie w pełni zweryfikowany"},
        {0, 0, false, 2, ""},       {5, 0, false, 2, ""},
    };
    for (const Case &c : cases) {
        // A new verifier, message and pair of lists for each row, so no text or certificate from
        // an earlier verdict can satisfy a later check.
        ScriptedVerifier keys;
        keys.status = c.status;
        keys.reason = c.reason;
        CertificateMsg message(&keys);
        message.addCertificate(der.data(), der.size());
        TLSCertificateList received, session;
        message.getCertificates(received);
        TLSPeerCheck connection;
        connection.context = &keys;
        connection.cipherSuite = ECDHE_RSA;
        connection.serverName = "orvalis.test";
        EXPECT_EQ(message.validatePeerCertificate(c.tolerate, 1, 2, received, session, peerKey, connection), c.expected)
            << c.status << "/" << c.reason;
        // The text is compared on success too: a tolerated reason must leave it empty.
        EXPECT_EQ(connection.intErrorDesc, c.text) << c.status << "/" << c.reason;
        EXPECT_EQ(session.GetCount(), c.expected == 0 ? 1 : 0);
    }

    // Here one verifier serves several calls. The message and the connection hold its address, so
    // the changes made below apply to the next call.
    ScriptedVerifier keys;
    keys.option55 = 1;
    CertificateMsg message(&keys);
    message.addCertificate(der.data(), der.size());
    TLSCertificateList received, session;
    message.getCertificates(received);
    TLSPeerCheck connection;
    connection.context = &keys;
    connection.cipherSuite = ECDHE_RSA;
    connection.serverName = "orvalis.test";
    EXPECT_EQ(message.validatePeerCertificate(false, 1, 2, received, session, peerKey, connection), 0);
    EXPECT_TRUE(keys.lastOptionSwitch);
    // An exception from the verifier does not escape; it becomes a result. Code 73 counts as a
    // refused certificate, 2, while 158 gives 1 and passes on the exception's text.
    keys.thrown = 73;
    EXPECT_EQ(message.validatePeerCertificate(false, 1, 2, received, session, peerKey, connection), 2);
    keys.thrown = 158;
    keys.thrownText = "Błąd bazy danych";
    EXPECT_EQ(message.validatePeerCertificate(false, 1, 2, received, session, peerKey, connection), 1);
    EXPECT_EQ(connection.intErrorDesc, "Błąd bazy danych");
}
