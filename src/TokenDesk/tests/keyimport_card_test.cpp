// A PKCS#12 file from openssl imported onto our module's token (an IAS-ECC
// card model behind a real pcscd and vpcd): the card model takes no key
// from outside, so the refusal stops the import with nothing written; the
// certificate alone is then read back by pkcs11-tool --list-objects in a
// process of its own and compared with the source.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "card_token.h"
#include "client_run.h"
#include "src/TokenDesk/importfile.h"
#include "testsupport/cert_oracle.h"

namespace {

using tokendesk::E_P11D_OK;
namespace fs = std::filesystem;

QString Q(const std::string &utf8) { return QString::fromStdString(utf8); }

class CardImport : public CardTokenTest {
protected:
    void SetUp() override
    {
        CardTokenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        run.environment = {"KALVEX_PKCS11_PKCS15_FLAGS=0x1600"};
        const fs::path &d = files.path();
        rsaKey = orvalis::test::opensslGenKey(d, "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        rsaCert = orvalis::test::opensslSelfSigned(d, "rsacert", rsaKey, {});
        orvalis::test::runChecked({"openssl", "pkcs12", "-export", "-inkey", rsaKey.string(), "-in",
                                   rsaCert.certPem.string(), "-name", "Klucz karty", "-passout", "pass:tajne", "-out",
                                   files.file("card.p12").string()});
    }
    orvalis::test::CommandResult Tool(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"pkcs11-tool", "--module", CARD_MODULE, "--token-label", "Karta IAS"});
        return run(args);
    }

    orvalis::test::TempDir files;
    fs::path rsaKey;
    orvalis::test::OpensslCert rsaCert;
    ClientRun run;
};

TEST_F(CardImport, RefusedKeyWritesNothingAndTheCertificateLandsAlone)
{
    ASSERT_EQ(token->Login(reinterpret_cast<const std::uint8_t *>("1234"), 4, CKU_USER), CKR_OK);
    const unsigned before = token->CountObjects(kCountAllObjects);
    KeyFileContents contents;
    ASSERT_EQ(contents.Read(Q(files.file("card.p12").string()), Q("tajne")), kKeyFileOk);
    ImportOptions options;
    options.defaultName = Q("Z pliku");
    // The card model keeps no key written from outside: the refusal comes
    // back with the key's name, and nothing after it is written.
    const ImportOutcome refused = ImportKeyFileObjects(device, token->GetSlotIndex(), contents, options);
    EXPECT_NE(refused.error, 0);
    EXPECT_EQ(refused.failedLabel, Q("Klucz karty"));
    EXPECT_EQ(refused.written, 0);
    EXPECT_EQ(device.GetErrorText(refused.error), Q("Błąd ogólny (GENERAL_ERROR)"));
    // The message says why, on the card's token only.
    EXPECT_TRUE(refused.failedPrivateKey);
    EXPECT_EQ(refused.failedRv, static_cast<unsigned long>(CKR_GENERAL_ERROR));
    EXPECT_NE(token->slotFlags & (CKF_HW_SLOT | CKF_REMOVABLE_DEVICE), 0U);
    const QString text = ImportWriteFailureText(refused, device.GetErrorText(refused.error), true);
    EXPECT_TRUE(text.startsWith(Q("Nie udało się zapisać na karcie obiektu 'Klucz karty': Błąd ogólny (GENERAL_ERROR)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(Q("Karta nie przyjmuje kluczy prywatnych utworzonych poza nią."))) << text.toStdString();
    EXPECT_FALSE(ImportWriteFailureText(refused, device.GetErrorText(refused.error), false).contains(Q("\n\n")));
    token->ReadObjects();
    EXPECT_EQ(token->CountObjects(kCountAllObjects), before);

    options.skipPrivateKeys = true;
    const ImportOutcome outcome = ImportKeyFileObjects(device, token->GetSlotIndex(), contents, options);
    ASSERT_EQ(outcome.error, 0) << device.GetErrorText(outcome.error).toStdString();
    EXPECT_EQ(outcome.written, 1);
    token->ReadObjects();
    EXPECT_EQ(token->CountObjects(kCountAllObjects), before + 1);

    // Another process sees the certificate under the file's name, with the
    // SHA-1 of its key as the id, and reads it back as the file holds it.
    const auto listed = Tool({"--login", "--pin", "1234", "--list-objects"});
    ASSERT_TRUE(listed.ok()) << listed.out << listed.err;
    struct Listed {
        std::string kind, label, id;
    };
    std::vector<Listed> objects;
    std::istringstream in(listed.out);
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            continue;
        if (start == 0) {
            const std::size_t object = line.find(" Object;");
            objects.push_back({object == std::string::npos ? line : line.substr(0, object), "", ""});
        } else if (!objects.empty() && line.compare(start, 6, "label:") == 0) {
            objects.back().label = line.substr(line.find_first_not_of(' ', start + 6));
        } else if (!objects.empty() && line.compare(start, 3, "ID:") == 0) {
            objects.back().id = line.substr(line.find_first_not_of(' ', start + 3));
        }
    }
    const auto certificate = std::find_if(objects.begin(), objects.end(), [](const Listed &o) { return o.kind == "Certificate"; });
    ASSERT_NE(certificate, objects.end()) << listed.out;
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(), [](const Listed &o) { return o.kind == "Certificate"; }), 1);
    EXPECT_EQ(std::count_if(objects.begin(), objects.end(), [](const Listed &o) { return o.kind == "Private Key"; }), 0);
    const std::string label = certificate->label, id = certificate->id;
    EXPECT_EQ(label, "Klucz karty");
    const std::string keyId = orvalis::test::runChecked(
        {"sh", "-c", "openssl pkey -in '" + rsaKey.string() +
                         "' -pubout -outform DER | openssl asn1parse -inform DER -strparse 19 -noout -out /dev/stdout"
                         " | openssl dgst -sha1 -r"});
    EXPECT_EQ(id, keyId.substr(0, 40));
    const fs::path der = files.file("read.der");
    const auto read = Tool({"--read-object", "--type", "cert", "--id", id, "--output-file", der.string()});
    ASSERT_TRUE(read.ok()) << read.err;
    EXPECT_EQ(orvalis::test::readFileBytes(der), rsaCert.der);
}

}  // namespace
