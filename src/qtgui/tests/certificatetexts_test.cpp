// Texts and kinds of certificates made by openssl: the subject's texts, and
// seal certificates, whose QcType statement (built here by hand) names the
// electronic seal.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "src/base/api/orvapi.h"
#include <QString>

#include "libutils/src/vidid.h"
#include "src/qtgui/ovguiutils.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

using orvalis::test::opensslIssueEc;
using orvalis::test::TempDir;

namespace {

// DER pieces of QCStatements (ETSI EN 319 412-5).
const std::string kQcCompliance = "3008060604008E460101";
// Complete OBJECT IDENTIFIER elements: 06 is the tag, the next octet the length, the rest the
// identifier, here 0.4.0.1862.1.6. The type identifiers below extend it by one arc, so their
// length is 07.
const std::string kQcTypeId = "060604008E460106";
const std::string kEsign = "060704008E46010601";
const std::string kEseal = "060704008E46010602";
const std::string kWeb = "060704008E46010603";

// Two hex digits make one octet, so the 16 digits of kQcTypeId give "08". Only DER's short length
// form is produced, so the content must not exceed 127 octets, or 254 digits.
std::string lengthHex(std::size_t hexDigits)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(hexDigits / 2));
    return text;
}

std::string sequence(const std::string &content) { return "30" + lengthHex(content.size()) + content; }

// For kEseal the inner list is 3009 and its 9 octets, 11 in all; with the 8 octets of the
// identifier that makes 19, so the result starts with 3013.
std::string qcType(const std::string &types) { return sequence(kQcTypeId + sequence(types)); }

class CertificateTexts : public testing::Test {
protected:
    // Issues a certificate with the given statements and reports whether it is taken for a seal
    // certificate. An empty string means no statements extension at all; a key usage is put in
    // instead.
    bool isSeal(const std::string &statementsDer, int serial)
    {
        const std::string extensions =
            statementsDer.empty() ? "keyUsage = digitalSignature\n" : "1.3.6.1.5.5.7.1.3 = DER:" + statementsDer + "\n";
        const auto cert = opensslIssueEc(dir.path(), "c" + std::to_string(serial), extensions, serial, nullptr);
        SignedCertificate *decoded = nullptr;
        EXPECT_EQ(orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &decoded), 0);
        const bool seal = OVGuiUtils::isSealCertificate(decoded);
        orvDeleteObject(decoded);
        return seal;
    }
    TempDir dir;
};

// The seal type counts only inside the list of a QcType statement, and it may share that list with
// other types.
TEST_F(CertificateTexts, OnlyAQcTypeNamingTheSealCounts)
{
    const struct {
        std::string statements;
        bool seal;
        const char *what;
    } table[] = {
        {sequence(qcType(kEseal)), true, "QcType eseal"},
        {sequence(kQcCompliance + qcType(kEsign + kEseal)), true, "compliance, QcType esign and eseal"},
        {sequence(qcType(kEsign)), false, "QcType esign"},
        {sequence(qcType(kWeb)), false, "QcType web"},
        {sequence(kQcCompliance), false, "compliance only"},
        // The seal type's identifier as a statement of its own is no QcType.
        {sequence(sequence(kEseal)), false, "eseal as statement id"},
        {sequence(sequence(kQcTypeId)), false, "QcType without its list"},
        {"", false, "no statements"},
    };
    int serial = 1;
    // The serial also forms the certificate's name, so it grows with each row.
    for (const auto &row : table)
        EXPECT_EQ(isSeal(row.statements, serial++), row.seal) << row.what;
    EXPECT_FALSE(OVGuiUtils::isSealCertificate(nullptr));
}

TEST_F(CertificateTexts, SubjectTextsOfACertificate)
{
    const auto cert = opensslIssueEc(dir.path(), "Jan Kowalski", "keyUsage = digitalSignature\n", 40, nullptr);
    SignedCertificate *decoded = nullptr;
    ASSERT_EQ(orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &decoded), 0);
    // The subject is a copy with its own lifetime and is deleted separately from the certificate
    // at the end.
    DistinguishedName *subject = nullptr;
    ASSERT_EQ(orvGetCopyOfSubjectDn(decoded, &subject), 0);

    QString whole = "> ";
    EXPECT_TRUE(OVGuiUtils::dnText(subject, whole, 0, 1));
    EXPECT_TRUE(whole.startsWith("> ")) << "appended";
    EXPECT_TRUE(whole.contains("O=Orvalis test")) << whole.toStdString();
    EXPECT_TRUE(whole.contains("CN=Jan Kowalski")) << whole.toStdString();

    // Unlike dnText, which appends, dnTextParts replaces what the list held, so "stale" must be
    // gone.
    QStringList parts{"stale"};
    EXPECT_TRUE(OVGuiUtils::dnTextParts(subject, parts, 0, 1));
    // mid(2) drops the "> " put in front above. Replacing the separators works because no value in
    // this subject contains a comma followed by a space.
    EXPECT_EQ(parts.join('|'), whole.mid(2).replace(", ", "|")) << "one entry per attribute, no blanks";
    EXPECT_TRUE(parts.contains("CN=Jan Kowalski")) << parts.join('|').toStdString();
    EXPECT_FALSE(OVGuiUtils::dnTextParts(nullptr, parts, 0, 1));
    EXPECT_TRUE(parts.isEmpty());

    const int commonName = 5, organization = 3, country = 0;
    QString value = "> ";
    EXPECT_TRUE(OVGuiUtils::dnAttributeText(subject, commonName, value));
    EXPECT_EQ(value, "> Jan Kowalski");
    value.clear();
    EXPECT_TRUE(OVGuiUtils::dnAttributeText(subject, organization, value));
    EXPECT_EQ(value, "Orvalis test");
    // A subject without the attribute is still a success, but the old text is replaced by an empty
    // one rather than kept.
    value = "old";
    EXPECT_TRUE(OVGuiUtils::dnAttributeText(subject, country, value));
    EXPECT_EQ(value, "");
    // A null name is handled differently by each function: dnAttributeText returns false,
    // dnTextParts returns false and empties the list, dnText throws.
    EXPECT_FALSE(OVGuiUtils::dnAttributeText(nullptr, commonName, value));
    EXPECT_THROW(OVGuiUtils::dnText(nullptr, value, 0, 0), VididException);

    orvDeleteObject(subject);
    orvDeleteObject(decoded);
}

}  // namespace
