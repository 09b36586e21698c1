// Objects created from attribute templates on the ClassIC card model:
// certificates from openssl, data objects and public keys in directory
// files the application did not have yet (found again by a fresh load),
// RSA key pairs generated on the card and RSA keys from openssl imported,
// checked with openssl; a card that refuses any step leaves its files as
// they were.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <string>
#include <type_traits>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_smalg.h"
#include "libpkcs15/scpkcs15card.h"
#include "pkcs15_classic_app.h"
#include "pkcs15_model_structure.h"
#include "pkcs15_rsa_openssl.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using nlohmann::json;
using pkcs15test::Bytes;
using pkcs15test::ClassicApplication;
using pkcs15test::fromHex;
using pkcs15test::size32;
using pkcs15test::toHex;

// Returns the attribute so that a caller can go on changing it, which is why the check is not
// fatal: a fatal gtest assertion needs a void function. If NewAttribute gives null, the failure is
// recorded and null is returned.
SCPkcs15ObjectAttribute *addBytes(SCPkcs15ObjectAttributeList &templ, std::uint32_t id, const Bytes &value)
{
    SCPkcs15ObjectAttribute *a = templ.NewAttribute(static_cast<std::int32_t>(id));
    EXPECT_TRUE(a != nullptr && a->SetValue(value.data(), size32(value)));
    return a;
}

// A fatal assertion here leaves only this helper; the calling test carries on with the template as
// it is.
void addLabel(SCPkcs15ObjectAttributeList &templ, const char *label)
{
    SCPkcs15ObjectAttribute *a = templ.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_LABEL));
    ASSERT_TRUE(a != nullptr && a->SetString(label));
}

void addFlags(SCPkcs15ObjectAttributeList &templ, std::uint32_t id, std::uint32_t value, std::uint32_t mask)
{
    SCPkcs15ObjectAttribute *a = templ.NewAttribute(static_cast<std::int32_t>(id));
    ASSERT_TRUE(a != nullptr && a->SetFlagsValue(value, mask));
}

// The key and the certificate are written as files into the caller's temporary directory, under
// the same base name.
orvalis::test::OpensslCert selfSigned(orvalis::test::TempDir &dir)
{
    const auto key = orvalis::test::opensslGenKey(dir.path(), "cert", {"RSA", "-pkeyopt", "rsa_keygen_bits:1024"});
    return orvalis::test::opensslSelfSigned(dir.path(), "cert", key, {});
}

// The components of a PEM RSA key.
orvalis::test::RsaKeyParts rsaParts(const std::filesystem::path &pem)
{
    // Stays empty when the file cannot be opened, so a caller then gets components of length zero
    // along with the recorded failure.
    orvalis::test::RsaKeyParts parts;
    FILE *f = std::fopen(pem.c_str(), "r");
    EXPECT_NE(f, nullptr);
    if (f == nullptr)
        return parts;
    EVP_PKEY *key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    // The null pointer makes OpenSSL allocate the number, which is freed here after the copy.
    // BN_num_bytes counts no leading zeros, so a 1024-bit modulus gives exactly 128 bytes;
    // comparisons with card values rely on this minimal form.
    const auto get = [&](const char *name) {
        BIGNUM *bn = nullptr;
        EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &bn), 1) << name;
        Bytes out(static_cast<std::size_t>(BN_num_bytes(bn)));
        BN_bn2bin(bn, out.data());
        BN_free(bn);
        return out;
    };
    parts.n = get(OSSL_PKEY_PARAM_RSA_N);
    parts.e = get(OSSL_PKEY_PARAM_RSA_E);
    parts.d = get(OSSL_PKEY_PARAM_RSA_D);
    parts.p = get(OSSL_PKEY_PARAM_RSA_FACTOR1);
    parts.q = get(OSSL_PKEY_PARAM_RSA_FACTOR2);
    parts.dp = get(OSSL_PKEY_PARAM_RSA_EXPONENT1);
    parts.dq = get(OSSL_PKEY_PARAM_RSA_EXPONENT2);
    parts.qinv = get(OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    EVP_PKEY_free(key);
    return parts;
}

// Nothing here is unique to one object, so the same template can be used twice to get two records
// with the same label and identifier.
void certificateTemplate(SCPkcs15ObjectAttributeList &templ, const Bytes &der)
{
    templ.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_X509_CERTIFICATE);
    addLabel(templ, "Certyfikat");
    addBytes(templ, SC_PKCS15_ATTR_CERT_ID, fromHex("45"));
    addBytes(templ, SC_PKCS15_ATTR_CERT_VALUE, der);
}

// Sets no class attribute; key generation accepts the template without one. A usage of 0 leaves
// the usage attribute out altogether instead of adding an empty one.
void rsaKeyTemplate(SCPkcs15ObjectAttributeList &templ, std::uint32_t bits, std::uint32_t usage)
{
    templ.AddInt(SC_PKCS15_ATTR_RSA_MODULUS_LENGTH, bits);
    addLabel(templ, "Klucz");
    addBytes(templ, SC_PKCS15_ATTR_KEY_ID, fromHex("46"));
    if (usage != 0)
        addFlags(templ, SC_PKCS15_ATTR_KEY_USAGE, usage, 0xFFFFFFFF);
}

// Wraps the digest in a DigestInfo, signs it through the application and returns the signature cut
// to the length reported. A signing failure is recorded without stopping the caller, whose
// verification then fails too.
Bytes signWith(SCPkcs15App &app, ASNobject *key, const Bytes &digest, std::size_t length)
{
    Bytes info(64);
    // The encoder's return value becomes the size of the buffer: for SHA-256 it is a 19-byte
    // prefix plus the 32-byte digest, 51 of the 64 bytes.
    info.resize(static_cast<std::size_t>(
        scDigestInfoEncode(SC_HASH_ALGO_SHA256, digest.data(), static_cast<int>(digest.size()), info.data(), 64)));
    Bytes signature(length);
    // Passed in as the room available and read back as the number of bytes written.
    std::uint32_t outLength = size32(signature);
    EXPECT_EQ(app.SignRsa(key, 2, 0, info.data(), size32(info), signature.data(), &outLength), SC_OK);
    signature.resize(outLength);
    return signature;
}

// The files that differ between two listings.
template <class Key>
std::string changedFiles(const std::map<Key, std::string> &before, const std::map<Key, std::string> &after)
{
    // String keys are used as they are, numeric ones become four hex digits. The choice must be
    // made at compile time, because the shift in the second branch does not compile for strings.
    const auto name = [](const Key &key) {
        if constexpr (std::is_same_v<Key, std::string>)
            return key;
        else
            return toHex(Bytes{static_cast<std::uint8_t>(key >> 8), static_cast<std::uint8_t>(key)});
    };
    std::string out;
    // Additions and changes come out in key order and removals after them. The expected texts in
    // the rollback table depend on this: "2f00" sorts before "5016", and "5016" before
    // "5016/5032".
    for (const auto &[fid, content] : after) {
        const auto it = before.find(fid);
        if (it == before.end())
            out += " added " + name(fid);
        else if (it->second != content)
            out += " changed " + name(fid);
    }
    for (const auto &[fid, content] : before)
        if (after.find(fid) == after.end())
            out += " removed " + name(fid);
    return out;
}

// The files of DF 5015, and the ones a second application adds: EF(DIR)
// in the master file, its DF 5016 and the files of its structure.
std::map<std::string, std::string> withNewApplication(ClassicApplication &c)
{
    std::map<std::string, std::string> out;
    // File identifiers become text keys so that 5031 of the first application and 5016/5031 of the
    // second stay apart in one map.
    for (const auto &[fid, content] : c.files())
        out[toHex(Bytes{static_cast<std::uint8_t>(fid >> 8), static_cast<std::uint8_t>(fid)})] = content;
    if (const auto dir = pkcs15test::cardFile(c.card.card, {0x3F00, 0x2F00}))
        out["2f00"] = toHex(*dir);
    if (c.card.model().hasFile(0x5016)) {
        // A directory has no content to compare, so a fixed word stands for it and its mere
        // presence shows up as a difference.
        out["5016"] = "DF";
        // Files that cannot be read are left out, so a structure that was only partly written is
        // listed with just the files it has.
        for (std::uint16_t fid : {0x5031, 0x5032, 0x5200})
            if (const auto content = pkcs15test::cardFile(c.card.card, {0x3F00, 0x5016, fid}))
                out["5016/" + toHex(Bytes{static_cast<std::uint8_t>(fid >> 8), static_cast<std::uint8_t>(fid)})] =
                    toHex(*content);
    }
    return out;
}

// A fresh application over the same card sees what was written.
std::size_t objectsAfterReload(ClassicApplication &c, std::uint32_t objectClass)
{
    // Built over the same card and DIR record but sharing no object lists with the application
    // under test, so what it finds must have come from the card.
    SCPkcs15App fresh(&c.card.card, &c.dir);
    EXPECT_EQ(fresh.Refresh(true), SC_OK);
    SCPkcs15ObjectAttributeList templ;
    templ.AddInt(SC_PKCS15_ATTR_CLASS, objectClass);
    TypedPointerList<ASNobject> found(0);
    const ScStatus n = fresh.FindObjects(&templ, found, false);
    // FindObjects answers with a count or a negative status; a failed search is reported as zero
    // objects.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

}  // namespace

// The application has only an AODF: the certificate's CDF gets a file of
// its own below the application DF and a record in EF(ODF), so a fresh
// load finds the certificate; the certificate file holds openssl's DER.
TEST(Pkcs15NewObject, CertificateInANewDirectoryFileIsFoundAgain)
{
    orvalis::test::TempDir dir;
    const orvalis::test::OpensslCert cert = selfSigned(dir);
    ClassicApplication c;
    SCPkcs15ObjectAttributeList templ;
    certificateTemplate(templ, cert.der);
    ASNobject *record = nullptr;
    ASSERT_EQ(c.app.CreateObject(&templ, &record, 0), SC_OK);
    ASSERT_NE(record, nullptr);

    // An identifier of 0 means EF(ODF) names no such directory file. The number itself is not
    // fixed here, only that it differs from the application DF's own.
    const std::uint16_t cdf = c.odfFile("certificates");
    ASSERT_NE(cdf, 0);
    EXPECT_NE(cdf, 0x5015);
    // The record that was there before must survive the addition to EF(ODF).
    EXPECT_EQ(c.odfFile("authObjects"), 0x4401);
    const std::vector<json> certs = c.records(cdf, "X509CertificateObject");
    ASSERT_EQ(certs.size(), 1u);
    EXPECT_EQ(certs[0]["commonObjectAttributes"]["label"], "Certyfikat");
    EXPECT_EQ(certs[0]["classAttributes"]["iD"], "45");
    // The path is text in hex, so its last four characters are the file identifier: a path ending
    // in "9000" gives 0x9000.
    const std::string valuePath = certs[0]["typeAttributes"]["value"]["indirect"]["path"];
    const auto valueFile = static_cast<std::uint16_t>(std::stoul(valuePath.substr(valuePath.size() - 4), nullptr, 16));
    EXPECT_EQ(valueFile, 0x9000);
    EXPECT_EQ(c.file(valueFile), cert.der);
    EXPECT_TRUE(pkcs15test::opensslParses(*c.file(cdf)));

    EXPECT_EQ(objectsAfterReload(c, SC_PKCS15_CLASS_X509_CERTIFICATE), 1u);
    // A second certificate goes into the same CDF, EF(ODF) keeps one record of it.
    ASSERT_EQ(c.app.CreateObject(&templ, nullptr, 0), SC_OK);
    // Two records in the one CDF, while EF(ODF) still has two in all: one for the AODF and one for
    // this CDF.
    EXPECT_EQ(c.records(cdf, "X509CertificateObject").size(), 2u);
    EXPECT_EQ(c.records(0x5031, "ODFRecord").size(), 2u);
    EXPECT_EQ(objectsAfterReload(c, SC_PKCS15_CLASS_X509_CERTIFICATE), 2u);
}

// Data objects and public keys take the same way; option 0x40 builds in
// memory only; the refusals leave no record behind.
TEST(Pkcs15NewObject, DataObjectsPublicKeysAndRefusals)
{
    ClassicApplication c;
    SCPkcs15ObjectAttributeList data;
    data.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_OPAQUE_DATA_OBJECT);
    addLabel(data, "Dane");
    addBytes(data, SC_PKCS15_ATTR_DATA_VALUE, fromHex("0102030405"));
    ASSERT_EQ(c.app.CreateObject(&data, nullptr, 0), SC_OK);
    const std::uint16_t dodf = c.odfFile("dataObjects");
    ASSERT_NE(dodf, 0);
    const std::vector<json> objects = c.records(dodf, "DataObject");
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]["commonObjectAttributes"]["label"], "Dane");
    // The template gave no application name, and the record carries an empty one.
    EXPECT_EQ(objects[0]["classAttributes"]["applicationName"], "");
    EXPECT_EQ(c.file(0xA000), fromHex("0102030405"));
    EXPECT_EQ(objectsAfterReload(c, SC_PKCS15_CLASS_OPAQUE_DATA_OBJECT), 1u);

    const orvalis::test::RsaKeyParts key = orvalis::test::RsaPeer::generate(1024).parts();
    SCPkcs15ObjectAttributeList pub;
    pub.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_RSA_PUBLIC_KEY);
    addLabel(pub, "Publiczny");
    // The attribute first gets the modulus as plain bytes; it is then looked up by its identifier
    // and given the same modulus as a big integer, the form in which the exponent is set too.
    addBytes(pub, SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS, key.n)->SetType(SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS);
    SCPkcs15ObjectAttribute *n = pub.Find(SC_PKCS15_ATTR_RSA_PUBLIC_MODULUS);
    ASSERT_TRUE(n->SetBigIntValue(key.n.data(), size32(key.n)));
    SCPkcs15ObjectAttribute *e = pub.NewAttribute(SC_PKCS15_ATTR_RSA_PUBLIC_KEY_EXPONENT);
    ASSERT_TRUE(e->SetBigIntValue(key.e.data(), size32(key.e)));
    ASSERT_EQ(c.app.CreateObject(&pub, nullptr, 0), SC_OK);
    const std::uint16_t pukdf = c.odfFile("publicKeys");
    ASSERT_NE(pukdf, 0);
    const std::vector<json> keys = c.records(pukdf, "PublicKeyType");
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]["publicRSAKey"]["typeAttributes"]["modulusLength"], 1024);
    EXPECT_EQ(objectsAfterReload(c, SC_PKCS15_CLASS_RSA_PUBLIC_KEY), 1u);

    // In memory only: the record is there, the card's files are not touched.
    const auto before = c.files();
    // Reuses the data object template that was written to the card above, so the option is the
    // only difference.
    ASNobject *memoryOnly = nullptr;
    ASSERT_EQ(c.app.CreateObject(&data, &memoryOnly, SC_PKCS15_OPTION_MEMORY_ONLY), SC_OK);
    // The record belongs to one of the application's lists although nothing was written.
    EXPECT_NE(c.app.FindObjectList(memoryOnly), nullptr);
    EXPECT_EQ(c.files(), before);

    // Each row fills an empty template and names the status expected. All of them are compared
    // with the listing taken before the memory-only object, so neither that object nor a refusal
    // may have reached the card.
    const struct {
        const char *name;
        std::function<void(SCPkcs15ObjectAttributeList &)> fill;
        std::uint32_t options;
        ScStatus result;
    } refusals[] = {
        {"no class", [](SCPkcs15ObjectAttributeList &) {}, 0, SC_E_PKCS15_TEMPLATE_INCOMPLETE},
        {"secret key class", [](SCPkcs15ObjectAttributeList &t) { t.AddInt(SC_PKCS15_ATTR_CLASS, 0x01030100); }, 0,
         SC_E_PKCS15_UNSUPPORTED_TYPE},
        {"DSA public key",
         [](SCPkcs15ObjectAttributeList &t) {
             t.AddInt(SC_PKCS15_ATTR_CLASS, 0x02020100);
         },
         0, SC_E_PKCS15_TEMPLATE_INCOMPLETE},
        {"no new certificate directory file",
         [&](SCPkcs15ObjectAttributeList &t) {
             // The application has no CDF at this point, since only data objects and public keys
             // were created. A certificate would need a new directory file, which the option
             // forbids.
             t.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_X509_CERTIFICATE);
             addBytes(t, SC_PKCS15_ATTR_CERT_VALUE, fromHex("3000"));
         },
         SC_PKCS15_OPTION_NO_NEW_DIRECTORY_FILE | SC_PKCS15_OPTION_ADMIN, SC_E_PKCS15_UNSUPPORTED_OBJECT},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        SCPkcs15ObjectAttributeList templ;
        r.fill(templ);
        ASNobject *none = nullptr;
        EXPECT_EQ(c.app.CreateObject(&templ, &none, r.options), r.result);
        // The output pointer has to stay null when the call is refused.
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(c.files(), before);
    }
    // Comes last because nothing can be created afterwards. The template is one that succeeded
    // earlier, so the refusal can only come from the cleared bit.
    c.app.ClearStateBits(SC_PKCS15_APP_MODIFIABLE);
    EXPECT_EQ(c.app.CreateObject(&data, nullptr, 0), SC_E_WRITE_PROTECTED);
}

// An RSA pair generated on the card: the private key's type-4 identifier
// is openssl's SHA-1 of the modulus, its type-9999 identifier the
// RSAPublicKey, and openssl verifies a signature made with the new key.
TEST(Pkcs15RsaKeyGeneration, GeneratedPairIsDescribedAndSigns)
{
    ClassicApplication c;
    SCPkcs15ObjectAttributeList priv;
    rsaKeyTemplate(priv, 1024, PKCS15_USAGE_SIGN);
    // The public template carries the same label and key identifier as the private one, but no
    // modulus length; the length comes from the private template alone.
    SCPkcs15ObjectAttributeList pub;
    addLabel(pub, "Klucz");
    addBytes(pub, SC_PKCS15_ATTR_KEY_ID, fromHex("46"));
    ASNobject *privateRecord = nullptr;
    ASNobject *publicRecord = nullptr;
    ASSERT_EQ(c.app.GenerateRsaKeyPair(&priv, &pub, &privateRecord, &publicRecord, 0), SC_OK);
    ASSERT_NE(privateRecord, nullptr);
    ASSERT_NE(publicRecord, nullptr);

    const std::uint16_t prkdf = c.odfFile("privateKeys");
    const std::uint16_t pukdf = c.odfFile("publicKeys");
    ASSERT_NE(prkdf, 0);
    ASSERT_NE(pukdf, 0);
    const std::vector<json> keys = c.records(prkdf, "PrivateKeyType");
    ASSERT_EQ(keys.size(), 1u);
    const json &key = keys[0]["privateRSAKey"];
    EXPECT_EQ(key["typeAttributes"]["modulusLength"], 1024);
    EXPECT_EQ(key["commonObjectAttributes"]["authId"], "01");
    const json identifiers = key["subClassAttributes"]["keyIdentifiers"];
    // Exactly two identifiers are expected, one of type 4 and one of type 9999. The loop goes by
    // type, so their order does not matter.
    ASSERT_EQ(identifiers.size(), 2u);
    Bytes hash;
    Bytes publicKey;
    for (const json &id : identifiers) {
        // The value is a DER OCTET STRING in hex. Cutting four characters removes the tag 04 and
        // the length 14, which leaves the 20 bytes of the SHA-1 hash.
        if (id["idType"] == 4)
            hash = fromHex(id["idValue"].get<std::string>().substr(4));
        if (id["idType"] == 9999)
            publicKey = fromHex(id["idValue"].get<std::string>());
    }
    // The public key read back from the public key's file.
    const std::vector<json> publics = c.records(pukdf, "PublicKeyType");
    ASSERT_EQ(publics.size(), 1u);
    const std::string pubPath = publics[0]["publicRSAKey"]["typeAttributes"]["value"]["indirect"]["path"];
    const auto pubFile = static_cast<std::uint16_t>(std::stoul(pubPath.substr(pubPath.size() - 4), nullptr, 16));
    ASSERT_TRUE(c.file(pubFile).has_value());
    // The public key file and the type-9999 identifier in the private key's record must hold the
    // same bytes.
    EXPECT_EQ(*c.file(pubFile), publicKey);
    // The modulus is asked of the private record, so the hash is checked against the key the
    // application itself reports.
    SCPkcs15ObjectAttribute modulus(SC_PKCS15_ATTR_RSA_MODULUS);
    ASSERT_EQ(c.app.GetAttribute(privateRecord, &modulus), SC_OK);
    std::uint32_t length = 0;
    const std::uint8_t *n = modulus.GetBigInt(length);
    ASSERT_NE(n, nullptr);
    Bytes modulusBytes(n, n + length);
    // A big integer may carry a leading zero that keeps it positive. The hash is taken over the
    // bare 128-byte modulus, so such zeros go first.
    while (!modulusBytes.empty() && modulusBytes[0] == 0)
        modulusBytes.erase(modulusBytes.begin());
    EXPECT_EQ(hash, pkcs15test::opensslSha1(modulusBytes));
    ASSERT_TRUE(pkcs15test::opensslParses(publicKey));

    // The verifier is built from the modulus and the exponent 65537 only and knows nothing of the
    // application's own code.
    pkcs15test::OpensslRsa openssl(modulusBytes, fromHex("010001"));
    const Bytes digest = openssl.digest("sha256", "Umowa 9/2026");
    // 128 bytes is the signature length of a 1024-bit key.
    EXPECT_TRUE(openssl.verifies(digest, signWith(c.app, privateRecord, digest, 128), {"digest:sha256"}));
    EXPECT_EQ(objectsAfterReload(c, SC_PKCS15_CLASS_RSA_PRIVATE_KEY), 1u);

    // EC operations refuse an RSA key; a read-only application keeps its objects.
    Bytes out(64);
    std::uint32_t outLength = 64;
    EXPECT_EQ(c.app.SignEc(privateRecord, 0, digest.data(), 32, out.data(), &outLength), SC_E_PKCS15_WRONG_HANDLE_TYPE);
    EXPECT_EQ(c.app.DeriveEc(privateRecord, digest.data(), 32, out.data(), &outLength), SC_E_PKCS15_WRONG_HANDLE_TYPE);
    c.app.ClearStateBits(SC_PKCS15_APP_MODIFIABLE);
    // The deletion must be refused on the card as well as in memory, so a fresh load still has to
    // find the public key.
    EXPECT_EQ(c.app.DeleteObject(publicRecord, true), SC_E_WRITE_PROTECTED);
    EXPECT_EQ(objectsAfterReload(c, SC_PKCS15_CLASS_RSA_PUBLIC_KEY), 1u);
    // A null record is answered as an invalid handle even now that the application is read-only.
    ASNobject *foreign = nullptr;
    EXPECT_EQ(c.app.DeleteObject(foreign, true), SC_E_PKCS15_INVALID_HANDLE);
}

// The template checks answer before anything is created.
TEST(Pkcs15RsaKeyGeneration, TemplatesCheckedBeforeAnythingIsMade)
{
    ClassicApplication c;
    SCCardInfo info{};
    // The length limits come from the card itself, so the boundary rows keep working if the
    // model's range changes.
    c.card.card.GetCardInfo(&info);
    const auto before = c.files();
    // The rows with a length lie one bit outside each end of the card's range, or inside it with a
    // class that does not fit an RSA pair. Each fails with its own status, and no file may differ
    // afterwards.
    const struct {
        const char *name;
        std::function<void(SCPkcs15ObjectAttributeList &, SCPkcs15ObjectAttributeList &)> fill;
        ScStatus result;
    } rows[] = {
        {"no modulus length", [](auto &, auto &) {}, SC_E_PKCS15_TEMPLATE_INCOMPLETE},
        {"one bit below the card's smallest",
         [&](auto &p, auto &) { p.AddInt(SC_PKCS15_ATTR_RSA_MODULUS_LENGTH, info.minRsaBits - 1); },
         SC_E_PKCS15_INVALID_ATTR_VALUE},
        {"one bit above the card's largest",
         [&](auto &p, auto &) { p.AddInt(SC_PKCS15_ATTR_RSA_MODULUS_LENGTH, info.maxRsaBits + 1); },
         SC_E_PKCS15_INVALID_ATTR_VALUE},
        {"an EC private class",
         [](auto &p, auto &) {
             // The length is a good one here, so the class alone has to cause the refusal.
             p.AddInt(SC_PKCS15_ATTR_RSA_MODULUS_LENGTH, 1024);
             p.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_EC_PRIVATE_KEY);
         },
         SC_E_PKCS15_TEMPLATE_INCONSISTENT},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        SCPkcs15ObjectAttributeList priv;
        SCPkcs15ObjectAttributeList pub;
        r.fill(priv, pub);
        ASNobject *a = nullptr;
        ASNobject *b = nullptr;
        EXPECT_EQ(c.app.GenerateRsaKeyPair(&priv, &pub, &a, &b, 0), r.result);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(c.files(), before);
    }
    // The smallest length the card allows is taken; option 0x40 makes the records only.
    SCPkcs15ObjectAttributeList smallest;
    // Passes usage 0, so this also shows that a template without a usage attribute is accepted,
    // together with an empty public template.
    rsaKeyTemplate(smallest, info.minRsaBits, 0);
    SCPkcs15ObjectAttributeList pub;
    ASNobject *a = nullptr;
    ASNobject *b = nullptr;
    EXPECT_EQ(c.app.GenerateRsaKeyPair(&smallest, &pub, &a, &b, SC_PKCS15_OPTION_MEMORY_ONLY), SC_OK);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    // Both records exist, yet the card's files still match the listing taken at the start.
    EXPECT_EQ(c.files(), before);
}

// An RSA key from openssl genpkey imported into the card's key store
// signs; a software key is kept in a file of its own.
TEST(Pkcs15KeyImport, RsaKeyFromOpensslImportedAndUsed)
{
    orvalis::test::TempDir dir;
    const auto pem = orvalis::test::opensslGenKey(dir.path(), "import", {"RSA", "-pkeyopt", "rsa_keygen_bits:1024"});
    const orvalis::test::RsaKeyParts parts = rsaParts(pem);
    ClassicApplication c;
    SCPkcs15ObjectAttributeList templ;
    templ.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_RSA_PRIVATE_KEY);
    addLabel(templ, "Importowany");
    addBytes(templ, SC_PKCS15_ATTR_KEY_ID, fromHex("47"));
    // The order is fixed by the loop below, which gives entry i the identifier
    // SC_PKCS15_ATTR_RSA_MODULUS + i. Entry 2 is the private exponent, read back later under its
    // own name; moving an entry would store a value under the wrong attribute.
    const Bytes *values[] = {&parts.n, &parts.e, &parts.d, &parts.p, &parts.q, &parts.dp, &parts.dq, &parts.qinv};
    for (std::uint32_t i = 0; i < 8; ++i)
        ASSERT_TRUE(templ.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_MODULUS + i))
                        ->SetBigIntValue(values[i]->data(), size32(*values[i])));
    // A software key: its value lies in a file of the DF, where a fresh load reads it.
    pkcs15test::OpensslRsa openssl(parts.n, parts.e);
    const Bytes digest = openssl.digest("sha256", "Faktura 12");
    // The software key goes first, while the card has no other private key, so the search below
    // must find exactly one.
    ASSERT_EQ(c.app.CreateObject(&templ, nullptr, SC_PKCS15_OPTION_SOFTWARE_KEY), SC_OK);
    {
        // Loads a second application from the card: the exponent it returns can only come from the
        // key's file, not from the template.
        SCPkcs15App fresh(&c.card.card, &c.dir);
        ASSERT_EQ(fresh.Refresh(true), SC_OK);
        SCPkcs15ObjectAttributeList byClass;
        byClass.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_RSA_PRIVATE_KEY);
        TypedPointerList<ASNobject> found(0);
        ASSERT_EQ(fresh.FindObjects(&byClass, found, false), 1);
        SCPkcs15ObjectAttribute exponent(SC_PKCS15_ATTR_RSA_PRIVATE_EXPONENT);
        ASSERT_EQ(fresh.GetAttribute(found.GetHead(), &exponent), SC_OK);
        std::uint32_t length = 0;
        const std::uint8_t *d = exponent.GetBigInt(length);
        ASSERT_NE(d, nullptr);
        Bytes value(d, d + length);
        // The expected exponent has no leading zeros, so any in the value read are dropped before
        // the two are compared.
        while (!value.empty() && value[0] == 0)
            value.erase(value.begin());
        EXPECT_EQ(value, parts.d);
    }

    // Into the card's key store.
    ASNobject *record = nullptr;
    // The same template without the option now goes to the card's key store. Both records stay,
    // and the new one is the second in the directory file.
    ASSERT_EQ(c.app.CreateObject(&templ, &record, 0), SC_OK);
    const std::uint16_t prkdf = c.odfFile("privateKeys");
    const std::vector<json> keys = c.records(prkdf, "PrivateKeyType");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1]["privateRSAKey"]["typeAttributes"]["modulusLength"], 1024);
    // For type 4 the whole value is compared: "0414" followed by the 40 hex digits of the modulus
    // hash.
    for (const json &id : keys[1]["privateRSAKey"]["subClassAttributes"]["keyIdentifiers"]) {
        if (id["idType"] == 4) {
            EXPECT_EQ(id["idValue"].get<std::string>(), "0414" + toHex(pkcs15test::opensslSha1(parts.n)));
        }
    }
    EXPECT_TRUE(openssl.verifies(digest, signWith(c.app, record, digest, 128), {"digest:sha256"}));
    EXPECT_EQ(objectsAfterReload(c, SC_PKCS15_CLASS_RSA_PRIVATE_KEY), 2u);

    // A modulus length that does not match the modulus.
    templ.AddInt(SC_PKCS15_ATTR_RSA_MODULUS_LENGTH, 1023);
    const auto before = c.files();
    EXPECT_EQ(c.app.CreateObject(&templ, nullptr, 0), SC_E_PKCS15_TEMPLATE_INCONSISTENT);
    EXPECT_EQ(c.files(), before);
}

// A software key imported after a card key takes a file id of its own
// (not the card key's DF) and signs: the card answers 6981 to the key's
// transparent file and the value held in it signs.
TEST(Pkcs15KeyImport, SoftwareKeyAfterCardKeySigns)
{
    const orvalis::test::RsaKeyParts parts = orvalis::test::RsaPeer::generate(1024).parts();
    ClassicApplication c;
    SCPkcs15ObjectAttributeList templ;
    templ.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_RSA_PRIVATE_KEY);
    addLabel(templ, "Importowany");
    addBytes(templ, SC_PKCS15_ATTR_KEY_ID, fromHex("48"));
    // Must follow the order of the attribute identifiers, because entry i is stored under the
    // modulus identifier plus i.
    const Bytes *values[] = {&parts.n, &parts.e, &parts.d, &parts.p, &parts.q, &parts.dp, &parts.dq, &parts.qinv};
    for (std::uint32_t i = 0; i < 8; ++i)
        ASSERT_TRUE(templ.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_MODULUS + i))
                        ->SetBigIntValue(values[i]->data(), size32(*values[i])));
    pkcs15test::OpensslRsa openssl(parts.n, parts.e);
    const Bytes digest = openssl.digest("sha256", "Faktura 13");
    ASNobject *card = nullptr;
    // The card key has to come first: the point is which file identifier the software key picks
    // once the card key has taken one.
    ASSERT_EQ(c.app.CreateObject(&templ, &card, 0), SC_OK);
    ASNobject *software = nullptr;
    ASSERT_EQ(c.app.CreateObject(&templ, &software, SC_PKCS15_OPTION_SOFTWARE_KEY), SC_OK);
    const std::vector<json> keys = c.records(c.odfFile("privateKeys"), "PrivateKeyType");
    ASSERT_EQ(keys.size(), 2u);
    // Different value paths show that the two keys do not share a file, although they came from
    // one template.
    EXPECT_NE(keys[0]["privateRSAKey"]["typeAttributes"]["value"],
              keys[1]["privateRSAKey"]["typeAttributes"]["value"]);
    // Both records hold the same key, so one verifier serves both signatures; only the handle
    // decides which record signs.
    EXPECT_TRUE(openssl.verifies(digest, signWith(c.app, software, digest, 128), {"digest:sha256"}));
    EXPECT_TRUE(openssl.verifies(digest, signWith(c.app, card, digest, 128), {"digest:sha256"}));
}

// The card refuses one step of a generation, an import or a creation:
// the files of the DF are as they were; a directory file without room
// gives SC_E_NO_SPACE_ON_CARD.
TEST(Pkcs15Rollback, RefusedCardStepLeavesTheFilesAsTheyWere)
{
    // The certificate and the key parts are made once and shared by the rows, while every row gets
    // a card of its own.
    orvalis::test::TempDir dir;
    const orvalis::test::OpensslCert cert = selfSigned(dir);
    const orvalis::test::RsaKeyParts parts = orvalis::test::RsaPeer::generate(1024).parts();
    enum Operation { Certificate, Generation, Import, ImportEc, Structure };
    // The command refused: its instruction, the file last selected (0: any) and which of them.
    const struct {
        const char *name;
        Operation operation;
        std::uint8_t ins;
        std::uint16_t fid;
        // Counted from zero among the matching commands. The CDF creation row has 1 because the
        // certificate's value file is created first and takes 0.
        int occurrence;
        std::uint16_t sw;
        int times = 0;  // 0: once, twice for 6982
        // What stays changed on the card: the new application's EF(DIR) and DF
        // as the failing step leaves them.
        const char *remains = "";
    } rows[] = {
        {"certificate: value file creation 6A84", Certificate, 0xE0, 0, 0, 0x6A84},
        {"certificate: value file write 6982", Certificate, 0xD6, 0x9000, 0, 0x6982},
        {"certificate: CDF creation 6A82", Certificate, 0xE0, 0, 1, 0x6A82},
        {"certificate: CDF write 6A84", Certificate, 0xD6, 0x4402, 0, 0x6A84},
        {"certificate: ODF write 6982", Certificate, 0xD6, 0x5031, 0, 0x6982, 1},
        {"certificate: ODF write 6A84", Certificate, 0xD6, 0x5031, 0, 0x6A84},
        {"generation: key directory creation 6A84", Generation, 0xE0, 0, 0, 0x6A84},
        {"generation: key generation 6A84", Generation, 0x46, 0, 0, 0x6A84},
        {"generation: key generation 6982", Generation, 0x46, 0, 0, 0x6982},
        {"generation: public key file write 6A82", Generation, 0xD6, 0x7000, 0, 0x6A82},
        {"generation: PrKDF write 6A84", Generation, 0xD6, 0x4402, 0, 0x6A84},
        {"generation: PuKDF write 6982", Generation, 0xD6, 0x4403, 0, 0x6982},
        {"generation: PuKDF write 6A84", Generation, 0xD6, 0x4403, 0, 0x6A84},
        {"generation: ODF write 6A82", Generation, 0xD6, 0x5031, 0, 0x6A82},
        {"import: every key import 6A84", Import, 0xDA, 0, 0, 0x6A84, 99},
        {"import: every key import 6982", Import, 0xDA, 0, 0, 0x6982, 99},
        {"import: PrKDF write 6A84", Import, 0xD6, 0x4402, 0, 0x6A84},
        {"import: ODF write 6982", Import, 0xD6, 0x5031, 0, 0x6982, 1},
        {"EC import: first file creation 6A84", ImportEc, 0xE0, 0, 0, 0x6A84},
        {"EC import: value file write 6982", ImportEc, 0xD6, 0x6000, 0, 0x6982},
        {"EC import: PrKDF write 6A84", ImportEc, 0xD6, 0x4402, 0, 0x6A84},
        {"structure: master file selection 6982", Structure, 0xA4, 0x3F00, 0, 0x6982},
        {"structure: EF(DIR) creation 6A84", Structure, 0xE0, 0x2F00, 0, 0x6A84},
        // The file was created before its write was refused.
        {"structure: EF(DIR) write 6982", Structure, 0xD6, 0x2F00, 0, 0x6982, 0, " added 2f00"},
        // EF(DIR) is written before the PINs and the structure's files.
        {"structure: application DF creation 6A84", Structure, 0xE0, 0x3F00, 0, 0x6A84, 0, " added 2f00"},
        {"structure: SO PIN setting 6982", Structure, 0xDA, 0, 0, 0x6982, 99, " added 2f00 added 5016"},
        // The other files are still written; the AODF write of the PIN setting ends the call.
        {"structure: ODF creation 6A84", Structure, 0xE0, 0x5031, 0, 0x6A84, 0,
         " added 2f00 added 5016 added 5016/5032 added 5016/5200"},
        {"structure: AODF write 6A82", Structure, 0xD6, 0x5200, 0, 0x6A82, 0,
         " added 2f00 added 5016 added 5016/5200"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        ClassicApplication c;
        // Taken on the untouched card, before the interceptor is set.
        const auto before = withNewApplication(c);
        // Counts matching commands only until the first refusal.
        int seen = 0;
        // A refused 6982 is refused again after the PIN is verified anew.
        int refusals = r.times != 0 ? r.times : r.sw == 0x6982 ? 2 : 1;
        bool refused = false;
        std::uint16_t selected = 0;
        c.card.model().setInterceptor([&](const classictest::ClassicCard::Apdu &apdu)
                                          -> std::optional<classictest::ClassicCard::Reply> {
            // Remembers the last two data bytes of a selection as the current file: 3F 00 50 15
            // gives 0x5015, and shorter data leaves the old value. It runs before the match below,
            // so a row can refuse the very selection that names its file.
            if (apdu.ins == 0xA4 && apdu.data.size() >= 2)
                selected = static_cast<std::uint16_t>(apdu.data[apdu.data.size() - 2] << 8 | apdu.data.back());
            // Returning no value passes the command on to the card model. This happens for another
            // instruction, for another file, or once the refusals are used up.
            if (apdu.ins != r.ins || refusals == 0 || (r.fid != 0 && selected != r.fid))
                return std::nullopt;
            // Skips matches before the wanted one: with occurrence 1 the first match sees 0 and
            // passes, the second sees 1 and is refused. After that the counter is bypassed and
            // further matches are refused until none are left.
            if (!refused && seen++ != r.occurrence)
                return std::nullopt;
            refused = true;
            --refusals;
            return classictest::ClassicCard::Reply{{}, r.sw};
        });
        ScStatus rv = SC_OK;
        if (r.operation == Certificate) {
            SCPkcs15ObjectAttributeList templ;
    certificateTemplate(templ, cert.der);
            rv = c.app.CreateObject(&templ, nullptr, 0);
        } else if (r.operation == Generation) {
            SCPkcs15ObjectAttributeList priv;
    rsaKeyTemplate(priv, 1024, 0);
            SCPkcs15ObjectAttributeList pub;
            // The caller does not ask for the new records, so the output pointers are null.
            rv = c.app.GenerateRsaKeyPair(&priv, &pub, nullptr, nullptr, 0);
        } else if (r.operation == ImportEc) {
            // A P-256 key held in a file: its value and the curve.
            SCPkcs15ObjectAttributeList templ;
            templ.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_EC_PRIVATE_KEY);
            addBytes(templ, SC_PKCS15_ATTR_PRKEY_VALUE,
                     fromHex("021f1f1e1d1c1b1a191817161514131211100f0e0d0c0b0a090807060504030201"));
            addBytes(templ, SC_PKCS15_ATTR_PRKEY_PARAMETERS, fromHex("06082a8648ce3d030107"));
            rv = c.app.CreateObject(&templ, nullptr, 0);
        } else if (r.operation == Structure) {
            // A second application beside the one in 5015, with user and administrator PIN.
            SCPkcs15Card p15(&c.card.card);
            SCCardProfile refs;
            refs.SetRef(SC_PD_SO_PIN, classictest::kSoPinRef);
            refs.SetRef(SC_PD_USER_PIN, classictest::kUserPinRef);
            SCPkcs15App *added = nullptr;
            rv = p15.AddApplication(&added, refs, "Druga");
            // Either call may be the one that meets the refusal, so the status of the first is
            // kept if it fails. Authentication waits until the application has been added.
            if (rv == SC_OK) {
                classictest::authenticate(c.card.card);
                SCPkcs15PinPolicy user;
                SCPkcs15PinPolicy so;
                rv = p15.CommitApplication(added, "1234", &user, "87654321", &so);
            }
        } else {
            SCPkcs15ObjectAttributeList templ;
            templ.AddInt(SC_PKCS15_ATTR_CLASS, SC_PKCS15_CLASS_RSA_PRIVATE_KEY);
            const Bytes *values[] = {&parts.n, &parts.e, &parts.d, &parts.p, &parts.q, &parts.dp, &parts.dq, &parts.qinv};
            for (std::uint32_t i = 0; i < 8; ++i)
                templ.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_RSA_MODULUS + i))
                    ->SetBigIntValue(values[i]->data(), size32(*values[i]));
            rv = c.app.CreateObject(&templ, nullptr, 0);
        }
        // Removed before the card is read again: a row with 99 refusals may have some left, and
        // the lambda refers to variables of this iteration.
        c.card.model().setInterceptor(nullptr);
        // Proves that the row's command was reached, so a row whose instruction or file never
        // matches cannot pass because of some other failure.
        EXPECT_TRUE(refused);
        EXPECT_NE(rv, SC_OK);
        // No room in a directory file.
        if (r.sw == 0x6A84 && r.ins == 0xD6 && (r.fid & 0xFF00) == 0x4400) {
            // The mask selects the directory files 4402 and 4403. A 6A84 on EF(ODF), 5031, is only
            // required to fail, with no particular status.
            EXPECT_EQ(rv, SC_E_NO_SPACE_ON_CARD);
        }
        // For most rows the expected text is empty, meaning nothing was added, changed or removed.
        // The structure rows list what was finished before the refusal.
        EXPECT_EQ(changedFiles(before, withNewApplication(c)), r.remains);
    }
}

// A deleted key leaves its directory file, also when it was the file's last
// record and when its record carries its key file's path: a record that is
// still on the card is never answered as deleted.
TEST(Pkcs15ObjectDeletion, GeneratedKeysLeaveTheirDirectoryFiles)
{
    // The cases combine a public key with and without a key identifier and a private key that is
    // deleted first or kept.
    struct Case {
        const char *keyId;
        bool privateFirst;
    };
    const Case cases[] = {{nullptr, false}, {"46", false}, {nullptr, true}, {"46", true}};
    for (const Case &row : cases) {
        // A std::string must not be built from a null pointer, so a missing identifier is shown as
        // "-".
        SCOPED_TRACE(std::string(row.keyId != nullptr ? row.keyId : "-") + (row.privateFirst ? " private first" : ""));
        ClassicApplication c;
        SCPkcs15ObjectAttributeList priv;
        // Gives the private key the identifier 46, so a public key that also has 46 matches it and
        // one without an identifier does not.
        rsaKeyTemplate(priv, 1024, PKCS15_USAGE_SIGN);
        SCPkcs15ObjectAttributeList pub;
        addLabel(pub, "Klucz");
        if (row.keyId != nullptr)
            addBytes(pub, SC_PKCS15_ATTR_KEY_ID, fromHex(row.keyId));
        ASNobject *privateRecord = nullptr;
        ASNobject *publicRecord = nullptr;
        ASSERT_EQ(c.app.GenerateRsaKeyPair(&priv, &pub, &privateRecord, &publicRecord, 0), SC_OK);
        // Both directory files are looked up while their records exist, so that the same files can
        // be read after the deletions.
        const std::uint16_t prkdf = c.odfFile("privateKeys");
        const std::uint16_t pukdf = c.odfFile("publicKeys");
        // Deleting the private key must empty its own directory file and leave the public key's
        // record alone.
        if (row.privateFirst) {
            ASSERT_EQ(c.app.DeleteObject(privateRecord, true), SC_OK);
            EXPECT_TRUE(c.records(prkdf, "PrivateKeyType").empty());
            EXPECT_EQ(c.records(pukdf, "PublicKeyType").size(), 1u);
        }
        // The public key is the only record in its file, so this deletion always covers the case
        // of the last record.
        ASSERT_EQ(c.app.DeleteObject(publicRecord, true), SC_OK);
        EXPECT_TRUE(c.records(pukdf, "PublicKeyType").empty());
        EXPECT_EQ(objectsAfterReload(c, SC_PKCS15_CLASS_RSA_PUBLIC_KEY), 0u);
        // The private key has to be found by a fresh load exactly when this row did not delete it,
        // so removing the public key may not take it along.
        EXPECT_EQ(objectsAfterReload(c, SC_PKCS15_CLASS_RSA_PRIVATE_KEY), row.privateFirst ? 0u : 1u);
    }
}
