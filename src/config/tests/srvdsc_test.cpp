/*
 * Pins the server descriptor: the tables of type names, periods and ports, the splitting of a URL
 * by protocol, the LDAP parts, the exact error texts and the hash of the CA name. Most tests build
 * a ServerEntry with entry(), hand it to SrvDsc and compare the resulting fields with a table row.
 * failure() turns a thrown OrvApiException into its text, which lets a table hold the expected
 * messages. The hash tests use libcrypto's encoding of a freshly made certificate subject as the
 * reference.
 */
#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <openssl/x509.h>

#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/srvdsc.h"
#include "src/engine/tests/dn_fixture.h"

namespace {

// Members not set here keep the defaults of ServerEntry, which NamesPeriodsAndPorts pins below. An
// empty caDn means a descriptor without a CA name.
ServerEntry entry(const std::string &url, std::int32_t type = SRV_CRL, const std::string &caDn = {}) {
    ServerEntry e;
    e.url = url;
    e.type = type;
    e.name = "srv";
    e.caDn = caDn;
    return e;
}

// The text of the OrvApiException (code 20) that building a descriptor
// throws, empty when it does not throw.
std::string failure(const ServerEntry &e) {
    try {
        SrvDsc d(e);
    } catch (const OrvApiException &x) {
        // A wrong code is reported but does not stop the helper, so the caller still compares the
        // text. Exceptions of another type pass through and fail the test.
        EXPECT_EQ(x.code, EORV_API_INV_PAR) << e.url;
        return x.what();
    }
    return {};
}

TEST(ServerTables, NamesPeriodsAndPorts) {
    // Periods are in seconds: 18000 is five hours, 3600 one hour. The remaining types have the
    // period 0.
    const struct {
        std::int32_t type;
        const char *name;
        std::int32_t period;
    } types[] = {{SRV_CRT, "CRT", 18000}, {SRV_CRL, "CRL", 3600}, {SRV_DAT, "DAT", 0}, {SRV_OCSP, "OCSP", 0},
                 {SRV_ARCH, "ARCH", 0}};
    for (const auto &t : types) {
        EXPECT_EQ(serverTypeName(t.type), t.name);
        EXPECT_EQ(defaultPeriodSeconds(t.type), t.period);
    }
    // An unknown type gives the period 0 here, while serverTypeName throws for the same number.
    EXPECT_EQ(defaultPeriodSeconds(6), 0);
    for (std::int32_t bad : {0, 6}) {
        try {
            serverTypeName(bad);
            // Reached when the call above returned instead of throwing.
            ADD_FAILURE() << bad;
        } catch (const OrvApiException &x) {
            EXPECT_EQ(x.code, EORV_API_INV_PAR);
            EXPECT_STREQ(x.what(), "Nieznany typ serwera");
        }
        try {
            // defaultPort accepts 1 to 6, so 6 would return 443 instead of throwing; 7 is the
            // first number above its range.
            defaultPort(bad == 6 ? 7 : bad);
            ADD_FAILURE() << bad;
        } catch (const OrvApiException &x) {
            EXPECT_EQ(x.code, EORV_API_INV_PAR);
            EXPECT_STREQ(x.what(), "getDefaultPort: nieznay typ serwera");
        }
    }
    const std::int32_t ports[] = {7123, 21, 80, 80, 389, 443};
    // Numbers start at 1 and the array at 0: number 5 is checked against ports[4], which is 389.
    for (std::int32_t p = 1; p <= 6; ++p) EXPECT_EQ(defaultPort(p), ports[p - 1]);

    const ServerEntry fresh;
    EXPECT_EQ(fresh.caDnUtf8, 1);
    // The OR is 0 only if all four numbers are 0.
    EXPECT_EQ(fresh.type | fresh.reserved | fresh.periodSeconds | fresh.winAuth, 0);
    EXPECT_FALSE(fresh.passInClear);
}

TEST(ServerUrl, ProtocolHostPortAndPath) {
    const struct {
        const char *url;
        std::int32_t type;
        std::int32_t protocol;
        const char *host;  // null: the URL as configured
        std::int32_t port;
        const char *path;
    } cases[] = {
        {"http://crl.example.pl/a.crl", SRV_CRL, PROTO_HTTP, nullptr, 80, ""},
        {"http://crl.example.pl/a.crl", SRV_DAT, PROTO_HTTP_DAT, nullptr, 80, ""},
        {"  HTTPS://ocsp.example.pl:8443/x ", SRV_OCSP, PROTO_HTTPS, nullptr, 8443, ""},
        {"https://ocsp.example.pl", SRV_OCSP, PROTO_HTTPS, nullptr, 443, ""},
        {"dc://10.0.0.1", SRV_CRT, PROTO_DC, "10.0.0.1", 7123, ""},
        {"Dc://h:7000", SRV_CRT, PROTO_DC, "h", 7000, ""},
        {"ftp://files.example.pl/pub/ca.crl", SRV_CRL, PROTO_FTP, "files.example.pl", 21, "/pub/ca.crl"},
        {"ftp://files:2121/pub", SRV_CRL, PROTO_FTP, "files", 2121, "/pub"},
        {"ftp://files: 2121 /pub", SRV_CRL, PROTO_FTP, "files", 2121, "/pub"},
        {"ftp://", SRV_CRL, PROTO_FTP, "", 21, ""},
        {"ftp://files:65535", SRV_CRL, PROTO_FTP, "files", 65535, ""},
    };
    for (const auto &c : cases) {
        SrvDsc d(entry(c.url, c.type));
        EXPECT_EQ(d.protocol, c.protocol) << c.url;
        EXPECT_EQ(d.host, c.host ? std::string(c.host) : std::string(c.url)) << c.url;
        EXPECT_EQ(d.port, c.port) << c.url;
        EXPECT_EQ(d.path, c.path) << c.url;
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(d.name, "srv");
    }
}

TEST(ServerUrl, ErrorTexts) {
    // A port has to be a whole decimal number from 1 to 65535, so an empty one, 2x1, 0, -21, 65536
    // and a number too large for 32 bits are all refused. The general messages quote the URL after
    // trimming. The filter is decoded from left to right and the message shows the state reached:
    // in %41%G1 the first group has already become A when %G1 fails, hence A%G1.
    const struct {
        const char *url;
        const char *text;
    } cases[] = {
        {"ab", "Niepoprawny URL: Nie znaleziono podciągu :// (ab)"},
        {" ldap:/host/o=X ", "Niepoprawny URL: Nie znaleziono podciągu :// (ldap:/host/o=X)"},
        {"ldaps://host/o=X", "Niepoprawny URL: Nieznany typ protokołu: LDAPS (ldaps://host/o=X)"},
        {"://host", "Niepoprawny URL: Nieznany typ protokołu:  (://host)"},
        {"ftp://host:2x1/p", "Niepoprawny URL: ftp://host:2x1/p"},
        {"ftp://host:", "Niepoprawny URL: ftp://host:"},
        {"ftp://host:0/p", "Niepoprawny URL: ftp://host:0/p"},
        {"dc://host:65536", "Niepoprawny URL: dc://host:65536"},
        {"dc://host:-21", "Niepoprawny URL: dc://host:-21"},
        {"dc://host:99999999999", "Niepoprawny URL: dc://host:99999999999"},
        {"ldap://host", "Niepoprawny URL: Brak parametru: rootDN  (ldap://host)"},
        {"ldap://host:389", "Niepoprawny URL: Brak parametru: rootDN  (ldap://host:389)"},
        {"ldap://host/o=X?a?base?f?x", "Niepoprawny URL: Mogą być maksymalnie 3 znaki '?'"},
        {"ldap://host/o=X??children", "Niepoprawny URL. Niepoprawne pole scope (ldap://host/o=X??children)"},
        {"ldap://host/o=X??" "?(cn=%4)",
         "Niepoprawny URL: Po znaku '%' powinny wystąpić dwa znaki heksadecymalne: (cn=%4)"},
        {"ldap://host/o=X???%41%G1",
         "Niepoprawny URL: Po znaku '%' powinny wystąpić dwa znaki heksadecymalne: A%G1"},
    };
    // When nothing is thrown, failure() returns an empty string, which matches none of the texts.
    for (const auto &c : cases) EXPECT_EQ(failure(entry(c.url)), c.text) << c.url;

    // The LDAP texts name the URL as configured, untrimmed.
    EXPECT_EQ(failure(entry(" ldap://h ")), "Niepoprawny URL: Brak parametru: rootDN  ( ldap://h )");
    // parseLdapUrl checks the slash itself; parseUrl never hands it such a rest.
    std::string root, filter;
    std::int32_t scope = 0;
    std::vector<std::string> attributes;
    try {
        // The first argument shows up in the message, in the brackets at its end; the second is
        // the rest that gets parsed.
        parseLdapUrl("u", "o=X", root, scope, attributes, filter);
        ADD_FAILURE();
    } catch (const OrvApiException &x) {
        EXPECT_STREQ(x.what(), "Niepoprawny URL: Brak znaku '/' po adresie lub numerze portu (u)");
    }
}

TEST(ServerUrl, LdapParts) {
    // The parts after the slash come in the order root DN, attributes, scope, filter, separated by
    // question marks. A fourth question mark is accepted when nothing follows it (the filter f?
    // gives f), whereas f?x is refused in ErrorTexts.
    const struct {
        const char *url;
        std::int32_t port;
        const char *rootDn;
        // Empty names at the start or in the middle are kept, one after the last comma is dropped:
        // a,,b, gives a, an empty name and b.
        std::vector<std::string> attributes;
        // 0 is base, 1 is one and 2 is sub, in any letter case; a missing scope gives 0.
        std::int32_t scope;
        // The filter is percent-decoded exactly once, so %25%34%31 becomes %41 and not A. The root
        // DN is left encoded, as o%3DX shows.
        const char *filter;
    } cases[] = {
        {"ldap://host/", 389, "", {}, 0, ""},
        {"LDAP://host:3890/o=X,c=PL?cACertificate;binary,cn?ONE?(cn=a%2A)",
         3890,
         "o=X,c=PL",
         {"cACertificate;binary", "cn"},
         1,
         "(cn=a*)"},
        {"ldap://host/o=X?a,,b,?Sub?", 389, "o=X", {"a", "", "b"}, 2, ""},
        {"ldap://host/o=X?,a?base?f?", 389, "o=X", {"", "a"}, 0, "f"},
        {"ldap://host/o%3DX???%25%34%31", 389, "o%3DX", {}, 0, "%41"},
        {"ldap://host/o=X???%28cn=x)", 389, "o=X", {}, 0, "(cn=x)"},
    };
    for (const auto &c : cases) {
        SrvDsc d(entry(c.url));
        EXPECT_EQ(d.protocol, PROTO_LDAP) << c.url;
        EXPECT_EQ(d.host, "host") << c.url;
        EXPECT_EQ(d.port, c.port) << c.url;
        EXPECT_EQ(d.rootDn, c.rootDn) << c.url;
        EXPECT_EQ(d.attributes, c.attributes) << c.url;
        EXPECT_EQ(d.scope, c.scope) << c.url;
        EXPECT_EQ(d.filter, c.filter) << c.url;
    }
}

TEST(ServerDescriptor, RefillKeepsMembersOfOtherProtocols) {
    ServerEntry ldap = entry("ldap://h/o=X?mail?sub?(cn=*)");
    ldap.user = "u";
    ldap.password = "p";
    ldap.periodSeconds = 60;
    ldap.winAuth = 1;
    SrvDsc d(ldap);
    // Refilling replaces the common members, even with empty ones, but leaves rootDn, scope and
    // filter from the earlier LDAP URL in place. Code that reuses a descriptor has to look at
    // protocol before it trusts those three.
    d.setFromConfig(entry("ftp://f/pub"));
    EXPECT_EQ(d.protocol, PROTO_FTP);
    EXPECT_EQ(d.path, "/pub");
    EXPECT_EQ(d.rootDn, "o=X");
    EXPECT_EQ(d.scope, 2);
    EXPECT_EQ(d.filter, "(cn=*)");
    EXPECT_TRUE(d.attributes.empty());  // always emptied
    EXPECT_EQ(d.user, "");
    EXPECT_EQ(d.periodSeconds, 0);

    SrvDsc copy;
    // The target was default-built, so the values checked below can have come only through the
    // assignment.
    copy = SrvDsc(ldap);
    EXPECT_EQ(copy.user, "u");
    EXPECT_EQ(copy.password, "p");
    EXPECT_EQ(copy.periodSeconds, 60);
    EXPECT_EQ(copy.winAuth, 1);
    EXPECT_EQ(copy.attributes, std::vector<std::string>{"mail"});
}

// SHA-1 of the subject's DER as libcrypto encodes it.
std::vector<std::uint8_t> opensslSubjectHash(const std::vector<std::uint8_t> &certDer,
                                             std::vector<std::uint8_t> *subjectDer = nullptr) {
    // d2i_X509 moves the pointer it is given past the data it read, so it gets a copy.
    const unsigned char *p = certDer.data();
    X509 *cert = d2i_X509(nullptr, &p, static_cast<long>(certDer.size()));
    // ASSERT_* cannot be used here, since the function returns a value.
    EXPECT_NE(cert, nullptr);
    // A null pointer makes i2d_X509_NAME allocate the buffer, which this function then owns and
    // frees with OPENSSL_free after copying from it.
    unsigned char *der = nullptr;
    const int length = i2d_X509_NAME(X509_get_subject_name(cert), &der);
    std::vector<std::uint8_t> hash(SHA_DIGEST_LENGTH);
    SHA1(der, static_cast<std::size_t>(length), hash.data());
    if (subjectDer) subjectDer->assign(der, der + length);
    OPENSSL_free(der);
    X509_free(cert);
    return hash;
}

TEST(ServerDescriptor, CaNameHashMatchesTheCertificateName) {
    orvalis::test::TempDir dir;
    const auto made = dnfixture::makeCertificate(dir, "/C=PL/O=Centrum Testowe/CN=Test CA");
    // The parts follow the order of the subject above. A DN is encoded as a sequence, so another
    // order would give other bytes and another hash.
    SrvDsc d(entry("http://x/", SRV_CRT, "C=PL,O=Centrum Testowe,CN=Test CA"));
    std::vector<std::uint8_t> subjectDer;
    EXPECT_EQ(d.caDnHash, opensslSubjectHash(made.der, &subjectDer));
    EXPECT_EQ(d.caDnDer, subjectDer);
    EXPECT_EQ(d.caName.getAttributeCount(), 3);

    SignedCertificate cert;
    ASSERT_TRUE(dnfixture::readCertificate(made.der, cert));
    std::vector<std::uint8_t> fromCert;
    // A third way to the same hash: from the name parsed out of the certificate, not from text.
    computeDnHash(cert.tbsCertificate.subject, fromCert);
    EXPECT_EQ(fromCert, d.caDnHash);

    SrvDsc none(entry("http://x/"));
    EXPECT_TRUE(none.caDnHash.empty() && none.caDnDer.empty());
    // Setting the name afterwards fills the hash and the DER just as the constructor does from
    // text; the copy below has to carry the encoded and the parsed form.
    none.setCaName(cert.tbsCertificate.subject);
    EXPECT_EQ(none.caDnHash, d.caDnHash);
    SrvDsc copy(none);
    EXPECT_EQ(copy.caDnDer, subjectDer);
    EXPECT_EQ(copy.caName.getAttributeCount(), 3);
    copy.clearCaName();
    EXPECT_TRUE(copy.caDnHash.empty() && copy.caDnDer.empty() && copy.caName.GetCount() == 0);
}

TEST(ServerDescriptor, HashSortsAMultiValuedRdnReceivedOutOfOrder) {
    orvalis::test::TempDir dir;
    const auto made = dnfixture::makeCertificate(dir, "/CN=Zeta+O=Alpha");
    std::vector<std::uint8_t> sorted;
    const std::vector<std::uint8_t> expected = opensslSubjectHash(made.der, &sorted);
    // 30 L 31 L [AVA][AVA], all short lengths: swap the two values.
    ASSERT_EQ(sorted[2], 0x31);
    // The first AVA starts at offset 4, after the two-byte headers of the sequence and the set,
    // and sorted[5] is its length byte. CN=Zeta has 11 content bytes (5 for the OID, 6 for the
    // string) and O=Alpha has 12, so CN sorts first and firstLength is 2 + 11 = 13.
    const std::size_t first = 4, firstLength = 2u + sorted[5];
    std::vector<std::uint8_t> swapped(sorted.begin(), sorted.begin() + 4);
    swapped.insert(swapped.end(), sorted.begin() + first + firstLength, sorted.end());
    swapped.insert(swapped.end(), sorted.begin() + first, sorted.begin() + first + firstLength);
    ASSERT_EQ(swapped.size(), sorted.size());
    // Guards the test itself: without a real change of order the comparison at the end would prove
    // nothing.
    ASSERT_NE(swapped, sorted);

    DistinguishedName received;
    ASSERT_GT(received.readFrom(swapped.data(), static_cast<int>(swapped.size()), 0), 0);
    std::vector<std::uint8_t> asReceived;
    received.digest(1, asReceived);
    ASSERT_NE(asReceived, expected);  // the name keeps the order it came in
    std::vector<std::uint8_t> hash;
    // computeDnHash has to bring the values into DER order before hashing, so a CA is recognised
    // even when its name arrived unsorted.
    computeDnHash(received, hash);
    EXPECT_EQ(hash, expected);
}

TEST(ServerDescriptor, BadCaNameTextPropagates) {
    // The error from parsing the CA name leaves the constructor; no descriptor with an empty CA
    // name is built in its place.
    EXPECT_THROW(SrvDsc(entry("http://x/", SRV_CRT, "XX=abc")), OrvApiException);
}

}  // namespace
