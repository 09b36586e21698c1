/*
 * Checks how the issuing distribution point of a CRL is turned into a scope number: 0 for no
 * restriction, 1 for CA certificates only, 2 for user certificates only. The first test reads the
 * extension from CRLs issued by openssl; the second puts raw values into an extension list and
 * expects an exception with a fixed code and text for malformed or contradictory ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/api/orvresultcodes.h"
#include "src/src/crldb.h"
#include "src/src/orvexception.h"
#include "src/src/tests/crl_fixture.h"

namespace {

TEST(CrlScope, FromTheIssuingDistributionPointOfOpensslCrls) {
    crlfixture::TestCa ca("/C=PL/CN=Test CA");
    const struct {
        const char *name;
        const char *idp;
        // A distribution point that only names a location does not narrow the scope, so "uri"
        // gives 0 just as a missing extension does.
        std::int32_t scope;
    } cases[] = {
        {"none", "", 0},
        {"uri", "fullname = URI:http://example.pl/ca.crl", 0},
        {"ca", "fullname = URI:http://example.pl/ca.crl\nonlyCA = TRUE", 1},
        {"user", "onlyuser = TRUE", 2},
    };
    for (const auto &c : cases) {
        SignedCertRevList crl;
        ASSERT_TRUE(crlfixture::readCrl(ca.issueCrl(c.name, c.idp, ""), crl)) << c.name;
        EXPECT_EQ(Crldb::checkIssuingDistributionPoint(crl.tbsCertList.crlExtensions.inner), c.scope) << c.name;
    }
}

// The extension list with one issuingDistributionPoint of value `der`.
void setPoint(Extensions &extensions, const std::vector<std::uint8_t> &der) {
    // Cleared first so that the list holds one extension, whichever case ran before.
    extensions.clear();
    auto *extension = new Extension;
    extension->extnID.set("2.5.29.28");
    extension->extnValue.setValue(der.data(), static_cast<int>(der.size()));
    // The list takes the raw pointer and the test does not delete it.
    extensions.AddTail(extension);
}

TEST(CrlScope, RefusesBadAndContradictoryExtensions) {
    const struct {
        std::vector<std::uint8_t> der;
        const char *text;
    } cases[] = {
        {{0x30, 0x06, 0x81, 0x01, 0xFF, 0x82, 0x01, 0xFF},
         "Lista CRL, rozszerzenie ISSUING_DISTRIBUTION_POINT: pola onlyCACerts i onlyUserCerts nie mogą być "
         "jednocześnie ustawione"},
        {{0x30, 0x06, 0x81, 0x01}, "Niepoprawny format rozszerzenia ISSUING_DISTRIBUTION_POINT w liście CRL"},
        {{0x04, 0x00}, "Niepoprawny format rozszerzenia ISSUING_DISTRIBUTION_POINT w liście CRL"},
        {{0x30, 0x03, 0x85, 0x01, 0xFF}, "Niepoprawny format rozszerzenia ISSUING_DISTRIBUTION_POINT w liście CRL"},
    };
    Extensions extensions;
    for (const auto &c : cases) {
        setPoint(extensions, c.der);
        try {
            Crldb::checkIssuingDistributionPoint(extensions);
            // Reached when nothing was thrown. It records the failure without leaving the test, so
            // the remaining cases still run.
            ADD_FAILURE() << c.text;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_INV_CRL_FMT);
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    // The same list object is used after the refusals, which shows that valid values still pass
    // and that the cases above failed for their content.
    setPoint(extensions, {0x30, 0x03, 0x82, 0x01, 0xFF});
    EXPECT_EQ(Crldb::checkIssuingDistributionPoint(extensions), 1);
    setPoint(extensions, {0x30, 0x00});
    EXPECT_EQ(Crldb::checkIssuingDistributionPoint(extensions), 0);
}

}  // namespace
