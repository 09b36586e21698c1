// Seal certificates are those whose QcType statement names the electronic
// seal; certificates made by openssl with hand-built statements.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "src/api/orvapi.h"
#include "src/qtgui/ovguiutils.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

using orvalis::test::opensslIssueEc;
using orvalis::test::TempDir;

namespace {

// DER pieces of QCStatements (ETSI EN 319 412-5).
const std::string kQcCompliance = "3008060604008E460101";
// Just the identifier, so it has to pass through sequence() before it is a statement;
// kQcCompliance is already a complete one and is concatenated as it stands.
const std::string kQcTypeId = "060604008E460106";
const std::string kEsign = "060704008E46010601";
const std::string kEseal = "060704008E46010602";
const std::string kWeb = "060704008E46010603";

// Two hex digits make one byte, so the 18 digits of kEseal give "09". The buffer holds two digits
// and the terminator, and a single length byte in DER reaches 127; the longest content in the
// table is 40 bytes.
std::string lengthHex(std::size_t hexDigits)
{
    char text[3];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(hexDigits / 2));
    return text;
}

std::string sequence(const std::string &content) { return "30" + lengthHex(content.size()) + content; }

// Nests the list of types beside the identifier: for kEseal the list takes 11 bytes, the
// statement's content 8 + 11 = 19, so the result starts with "3013".
std::string qcType(const std::string &types) { return sequence(kQcTypeId + sequence(types)); }

class SealCertificate : public testing::Test {
protected:
    // An empty `statementsDer` yields a certificate with a key usage and no QCStatements extension
    // at all. `serial` also names the certificate in the shared folder, so each call within a test
    // needs its own.
    bool isSeal(const std::string &statementsDer, int serial)
    {
        const std::string extensions =
            statementsDer.empty() ? "keyUsage = digitalSignature\n" : "1.3.6.1.5.5.7.1.3 = DER:" + statementsDer + "\n";
        const auto cert = opensslIssueEc(dir.path(), "c" + std::to_string(serial), extensions, serial, nullptr);
        SignedCertificate *decoded = nullptr;
        EXPECT_EQ(orvAllocateCertFromMem(cert.der.data(), static_cast<int>(cert.der.size()), &decoded), 0);
        // The answer is taken before the decoded object is deleted, as the check reads that
        // object.
        const bool seal = OVGuiUtils::isSealCertificate(decoded);
        orvDeleteObject(decoded);
        return seal;
    }
    TempDir dir;
};

TEST_F(SealCertificate, OnlyAQcTypeNamingTheSealCounts)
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
    for (const auto &row : table)
        EXPECT_EQ(isSeal(row.statements, serial++), row.seal) << row.what;
    // Without a certificate the answer is a plain false.
    EXPECT_FALSE(OVGuiUtils::isSealCertificate(nullptr));
}

}  // namespace
