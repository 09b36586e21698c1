// The remote-token file as the configuration program changes it: token
// entries added and renewed certificates put in (compared byte for byte),
// device ids refused, the section a removal cuts, the module chosen.

#include <gtest/gtest.h>

#include <QString>

#include <stdexcept>
#include <string>

#include "src/cloudconfig/tests/cloudfile_fixture.h"
#include "src/orvalis-zVeraConfiguration/cloudmanager.h"
#include "src/orvalis-zVeraConfiguration/tokensectioncut.h"
#include "src/orvalis-zVeraConfiguration/zverastartup.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"

namespace {

using cloudfiletest::readFile;
using cloudfiletest::writeFile;

// The PEM body as one line: what the file keeps after "CRT= ".
std::string oneLineBody(const orvalis::test::OpensslCert &certificate) {
    // The DER bytes go to openssl on standard input, and -A keeps the Base64 on one line where the
    // default output would wrap. The loop below drops a line end left at the tail, which would
    // otherwise land inside the quoted CRT value.
    std::string body = orvalis::test::runChecked({"openssl", "base64", "-A"},
                                                 std::string(certificate.der.begin(), certificate.der.end()));
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    return body;
}

// Builds the exact bytes of one token entry. The blank before each line end and the missing blank
// between CRT and the equals sign are part of the format, because the tests compare the whole file
// and not the parsed values.
std::string entry(const char *header, const std::string &devId, const std::string &body) {
    return std::string(header) + " \nDEV_ID = \"" + devId + "\" \nCRT= \"" + body + "\" \n";
}

class ZVeraFileTest : public cloudfiletest::RemoteTokenFileTest {
protected:
    // An empty file, as the main window makes it, completed by the load.
    void load() {
        writeFile(file, "");
        ASSERT_TRUE(manager.loadConfiguration(file.string(), "", "", ""));
    }
    CloudManager manager;
};

TEST_F(ZVeraFileTest, TokensGoFirstWithTheirOneLineCertificate) {
    const auto first = orvalis::test::opensslIssueEc(dir.path(), "First", "", 21, nullptr);
    const auto seal = orvalis::test::opensslIssueEc(dir.path(), "Seal", "", 22, nullptr);
    load();
    // Read after load(), since loading fills the empty file with its default content. This text is
    // the unchanged tail of the expected file after each added entry.
    const std::string completed = readFile(file);

    manager.addTokenEntry("DEV-1", first.pem, false);
    EXPECT_EQ(readFile(file), entry("[[zVeraToken]]", "DEV-1", oneLineBody(first)) + completed);

    manager.addTokenEntry("SEAL-9", seal.pem, true);
    // A new entry goes to the very top, so the newest one comes first: SEAL-9, then DEV-1, then
    // the completed text. The last argument of addTokenEntry selects the header, true giving
    // [[kLomaToken]] and false [[zVeraToken]].
    EXPECT_EQ(readFile(file), entry("[[kLomaToken]]", "SEAL-9", oneLineBody(seal)) +
                                  entry("[[zVeraToken]]", "DEV-1", oneLineBody(first)) + completed);
    // python3 reads the same tokens back.
    const auto values = cloudfiletest::tomllibValues(file);
    // The two headers form separate TOML arrays, so both entries have index 0 although one stands
    // below the other in the file.
    EXPECT_EQ(values.at("zVeraToken[0].DEV_ID"), cloudfiletest::json("DEV-1"));
    EXPECT_EQ(values.at("kLomaToken[0].CRT"), cloudfiletest::json(oneLineBody(seal)));

    // Either token's certificate counts as configured; another does not.
    EXPECT_TRUE(manager.isCertificateConfigured(first.pem));
    EXPECT_TRUE(manager.isCertificateConfigured(seal.pem));
    const auto other = orvalis::test::opensslIssueEc(dir.path(), "Other", "", 23, nullptr);
    EXPECT_FALSE(manager.isCertificateConfigured(other.pem));
    EXPECT_THROW(manager.isCertificateConfigured("no certificate"), std::runtime_error);
}

TEST_F(ZVeraFileTest, DeviceIdsThatWouldBreakTheFileAreRefused) {
    const auto token = orvalis::test::opensslIssueEc(dir.path(), "Token", "", 31, nullptr);
    load();
    const std::string before = readFile(file);
    // These are the characters that would end or corrupt a quoted TOML value: the quote, the
    // backslash, line ends, the tab and DEL (0x7f), and beside them the empty id.
    for (const std::string devId : {std::string(), std::string("a\"b"), std::string("a\\b"), std::string("a\nb"),
                                    std::string("a\rb"), std::string("a\tb"), std::string("a\x7f")}) {
        SCOPED_TRACE(devId);
        EXPECT_FALSE(CloudManager::acceptableDeviceId(devId));
        EXPECT_THROW(manager.addTokenEntry(devId, token.pem, false), std::runtime_error);
        // The refusal has to come before the first write; a check made after the file was opened
        // for writing could leave it cut short.
        EXPECT_EQ(readFile(file), before);
    }
    // The Polish letters are multi-byte UTF-8 with bytes above 0x7f, for example 0xC5 0xBC for the
    // second z. A control character test on signed char would see them as negative and refuse
    // them.
    for (const std::string devId : {"0123-abcd", "dev id with blanks", "zażółć"}) {
        SCOPED_TRACE(devId);
        EXPECT_TRUE(CloudManager::acceptableDeviceId(devId));
    }
}

TEST_F(ZVeraFileTest, RenewedCertificateReplacesTheTokenWithItsKey) {
    // Both certificates are made from this one key, so their DER differs while the public key is
    // the same. The renewed certificate can therefore find its entry by the key alone.
    const auto key = orvalis::test::opensslGenKey(dir.path(), "k", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto old = orvalis::test::opensslSelfSigned(dir.path(), "old", key, {});
    const auto renewed = orvalis::test::opensslSelfSigned(dir.path(), "renewed", key, {"-days", "400"});
    const auto other = orvalis::test::opensslIssueEc(dir.path(), "Other", "", 41, nullptr);
    load();
    const std::string completed = readFile(file);
    manager.addTokenEntry("DEV-OLD", old.pem, false);
    manager.addTokenEntry("DEV-OTHER", other.pem, false);

    manager.replaceCertificate(renewed.pem);
    // DEV-OTHER stands first because it was added last. The renewed entry keeps its place and its
    // device id, and just the CRT value changes.
    EXPECT_EQ(readFile(file), entry("[[zVeraToken]]", "DEV-OTHER", oneLineBody(other)) +
                                  entry("[[zVeraToken]]", "DEV-OLD", oneLineBody(renewed)) + completed);

    // A key no token holds, and a text that is no certificate: nothing changes.
    const std::string kept = readFile(file);
    const auto stranger = orvalis::test::opensslIssueEc(dir.path(), "Stranger", "", 42, nullptr);
    EXPECT_THROW(manager.replaceCertificate(stranger.pem), std::runtime_error);
    // The markers are right, but AAAA decodes to three zero bytes, which is no certificate, so
    // this case gets past a test that looks at the markers alone.
    EXPECT_THROW(manager.replaceCertificate("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----"),
                 std::runtime_error);
    EXPECT_EQ(readFile(file), kept);
}

TEST(TokenSectionCut, LabelIsTheSha1OfTheDeviceId) {
    const std::string label = deviceIdLabel("DEV-42");
    // SHA-1 gives 20 bytes: 40 hex digits and 19 blanks between the pairs make 59 characters.
    ASSERT_EQ(label.size(), 59u);
    // With -r openssl prints the digest first and the input's name after it, so the first 40
    // characters are the hex digits.
    std::string digest = orvalis::test::runChecked({"openssl", "dgst", "-sha1", "-r"}, "DEV-42");
    digest = digest.substr(0, 40);
    std::string spaced;
    for (std::size_t i = 0; i < digest.size(); i += 2) {
        // A blank goes before each pair but the first, so the label neither starts nor ends with
        // one.
        if (i) spaced += ' ';
        spaced += static_cast<char>(std::toupper(static_cast<unsigned char>(digest[i])));
        spaced += static_cast<char>(std::toupper(static_cast<unsigned char>(digest[i + 1])));
    }
    EXPECT_EQ(label, spaced);
}

TEST(TokenSectionCut, FindsTheSectionOfTheSelectedToken) {
    const std::string first = "[[zVeraToken]] \nDEV_ID = \"A\" \nCRT= \"QUFB\" \n";
    const std::string second = "[[zVeraToken]] \nDEV_ID = \"B\" \nCRT= \"QkJC\" \n";
    const std::string seal = "[[kLomaToken]] \nDEV_ID = \"B\" \nCRT= \"U0VBTA==\" \n";
    const std::string tail = "[zVera]\nURL = \"https://host/\"\n";
    // The seal token stands between the two others and shares the id B with the second. The search
    // must compare the header as well as the id, and the second token begins at first.size() +
    // seal.size().
    const std::string text = first + seal + second + tail;
    const std::string prefix = "Certyfikat : ";
    struct Case {
        const char *name;
        const char *header;
        std::string label;
        std::size_t begin;
        std::size_t length;
        std::string certificate;
    };
    const Case cases[] = {
        {"second remote-signature token", "[[zVeraToken]]", prefix + deviceIdLabel("B"), first.size() + seal.size(),
         second.size(), "QkJC"},
        {"first one", "[[zVeraToken]]", prefix + deviceIdLabel("A"), 0, first.size(), "QUFB"},
        {"the seal token of the same id", "[[kLomaToken]]", prefix + deviceIdLabel("B"), first.size(), seal.size(),
         "U0VBTA=="},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = findTokenSection(text, c.header, prefix, c.label);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->begin, c.begin);
        EXPECT_EQ(found->length, c.length);
        EXPECT_EQ(found->certificate, c.certificate);
        std::string cut = text;
        cut.erase(found->begin, found->length);
        // Erasing the returned range must take the whole section with its header and last line
        // end, so its text can't be found in what is left.
        EXPECT_EQ(cut.find(text.substr(c.begin, c.length)), std::string::npos);
    }
    // No token with that id, a label without its prefix, a section without DEV_ID.
    EXPECT_FALSE(findTokenSection(text, "[[zVeraToken]]", prefix, prefix + deviceIdLabel("C")));
    EXPECT_FALSE(findTokenSection(text, "[[zVeraToken]]", prefix, deviceIdLabel("A")));
    EXPECT_FALSE(findTokenSection("[[zVeraToken]] \nCRT= \"QUFB\" \n", "[[zVeraToken]]", prefix,
                                  prefix + deviceIdLabel("")));
    EXPECT_FALSE(findTokenSection("", "[[zVeraToken]]", prefix, prefix + deviceIdLabel("A")));
}

TEST(ZVeraStartup, CardLineModuleOfTheList) {
    // The list is split at semicolons and the first element named quenzelp11.dll, in either letter
    // case, wins. In the third row the other module and the empty element are passed over,
    // /opt/orvalis/QUENZELP11.DLL keeps its folder and gets the name quenzelp11-x64.so, and the
    // /second entry is not reached. Names that already end in .so come back as they are.
    const struct {
        const char *list;
        const char *module;
    } cases[] = {
        {"", "quenzelp11-x64.so"},
        {"C:/other/vendor.dll;C:/Program Files/Orvalis/quenzelp11.dll",
         "C:/Program Files/Orvalis/quenzelp11-x64.so"},
        {"IDPrimePKCS11.dll;;/opt/orvalis/QUENZELP11.DLL;/second/quenzelp11.dll", "/opt/orvalis/quenzelp11-x64.so"},
        {"/usr/lib/libkalvexp11.so", "/usr/lib/libkalvexp11.so"},
        {"/opt/x/quenzelp11-x64.so", "/opt/x/quenzelp11-x64.so"},
        {"IDPrimePKCS11.dll", "quenzelp11-x64.so"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(chooseKalvexModule(QString::fromUtf8(c.list)).toStdString(), c.module);
    }
}

}  // namespace
