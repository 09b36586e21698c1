// The token certificate search over softhsm2 tokens.

#include <gtest/gtest.h>

#include <QMessageBox>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofilekinds.h"
#include "src/qtgui/selectusercertificatedialog.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/qt/qttestapp.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;

namespace {

const std::string kPin = "1234";

std::string padded(const std::string &label)
{
    return label + std::string(32 - label.size(), ' ');
}

// A self-signed certificate whose notAfter lies one second in the past.
Bytes expiredCertificate(const std::filesystem::path &dir)
{
    const auto key = opensslGenKey(dir, "expired", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const auto ca = dir / "ca";
    std::filesystem::create_directories(ca);
    writeFile(ca / "index.txt", std::string());
    writeFile(ca / "serial", std::string("1000\n"));
    writeFile(ca / "ca.cnf", "[ca]\ndefault_ca = d\n[d]\ndir = " + ca.string() +
                                 "\ndatabase = $dir/index.txt\nnew_certs_dir = $dir\nserial = $dir/serial\n"
                                 "default_md = sha256\npolicy = p\nunique_subject = no\n[p]\ncommonName = supplied\n");
    char end[32];
    const std::time_t past = std::time(nullptr) - 1;
    std::strftime(end, sizeof end, "%Y%m%d%H%M%SZ", std::gmtime(&past));
    runChecked({"openssl", "req", "-new", "-key", key.string(), "-subj", "/CN=expired", "-out", (dir / "e.csr").string()});
    runChecked({"openssl", "ca", "-batch", "-config", (ca / "ca.cnf").string(), "-selfsign", "-keyfile", key.string(),
                "-in", (dir / "e.csr").string(), "-startdate", "20200101000000Z", "-enddate", end, "-notext", "-out",
                (dir / "e.pem").string()});
    runChecked({"openssl", "x509", "-in", (dir / "e.pem").string(), "-outform", "DER", "-out",
                (dir / "e.der").string()});
    return readFileBytes(dir / "e.der");
}

// Token "sign": ids 01 (digitalSignature), 02 (no key usage), 03
// (keyEncipherment only), 04 (expired); token "other": 05 (nonRepudiation).
struct Tokens {
    TempDir dir;
    std::string why = SoftHsm::unavailable();
    Bytes ders[6];

    Tokens()
    {
        if (!why.empty())
            return;
        const SoftHsm hsm(dir.path());
        hsm.initToken("sign", kPin);
        hsm.initToken("other", kPin);
        const char *usages[] = {"", "keyUsage = digitalSignature", "", "keyUsage = keyEncipherment", "",
                                "keyUsage = nonRepudiation"};
        for (int i = 1; i <= 5; ++i) {
            const std::string id = "0" + std::to_string(i);
            ders[i] = i == 4 ? expiredCertificate(dir.path())
                             : opensslIssueEc(dir.path(), "c" + id, usages[i], i, nullptr).der;
            writeFile(dir.file("c" + id + ".der"), ders[i]);
            hsm.writeCertificate(i == 5 ? "other" : "sign", kPin, dir.file("c" + id + ".der"), id, "c" + id);
        }
    }
};

Tokens &tokens()
{
    static Tokens made;
    return made;
}

struct Context {
    Context()
    {
        auto profile = std::make_unique<Pkcs11Profile>();
        profile->pkcs11LibraryList = kSoftHsmModule;
        EXPECT_EQ(ctx.cfgManager.setProfile(std::move(profile)), 0);
    }
    ORVctx ctx;
};

class TokenSearch : public testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApplication();
        if (!tokens().why.empty())
            GTEST_SKIP() << tokens().why;
    }
    // The last digits of the ids found, sorted (softhsm2 lists objects in an order of its own).
    std::string ids(std::string filter, bool onlySigning = true, bool onlyValid = true)
    {
        std::string digits;
        for (const CertificateDesc &desc :
             SelectUserCertificateDialog::findCertificates(&context.ctx, filter, onlySigning, onlyValid))
            digits += char('0' + desc.id.back());
        std::sort(digits.begin(), digits.end());
        std::string found;
        for (char digit : digits)
            found += (found.empty() ? "" : " ") + std::string(1, digit);
        return found;
    }
    Context context;
};

TEST_F(TokenSearch, FiltersByKeyUsageValidityAndTokenLabel)
{
    struct Case {
        std::string filter;
        bool onlySigning;
        bool onlyValid;
        const char *ids;
    };
    const Case cases[] = {
        {"", true, true, "1 2 5"},
        {"", false, true, "1 2 3 5"},
        {"", true, false, "1 2 4 5"},
        {"", false, false, "1 2 3 4 5"},
        {padded("other"), true, true, "5"},
        {padded("sign"), false, false, "1 2 3 4"},
        {padded("none"), false, false, ""},
        // Only a full 32-character label filters.
        {padded("other").substr(0, 31), true, true, "1 2 5"},
        {padded("other") + " ", true, true, "1 2 5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(c.filter, c.onlySigning, c.onlyValid), c.ids) << "[" << c.filter << "]";
    std::string none;
    EXPECT_EQ(SelectUserCertificateDialog::findCertificates(&context.ctx, none).size(), 3u);
}

TEST_F(TokenSearch, RecordCarriesTokenFieldsAndTheCertificatesDer)
{
    std::string filter = padded("other");
    const auto found = SelectUserCertificateDialog::findCertificates(&context.ctx, filter);
    ASSERT_EQ(found.size(), 1u);
    const CertificateDesc &desc = found.front();
    EXPECT_EQ(std::string(desc.tokenLabel.data(), 32), padded("other"));
    EXPECT_EQ(std::string(desc.manufacturerId.data(), 32).substr(0, 9), "SoftHSM p");
    EXPECT_NE(desc.slotDescription[0], 0);
    EXPECT_EQ(desc.id, std::string("\x05", 1));
    EXPECT_EQ(desc.libraryPath, std::string(kSoftHsmModule) + '\0');
    EXPECT_EQ(Bytes(desc.certificateDer.begin(), desc.certificateDer.end()), tokens().ders[5]);
    EXPECT_EQ(desc.tokenModel, (std::array<char, 16>{}));
    EXPECT_EQ(desc.tokenSerialNumber, (std::array<char, 16>{}));
    // A copy owns its certificate.
    CertificateDesc copy = desc;
    std::vector<std::uint8_t> der;
    ASSERT_GT(copy.certificate.encode(der), 0);
    EXPECT_EQ(der, desc.certificateDer);
}

TEST(TokenSearchFailure, IteratorThatCannotStartShowsTheSearchTextAndGivesNothing)
{
    EnsureTestApplication();
    QString shown;
    WhenModalShown([&](QWidget *box) {
        auto *message = static_cast<QMessageBox *>(box);
        shown = message->text();
        EXPECT_EQ(message->icon(), QMessageBox::Critical);
        message->accept();
    });
    std::string filter;
    EXPECT_TRUE(SelectUserCertificateDialog::findCertificates(nullptr, filter).empty());
    EXPECT_EQ(shown, QString::fromUtf8("Nie udało się przeszukać dostępnych certyfikatów!"));
}

}  // namespace
