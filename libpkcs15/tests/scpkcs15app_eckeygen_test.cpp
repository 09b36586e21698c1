// EC key pair generation through the application on the IAS-ECC card
// model: the templates are checked before any record is made.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "libpkcs15/scpkcs15app.h"
#include "libpkcs15/scpkcs15directorylists.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/tests/ias_sdo_support.h"
#include "pkcs15test.h"

namespace {

using pkcs15test::Bytes;
using pkcs15test::fromHex;
using pkcs15test::size32;

// Feeds GenerateEcKeyPair template pairs that it must refuse and checks that neither key objects
// nor directory files come of them. Each table row fills a private and a public template, with
// addDer storing raw DER as an attribute value, and names the status expected. One application
// object serves all the rows, so anything a refused call left behind would also show in the rows
// after it. The application must be marked modifiable first; the last call clears that state and
// gets a different refusal.
void addDer(SCPkcs15ObjectAttributeList &templ, std::uint32_t id, const Bytes &der)
{
    SCPkcs15ObjectAttribute *a = templ.NewAttribute(static_cast<std::int32_t>(id));
    ASSERT_TRUE(a != nullptr && a->SetValue(der.data(), size32(der)));
}

// A named curve as a DER object identifier: tag 06, length 08, then eight bytes. Rows that test
// something else use it as valid domain parameters, so the refusal cannot come from the curve.
const Bytes kP256 = fromHex("06082a8648ce3d030107");

}  // namespace

TEST(Pkcs15EcKeyGeneration, TemplatesRefusedBeforeAnyRecord)
{
    iastest::IasCardTest ias;
    ASNPkcs15DIRRecord dir;
    ASSERT_TRUE(dir.setPkcs15(nullptr, 0, "IAS"));
    SCPkcs15App app(&ias.card(), &dir);
    // Set by hand because no Refresh runs here. Without it every row would end in
    // SC_E_WRITE_PROTECTED and its template would not be judged.
    app.SetStateBits(SC_PKCS15_APP_MODIFIABLE);
    using Fill = std::function<void(SCPkcs15ObjectAttributeList &, SCPkcs15ObjectAttributeList &)>;
    const struct {
        const char *name;
        Fill fill;
        // When false, a null pointer is passed in place of the public template, which differs from
        // passing an empty one.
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
             // The curve is valid, so only the class conflicts with an EC key pair.
             addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256);
             p.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_RSA_PRIVATE_KEY);
         },
         true, SC_E_PKCS15_TEMPLATE_INCONSISTENT},
        {"an RSA public class",
         [](auto &p, auto &q) {
             addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256);
             p.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_EC_PRIVATE_KEY);
             // The private side is consistent here, which leaves the public class as the sole
             // reason for the refusal.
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
             // The private template is the accepted part of the rows above; what is missing is the
             // public template itself.
             addDer(p, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256);
             p.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_EC_PRIVATE_KEY);
         },
         false, SC_E_PKCS15_TEMPLATE_INCOMPLETE},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // Fresh lists for each row keep the attributes of one case out of the next.
        SCPkcs15ObjectAttributeList priv;
        SCPkcs15ObjectAttributeList pub;
        r.fill(priv, pub);
        ias.forget();
        // Null beforehand, so the checks after the call show that a refusal stores no object in
        // either output.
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
    // Both templates are empty, which gave SC_E_PKCS15_TEMPLATE_INCOMPLETE in the first row. The
    // different status shows that the modifiable state is checked before the templates.
    EXPECT_EQ(app.GenerateEcKeyPair(&priv, &pub, nullptr, nullptr, 0), SC_E_WRITE_PROTECTED);
}
