// DSA and EC P-256 keys from openssl genpkey imported onto the ClassIC
// card model as keys held in files: the records read by the Python reader
// (domain parameters, the type-4 identifier of y or of Q's X coordinate),
// the key file holding the private value, which signs a digest openssl
// verifies with its own key; bad templates create nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "larbg/larbghashiso18031.h"
#include "libpkcs15/scpkcs15status.h"
#include "libx509/dsaprvkey.h"
#include "libx509/ecprvkey.h"
#include "pkcs15_classic_app.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using nlohmann::json;
using pkcs15test::Bytes;
using pkcs15test::ClassicApplication;
using pkcs15test::fromHex;
using pkcs15test::size32;
using pkcs15test::toHex;

// The object identifier 1.2.840.10045.3.1.7 with its tag and length. It serves as valid EC
// parameters and, in the refusal table, as something that can't be a DSA domain.
const Bytes kP256 = fromHex("06082a8648ce3d030107");



// A DER INTEGER of an unsigned magnitude.
Bytes derInteger(Bytes magnitude)
{
    // A DER INTEGER is signed, so a set top bit needs a zero octet in front: 9F becomes 02 02 00
    // 9F, while 12 stays 02 01 12. An empty magnitude becomes zero, 02 01 00. Leading zeros aren't
    // removed, so callers pass a magnitude without them.
    if (magnitude.empty() || (magnitude[0] & 0x80) != 0)
        magnitude.insert(magnitude.begin(), 0x00);
    return asntest::tlv(0x02, magnitude);
}

// The first DER element of a directory file.
Bytes firstElement(const Bytes &file)
{
    std::size_t header = 2;
    std::size_t length = file.size() > 1 ? file[1] : 0;
    // In the long form the low seven bits count the length octets that follow: for 30 82 01 2C, n
    // is 2, the length 300 and the header four octets.
    if (length & 0x80) {
        const std::size_t n = length & 0x7F;
        length = 0;
        for (std::size_t i = 0; i < n && 2 + i < file.size(); ++i)
            length = (length << 8) | file[2 + i];
        header += n;
    }
    // The end is limited to the size of the file, so a cut-off element returns what is there and
    // an empty file returns nothing.
    return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), header + length)));
}

// Owns the key it reads and frees it in the destructor, so an instance is used in place and not
// copied.
struct OpensslKey {
    explicit OpensslKey(const std::filesystem::path &pem) : path(pem)
    {
        FILE *f = std::fopen(pem.c_str(), "r");
        EXPECT_NE(f, nullptr);
        if (f != nullptr) {
            key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
            std::fclose(f);
        }
        EXPECT_NE(key, nullptr);
    }
    ~OpensslKey() { EVP_PKEY_free(key); }
    Bytes number(const char *name) const
    {
        // Starting from null makes OpenSSL allocate the number, which is why it is freed here.
        // BN_num_bytes counts no leading zeros, so a small private value may come out shorter than
        // its field; that is also the minimal form derInteger needs.
        BIGNUM *bn = nullptr;
        EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &bn), 1) << name;
        Bytes out(static_cast<std::size_t>(BN_num_bytes(bn)));
        BN_bn2bin(bn, out.data());
        // The number may be a private value, so its memory is wiped as it is freed.
        BN_clear_free(bn);
        return out;
    }
    Bytes octets(const char *name) const
    {
        std::size_t length = 0;
        // The first call, without a buffer, asks for the length alone; the second fills a buffer
        // of that size.
        EXPECT_EQ(EVP_PKEY_get_octet_string_param(key, name, nullptr, 0, &length), 1) << name;
        Bytes out(length);
        EXPECT_EQ(EVP_PKEY_get_octet_string_param(key, name, out.data(), out.size(), &length), 1) << name;
        return out;
    }
    std::filesystem::path path;
    EVP_PKEY *key = nullptr;
};

// The file the record's value path names.
std::uint16_t valueFileOf(const json &typeAttributes)
{
    const std::string path = typeAttributes["value"]["indirect"]["path"];
    // The last four hex digits of the path are the identifier of the file itself: a path ending in
    // "4401" gives 0x4401. The path must have at least four digits.
    return static_cast<std::uint16_t>(std::stoul(path.substr(path.size() - 4), nullptr, 16));
}

Bytes keyHashOf(const json &key)
{
    // Picks the identifier of type 4. Its value is itself a DER OCTET STRING in hex, so the first
    // four digits, the tag and length 04 14 of a 20-octet hash, are skipped. Without such an
    // identifier the result is empty and the caller's comparison fails.
    for (const json &id : key["subClassAttributes"]["keyIdentifiers"])
        if (id["idType"] == 4)
            return fromHex(id["idValue"].get<std::string>().substr(4));
    return {};
}

void addDer(SCPkcs15ObjectAttributeList &templ, std::uint32_t id, const Bytes &value)
{
    SCPkcs15ObjectAttribute *a = templ.NewAttribute(static_cast<std::int32_t>(id));
    // A fatal assertion in a void helper leaves just the helper. The test goes on, though it is
    // already marked as failed.
    ASSERT_TRUE(a != nullptr && a->SetValue(value.data(), size32(value)));
}

// Puts in what the key templates here have in common: class, label and key identifier. The value
// and the parameters are left to the test, so a refused template differs in those alone.
void keyTemplate(SCPkcs15ObjectAttributeList &templ, std::uint32_t objectClass, const char *id)
{
    templ.AddInt(SC_PKCS15_ATTR_CLASS, objectClass);
    SCPkcs15ObjectAttribute *label = templ.NewAttribute(static_cast<std::int32_t>(SC_PKCS15_ATTR_LABEL));
    ASSERT_TRUE(label != nullptr && label->SetString("Importowany"));
    addDer(templ, SC_PKCS15_ATTR_KEY_ID, fromHex(id));
}

// A signature of a digest (openssl's `hash`) made by `sign` is one openssl
// verifies with the key in `pem`.
void expectOpensslVerifies(orvalis::test::TempDir &dir, const std::filesystem::path &pem, const std::string &hash,
                           const std::function<bool(const Bytes &, DSASignature &, LaRbg &)> &sign)
{
    const std::string message = "Umowa 7/2026";
    // openssl hashes the message itself, so the digest to be signed doesn't depend on the library
    // under test. The result is 20 octets for sha1 and 32 for sha256, the lengths the callers pass
    // to signDigest.
    const std::string digestText = orvalis::test::runChecked({"openssl", "dgst", "-" + hash, "-binary"}, message);
    const Bytes digest(digestText.begin(), digestText.end());
    LaRbgHashIso18031 rbg;
    // A fixed 32-octet seed makes the generator's output the same in each run. The signatures
    // still differ between runs, because the keys are newly generated.
    const Bytes seed = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    rbg.init(seed.data(), size32(seed));
    DSASignature signature;
    ASSERT_TRUE(sign(digest, signature, rbg));
    std::vector<std::uint8_t> signatureDer;
    // openssl expects the signature as DER, the SEQUENCE of r and s, so the object is encoded
    // before it goes into the file.
    ASSERT_GT(signature.encode(signatureDer), 0);
    const auto signatureFile = dir.path() / "signature";
    const auto messageFile = dir.path() / "message";
    orvalis::test::writeFile(signatureFile, Bytes(signatureDer.begin(), signatureDer.end()));
    orvalis::test::writeFile(messageFile, Bytes(message.begin(), message.end()));
    // openssl gets the message, not the digest, and hashes it again. A signature that doesn't
    // verify makes the command fail, which surfaces here as an exception.
    EXPECT_NO_THROW(orvalis::test::runChecked({"openssl", "dgst", "-" + hash, "-prverify", pem.string(), "-signature",
                                               signatureFile.string(), messageFile.string()}));
}

}  // namespace

// A DSA key given by p, q and g, and again by its X9.42 domain parameters.
TEST(Pkcs15KeyImport, DsaKeyFromOpensslKeptInItsFile)
{
    orvalis::test::TempDir dir;
    const auto params = dir.path() / "dsa.params";
    const auto pem = dir.path() / "dsa.pem";
    // The parameters come first and the key is generated from them in a second step. A q of 160
    // bits has the length of the SHA-1 digest signed below.
    orvalis::test::runChecked({"openssl", "genpkey", "-genparam", "-algorithm", "DSA", "-pkeyopt",
                               "dsa_paramgen_bits:1024", "-pkeyopt", "dsa_paramgen_q_bits:160", "-out",
                               params.string()});
    orvalis::test::runChecked({"openssl", "genpkey", "-paramfile", params.string(), "-out", pem.string()});
    const OpensslKey key(pem);
    const Bytes p = key.number(OSSL_PKEY_PARAM_FFC_P);
    const Bytes q = key.number(OSSL_PKEY_PARAM_FFC_Q);
    const Bytes g = key.number(OSSL_PKEY_PARAM_FFC_G);
    const Bytes x = key.number(OSSL_PKEY_PARAM_PRIV_KEY);
    const Bytes y = key.number(OSSL_PKEY_PARAM_PUB_KEY);

    ClassicApplication c;
    SCPkcs15ObjectAttributeList byParts;
    keyTemplate(byParts, SC_PKCS15_CLASS_DSA_PRIVATE_KEY, "51");
    // The private value goes in as a complete DER INTEGER, whereas p, q and g below are set as
    // bare magnitudes.
    addDer(byParts, SC_PKCS15_ATTR_PRKEY_VALUE, derInteger(x));
    byParts.NewAttribute(SC_PKCS15_ATTR_DSA_P)->SetBigIntValue(p.data(), size32(p));
    byParts.NewAttribute(SC_PKCS15_ATTR_DSA_Q)->SetBigIntValue(q.data(), size32(q));
    byParts.NewAttribute(SC_PKCS15_ATTR_DSA_G)->SetBigIntValue(g.data(), size32(g));
    ASNobject *record = nullptr;
    ASSERT_EQ(c.app.CreateObject(&byParts, &record, 0), SC_OK);
    ASSERT_NE(record, nullptr);

    SCPkcs15ObjectAttributeList byDomain;
    keyTemplate(byDomain, SC_PKCS15_CLASS_DSA_PRIVATE_KEY, "52");
    addDer(byDomain, SC_PKCS15_ATTR_PRKEY_VALUE, derInteger(x));
    // The X9.42 order is p, g, q, not the p, q, g of the separate attributes. Swapping the last
    // two would still be well-formed DER, but with the wrong numbers for g and q.
    const Bytes domain = asntest::tlv(0x30, pkcs15test::cat({derInteger(p), derInteger(g), derInteger(q)}));
    addDer(byDomain, SC_PKCS15_ATTR_PRKEY_PARAMETERS, domain);
    // The record pointer is optional: null is accepted when the caller doesn't need the new
    // object.
    ASSERT_EQ(c.app.CreateObject(&byDomain, nullptr, 0), SC_OK);

    const std::vector<json> keys = c.records(c.odfFile("privateKeys"), "PrivateKeyType");
    ASSERT_EQ(keys.size(), 2u);
    for (const json &record : keys) {
        SCOPED_TRACE(record.dump());
        const json &dsa = record["privateDSAKey"];
        // Neither template contains y. The identifier matches the hash of openssl's y, so the
        // import has to work it out from x and the domain.
        EXPECT_EQ(keyHashOf(dsa), pkcs15test::opensslSha1(y));
        EXPECT_EQ(dsa["classAttributes"]["native"], false);
        EXPECT_TRUE(dsa["typeAttributes"]["keyInfo"]["paramsAndOps"]["parameters"].contains("q"));
        const auto value = c.file(valueFileOf(dsa["typeAttributes"]));
        ASSERT_TRUE(value.has_value());
        // The file holds exactly the INTEGER and nothing after it; fill octets would break this
        // comparison.
        EXPECT_EQ(*value, derInteger(x));
        EXPECT_TRUE(pkcs15test::opensslParses(*value));
    }
    // The two records must name different files. If the second import reused the first one's file,
    // the checks above would still pass, since both keys have the same x.
    EXPECT_NE(keys[0]["privateDSAKey"]["typeAttributes"]["value"],
              keys[1]["privateDSAKey"]["typeAttributes"]["value"]);
    // The value the card holds signs with the domain; openssl verifies with its own key.
    {
        const Bytes stored = *c.file(valueFileOf(keys[0]["privateDSAKey"]["typeAttributes"]));
        DSAPrivateKey signer;
        ASNinteger value;
        ASNinteger part;
        // readFrom returns the number of octets it used, so equality with the size shows that the
        // whole file is one INTEGER.
        ASSERT_EQ(value.readFrom(stored.data(), static_cast<int>(stored.size()), 0), static_cast<int>(stored.size()));
        signer.setPrivateValue(value);
        ASSERT_EQ(part.setUnsigned(p.data(), static_cast<int>(p.size())), 1);
        signer.setP(part);
        ASSERT_EQ(part.setUnsigned(q.data(), static_cast<int>(q.size())), 1);
        signer.setQ(part);
        ASSERT_EQ(part.setUnsigned(g.data(), static_cast<int>(g.size())), 1);
        signer.setG(part);
        // The signer has been given x and the domain but no y, so the public value has to be in
        // place before it signs.
        ASSERT_TRUE(signer.ensurePublicValue());
        expectOpensslVerifies(dir, pem, "sha1", [&](const Bytes &digest, DSASignature &signature, LaRbg &rbg) {
            // Success is 0 here, while the EC signDigest further down returns 1, and the two take
            // their arguments in a different order.
            return signer.signDigest(digest.data(), 20, 1, signature, &rbg) == 0;
        });
    }
    // Both records carry the X9.42 domain (p, g, q) as given.
    const Bytes prkdf = *c.file(c.odfFile("privateKeys"));
    const auto first = std::search(prkdf.begin(), prkdf.end(), domain.begin(), domain.end());
    ASSERT_NE(first, prkdf.end());
    // The second search starts one octet after the first match, so it can't find the same copy
    // again; a hit means that the domain is there twice, once for each record.
    EXPECT_NE(std::search(first + 1, prkdf.end(), domain.begin(), domain.end()), prkdf.end());
    // Only the first record is passed on, because the file goes on after it and openssl is to see
    // a single element.
    EXPECT_TRUE(pkcs15test::opensslParses(firstElement(prkdf)));
}

// An EC P-256 key: its record names the curve, its identifier is the hash
// of Q's X coordinate, and the value its file holds signs.
TEST(Pkcs15KeyImport, EcKeyFromOpensslKeptInItsFileAndSigns)
{
    orvalis::test::TempDir dir;
    const auto pem = orvalis::test::opensslGenKey(dir.path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
    const OpensslKey key(pem);
    const Bytes d = key.number(OSSL_PKEY_PARAM_PRIV_KEY);
    const Bytes point = key.octets(OSSL_PKEY_PARAM_ENCODED_PUBLIC_KEY);
    // The uncompressed form is 04, then X and Y of 32 octets each. The size is asserted because X
    // is cut out below by fixed offsets, 1 to 33.
    ASSERT_EQ(point.size(), 65u);

    ClassicApplication c;
    SCPkcs15ObjectAttributeList templ;
    keyTemplate(templ, SC_PKCS15_CLASS_EC_PRIVATE_KEY, "53");
    // The template gives the private value and the curve but no public point, so the identifier
    // checked below requires Q to be computed during the import.
    addDer(templ, SC_PKCS15_ATTR_PRKEY_VALUE, derInteger(d));
    addDer(templ, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256);
    ASNobject *record = nullptr;
    ASSERT_EQ(c.app.CreateObject(&templ, &record, 0), SC_OK);

    const std::vector<json> keys = c.records(c.odfFile("privateKeys"), "PrivateKeyType");
    ASSERT_EQ(keys.size(), 1u);
    const json &ec = keys[0]["privateECKey"];
    EXPECT_EQ(keyHashOf(ec), pkcs15test::opensslSha1(Bytes(point.begin() + 1, point.begin() + 33)));
    EXPECT_EQ(ec["classAttributes"]["native"], false);
    const json &keyInfo = ec["typeAttributes"]["keyInfo"]["paramsAndOps"];
    EXPECT_EQ(keyInfo["parameters"]["named"], "1.2.840.10045.3.1.7");
    // The record names the curve but leaves out the list of supported operations altogether.
    EXPECT_FALSE(keyInfo.contains("supportedOperations"));
    const auto value = c.file(valueFileOf(ec["typeAttributes"]));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, derInteger(d));

    // The value read back from the card signs; openssl verifies with its own key.
    ECPrivateKey signer;
    ASNinteger stored;
    ASSERT_EQ(stored.readFrom(value->data(), static_cast<int>(value->size()), 0), static_cast<int>(value->size()));
    ASNoctstr magnitude;
    Bytes unsignedValue(stored.valueData(), stored.valueData() + stored.length);
    // The file holds a signed INTEGER, but an EC private key is an OCTET STRING of the magnitude.
    // Leading zeros are dropped, 00 9F becoming 9F, and the loop keeps at least one octet so that
    // a value of zero isn't left empty.
    while (unsignedValue.size() > 1 && unsignedValue[0] == 0)
        unsignedValue.erase(unsignedValue.begin());
    ASSERT_EQ(magnitude.setValue(unsignedValue.data(), static_cast<int>(unsignedValue.size())), 1);
    ASSERT_TRUE(signer.setPrivateKey(magnitude));
    ASSERT_EQ(signer.parameters.readFrom(kP256.data(), static_cast<int>(kP256.size()), 0),
              static_cast<int>(kP256.size()));
    // The parameters were read straight into the member, which leaves the presence flag to be set
    // by hand.
    signer.parametersPresent = true;
    expectOpensslVerifies(dir, pem, "sha256", [&](const Bytes &digest, DSASignature &signature, LaRbg &rbg) {
        return signer.signDigest(digest.data(), 32, &rbg, signature) == 1;
    });

    // Option 0x40 builds the record only.
    const auto before = c.files();
    ASNobject *memoryOnly = nullptr;
    ASSERT_EQ(c.app.CreateObject(&templ, &memoryOnly, SC_PKCS15_OPTION_MEMORY_ONLY), SC_OK);
    EXPECT_NE(memoryOnly, nullptr);
    // The same template is used again, this time without touching the card: a record comes back,
    // yet the files are the same as before the call, so neither a key file nor a directory entry
    // was written.
    EXPECT_EQ(c.files(), before);
}

// Templates the imports refuse, before anything reaches the card.
TEST(Pkcs15KeyImport, DsaAndEcTemplatesRefused)
{
    ClassicApplication c;
    const Bytes value = derInteger(fromHex("1234567890abcdef"));
    // A 1024-bit prime, 128 octets with the top bit set, so derInteger puts a zero octet in front
    // of it.
    const Bytes p = fromHex(
        "fd7f53811d75122952df4a9c2eece4e7f611b7523cef4400c31e3f80b6512669455d402251fb593d8d58fabfc5f5ba30"
        "f6cb9b556cd7813b801d346ff26660b76b9950a5a49f9fe8047b1022c24fbba9d7feb7c61bf83b57e7c6a8a6150f04fb"
        "83f6d3c51ec3023554135a169132f675f3ae2b61d72aeff22203199dd14801c7");
    // Two results are told apart: a template that lacks a needed attribute is incomplete, while
    // one that has it with unusable content has an invalid value.
    const struct {
        const char *name;
        std::uint32_t objectClass;
        std::function<void(SCPkcs15ObjectAttributeList &)> fill;
        ScStatus result;
    } rows[] = {
        {"DSA without its value", SC_PKCS15_CLASS_DSA_PRIVATE_KEY,
         [&](auto &t) { addDer(t, SC_PKCS15_ATTR_PRKEY_PARAMETERS, asntest::tlv(0x30, derInteger(p))); },
         SC_E_PKCS15_TEMPLATE_INCOMPLETE},
        {"DSA without q", SC_PKCS15_CLASS_DSA_PRIVATE_KEY,
         [&](auto &t) {
             addDer(t, SC_PKCS15_ATTR_PRKEY_VALUE, value);
             t.NewAttribute(SC_PKCS15_ATTR_DSA_P)->SetBigIntValue(p.data(), size32(p));
             // The first four octets of p stand in for g. It only has to be present, since the
             // missing q decides the result.
             t.NewAttribute(SC_PKCS15_ATTR_DSA_G)->SetBigIntValue(p.data(), 4);
         },
         SC_E_PKCS15_TEMPLATE_INCOMPLETE},
        {"DSA with an empty p", SC_PKCS15_CLASS_DSA_PRIVATE_KEY,
         [&](auto &t) {
             addDer(t, SC_PKCS15_ATTR_PRKEY_VALUE, value);
             // The attribute exists but was never given a value, so this counts as an invalid
             // value and not as an incomplete template.
             t.NewAttribute(SC_PKCS15_ATTR_DSA_P);
             t.NewAttribute(SC_PKCS15_ATTR_DSA_Q)->SetBigIntValue(p.data(), 20);
             t.NewAttribute(SC_PKCS15_ATTR_DSA_G)->SetBigIntValue(p.data(), 4);
         },
         SC_E_PKCS15_INVALID_ATTR_VALUE},
        {"DSA domain that is no X9.42 domain", SC_PKCS15_CLASS_DSA_PRIVATE_KEY,
         [&](auto &t) {
             addDer(t, SC_PKCS15_ATTR_PRKEY_VALUE, value);
             addDer(t, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256);
         },
         SC_E_PKCS15_INVALID_ATTR_VALUE},
        {"DSA value that is no INTEGER", SC_PKCS15_CLASS_DSA_PRIVATE_KEY,
         [&](auto &t) {
             // 04 01 FF is well-formed DER, but an OCTET STRING. The domain beside it has the
             // right shape, p, g = 2 and q = 7, so the refusal falls on the private value.
             addDer(t, SC_PKCS15_ATTR_PRKEY_VALUE, fromHex("0401ff"));
             addDer(t, SC_PKCS15_ATTR_PRKEY_PARAMETERS,
                    asntest::tlv(0x30, pkcs15test::cat({derInteger(p), derInteger(fromHex("02")),
                                                        derInteger(fromHex("07"))})));
         },
         SC_E_PKCS15_INVALID_ATTR_VALUE},
        {"EC without parameters", SC_PKCS15_CLASS_EC_PRIVATE_KEY,
         [&](auto &t) { addDer(t, SC_PKCS15_ATTR_PRKEY_VALUE, value); }, SC_E_PKCS15_TEMPLATE_INCOMPLETE},
        {"EC without its value", SC_PKCS15_CLASS_EC_PRIVATE_KEY,
         [&](auto &t) { addDer(t, SC_PKCS15_ATTR_PRKEY_PARAMETERS, kP256); }, SC_E_PKCS15_TEMPLATE_INCOMPLETE},
        {"EC parameters that do not decode", SC_PKCS15_CLASS_EC_PRIVATE_KEY,
         [&](auto &t) {
             addDer(t, SC_PKCS15_ATTR_PRKEY_VALUE, value);
             // A SEQUENCE holding just the INTEGER 1: it starts like explicit curve parameters but
             // has nothing of the field, the curve or the base point.
             addDer(t, SC_PKCS15_ATTR_PRKEY_PARAMETERS, fromHex("3003020101"));
         },
         SC_E_PKCS15_INVALID_ATTR_VALUE},
        {"EC on an unknown curve", SC_PKCS15_CLASS_EC_PRIVATE_KEY,
         [&](auto &t) {
             addDer(t, SC_PKCS15_ATTR_PRKEY_VALUE, value);
             addDer(t, SC_PKCS15_ATTR_PRKEY_PARAMETERS, fromHex("06032a0304"));
         },
         SC_E_PKCS15_INVALID_ATTR_VALUE},
    };
    // The files are recorded once, and the rows share one card, so a file left by a refused
    // template would show in its own row and in those after it.
    const auto before = c.files();
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        SCPkcs15ObjectAttributeList templ;
        keyTemplate(templ, r.objectClass, "54");
        r.fill(templ);
        ASNobject *none = nullptr;
        EXPECT_EQ(c.app.CreateObject(&templ, &none, 0), r.result);
        // `none` is new in each row and must still be null, so no record is handed out together
        // with an error.
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(c.files(), before);
    }
}
