// The IAS-ECC driver's security data objects and keys through a real pcscd
// with vpcd: the IAS-ECC card model in a vpcd slot, found by the card
// factory; PIN objects, an imported RSA key that signs and deciphers, and an
// elliptic-curve key generated on the card, exported and signing, each
// checked with OpenSSL.
#include "ias_sdo_support.h"

#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/tests/pcscd_fixture.h"

#include "testsupport/key_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

using namespace iastest;
using orvalis::test::RsaPadding;
using orvalis::test::RsaPeer;

namespace {

// Runs PIN and key operations on a connected card model and has the results checked outside the
// driver. The first test creates a PIN object, then imports an RSA key made by a peer, so that the
// same peer can verify what the card signs and encrypt what it must decipher. The second lets the
// card generate its key pair, exports the public half to a file on the card, reads that file back
// and gives it to openssl to verify a signature. Both start from an InstalledCard of their own.
class IasKeysE2E : public cardtest::PcscdTest {};

const Bytes kMessage = fromHex("7061636b61676520746f207369676e");

}  // namespace

TEST_F(IasKeysE2E, PinsAndAnImportedRsaKey)
{
    InstalledCard installed;
    auto c = connectCard(installed.model);
    ASSERT_EQ(c.status, SC_OK);
    auto *card = dynamic_cast<SCCard_IAS *>(c.card);
    ASSERT_NE(card, nullptr);

    SCPinCreation record = scDefaultPinCreation();
    record.unblockReference = 0x02;
    record.unblockValue = text("11223344");
    record.unblockValueLength = 8;
    record.accessReferences[2] = 0x02;
    ASSERT_EQ(card->CreatePin(0x01, &record, text("2468"), -1, 0), SC_OK);
    EXPECT_EQ(card->VerifyPin(0x01, text("1357"), -1), SC_E_VERIFY_FAILED);
    // Without a PIN value the call reports the tries left instead of a plain status: 2, after the
    // one wrong attempt above.
    EXPECT_EQ(card->VerifyPin(0x01, nullptr, 0), 2);
    EXPECT_EQ(card->VerifyPin(0x01, text("2468"), -1), SC_OK);

    const RsaPeer peer = RsaPeer::generate(2048);
    SCCardProfile rules;
    ASSERT_EQ(card->ImportPrivateKey(crtComponents(peer.parts(), true), 0, 0x03, 0, &rules, -1, 0), SC_OK);
    const Bytes digest = orvalis::test::digest("SHA256", kMessage);
    const Bytes signature = readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return card->ComputeSignature(nullptr, 0, 0x03, 258, SC_HASH_ALGO_SHA256, digest.data(), size32(digest), out,
                                      length);
    });
    EXPECT_TRUE(peer.verify(digest, signature, RsaPadding{}));
    const Bytes sessionKey = fromHex("0f0e0d0c0b0a09080706050403020100");
    const Bytes cryptogram = peer.encrypt(sessionKey, RsaPadding{});
    const Bytes plain = readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return card->Decipher(nullptr, 0, 0x03, 2, cryptogram.data(), size32(cryptogram), out, length);
    });
    EXPECT_EQ(toHex(plain), toHex(sessionKey));
    std::uint32_t modulusLength = 0, exponentLength = 0;
    // Null buffers ask for the lengths alone, in bytes: 2048 bits are 256.
    ASSERT_EQ(card->ReadPublicKey(&modulusLength, &exponentLength, nullptr, nullptr, nullptr, 0x03), SC_OK);
    EXPECT_EQ(modulusLength, 256u);
}

TEST_F(IasKeysE2E, EllipticCurveKeyExportedAndSigning)
{
    InstalledCard installed;
    auto c = connectCard(installed.model);
    ASSERT_EQ(c.status, SC_OK);
    auto *card = dynamic_cast<SCCard_IAS *>(c.card);
    ASSERT_NE(card, nullptr);

    SCCardProfile rules;
    const Bytes oid = fromHex("2a8648ce3d030107");
    ASSERT_EQ(card->GenerateEcKeyPair(0x05, 256, 0, &rules, 0x01, oid.data(), size32(oid)), SC_OK);
    const std::uint16_t path[2] = {0x3F00, 0x5F20};
    ASSERT_EQ(card->ExportEcPublicKey(0x05, path, 2, &rules, 0, oid.data(), size32(oid)), SC_OK);
    Bytes spki(256);
    // A positive result is the number of bytes read. The buffer is larger than the file, so it is
    // cut to that count before openssl sees it.
    const ScStatus read = card->ReadFileById(0x5F20, spki.data(), size32(spki), nullptr);
    ASSERT_GT(read, 0);
    spki.resize(static_cast<std::size_t>(read));

    orvalis::test::TempDir dir;
    writeFile(dir.file("spki.der"), spki);
    const auto converted = orvalis::test::runCommand({"openssl", "pkey", "-pubin", "-inform", "DER", "-in",
                                                      dir.file("spki.der").string(), "-out",
                                                      dir.file("key.pem").string()});
    ASSERT_TRUE(converted.ok()) << converted.err;
    const Bytes digest = orvalis::test::digest("SHA256", kMessage);
    const Bytes signature = readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return card->ComputeEcdsaSignature(nullptr, 0, 0x05, digest.data(), size32(digest), out, length);
    });
    // The card gives the two 32-byte halves of the signature side by side, 64 bytes for a 256-bit
    // curve; derSignature puts them in the DER form that OpenSSL verifies.
    ASSERT_EQ(signature.size(), 64u);
    EXPECT_TRUE(orvalis::test::opensslVerifiesDigest(dir.file("key.pem"), digest, derSignature(signature), {}));
}
