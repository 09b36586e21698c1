// A token's key pairs and certificate objects through Pkcs11Utils on the
// softhsm2 token "orv" (RSA pair 01 with its certificate, EC pairs 02 and 03),
// read back by pkcs11-tool; the IDPrime model suffix of production data.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "src/engine/tests/p11token.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tests/tokentesting.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::kPin;
using orvalis::test::runChecked;
using orvalis::test::token;

class TokenKeys : public tokentesting::Pkcs11UtilsTest {
protected:
    TokenDescription orv() {
        EXPECT_EQ(utils().loadDevice(softHsm_), 0);
        QList<TokenDescription> tokens;
        EXPECT_EQ(utils().listTokens(tokens, false, false), 0);
        for (const TokenDescription &t : tokens)
            if (t.label == QLatin1String("orv")) return t;
        ADD_FAILURE() << "no token orv";
        return {};
    }
};

QByteArray bytes(const Bytes &b) { return QByteArray(reinterpret_cast<const char *>(b.data()), static_cast<int>(b.size())); }

TEST_F(TokenKeys, PublicKeysListTheRsaPairWithItsKeyInfo) {
    const TokenDescription t = orv();
    QList<Pkcs11Utils::PublicKey> keys;
    ASSERT_EQ(utils().publicKeys(keys, t), 0);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].id, QByteArray("\x01", 1));
    EXPECT_EQ(keys[0].subjectPublicKeyInfo, bytes(orvalis::test::opensslPublicKeyInfo(token().rsa.keyPem)));

    TokenDescription missing = t;
    missing.serialNumber = QStringLiteral("0000");
    keys.clear();
    EXPECT_EQ(utils().publicKeys(keys, missing), 10);
    EXPECT_TRUE(keys.isEmpty());
}

TEST_F(TokenKeys, FindCertificateByKeyId) {
    const TokenDescription t = orv();
    const struct {
        const char *name;
        QByteArray id;
        int result;
        const Bytes *der;
    } rows[] = {
        {"RSA key", QByteArray("\x01", 1), 0, &token().rsa.der},
        {"EC key", QByteArray("\x02", 1), 0, &token().ec.der},
        {"key without a certificate", QByteArray("\x03", 1), 15, nullptr},
        {"unknown id", QByteArray("\x01\x01", 2), 15, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SignedCertificate found;
        ASSERT_EQ(utils().findCertificate(found, t, row.id), row.result);
        if (!row.der) continue;
        std::vector<std::uint8_t> der;
        found.encode(der);
        EXPECT_EQ(Bytes(der.begin(), der.end()), *row.der);
    }
}

// A second copy of the RSA certificate (id 09) is removed by its value in a
// logged-in session; pkcs11-tool no longer lists it.
TEST_F(TokenKeys, DeleteCertificateRemovesTheObjectOfThatValue) {
    const std::string der = token().dir.file("copy.der").string();
    orvalis::test::writeFile(token().dir.file("copy.der"), token().rsa.der);
    const auto objects = [] {
        return runChecked({"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "--token-label", "orv",
                           "--login", "--pin", kPin, "-O", "--type", "cert"});
    };
    runChecked({"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "--token-label", "orv", "--login", "--pin",
                kPin, "--write-object", der, "--type", "cert", "--id", "09", "--label", "copy"});
    ASSERT_NE(objects().find("copy"), std::string::npos);

    const TokenDescription t = orv();
    SignedCertificate copy;
    ASSERT_EQ(utils().findCertificate(copy, t, QByteArray("\x09", 1)), 0);
    EXPECT_EQ(utils().deleteCertificate(copy), 2);  // no session yet
    ASSERT_EQ(utils().fillTokenSlot(const_cast<TokenDescription &>(t)), 0);
    utils().slotIndex = t.slotIndex;
    ASSERT_EQ(utils().login(QString::fromStdString(kPin), CKU_USER), 0);
    // Both objects with that value go: put the original back afterwards.
    ASSERT_EQ(utils().deleteCertificate(copy), 0);
    EXPECT_EQ(utils().deleteCertificate(copy), 15);
    const std::string left = objects();
    EXPECT_EQ(left.find("copy"), std::string::npos) << left;
    orvalis::test::writeFile(token().dir.file("rsa-again.der"), token().rsa.der);
    runChecked({"pkcs11-tool", "--module", orvalis::test::kSoftHsmModule, "--token-label", "orv", "--login", "--pin",
                kPin, "--write-object", token().dir.file("rsa-again.der").string(), "--type", "cert", "--id", "01",
                "--label", "rsa"});
}

TEST_F(TokenKeys, SelectTokenBySerialLabelAndReader) {
    const TokenDescription t = orv();
    const struct {
        const char *name;
        QString serial, label, reader;
        bool selected;
    } rows[] = {
        {"all three, padded", t.serialNumber + "  ", " " + t.label, t.slotDescription, true},
        {"another serial number", QStringLiteral("123"), t.label, t.slotDescription, false},
        {"another label", t.serialNumber, QStringLiteral("orvx"), t.slotDescription, false},
        {"another reader", t.serialNumber, t.label, QStringLiteral("Reader 9"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        utils().slotIndex = -1;
        EXPECT_EQ(utils().selectToken(row.serial, row.label, row.reader), row.selected);
        EXPECT_EQ(utils().slotIndex, row.selected ? t.slotIndex : -1);
    }
}

TEST(IdPrimeModel, SuffixOfProductionData) {
    const auto hex = [](const std::string &text) {
        std::vector<unsigned char> out;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
        return out;
    };
    const struct {
        const char *name;
        std::string data;
        const char *suffix;
    } rows[] = {
        {"chip A inside the data", "9F7F2A" "0102" "40907897129170900400" "FFFF", "A"},
        {"first chip B", "42501611198180020401", "B"},
        {"second chip B", "00" "42501611198182710401", "B"},
        {"unknown chip", "42501611198180020402", ""},
        {"no data", "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<unsigned char> data = hex(row.data);
        EXPECT_EQ(Pkcs11Utils::idPrimeModelSuffix(data.data(), static_cast<int>(data.size())), QString(row.suffix));
    }
}

}  // namespace
