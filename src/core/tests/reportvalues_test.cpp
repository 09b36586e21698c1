/*
 * Checks the exact text a ReportStream writes for integers, times, distinguished names,
 * certificates and CRLs. Most cases hand statement() a lambda that streams one value, then compare
 * the returned text with an expected string. The last test holds its own ReportStream over a
 * MemFile, because it has to look at the sink after an exception and then write again. Expected
 * validity and update dates are taken through opensslDate from the same PEM the value was read
 * from, so no date is fixed in the test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/core/tests/report_fixture.h"
#include "src/engine/tests/crl_fixture.h"
#include "src/engine/tests/dn_fixture.h"

namespace {

using reportfixture::contents;
using reportfixture::kDeclaration;
using reportfixture::statement;

TEST(ReportStream, OctetStringsAndTimes) {
    // Leading zero bytes are dropped, so 00 00 01 00 prints as 256 with HEX 0100. Up to four
    // remaining bytes give an unsigned decimal and the hex; five, as in 0A to 0E, give the hex
    // alone. Zero prints two zero bytes however many were set, and a last byte of 0x5 still takes
    // two digits: 0x123405 is 1192965.
    const struct {
        std::vector<std::uint8_t> bytes;
        const char *text;
    } cases[] = {
        {{0x00, 0x00, 0x01, 0x00}, "256 (HEX: 0100)"},
        {{0x0A, 0x0B, 0x0C, 0x0D, 0x0E}, "HEX: 0A0B0C0D0E"},
        {{0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E}, "HEX: 0A0B0C0D0E"},
        {{0x00, 0x00}, "0 (HEX: 0000)"},
        {{}, "0 (HEX: 0000)"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "4294967295 (HEX: FFFFFFFF)"},
        {{0x12, 0x34, 0x5}, "1192965 (HEX: 123405)"},
    };
    for (const auto &c : cases) {
        ASNinteger value;
        // data() of an empty vector may be null, so the empty row sets nothing and tests a freshly
        // constructed integer, which must print like zero.
        if (!c.bytes.empty()) value.setValue(c.bytes.data(), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(statement([&](ReportStream &r) { r.entry(ReportEntryTag("N")) << value; }),
                  std::string("<N>") + c.text + "</N>");
    }
    ASNgenTime time;
    // One-digit month, day and time parts show the padding: 3 becomes 03.
    time.setTime(2024, 3, 7, 9, 5, 1);
    EXPECT_EQ(statement([&](ReportStream &r) { r.entry(ReportEntryTag("T")) << time; }),
              "<T>2024.03.07 09:05:01</T>");
    EXPECT_EQ(statement([&](ReportStream &r) { r << time; }), "<I>2024.03.07 09:05:01</I>");
}

TEST(ReportStream, NameAttributes) {
    DistinguishedName name;
    dnfixture::addRaw(name, "2.5.4.6", 19, "PL");
    dnfixture::addRaw(name, "2.5.4.10", 12, "Zakład Żółw");
    dnfixture::addRaw(name, "2.5.4.3", 12, "Jan Kowalski");
    dnfixture::addRaw(name, "2.5.4.5", 19, "PESEL-1");
    // An OID without an element name of its own is written as its digits with the dots removed,
    // here 1234.
    dnfixture::addRaw(name, "1.2.3.4", 12, "inny");
    // The 600-byte value is replaced by the error text inside its element while the 511-byte one
    // passes whole. Placing the long one first also proves that such a failure does not stop the
    // attributes after it.
    dnfixture::addRaw(name, "2.5.4.7", 12, std::string(600, 'x'));
    dnfixture::addRaw(name, "2.5.4.8", 12, std::string(511, 'y'));
    EXPECT_EQ(statement([&](ReportStream &r) { r << name; }),
              "<Kraj>PL</Kraj><Organizacja>Zakład Żółw</Organizacja><NazwaPowszechna>Jan Kowalski</NazwaPowszechna>"
              "<NumerSeryjny>PESEL-1</NumerSeryjny><1234>inny</1234>"
              "<Miejscowosc>Error encoding DN field string to UTF-8</Miejscowosc>"
              "<Wojewodztwo>" + std::string(511, 'y') + "</Wojewodztwo>");
}

TEST(ReportStream, CertificateSection) {
    orvalis::test::TempDir dir;
    const auto made = dnfixture::makeCertificate(dir, "/C=PL/O=Centrum Testowe/CN=Test CA", {"-set_serial", "0x0102"});
    SignedCertificate cert;
    ASSERT_TRUE(dnfixture::readCertificate(made.der, cert));
    // The same text is expected for issuer and subject, so it is built once.
    const std::string name =
        "<Kraj>PL</Kraj><Organizacja>Centrum Testowe</Organizacja><NazwaPowszechna>Test CA</NazwaPowszechna>";
    // The serial number 0x0102 has to come out as 258, following the integer format.
    const std::string expected =
        "<SprawdzanieStatusuCertyfikatu><Certyfikat><Wersja>3</Wersja><NumerSeryjny>258 (HEX: 0102)</NumerSeryjny>"
        "<IdentyfikatorWyrozniajacyWystawcyCertyfikatu>" + name + "</IdentyfikatorWyrozniajacyWystawcyCertyfikatu>"
        "<IdentyfikatorWyrozniajacyWlascicielaCertyfikatu>" + name +
        "</IdentyfikatorWyrozniajacyWlascicielaCertyfikatu><WaznyOd>" +
        crlfixture::opensslDate("x509", made.pem, "-startdate") + "</WaznyOd><WaznyDo>" +
        crlfixture::opensslDate("x509", made.pem, "-enddate") + "</WaznyDo><AlgorytmPodpisu>SHA-256 ECDSA"
        "</AlgorytmPodpisu></Certyfikat></SprawdzanieStatusuCertyfikatu>";
    EXPECT_EQ(statement([&](ReportStream &r) {
                  // The tag's words are joined with capitals to form the element name, and the
                  // certificate's section nests inside it.
                  r.openElement(ReportEntryTag("Sprawdzanie statusu certyfikatu")) << cert;
              }),
              expected);
}

TEST(ReportStream, CrlSections) {
    crlfixture::TestCa ca("/C=PL/O=Centrum Testowe/CN=Test CA");
    const std::string issuer = "<Wystawca><Kraj>PL</Kraj><Organizacja>Centrum Testowe</Organizacja>"
                               "<NazwaPowszechna>Test CA</NazwaPowszechna></Wystawca>";
    // Each row pairs the inputs of issueCrl with the expected scope sentence and list number. The
    // number is given in hex, so 1000 reads as 4096, and the five-byte one prints as hex only. A
    // null numberText means that no number element may appear.
    const struct {
        const char *name;
        const char *idp;
        const char *number;
        const char *scope;
        const char *numberText;
    } cases[] = {
        {"all", "", "", "Unieważnienia wszystkich certyfikatów", nullptr},
        {"ca", "fullname = URI:http://example.pl/ca.crl\nonlyCA = TRUE", "1000",
         "Unieważnienia tylko certyfikatów urzędów", "4096 (HEX: 1000)"},
        {"user", "onlyuser = TRUE", "0102030405", "Unieważnienia tylko certyfikatów użytkowników",
         "HEX: 0102030405"},
    };
    for (const auto &c : cases) {
        const auto pem = ca.issueCrl(c.name, c.idp, c.number);
        SignedCertRevList crl;
        ASSERT_TRUE(crlfixture::readCrl(pem, crl)) << c.name;
        std::string expected = "<ListaCRL>" + issuer + "<OstatniaAktualizacjaUTC>" +
                               crlfixture::opensslDate("crl", pem, "-lastupdate") +
                               "</OstatniaAktualizacjaUTC><NastepnaAktualizacjaUTC>" +
                               crlfixture::opensslDate("crl", pem, "-nextupdate") +
                               "</NastepnaAktualizacjaUTC><Zawartosc>" + c.scope + "</Zawartosc>";
        if (c.numberText) expected += std::string("<NumerListy>") + c.numberText + "</NumerListy>";
        expected += "</ListaCRL>";
        EXPECT_EQ(statement([&](ReportStream &r) { r.entry(ReportEntryTag("L")) << crl; }),
                  "<L>" + expected + "</L>")
            << c.name;
    }

    SignedCertRevList crl;
    ASSERT_TRUE(crlfixture::readCrl(ca.issueCrl("next", "", ""), crl));
    // The flag is cleared in the decoded CRL. Searching for the start of the element name proves
    // that the element is left out altogether, not written empty.
    crl.tbsCertList.nextUpdatePresent = false;
    EXPECT_EQ(statement([&](ReportStream &r) { r << crl; }).find("Nastepna"), std::string::npos);
}

TEST(ReportStream, BadCrlScopeEndsTheSection) {
    crlfixture::TestCa ca("/CN=Test CA");
    SignedCertRevList crl;
    ASSERT_TRUE(crlfixture::readCrl(ca.issueCrl("bad", "onlyuser = TRUE", ""), crl));
    // The CRL is issued with a scope so that this extension exists and can be altered in place.
    Extension *point = crl.tbsCertList.crlExtensions.inner.findByOidText("2.5.29.28");
    ASSERT_NE(point, nullptr);
    const std::uint8_t both[] = {0x30, 0x06, 0x81, 0x01, 0xFF, 0x82, 0x01, 0xFF};
    // The content is swapped after readCrl has accepted the CRL, so the error arises only while
    // the section is being written.
    point->extnValue.setValue(both, sizeof both);
    // Declared before the report that holds its address, so it is destroyed after it.
    MemFile sink;
    ReportStream report(&sink);
    try {
        report.entry(ReportEntryTag("L")) << crl;
        ADD_FAILURE();
    } catch (const OrvApiException &e) {
        EXPECT_EQ(e.code, EORV_INV_CRL_FMT);
    }
    // The handles of the statement flushed on the way out; the next statement
    // writes unwrapped text only after an entry.
    const std::string before = contents(sink);
    // The 13 characters are the two opening tags, 3 for L and 10 for ListaCRL. Whatever follows
    // them is left unchecked.
    EXPECT_EQ(before.substr(0, kDeclaration.size() + 13), kDeclaration + "<L><ListaCRL>");
    report << "dalej";
    // Comparing with the earlier contents shows that the failed statement adds nothing more and
    // that its entry no longer counts as open.
    EXPECT_EQ(contents(sink), before + "<I>dalej</I>");
}

}  // namespace
