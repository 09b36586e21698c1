// Correspondents' encryption certificates: the recipient list's
// forms as one table, recipients found in a local store with their paths
// to a trusted root made by OpenSSL, and recipients fetched from slapd as
// the certificate server.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "src/base/orvresultcodes.h"
#include "src/core/dnutils.h"
#include "src/core/orvclock.h"
#include "src/core/recipientlist.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/correspondents.h"
#include "src/stores/dbconfig.h"
#include "src/stores/dbmanager.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/ldap_directory.h"
#include "src/engine/tests/msg_fixture.h"
#include "src/stores/lcrtstore.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

// Least significant byte first, whatever the byte order of the host: le32(17) gives 17, 0, 0, 0.
// Descriptors of types 3 to 6 carry their lengths this way, while the type before them has its
// value in the second of two bytes.
Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 24)};
}

// A braced list such as {0, 2} in the argument becomes a Bytes of those two values, so descriptor
// headers can be written in place between computed parts.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Copies by the string's length and adds no terminator, so a zero byte inside the string stays in
// the data.
Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// A type 2 attribute.
Bytes attribute(char kind, const std::string &value) {
    // One byte of kind, one of length, then the value: "Alicja Adresat" has 14 characters and
    // makes 16 bytes. The length is cut to one byte, so a value must stay below 256.
    return cat({{static_cast<std::uint8_t>(kind), static_cast<std::uint8_t>(value.size())}, text(value)});
}

// Alicja's subject as a type 2 descriptor, then (with `end`) the end.
Bytes aliceByAttributes(bool end = true) {
    // With `end` the result is 2 + 16 + 14 + 20 + 2 = 54 bytes. Without it the attributes have no
    // terminator of their own, and the zero that opens the following descriptor has to end them.
    return cat({{0, 2}, attribute('n', "Alicja Adresat"), attribute('o', "Orvalis Test"),
                attribute('e', "alice@orvalis.test"), end ? Bytes{0, 0} : Bytes{}});
}

// The certificates of the tests: a root, a CA valid for one day under it,
// and recipients' encryption certificates.
struct Pki {
    // Issuers come before what they sign, because issue() passes the issuer's certificate and key
    // files to openssl: root, then shortCa, then bob. The two certificates of alice share name and
    // address and differ in key and serial.
    Pki() {
        root = ca("root", "/CN=Orvalis Korzen Testowy", nullptr, 3650);
        shortCa = ca("short", "/CN=Orvalis CA Krotkie", &root, 1);
        alice1 = person("alice1", "Alicja Adresat", "alice@orvalis.test", root, 11);
        alice2 = person("alice2", "Alicja Adresat", "alice@orvalis.test", root, 12);
        bob = person("bob", "Bogdan Adresat", "bob@orvalis.test", shortCa, 13);
        carol = person("carol", "Karolina Adresat", "carol@orvalis.test", root, 14);
    }
    // A null issuer makes the certificate self-signed. The serial is the day count plus one, 3651
    // for the root and 2 for the short CA, which keeps clear of 11 to 14 used by person().
    OpensslCert ca(const std::string &name, const std::string &subject, const OpensslCert *issuer, int days) {
        const auto key = opensslGenKey(dir.path(), name, {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        // issue() names this file in its openssl call, so it has to exist before that call.
        writeFile(dir.file(name + ".ext"),
                  std::string("basicConstraints=critical,CA:true\nkeyUsage=critical,keyCertSign,cRLSign\n"));
        return issue(name, key, subject, issuer, days, std::to_string(days + 1));
    }
    // An RSA key with keyEncipherment makes this a certificate for encryption. The address stands
    // both in the subject and in subjectAltName. Validity is 30 days whatever the issuer's, so
    // bob's certificate outlives the one-day CA that signed it.
    OpensslCert person(const std::string &name, const std::string &cn, const std::string &mail,
                       const OpensslCert &issuer, int serial) {
        const auto key = opensslGenKey(dir.path(), name, {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        writeFile(dir.file(name + ".ext"), "keyUsage=critical,keyEncipherment\nsubjectAltName=email:" + mail + "\n");
        return issue(name, key, "/CN=" + cn + "/O=Orvalis Test/emailAddress=" + mail, &issuer, 30,
                     std::to_string(serial));
    }
    // Goes from key to request to signed PEM to DER, leaving name.csr, name.pem and name.der in
    // the folder. The DER is also kept in memory for the tests; the LDAP directory is loaded from
    // the file.
    OpensslCert issue(const std::string &name, const std::filesystem::path &key, const std::string &subject,
                      const OpensslCert *issuer, int days, const std::string &serial) {
        OpensslCert cert;
        cert.keyPem = key;
        cert.certPem = dir.file(name + ".pem");
        runChecked({"openssl", "req", "-new", "-key", key.string(), "-subj", subject, "-out",
                    dir.file(name + ".csr").string()});
        // The extensions come from the .ext file, since `openssl x509 -req` does not take them
        // over from the request by default.
        std::vector<std::string> argv{"openssl", "x509", "-req", "-in", dir.file(name + ".csr").string(), "-days",
                                      std::to_string(days), "-set_serial", serial, "-extfile",
                                      dir.file(name + ".ext").string(), "-out", cert.certPem.string()};
        if (issuer) {
            argv.insert(argv.end(), {"-CA", issuer->certPem.string(), "-CAkey", issuer->keyPem.string()});
        } else {
            argv.insert(argv.end(), {"-signkey", key.string()});
        }
        runChecked(argv);
        runChecked({"openssl", "x509", "-in", cert.certPem.string(), "-outform", "DER", "-out",
                    dir.file(name + ".der").string()});
        cert.der = readFileBytes(dir.file(name + ".der"));
        return cert;
    }
    // The key and PEM paths in the certificates below point into this folder.
    TempDir dir;
    OpensslCert root, shortCa, alice1, alice2, bob, carol;
};

// Reading must use up the whole DER, so a decoder that stops early fails here. EXPECT is used
// because ASSERT cannot leave a function that returns a value; the caller gets the object even
// after a failure.
std::unique_ptr<SignedCertificate> certificateOf(const OpensslCert &cert) {
    auto out = std::make_unique<SignedCertificate>();
    EXPECT_EQ(out->readFrom(cert.der, 0), static_cast<int>(cert.der.size()));
    return out;
}

// Encodes the decoded subject again without the certificate around it, which is the form a type 3
// descriptor carries.
Bytes nameDer(const OpensslCert &cert) {
    Bytes der;
    EXPECT_GT(certificateOf(cert)->tbsCertificate.subject.encode(der), 0);
    return der;
}

TEST(RecipientList, Forms) {
    Pki pki;
    const Bytes certificate = pki.alice1.der;
    const Bytes name = nameDer(pki.alice1);
    const std::string issuerText = "CN=Orvalis Korzen Testowy", subjectText = "CN=Alicja Adresat,O=Orvalis Test";
    const Bytes alice = aliceByAttributes();
    // `size` is the offset just past the descriptor: type 3 counts 2 bytes of type, 4 of length
    // and the name, and type 5 has two lengths, hence 10. The zeros ending a list are left out, so
    // alice gives 54 - 2 = 52. A value cut at its zero byte still counts in full: 2 + 11 for the
    // nine bytes of "Jan\0Nowak".
    const struct {
        const char *what;
        Bytes bytes;
        int result;
        int type;
        std::size_t size;
        int attributes;  // of the subject
    } rows[] = {
        {"attributes n and o, then the next descriptor",
         cat({{0, 2}, attribute('n', "Alicja Adresat"), attribute('o', "Orvalis Test"), {0, 6}}), kRecipientListRead, 2,
         2 + 16 + 14, 2},
        {"attributes n, o and e", alice, kRecipientListRead, 2, alice.size() - 2, 3},
        {"a value up to its zero byte", cat({{0, 2}, attribute('n', std::string("Jan\0Nowak", 9)), {0, 0}}),
         kRecipientListRead, 2, 2 + 11, 1},
        {"attribute kind v", cat({{0, 2}, attribute('v', "x"), {0, 0}}), kRecipientListUnreadable, 2, 0, 0},
        {"an empty value", cat({{0, 2}, attribute('n', ""), {0, 0}}), kRecipientListUnreadable, 2, 0, 0},
        {"a value length above 127", cat({{0, 2, 'n', 200}, Bytes(200, 'a'), {0, 0}}), kRecipientListUnreadable, 2, 0, 0},
        {"no attribute", {0, 2, 0, 0}, kRecipientListUnreadable, 2, 0, 0},
        {"attributes running past the end", cat({{0, 2}, attribute('n', "Alicja")}), kRecipientListUnreadable, 2, 0, 0},
        {"a value running past the end", {0, 2, 'n', 20, 'A', 'l'}, kRecipientListUnreadable, 2, 0, 0},
        {"a DER name", cat({{0, 3}, le32(static_cast<std::uint32_t>(name.size())), name, {0, 0}}), kRecipientListRead, 3,
         6 + name.size(), 3},
        {"a DER name longer than the data", cat({{0, 3}, le32(static_cast<std::uint32_t>(name.size()) + 1), name}),
         kRecipientListUnreadable, 3, 0, 0},
        {"a length of 2^32 - 1", cat({{0, 3}, le32(0xFFFFFFFFu), name}), kRecipientListUnreadable, 3, 0, 0},
        {"a name that does not decode", cat({{0, 3}, le32(3), {0x30, 0x05, 0x31}}), kRecipientListUnreadable, 3, 0, 0},
        {"a certificate", cat({{0, 4}, le32(static_cast<std::uint32_t>(certificate.size())), certificate}),
         kRecipientListRead, 4, 6 + certificate.size(), 3},
        {"a certificate with a byte after it",
         cat({{0, 4}, le32(static_cast<std::uint32_t>(certificate.size()) + 1), certificate, {0}}), kRecipientListUnreadable,
         4, 0, 0},
        {"issuer and subject as text",
         cat({{0, 5}, le32(static_cast<std::uint32_t>(issuerText.size())),
              le32(static_cast<std::uint32_t>(subjectText.size())), text(issuerText), text(subjectText)}),
         kRecipientListRead, 5, 10 + issuerText.size() + subjectText.size(), 2},
        {"text lengths beyond the data", cat({{0, 5}, le32(0x7FFFFFFF), le32(0x7FFFFFFF), text("CN=a")}),
         kRecipientListUnreadable, 5, 0, 0},
        {"a subject as text", cat({{0, 6}, le32(17), text("CN=Alicja Adresat")}), kRecipientListRead, 6, 6 + 17, 1},
        {"type 7", {0, 7, 0, 0, 0, 0}, kRecipientListUnreadable, 7, 0, 0},
        {"type 1", {0, 1, 0, 0, 0, 0}, kRecipientListUnreadable, 1, 0, 0},
        {"a truncated header", {0, 3, 1}, kRecipientListUnreadable, 3, 0, 0},
    };
    for (const auto &row : rows) {
        RecipientDescriptor descriptor;
        EXPECT_EQ(readRecipientDescriptor(row.bytes.data(), row.bytes.size(), descriptor), row.result)
            << row.what << " " << toHex(row.bytes);
        // The type is expected even from an unreadable descriptor. Size and attribute count are
        // compared after a successful read alone, so the zeros in the refused rows carry no
        // meaning.
        EXPECT_EQ(descriptor.type, row.type) << row.what;
        if (row.result != kRecipientListRead) continue;
        EXPECT_EQ(descriptor.size, row.size) << row.what;
        // For type 4 the name is taken from inside the certificate, for the other types from the
        // descriptor's own subject.
        const int attributes = row.type == 4 ? descriptor.certificate.tbsCertificate.subject.getAttributeCount()
                                             : descriptor.subject.getAttributeCount();
        EXPECT_EQ(attributes, row.attributes) << row.what;
    }

    // Spaces around an address and empty items are dropped, a tab is kept, and a zero byte ends
    // the list. The length 13 in the second row brings that zero and the address after it into the
    // string; a plain literal would stop at the zero.
    const struct {
        std::string recipientList;
        std::vector<std::string> items;
    } texts[] = {
        {"  a@orvalis.test ,,b@orvalis.test", {"a@orvalis.test", "b@orvalis.test"}},
        {std::string("a@x.pl\0b@x.pl", 13), {"a@x.pl"}},
        {" , ,", {}},
        {"\tc@x.pl", {"\tc@x.pl"}},
    };
    for (const auto &row : texts) {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(row.recipientList.data());
        EXPECT_EQ(splitRecipientAddresses(bytes, row.recipientList.size()), row.items) << row.recipientList;
    }
}

// A context trusting the root, with the recipients' certificates in a store of its own.
class Recipients : public testing::Test {
protected:
    // One Pki serves the whole suite, because building it takes six key generations and three more
    // openssl runs per certificate. The tests must leave it unchanged.
    static void SetUpTestSuite() { pki = new Pki; }
    static void TearDownTestSuite() { delete pki; }

    void SetUp() override { open({}); }
    // Members are destroyed in reverse order, which would take `local` away before the context it
    // was added to; the explicit reset turns this round. The clock is not part of the context and
    // would stay shifted for the next test.
    void TearDown() override {
        ctx.reset();
        orvSetClock(nullptr);
    }
    // The order matters: the old context goes before its database is replaced, and the registry
    // root is in the environment before the new context is made.
    void open(const std::vector<ServerEntry> &servers) {
        ctx.reset();
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        ctx.reset(crlpeers::contextWithServers(servers));
        ASSERT_TRUE(ctx);
        db = attachedLocalDatabase(*ctx, registry.file("db"));
        // The root becomes the trust point through this list; a test that clears the list takes
        // the trust away.
        ctx->keyManager.certificateList.AddTail(
            new SignedCertificateWithDesc(std::shared_ptr<SignedCertificate>(certificateOf(pki->root)), 1));
        // shortCa is included so that bob's path can be built up to the root. bob and carol stay
        // out: his certificate arrives inside a descriptor, hers from the server.
        for (const OpensslCert *cert : {&pki->alice1, &pki->alice2, &pki->shortCa})
            local.AddTail(certificateOf(*cert).release());
        ASSERT_TRUE(ctx->certManager.addContextStore(&local));
    }
    // Old paths are cleared and the call state is reset first, so that the counts checked
    // afterwards belong to one search.
    int find(const Bytes &recipientList) {
        recipients.clear();
        ctx->resetCallState();
        return findRecipients(recipients, recipientList.data(), recipientList.size(), ctx.get());
    }
    // The pointer is requested once the buffer is known to hold something, and the string is built
    // from the size, so no terminator is needed.
    std::string report() {
        MemFile &buffer = ctx->reportBuffer;
        return buffer.GetSize() > 0 ? std::string(reinterpret_cast<const char *>(buffer.GetPointer(0)), buffer.GetSize())
                                    : std::string();
    }
    // A path starts with the recipient's certificate and goes on to its issuers, so the head of
    // each path tells who was found.
    std::vector<std::string> firstSubjects() {
        std::vector<std::string> out;
        for (ListPosition pos = recipients.GetHeadPosition(); pos;)
            out.push_back(dnToString(recipients.GetNext(pos)->GetHead()->certificate.tbsCertificate.subject, false,
                                     true, ','));
        return out;
    }

    static Pki *pki;
    TempDir registry;
    // Declared before the context, so it is destroyed after the context it is attached to.
    std::unique_ptr<DbManager> db;
    crlpeers::ContextPtr ctx;
    ListCertificateStore local;
    CertificatePathList recipients;
};

Pki *Recipients::pki = nullptr;

TEST_F(Recipients, AddressesFromTheLocalStore) {
    // One address that two local certificates carry, with a stray space and an empty item around
    // it, then one that none carries.
    const Bytes recipientList = text(" alice@orvalis.test ,,nobody@orvalis.test");
    // The unknown address ends the search; the paths found stay.
    EXPECT_EQ(find(recipientList), 91);
    EXPECT_EQ(recipients.GetCount(), 2);
    EXPECT_NE(report().find("Nie znaleziono ważnego certyfikatu klucza szyfrującego dla adresu sieciowego "
                            "nobody@orvalis.test"),
              std::string::npos);
    // Option 30 lets it go on with a warning.
    ctx->cfgManager.setOption(ORVOPT_IGNORE_RECIPIENT_ERRORS, 1, true);
    // The same list now gives 10 instead of 91: both paths of alice are kept and the missing
    // address is signalled by the warning flag.
    EXPECT_EQ(find(recipientList), 10);
    EXPECT_EQ(recipients.GetCount(), 2);
    EXPECT_NE(ctx->warnings & WARN_ENCR_RECIP_FAIL, 0u);
    // Two valid certificates of one address give two paths, each up to the root.
    EXPECT_LE(find(text("alice@orvalis.test")), 10) << report();
    // ASSERT, because the next check dereferences the head of the list.
    ASSERT_EQ(recipients.GetCount(), 2);
    // Two certificates make the path: alice's and the root that signed it directly.
    EXPECT_EQ(recipients.GetHead()->GetCount(), 2);
    // Without a CRL or OCSP answer for the recipient's certificate: the warning
    // naming the recipient.
    EXPECT_NE(ctx->warnings & WARN_NO_CRL_FOR_ENCR, 0u);
    EXPECT_NE(report().find("Brak listy CRL lub odpowiedzi OCSP przy weryfikacji ścieżki adresata !!! - "
                            "ostrzeżenie o ścieżce zbudowanej dla: CN=Alicja Adresat"),
              std::string::npos)
        << report();
    // Option 30 is still set here, yet an empty list gives 91, as there is nobody to find.
    EXPECT_EQ(find({}), 91);
}

TEST_F(Recipients, DescriptorsInSequence) {
    const Bytes name = nameDer(pki->alice1);
    // The attributes come without an end marker, so the leading zero of the type 3 header has to
    // close them without being consumed.
    const Bytes recipientList =
        cat({aliceByAttributes(false), {0, 3}, le32(static_cast<std::uint32_t>(name.size())), name, {0, 0}});
    EXPECT_LE(find(recipientList), 10) << report();
    // Both descriptors name the same subject and each matches alice1 and alice2: 2 x 2 = 4, so
    // repeated paths are not merged.
    EXPECT_EQ(recipients.GetCount(), 4);
    for (const std::string &subject : firstSubjects()) EXPECT_NE(subject.find("Alicja Adresat"), std::string::npos);
    // An unreadable descriptor is 20; option 30 turns it into the warning.
    const Bytes broken = cat({{0, 2}, attribute('v', "x"), {0, 0}});
    EXPECT_EQ(find(broken), 20);
    ctx->cfgManager.setOption(ORVOPT_IGNORE_RECIPIENT_ERRORS, 1, true);
    EXPECT_EQ(find(cat({broken})), 91);  // nothing found after it
}

TEST_F(Recipients, CertificateDescriptorUnderAnExpiredCa) {
    // Two days on, the one-day CA has expired.
    static std::int64_t later = 0;
    // The shift is 172800 seconds: past the CA's one day but within the 30 of bob's certificate
    // and the 3650 of the root, so the CA alone is out of date. `later` is static because the
    // clock lambda captures nothing.
    later = orvClockNow() + 2 * 86400;
    orvSetClock([] { return later; });
    const Bytes recipientList = cat({{0, 4}, le32(static_cast<std::uint32_t>(pki->bob.der.size())), pki->bob.der, {0, 0}});
    EXPECT_EQ(find(recipientList), 91);
    EXPECT_NE(report().find("Certyfikat korespondenta jest nieważny: 64"), std::string::npos) << report();
    EXPECT_NE(report().find("Nie znaleziono ważnego certyfikatu klucza szyfrującego dla danego użytkownika"),
              std::string::npos);
    // A certificate no trust point anchors.
    orvSetClock(nullptr);
    // With the list empty the root is no longer a trust point. The certificate used next is within
    // its dates, so the failure comes from the missing anchor.
    ctx->keyManager.certificateList.clear();
    // No end marker here: the list ends together with the data.
    const Bytes alone = cat({{0, 4}, le32(static_cast<std::uint32_t>(pki->alice1.der.size())), pki->alice1.der});
    EXPECT_EQ(find(alone), 91);
    EXPECT_NE(report().find("Certyfikat korespondenta nie znaleziony w punktach zaufania"), std::string::npos)
        << report();
}

// slapd serving carol's and alice's first certificate.
class NetworkRecipients : public Recipients {
protected:
    static void SetUpTestSuite() {
        // The base set-up comes first, since the LDIF below refers to the certificate files it
        // creates.
        Recipients::SetUpTestSuite();
        ::setenv("KRB5CCNAME", "FILE:/nonexistent/orvalis-krb5cc", 1);
        // Each person's entry uses `:<`, by which the LDIF loader reads the value from a file. The
        // entry of alice needs "1" added because her file is alice1.der; alice2 is not on the
        // server.
        std::string ldif = "dn: ou=recipients,dc=test\nobjectClass: organizationalUnit\nou: recipients\n\n";
        for (const auto &[cn, mail, cert] : {std::tuple{"carol", "carol@orvalis.test", &pki->carol},
                                             {"alice", "alice@orvalis.test", &pki->alice1}})
            ldif += std::string("dn: cn=") + cn + ",ou=recipients,dc=test\nobjectClass: inetOrgPerson\ncn: " + cn +
                    "\nsn: " + cn + "\nmail: " + mail + "\nuserCertificate;binary:< file://" +
                    cert->certPem.parent_path().string() + "/" + cn + (std::string(cn) == "alice" ? "1" : "") +
                    ".der\n\n";
        directory = new ldapfixture::Directory(ldif);
    }
    static void TearDownTestSuite() {
        delete directory;
        Recipients::TearDownTestSuite();
    }
    // Replaces the base set-up, so the context is opened once, with the server in it. The URL
    // covers the whole subtree and names no attributes. The option is set last because open()
    // makes a new context.
    void SetUp() override {
        ServerEntry server;
        server.name = "katalog";
        server.type = 1;
        server.url = "ldap://127.0.0.1:" + std::to_string(directory->port) + "/ou=recipients,dc=test??sub";
        open({server});
        ctx->cfgManager.setOption(ORVOPT_COLLECT_CERTS, 1, true);
    }
    static inline ldapfixture::Directory *directory = nullptr;
};

TEST_F(NetworkRecipients, FetchedFromTheCertificateServer) {
    // Without option 6 the servers are not asked.
    EXPECT_EQ(find(text("carol@orvalis.test")), 91);
    EXPECT_EQ(report().find("Liczba zdefiniowanych serwerów certyfikatów"), std::string::npos);
    ctx->cfgManager.setOption(ORVOPT_SEARCH_CERTIFICATE_SERVERS, 1, true);
    EXPECT_LE(find(text("carol@orvalis.test")), 10) << report();
    ASSERT_EQ(recipients.GetCount(), 1);
    EXPECT_NE(firstSubjects()[0].find("Karolina"), std::string::npos);
    // The certificate is both used for the path and kept in fetchedCerts.
    EXPECT_EQ(ctx->fetchedCerts.GetCount(), 1);
    EXPECT_NE(report().find("Liczba zdefiniowanych serwerów certyfikatów: 1"), std::string::npos);
    EXPECT_NE(report().find("Certyfikaty poprawnie pobrane"), std::string::npos);
}

TEST_F(NetworkRecipients, StaleLocalCertificatesGoToTheServerAgain) {
    ctx->cfgManager.setOption(ORVOPT_SEARCH_CERTIFICATE_SERVERS, 1, true);
    // Valid local certificates and a recent search: no network.
    EXPECT_LE(find(text("alice@orvalis.test")), 10);
    EXPECT_EQ(report().find("Liczba zdefiniowanych serwerów certyfikatów"), std::string::npos);
    // With a period the last search (never) is too old: the server's copy of
    // a local certificate is dropped and not stored.
    ctx->cfgManager.setOption(ORVOPT_NET_CERT_PERIOD, 60, true);
    EXPECT_LE(find(text("alice@orvalis.test")), 10) << report();
    EXPECT_NE(report().find("Liczba zdefiniowanych serwerów certyfikatów: 1"), std::string::npos);
    // The server holds the same alice1 as the local store, so there are still two paths and
    // nothing new to collect.
    EXPECT_EQ(recipients.GetCount(), 2);
    EXPECT_EQ(ctx->fetchedCerts.GetCount(), 0);
}

}  // namespace
