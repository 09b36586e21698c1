// EC key pair generation through the application on the IAS-ECC card
// model: the templates are checked before any record is made.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/tests/ias_sdo_support.h"
#include "pkcs15_iso_app.h"
#include "pkcs15test.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using pkcs15test::Bytes;
using pkcs15test::fromHex;
using pkcs15test::size32;

void addDer(SCPkcs15ObjectAttributeList &templ, std::uint32_t id, const Bytes &der)
{
    SCPkcs15ObjectAttribute *a = templ.NewAttribute(static_cast<std::int32_t>(id));
    ASSERT_TRUE(a != nullptr && a->SetValue(der.data(), size32(der)));
}

const Bytes kP256 = fromHex("06082a8648ce3d030107");

}  // namespace

TEST(Pkcs15EcKeyGeneration, TemplatesRefusedBeforeAnyRecord)
{
    iastest::IasCardTest ias;
    ASNPkcs15DIRRecord dir;
    ASSERT_TRUE(dir.setPkcs15(nullptr, 0, "IAS"));
    SCPkcs15App app(&ias.card(), &dir);
    app.SetStateBits(SC_PKCS15_APP_MODIFIABLE);
    using Fill = std::function<void(SCPkcs15ObjectAttributeList &, SCPkcs15ObjectAttributeList &)>;
    const struct {
        const char *name;
        Fill fill;
        bool publicTemplate;
        ScStatus result;
    } rows[] = {
        {"no domain parameters", [](auto &, auto &) {}, true, SC_E_PKCS15_TEMPLATE_INCOMPLETE},
        {"parameters that do not decode",
         [](auto &p, auto &) { addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, fromHex("0401")); }, true,
         SC_E_PKCS15_INVALID_ATTR},
        {"a curve the program does not know",
         [](auto &p, auto &) { addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, fromHex("06052b81040099")); }, true,
         SC_E_PKCS15_INVALID_ATTR},
        {"implicitlyCA", [](auto &p, auto &) { addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, fromHex("0500")); }, true,
         SC_E_PKCS15_INVALID_ATTR},
        {"a 571-bit curve above the card's largest",
         [](auto &p, auto &) { addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, fromHex("06052b81040027")); }, true,
         SC_E_PKCS15_INVALID_ATTR_VALUE},
        {"an RSA private class",
         [](auto &p, auto &) {
             addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256);
             p.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_RSA_PRIVATE_KEY);
         },
         true, SC_E_PKCS15_TEMPLATE_INCONSISTENT},
        {"an RSA public class",
         [](auto &p, auto &q) {
             addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256);
             p.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_EC_PRIVATE_KEY);
             q.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_RSA_PUBLIC_KEY);
         },
         true, SC_E_PKCS15_TEMPLATE_INCONSISTENT},
        {"a native public key",
         [](auto &p, auto &q) {
             addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256);
             p.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_EC_PRIVATE_KEY);
             ASSERT_TRUE(q.NewAttribute(SC_PKCS15_ATTR_KEY_NATIVE)->SetBool(true));
         },
         true, SC_E_PKCS15_UNSUPPORTED_ATTR},
        {"no public template",
         [](auto &p, auto &) {
             addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256);
             p.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_EC_PRIVATE_KEY);
         },
         false, SC_E_PKCS15_TEMPLATE_INCOMPLETE},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        SCPkcs15ObjectAttributeList priv;
        SCPkcs15ObjectAttributeList pub;
        r.fill(priv, pub);
        ias.forget();
        ASNobject *a = nullptr;
        ASNobject *b = nullptr;
        EXPECT_EQ(app.GenerateEcKeyPair(&priv, r.publicTemplate ? &pub : nullptr, &a, &b, 0), r.result);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(b, nullptr);
        EXPECT_TRUE(app.DirectoryFiles(SC_PKCS15_ODF_PRIVATE_KEYS).IsEmpty());
        EXPECT_TRUE(app.DirectoryFiles(SC_PKCS15_ODF_PUBLIC_KEYS).IsEmpty());
    }
    app.ClearStateBits(SC_PKCS15_APP_MODIFIABLE);
    SCPkcs15ObjectAttributeList priv;
    SCPkcs15ObjectAttributeList pub;
    EXPECT_EQ(app.GenerateEcKeyPair(&priv, &pub, nullptr, nullptr, 0), SC_E_WRITE_PROTECTED);
}

// A pair generated through the application: both records written in new
// directory files named by EF(ODF), and the stored point verifies a
// signature made on the card with the new key.
TEST(Pkcs15EcKeyGeneration, GeneratedPointVerifiesTheCardsSignature)
{
    iastest::IasCardTest ias;
    using pkcs15test::cat;
    using pkcs15test::odfRecord;
    ias.model().addFile(0x3F00, 0x5015, true);
    ias.model().addFile(0x5015, 0x5031, false, odfRecord("authObjects", "3f0050154401"));
    ias.model().addFile(0x5015, 0x5032, false, pkcs15test::tokenInfo());
    ias.model().addFile(0x5015, 0x4401, false,
                        pkcs15test::pinRecord("PIN", "01", {{"pinFlags", {"initialized", "local"}}, {"pinReference", 0x81}}));
    ASNPkcs15DIRRecord dir;
    const std::uint16_t appPath[] = {0x3F00, 0x5015};
    ASSERT_TRUE(dir.setPkcs15(appPath, 2, "IAS"));
    SCPkcs15App app(&ias.card(), &dir);
    ASSERT_EQ(app.Refresh(true), SC_OK);
    app.SetStateBits(SC_PKCS15_APP_MODIFIABLE);
    SCPkcs15ObjectAttributeList priv;
    SCPkcs15ObjectAttributeList pub;
    priv.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_EC_PRIVATE_KEY);
    addDer(priv, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256);
    ASNobject *privateRecord = nullptr;
    ASNobject *publicRecord = nullptr;
    ASSERT_EQ(app.GenerateEcKeyPair(&priv, &pub, &privateRecord, &publicRecord, 0), SC_OK);
    SCPkcs15ObjectAttribute point(SC_PKCS15_ATTR_PUBLIC_KEY_DATA);
    ASSERT_EQ(app.GetAttribute(publicRecord, &point), SC_OK);
    std::uint32_t length = 0;
    const std::uint8_t *der = point.GetData(length);
    ASSERT_EQ(length, 67u);
    const Bytes spki = cat({fromHex("3059301306072a8648ce3d020106082a8648ce3d030107034200"), Bytes(der + 2, der + 67)});

    orvalis::test::TempDir dir2;
    const Bytes hash = fromHex("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    Bytes signature(144);
    std::uint32_t signatureLength = 144;
    ASSERT_EQ(app.SignEc(privateRecord, 0, hash.data(), 32, signature.data(), &signatureLength), SC_OK);
    signature.resize(signatureLength);
    orvalis::test::writeFile(dir2.file("pub.der"), spki);
    orvalis::test::writeFile(dir2.file("hash.bin"), hash);
    orvalis::test::writeFile(dir2.file("sig.der"), iastest::derSignature(signature));
    const auto verified = orvalis::test::runCommand(
        {"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey", dir2.file("pub.der").string(), "-in",
         dir2.file("hash.bin").string(), "-sigfile", dir2.file("sig.der").string()});
    EXPECT_TRUE(verified.ok()) << verified.out << verified.err;

    // A fresh load finds both keys through EF(ODF).
    SCPkcs15App fresh(&ias.card(), &dir);
    ASSERT_EQ(fresh.Refresh(true), SC_OK);
    for (std::uint32_t objectClass : {SC_PKCS15_CLASS_EC_PRIVATE_KEY, SC_PKCS15_CLASS_EC_PUBLIC_KEY}) {
        SCPkcs15ObjectAttributeList byClass;
        byClass.AddInt(SC_PKCS15_ATTR_CLASS, objectClass);
        TypedPointerList<ASNobject> found(0);
        EXPECT_EQ(fresh.FindObjects(&byClass, found, false), 1);
    }
}
