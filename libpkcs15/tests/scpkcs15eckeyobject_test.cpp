// EC key objects on the IAS-ECC card model: ECDSA signatures verified with
// `openssl pkeyutl -verify`, key agreement equal to `openssl pkeyutl
// -derive`, deletion by reference, key pairs generated on the card; never
// loaded from files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "libasn/asnobjid.h"
#include "libpkcs15/scpkcs15eckeyobject.h"
#include "libsmartcard/tests/ias_sdo_support.h"
#include "libutils/src/memfile.h"
#include "libx509/ecparams.h"
#include "libx509/stdcurves.h"
#include "libx509/subpubkeyinfo.h"
#include "pkcs15_app_fake.h"
#include "pkcs15_key_card_fake.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::readFileBytes;
using orvalis::test::runCommand;
using orvalis::test::toHex;
using orvalis::test::writeFile;

constexpr std::uint8_t kKeyRef = 0x05;

SCPath pathOf(std::vector<std::uint16_t> ids)
{
    return SCPath(ids.data(), static_cast<std::uint16_t>(ids.size()));
}

// An IAS-ECC card holding a P-256 key generated on it, its public key
// exported as a SubjectPublicKeyInfo into the test's directory.
struct EcCard {
    EcCard() : key(&test.card())
    {
        SCCardProfile rules;
        const Bytes oid = fromHex("2a8648ce3d030107");
        EXPECT_EQ(test.card().GenerateEcKeyPair(kKeyRef, 256, 0, &rules, 0x01, oid.data(), 8), SC_OK);
        const std::uint16_t exported[2] = {0x3F00, 0x5F20};
        EXPECT_EQ(test.card().ExportEcPublicKey(kKeyRef, exported, 2, &rules, 0, oid.data(), 8), SC_OK);
        Bytes spki(256);
        const ScStatus read = test.card().ReadFileById(0x5F20, spki.data(), 256, nullptr);
        EXPECT_GT(read, 0);
        spki.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
        writeFile(dir.file("card.der"), spki);
        key.SetPath(pathOf({0x3F00, 0x4405}), 0, 0);
        key.SetKeyReference(kKeyRef);
    }
    std::string path(const char *name) { return dir.file(name).string(); }
    bool sent(std::uint8_t ins) const
    {
        const auto &received = test.installed.model.received();
        return std::any_of(received.begin(), received.end(), [&](const auto &r) { return r.apdu.ins == ins; });
    }

    iastest::IasCardTest test;
    orvalis::test::TempDir dir;
    SCPkcs15PrivateEcKeyObject key;
};

TEST(EcKeyObject, SignaturesVerifyWithOpenssl)
{
    EcCard card;
    std::uint32_t length = 0;
    // No record: the size of the largest curve.
    ASSERT_EQ(card.key.SignEc(0, nullptr, 32, nullptr, &length), SC_OK);
    EXPECT_EQ(length, 144u);
    EXPECT_EQ(card.key.SignEc(0, nullptr, 32, nullptr, nullptr), SC_E_BAD_PARAMS);

    for (const char *digestName : {"SHA256", "SHA384"}) {
        const Bytes hash = orvalis::test::digest(digestName, {'m', 's', 'g'});
        Bytes signature(144);
        length = 144;
        ASSERT_EQ(card.key.SignEc(0, hash.data(), static_cast<std::uint32_t>(hash.size()), signature.data(), &length),
                  SC_OK);
        ASSERT_EQ(length, 64u);
        signature.resize(length);
        writeFile(card.dir.file("hash.bin"), hash);
        writeFile(card.dir.file("sig.der"), iastest::derSignature(signature));
        const auto verified = runCommand({"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey",
                                          card.path("card.der"), "-in", card.path("hash.bin"), "-sigfile",
                                          card.path("sig.der")});
        EXPECT_TRUE(verified.ok()) << digestName << verified.out << verified.err;
    }
}

TEST(EcKeyObject, KeyAgreementEqualsOpensslDerive)
{
    EcCard card;
    ASSERT_TRUE(runCommand({"openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                            card.path("peer.pem")})
                    .ok());
    ASSERT_TRUE(runCommand({"openssl", "pkey", "-in", card.path("peer.pem"), "-pubout", "-outform", "DER", "-out",
                            card.path("peer.der")})
                    .ok());
    const Bytes peerSpki = readFileBytes(card.dir.file("peer.der"));
    // The uncompressed point closes the P-256 SubjectPublicKeyInfo.
    ASSERT_GT(peerSpki.size(), 65u);
    const Bytes point(peerSpki.end() - 65, peerSpki.end());
    Bytes secret(66);
    std::uint32_t length = 66;
    ASSERT_EQ(card.key.DeriveEc(point.data(), 65, secret.data(), &length), SC_OK);
    secret.resize(length);
    const auto derived = runCommand({"openssl", "pkeyutl", "-derive", "-inkey", card.path("peer.pem"), "-peerkey",
                                     card.path("card.der"), "-peerform", "DER"});
    ASSERT_TRUE(derived.ok()) << derived.err;
    EXPECT_EQ(toHex(secret), toHex(Bytes(derived.out.begin(), derived.out.end())));
    EXPECT_EQ(card.key.DeriveEc(point.data(), 65, secret.data(), nullptr), SC_E_BAD_PARAMS);
}

TEST(EcKeyObject, DeletedByReference)
{
    EcCard card;
    // The card addresses EC keys as files: the whole path is selected.
    card.key.SetPath(pathOf({0x3F00, 0x5F20}), 0, 0);
    ASSERT_NE(card.test.installed.model.sdo(0xBF9200u | kKeyRef), nullptr);
    ASSERT_EQ(card.key.DeleteFile(), SC_OK);
    EXPECT_EQ(card.test.installed.model.sdo(0xBF9200u | kKeyRef), nullptr);
    EXPECT_FALSE(card.sent(0xE4));
    EXPECT_EQ(card.key.GetLastStatus(), SC_E_FILE_NOT_FOUND);
}

TEST(EcKeyObject, OnlyOnIasCardsAndNeverFromFiles)
{
    pkcs15test::KeyCard fake;
    fake.card().family = SC_CARD_TYPE_CLASSIC;
    SCPkcs15PrivateEcKeyObject key(&fake.card());
    key.SetPath(pathOf({0x3F00, 0x4405}), 0, 0);
    key.SetKeyReference(3);
    Bytes buffer(64);
    std::uint32_t length = 64;
    const Bytes hash(32, 0x11);
    EXPECT_EQ(key.SignEc(0, hash.data(), 32, buffer.data(), &length), SC_E_CARD_UNSUPPORTED);
    EXPECT_EQ(key.DeriveEc(hash.data(), 32, buffer.data(), &length), SC_E_CARD_UNSUPPORTED);
    EXPECT_TRUE(fake.card().log.empty());

    MemFile file;
    EXPECT_EQ(key.Load(false), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_EQ(key.Decode(file, 0), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_EQ(key.Encode(file), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_EQ(key.GetDataSize(), SC_E_UNSUPPORTED_FEATURE);
    EXPECT_TRUE(fake.card().log.empty());

    // Without the key-as-file bit the parent DF is selected; no reference: the key file goes.
    SCPkcs15PrivateEcKeyObject unreferenced(&fake.card());
    unreferenced.SetPath(pathOf({0x3F00, 0x4405}), 0, 0);
    EXPECT_EQ(unreferenced.DeleteFile(), SC_OK);
    EXPECT_EQ(fake.card().log, (std::vector<std::string>{"select 3F00", "delete 4405"}));
    fake.card().log.clear();
    fake.card().ecCaps = SC_PKCS15_CAP_KEY_AS_FILE;
    EXPECT_EQ(key.DeleteFile(), SC_OK);
    EXPECT_EQ(fake.card().log, (std::vector<std::string>{"select 3F00/4405", "delkey 3"}));
}

// The P-256 domain in its explicit form, as the application hands it over.
void explicitP256(ECDomainParameters &out)
{
    const Bytes der = fromHex("06082a8648ce3d030107");
    ASNobjectId oid;
    ASSERT_GT(oid.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    const StandardCurve *curve = findStandardCurve(oid);
    ASSERT_NE(curve, nullptr);
    ASSERT_TRUE(specifiedDomainOfStandardCurve(curve->index, out.specified));
    out.setChosen(&out.specified);
    ASSERT_NE(out.getKeyDomain(), nullptr);
}

// An IAS-ECC card with the key file 3F00/4405 and the two halves of a pair
// to generate there, with their creation templates.
struct GenerationCard {
    explicit GenerationCard(std::uint8_t reference = 0x81) : app(&test.card()), key(&test.card()), pub(&test.card())
    {
        EXPECT_EQ(test.card().SelectFileById(0x3F00, nullptr), SC_OK);
        EXPECT_EQ(test.card().CreateBinaryFile(16, 0x4405, SC_LIFE_CYCLE_ACTIVATED, 0, &rules, nullptr), SC_OK);
        for (SCPkcs15EcKeyObject *half : {static_cast<SCPkcs15EcKeyObject *>(&key),
                                          static_cast<SCPkcs15EcKeyObject *>(&pub)}) {
            half->SetPkcs15App(&app);
            half->SetPath(pathOf({0x3F00, 0x4405}), 0, 0);
            half->SetCreationTemplate(0, 0, &rules);
        }
        key.SetKeyReference(reference);
        explicitP256(domain);
        test.forget();
    }
    std::string path(const char *name) { return dir.file(name).string(); }

    iastest::IasCardTest test;
    orvalis::test::TempDir dir;
    SCCardProfile rules;
    pkcs15test::FakeApp app;
    SCPkcs15PrivateEcKeyObject key;
    SCPkcs15PublicEcKeyObject pub;
    ECDomainParameters domain{0x30};
};

TEST(EcKeyObject, GeneratedPairSignsAndItsPointVerifies)
{
    GenerationCard card;
    ASSERT_EQ(SCPkcs15PrivateEcKeyObject::GenerateEcKeyPair(&card.key, &card.pub, card.domain), SC_OK);
    EXPECT_NE(card.test.model().sdo(0xBF9201u), nullptr);
    EXPECT_TRUE(card.key.IsLocal());
    EXPECT_TRUE(card.key.IsCardKey());
    EXPECT_EQ(card.key.GetState() & (SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_MODIFIED), SC_PKCS15_STATE_LOADED);
    EXPECT_TRUE(card.pub.IsLocal());
    EXPECT_EQ(card.pub.GetValueForm(), SC_PKCS15_VALUE_SPKI_IMPLICIT);
    EXPECT_EQ(card.pub.GetState() & (SC_PKCS15_STATE_LOADED | SC_PKCS15_STATE_MODIFIED), SC_PKCS15_STATE_LOADED);
    // Key reference 0x81: the public key's path ends in 0x8181.
    EXPECT_TRUE(card.pub.GetPath().IsEqual(std::vector<std::uint16_t>{0x3F00, 0x4405, 0x8181}.data(), 3));
    EXPECT_EQ(card.pub.Value().getKeyBits(), 256);

    // The point read back is the partner of the key that signs on the card.
    ASNobjectId oid;
    const Bytes der = fromHex("06082a8648ce3d030107");
    ASSERT_GT(oid.readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    SubPubKeyInfo info;
    std::vector<std::uint8_t> spki;
    ASSERT_TRUE(info.setECKey(card.pub.Value(), &oid));
    ASSERT_GT(info.encode(spki), 0);
    writeFile(card.dir.file("generated.der"), Bytes(spki.begin(), spki.end()));
    const Bytes hash = orvalis::test::digest("SHA256", {'g', 'e', 'n'});
    Bytes signature(64);
    std::uint32_t length = 64;
    ASSERT_EQ(card.key.SignEc(0, hash.data(), 32, signature.data(), &length), SC_OK);
    ASSERT_EQ(length, 64u);
    writeFile(card.dir.file("hash.bin"), hash);
    writeFile(card.dir.file("sig.der"), iastest::derSignature(signature));
    const auto verified =
        runCommand({"openssl", "pkeyutl", "-verify", "-pubin", "-keyform", "DER", "-inkey", card.path("generated.der"),
                    "-in", card.path("hash.bin"), "-sigfile", card.path("sig.der")});
    EXPECT_TRUE(verified.ok()) << verified.out << verified.err;

    // Without a public part only the private key is generated.
    GenerationCard alone(0x02);
    ASSERT_EQ(SCPkcs15PrivateEcKeyObject::GenerateEcKeyPair(&alone.key, nullptr, alone.domain), SC_OK);
    EXPECT_NE(alone.test.model().sdo(0xBF9202u), nullptr);
    EXPECT_TRUE(alone.pub.GetPath().IsEqual(std::vector<std::uint16_t>{0x3F00, 0x4405}.data(), 2));
}

TEST(EcKeyObject, GenerationRefusals)
{
    struct Case {
        const char *name;
        std::function<void(GenerationCard &)> setup;
        ScStatus expected;
    };
    const std::vector<Case> cases = {
        {"no template", [](GenerationCard &c) { c.key.SetCreationTemplate(0, 0, nullptr); }, SC_E_BAD_USAGE},
        {"no access flags",
         [](GenerationCard &c) { c.key.SetCreationTemplate(0, SC_PKCS15_ACCESS_NOT_SET, &c.rules); }, SC_E_BAD_USAGE},
        {"public part without template", [](GenerationCard &c) { c.pub.SetCreationTemplate(0, 0, nullptr); },
         SC_E_BAD_USAGE},
        {"reference 0", [](GenerationCard &c) { c.key.SetKeyReference(0); }, SC_E_BAD_USAGE},
        {"no reference", [](GenerationCard &c) { c.key.SetKeyReference(0xFF); }, SC_E_BAD_USAGE},
        {"short key path", [](GenerationCard &c) { c.key.SetPath(pathOf({0x3F00}), 0, 0); }, SC_E_BAD_USAGE},
        {"short public path", [](GenerationCard &c) { c.pub.SetPath(pathOf({0x3F00}), 0, 0); }, SC_E_BAD_USAGE},
        {"missing key file", [](GenerationCard &c) { c.key.SetPath(pathOf({0x3F00, 0x4406}), 0, 0); },
         SC_E_FILE_NOT_FOUND},
    };
    for (const Case &test : cases) {
        GenerationCard card;
        test.setup(card);
        EXPECT_EQ(SCPkcs15PrivateEcKeyObject::GenerateEcKeyPair(&card.key, &card.pub, card.domain), test.expected)
            << test.name;
        EXPECT_EQ(card.test.model().sdo(0xBF9201u), nullptr) << test.name;
        EXPECT_FALSE(card.key.IsLocal()) << test.name;
        EXPECT_FALSE(card.pub.IsLocal()) << test.name;
    }

    // Other cards: no on-card EC generation, then another family.
    pkcs15test::KeyCard fake;
    pkcs15test::FakeApp app(&fake.card());
    SCCardProfile rules;
    SCPkcs15PrivateEcKeyObject key(&fake.card());
    key.SetPkcs15App(&app);
    key.SetPath(pathOf({0x3F00, 0x4405}), 0, 0);
    key.SetCreationTemplate(0, 0, &rules);
    key.SetKeyReference(3);
    ECDomainParameters domain(0x30);
    explicitP256(domain);
    fake.card().family = SC_CARD_TYPE_IAS_ECC;
    EXPECT_EQ(SCPkcs15PrivateEcKeyObject::GenerateEcKeyPair(&key, nullptr, domain), SC_E_UNSUPPORTED_FEATURE);
    fake.card().ecCaps = SC_PKCS15_CAP_EC_GENERATION;
    fake.card().family = SC_CARD_TYPE_CLASSIC;
    EXPECT_EQ(SCPkcs15PrivateEcKeyObject::GenerateEcKeyPair(&key, nullptr, domain), SC_E_BAD_USAGE);
    EXPECT_TRUE(fake.card().log.empty());

    // A caller's fault ends in the assertion exception.
    EXPECT_ANY_THROW(SCPkcs15PrivateEcKeyObject::GenerateEcKeyPair(nullptr, nullptr, domain));
    SCPkcs15PrivateEcKeyObject orphan(&fake.card());
    EXPECT_ANY_THROW(SCPkcs15PrivateEcKeyObject::GenerateEcKeyPair(&orphan, nullptr, domain));
}

TEST(EcKeyObject, KeyInformationIsCopied)
{
    SCPkcs15PublicEcKeyObject key(nullptr);
    ASNinteger reference;
    reference.setUint64(7);
    ASSERT_TRUE(key.SetKeyInfo(&reference));
    reference.setUint64(9);
    ASNinteger out;
    ASSERT_TRUE(key.GetKeyInfo(out));
    EXPECT_TRUE(out.equalsUint64(7));
    ASSERT_TRUE(key.SetKeyInfo(nullptr));
    EXPECT_FALSE(key.GetKeyInfo(out));
    EXPECT_EQ(key.GetKeyKind(), 1);
}

}  // namespace
