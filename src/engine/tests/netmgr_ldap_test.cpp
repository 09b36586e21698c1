/*
 * Queries a local LDAP directory for CRLs and certificates through NetworkManager, by address, by
 * server record and by a configured server. The directory, its numbered certificates and the
 * decoded CRL are built once for the suite, while each test gets its own registry folder, a later
 * clock and a new context without servers. The certificate queries look at two stages: what the
 * directory's filter finds, and which of those entries are dropped because their names do not
 * match the key.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnocstr.h"
#include "libutils/src/memfile.h"
#include "src/core/asncertid.h"
#include "src/core/conv_xml.h"
#include "src/core/orvclock.h"
#include "src/core/reportstream.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tests/dn_fixture.h"
#include "src/engine/tests/ldap_directory.h"
#include "testsupport/tempdir.h"

namespace {

using crlpeers::ContextPtr;
using crlpeers::reportText;
using orvalis::test::TempDir;

// Two certificates with the serial number 0A 1B from different issuers
// and one with the serial number 00, filed under their numbers ("A1B",
// "0") in the directory.
struct Numbered {
    // own and other share a serial number, so a search by number alone finds both and the issuer
    // has to decide. other is not decoded, as no test uses it as a key. Failures are recorded with
    // EXPECT because ASSERT macros cannot be used in a constructor.
    Numbered() {
        own = dnfixture::makeCertificate(ownDir, "/C=PL/O=Test/CN=Numer", {"-set_serial", "0x0A1B"});
        other = dnfixture::makeCertificate(otherDir, "/C=PL/O=Inny/CN=Numer", {"-set_serial", "0x0A1B"});
        zero = dnfixture::makeCertificate(zeroDir, "/C=PL/O=Test/CN=Zero", {"-set_serial", "0"});
        EXPECT_TRUE(dnfixture::readCertificate(own.der, ownCertificate));
        EXPECT_TRUE(dnfixture::readCertificate(zero.der, zeroCertificate));
    }
    // The parent entry comes first, since an LDAP entry can be added only below an existing one.
    // The certificates are given as file addresses, not as data, so the folders must still exist
    // when the directory loads this text.
    std::string ldif() const {
        std::string text = "dn: ou=numbers,dc=test\nobjectClass: organizationalUnit\nou: numbers\n\n";
        const struct {
            const char *cn, *serial;
            const TempDir *dir;
        } entries[] = {{"own", "A1B", &ownDir}, {"other", "A1B", &otherDir}, {"zero", "0", &zeroDir}};
        for (const auto &e : entries)
            text += std::string("dn: cn=") + e.cn + ",ou=numbers,dc=test\nobjectClass: device\nobjectClass: "
                    "strongAuthenticationUser\ncn: " + e.cn + "\nserialNumber: " + e.serial +
                    "\nuserCertificate;binary:< file://" + e.dir->file("cert.der").string() + "\n\n";
        return text;
    }
    TempDir ownDir, otherDir, zeroDir;
    dnfixture::Made own, other, zero;
    SignedCertificate ownCertificate, zeroCertificate;
};

class LdapRetrieval : public testing::Test {
protected:
    // The credential cache is pointed at a path that does not exist, so no Kerberos ticket of the
    // user running the tests comes into play. numbered has to be built before the directory, which
    // takes its entries, and teardown runs in reverse.
    static void SetUpTestSuite() {
        ::setenv("KRB5CCNAME", "FILE:/nonexistent/orvalis-krb5cc", 1);
        numbered = new Numbered;
        directory = new ldapfixture::Directory(numbered->ldif());
        crl = new SignedCertRevList;
        crl->readFrom(directory->crl, 0);
    }
    static void TearDownTestSuite() {
        delete crl;
        delete directory;
        delete numbered;
    }
    void SetUp() override {
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        // The shift only grows, so each test runs at a later time than the one before. The clock
        // is installed before the context is created and, being global, is put back in TearDown.
        crlpeers::clockShift += 100000;
        orvSetClock(crlpeers::shiftedClock);
        ctx.reset(crlpeers::contextWithServers({}));
        ASSERT_TRUE(ctx);
    }
    void TearDown() override { orvSetClock(nullptr); }

    std::string url(const std::string &path) const {
        return "ldap://127.0.0.1:" + std::to_string(directory->port) + "/" + path;
    }

    static inline Numbered *numbered = nullptr;
    static inline ldapfixture::Directory *directory = nullptr;
    static inline SignedCertRevList *crl = nullptr;
    TempDir root;
    ContextPtr ctx;
};

TEST_F(LdapRetrieval, CrlsByAddressAndFromAServerRecord) {
    DistinguishedName &issuer = crl->tbsCertList.issuer;
    const struct {
        std::string url;
        int result;
    } cases[] = {
        // %20 decodes to the blank of the entry's name; only the base entry is read.
        {url("cn=CA%20Testowe,ou=crl,dc=test?certificateRevocationList;binary?base"), 0},
        {url("cn=CA%20Zepsute,ou=crl,dc=test?certificateRevocationList;binary?base"), 16},
        {url("ou=crl,dc=test?certificateRevocationList;binary?base?(cn=CA Testowe)"), 0},
        // Without a path: the base c=<country> and an empty filter, which the search refuses.
        {url(""), 33},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        MemFile sink;
        ReportStream report(&sink);
        NetworkManager::CrlList crls;
        EXPECT_EQ(ctx->netManager.queryForCRL(c.url, issuer, crls, false, &report, true), c.result)
            << reportText(sink);
        // Must be fatal: front() on an empty list is undefined.
        ASSERT_EQ(crls.size(), c.result == 0 ? 1u : 0u);
        if (c.result == 0) {
            std::vector<std::uint8_t> der;
            // Encoding the CRL again and comparing the bytes shows that it came through unchanged,
            // not merely that something could be parsed.
            crls.front()->encode(der);
            EXPECT_EQ(der, directory->crl);
        }
    }

    SrvDsc server = directory->server("ou=crl,dc=test");
    server.type = 2;
    server.filter = "(cn=CA Testowe)";
    server.setCaName(issuer);
    NetworkManager::CrlList crls;
    EXPECT_EQ(ctx->netManager.fetchCrlFromServer(server, crls), 0);
    EXPECT_EQ(crls.size(), 1u);
    // Only the CA name on the record changes here. The same directory, base and filter now yield
    // 32 and no CRL, so the name decides whether a CRL is accepted.
    DistinguishedName other(0x30, "CN=Inne CA");
    server.setCaName(other);
    crls.clear();
    EXPECT_EQ(ctx->netManager.fetchCrlFromServer(server, crls), 32);
    EXPECT_TRUE(crls.empty());
}

TEST_F(LdapRetrieval, CertificatesBySubjectEmailAndIssuerSerial) {
    SrvDsc server = directory->server("dc=test");
    server.type = 1;
    server.filter = "(cn=$cn)";
    NetworkManager &net = ctx->netManager;
    // Runs one query with a fresh call state and returns the number of certificates for the caller
    // to compare. expected only selects the return code: 14 when nothing should remain, even if
    // entries were found and then dropped, otherwise 0. detail is a text that the report must
    // contain.
    const auto count = [&](int kind, ASNobject &key, int expected, const char *detail = nullptr) {
        ctx->resetCallState();
        ASNsequenceList<SignedCertificate> results;
        EXPECT_EQ(net.queryCertificatesLdap(server, kind, key, results), expected == 0 ? 14 : 0);
        if (detail) {
            EXPECT_NE(reportText(ctx->reportBuffer).find(detail), std::string::npos) << reportText(ctx->reportBuffer);
        }
        return results.GetCount();
    };

    SignedCertificate jan;
    ASSERT_TRUE(dnfixture::readCertificate(directory->jan().cert.der, jan));
    EXPECT_EQ(count(0, jan.tbsCertificate.subject, 1), 1);
    // The same common name in another country: found, then dropped.
    DistinguishedName janElsewhere;
    dnfixture::addRaw(janElsewhere, "2.5.4.3", 12, "Jan (test)");
    dnfixture::addRaw(janElsewhere, "2.5.4.6", 19, "DE");
    EXPECT_EQ(count(0, janElsewhere, 0, "Usunięcie znalezionego certyfikatu: niezgodny DN podmiotu"), 0);

    // The address goes into the filter escaped: "Gwiazdka*" finds one entry, not also "Gwiazdka-druga".
    ASNoctstr star;
    // The length 10 is the nine characters plus the terminating NUL, and likewise 16 for the
    // address of fifteen characters below.
    star.setValue(reinterpret_cast<const std::uint8_t *>("Gwiazdka*"), 10);
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_SKIP_ADDRESS_FILTER, 1), ORV_OK);
    EXPECT_EQ(count(1, star, 1), 1);
    EXPECT_EQ(count(0, janElsewhere, 1), 1) << "option 22 keeps another subject";
    // With the option off the entry must still pass on its own merits. It is also reset here
    // because, left on, it would keep entries that the address check ought to judge in the next
    // queries.
    ASSERT_EQ(orvSetOption(ctx.get(), ORVOPT_SKIP_ADDRESS_FILTER, 0), ORV_OK);
    EXPECT_EQ(count(1, star, 1), 1) << "its common name is the address";
    ASNoctstr nobody;
    nobody.setValue(reinterpret_cast<const std::uint8_t *>("nikt@example.pl"), 16);
    EXPECT_EQ(count(1, nobody, 0), 0);

    ASNCertificateID id;
    id.issuer = numbered->ownCertificate.tbsCertificate.issuer;
    id.serialNumber.copyFrom(numbered->ownCertificate.tbsCertificate.serialNumber);
    // Both entries filed under A1B match the number; the one from the other issuer is dropped with
    // this message, and one remains.
    EXPECT_EQ(count(2, id, 1, "Usunięcie znalezionego certyfikatu: niezgodny DN wystawcy"), 1);
    ASNCertificateID zero;
    zero.issuer = numbered->zeroCertificate.tbsCertificate.issuer;
    zero.serialNumber.copyFrom(numbered->zeroCertificate.tbsCertificate.serialNumber);
    // The serial number 00 has to be searched for as "0": stripping every leading zero, as 0A1B
    // becomes A1B, would leave an empty value.
    EXPECT_EQ(count(2, zero, 1), 1);
    DistinguishedName unknown(0x30, "CN=Nieznany");
    // The number still matches two entries, but neither has this issuer, so nothing remains.
    id.issuer = unknown;
    EXPECT_EQ(count(2, id, 0), 0);
}

TEST_F(LdapRetrieval, AConfiguredLdapServerAnswersThroughTheQueryCache) {
    // Unlike the fixture's context, this one has a server entry. Its address leaves the attribute
    // list empty, searches the whole subtree and carries the $cn filter.
    ContextPtr configured(crlpeers::contextWithServers({crlpeers::serverEntry(
        "katalog", url("dc=test??sub?(cn=$cn)"), SRV_CRT, "C=PL,O=Test,CN=Katalog")}));
    ASSERT_TRUE(configured);
    DistinguishedName ca;
    // Has to give the same name as the text in the server entry above, since the query names the
    // CA whose configured server is to answer.
    stringToDistinguishedName("C=PL,O=Test,CN=Katalog", ca);
    SignedCertificate jan;
    ASSERT_TRUE(dnfixture::readCertificate(directory->jan().cert.der, jan));
    ASNsequenceList<SignedCertificate> results;
    EXPECT_EQ(configured->netManager.queryForCertificatesBySubject(ca, jan.tbsCertificate.subject, results, false), 0);
    EXPECT_EQ(results.GetCount(), 1);
}

}  // namespace
