// The CosmopolIC driver through a real pcscd with the vpcd virtual reader:
// the CosmopolIC card model plays the card, T=0 and T=1.
#include "cosmopolic_card_support.h"
#include "pcscd_fixture.h"

#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"

#include "testsupport/openssl_oracle.h"
#include "testsupport/rsa_oracle.h"

#include <gtest/gtest.h>

using namespace cosmotest;
using orvalis::test::RsaKeyParts;
using orvalis::test::RsaPadding;
using orvalis::test::RsaPeer;

namespace {

// Takes the driver through a whole session: commands go from the driver through pcscd and the
// virtual reader to the card model, which the test holds and can inspect directly. connectCard
// yields the connection with its reader and card, and cosmopolicOf narrows the card to the
// CosmopolIC driver; a null result ends the test. One test covers PINs, a generated key and a
// decipherment over T=0, the other imported keys inside a secure channel over T=1. Both capture
// the driver's trace and search it for the secrets they used.
class CosmopolicE2E : public cardtest::PcscdTest {};

// The three keys differ from each other, so a key used in the place of another would make the
// channel fail instead of passing unnoticed.
const Bytes kGpEnc = fromHex("404142434445464748494a4b4c4d4e4f");
const Bytes kGpMac = fromHex("505152535455565758595a5b5c5d5e5f");
const Bytes kGpDek = fromHex("606162636465666768696a6b6c6d6e6f");
constexpr std::uint32_t kOpenKey = 0x06;

// EXPECT is used because ASSERT cannot return from a function with a result. The cast gives null
// for another driver's card as well as for no card, so callers must check the pointer before using
// it.
SCCard_CosmopolIC *cosmopolicOf(cardtest::PcscdConnection &c)
{
    EXPECT_EQ(c.status, SC_OK);
    return dynamic_cast<SCCard_CosmopolIC *>(c.card);
}

Bytes asBytes(const SCByteBuffer &buffer)
{
    return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
}

// A T=0 card (row 0): a PIN in blocks of 16 found after 6700, a key
// generated on the card and read back in 128-byte chunks, whose signature
// openssl verifies, and a 256-byte decipherment kept out of the trace.
TEST_F(CosmopolicE2E, T0PinsGeneratedKeyAndDecipherment)
{
    CosmopolicCard model(kAtrRow0, SCSIM_PROTOCOL_T0);
    auto c = connectCard(model);
    SCCard_CosmopolIC *card = cosmopolicOf(c);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "CosmopolIC");
    EXPECT_EQ(c.reader->GetConnectFlags() & SC_CONNECT_PROTO_MASK, SC_CONNECT_PROTO_T0);

    SCPinCreation record = scDefaultPinCreation();
    record.pin.maxLength = 16;
    ASSERT_EQ(card->CreatePin(kUserPin, &record, text("2580"), 4, 0), SC_OK);
    model.clearReceived();
    EXPECT_EQ(card->VerifyPin(kUserPin, text("0000"), 4), SC_E_VERIFY_FAILED);
    // A call without a PIN asks for the remaining tries and returns their number: 2 after the one
    // wrong attempt above.
    EXPECT_EQ(card->VerifyPin(kUserPin, nullptr, 0), 2);
    EXPECT_EQ(card->VerifyPin(kUserPin, text("2580"), 4), SC_OK);
    const auto verifies = commandsWith(model, 0x20);
    // Three calls cost seven VERIFY commands, because a block length that the card refuses with
    // 6700 leads to another attempt. The third command is the first one checked to carry the full
    // 16 bytes set as maxLength.
    ASSERT_EQ(verifies.size(), 7u);
    EXPECT_EQ(verifies[2].data.size(), 16u);

    const SCCardProfile profile = cardProfile();
    ASSERT_EQ(card->CreateDirectory(16, 0x5000, nullptr, 0, 0, static_cast<int>(0x80000025u), &profile, nullptr),
              SC_OK);
    // Used with the user PIN.
    ASSERT_EQ(card->CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 2048, 0x4401, 0x42, &profile, 0x01, nullptr), SC_OK);
    ASSERT_EQ(card->CreateKeyFile(SC_FILE_TYPE_RSA_PUBLIC, 2048, 0x4402, kOpenKey, &profile, 0xFF, nullptr), SC_OK);
    // With answers cut to 128 bytes, the 256-byte modulus takes two 80 B4 reads, and the count
    // below leaves no room for a third such command. The limit goes back to 256 before signing.
    c.reader->SetLimits(255, 128, 0xFFFF, 0xFFFF);
    model.clearReceived();
    SCByteBuffer modulus, exponent;
    ASSERT_EQ(card->GenerateKeyPair(2048, 0x4401, 0x4402, -1, 0, nullptr, &modulus, &exponent), SC_OK);
    EXPECT_EQ(commandsWith(model, 0xB4).size(), 2u);
    EXPECT_EQ(asBytes(modulus), model.rsaKey({0x3F00, 0x5000, 0x4402}).n);
    c.reader->SetLimits(255, 256, 0xFFFF, 0xFFFF);

    const Bytes digest = orvalis::test::digest("SHA256", fromHex("5a616d6f7769656e6965"));
    Bytes signature(256);
    std::uint32_t length = 256;
    ASSERT_EQ(card->ComputeSignature(nullptr, 0, 0x01, 258, SC_HASH_ALGO_SHA256, digest.data(), 32, signature.data(),
                                     &length),
              SC_OK);
    EXPECT_TRUE(opensslAccepts(asBytes(modulus), asBytes(exponent), digest, signature));
    // The private key file was made with template 0x42, so it needs the user PIN. Once the PIN
    // status is reset, the signature that worked a moment ago must be denied.
    ASSERT_EQ(card->ResetPinStatus(kUserPin), SC_OK);
    EXPECT_EQ(card->ComputeSignature(nullptr, 0, 0x01, 258, SC_HASH_ALGO_SHA256, digest.data(), 32, signature.data(),
                                     &length),
              SC_E_ACCESS_DENIED);

    ASSERT_EQ(card->VerifyPin(kUserPin, text("2580"), 4), SC_OK);
    const RsaPeer peer = RsaPeer::generate(2048);
    const RsaKeyParts parts = peer.parts();
    SCRsaPrivateKey key = crtComponents(parts);
    // The key is given by its CRT parts, so its size is stated separately. The structure points
    // into parts, which must stay alive until the import is done.
    key.modulusBits = 2048;
    ASSERT_EQ(card->ImportPrivateKey(key, 0x4403, 0x03, 0, &profile, -1, kOpenKey), SC_OK);
    const Bytes sessionKey = fromHex("73657373696f6e206b6579203132333435363738");
    // The capture starts after the import, so the search below covers the decipherment only.
    cardtest::TraceCapture trace;
    card->SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM);
    Bytes plain(256);
    // On input this is the size of the plain buffer, on output the length of the message without
    // its padding, 20 bytes here.
    length = 256;
    const Bytes cipherText = peer.encrypt(sessionKey, RsaPadding{});
    ASSERT_EQ(card->Decipher(nullptr, 0, 0x03, 2, cipherText.data(), 256, plain.data(), &length), SC_OK);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + length), sessionKey);
    Secrets secrets;
    secrets.add(sessionKey);
    EXPECT_EQ(secrets.foundIn(trace.text()), "");
    // An empty trace would hold no secrets either, so this makes sure that responses were really
    // traced.
    EXPECT_NE(trace.text().find("COMMAND RESPONSE"), std::string::npos);
}

// A T=1 card, known by its issuer data once the applet answers, under a
// GlobalPlatform channel with C-MAC: a key
// imported in both forms with PUT KEY chains, a session key deciphered,
// nothing secret in the trace; then another application takes the card
// (which ends the channel) and the driver selects the applet again.
TEST_F(CosmopolicE2E, T1KeysUnderGlobalPlatformChannel)
{
    CosmopolicCard model(fromHex("3bfb9600008131fe450031e85427e60000019000bb"), SCSIM_PROTOCOL_T1);
    // The key version 0x20 and the keys are set on the model before connecting; the channel is
    // opened below with the same version.
    model.cardManager().setKeys(0x20, {kGpEnc, kGpMac, kGpDek});
    auto c = connectCard(model, 1);
    SCCard_CosmopolIC *card = cosmopolicOf(c);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "CosmopolIC");
    EXPECT_EQ(c.reader->GetConnectFlags() & SC_CONNECT_PROTO_MASK, SC_CONNECT_PROTO_T1);

    cardtest::TraceCapture trace;
    card->SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM | SC_TRACE_SECURE_CHANNEL);
    // The order here is MAC, ENC, DEK, while setKeys above takes ENC, MAC, DEK. All three are byte
    // pointers, so the compiler would not notice a swap.
    ASSERT_EQ(card->OpenGpSecureChannel(0x20, 0x00, nullptr, 0, kGpMac.data(), kGpEnc.data(), kGpDek.data(),
                                        SC_SM_LEVEL_CMAC, SC_SM_MODE_SCP02, 0x15, 1),
              SC_OK);
    const SCCardProfile profile = cardProfile();
    const RsaPeer peer = RsaPeer::generate(1024);
    const RsaKeyParts parts = peer.parts();
    SCRsaPrivateKey crt = crtComponents(parts);
    crt.modulusBits = 1024;
    ASSERT_EQ(card->ImportPrivateKey(crt, 0x4401, 0x01, 0, &profile, -1, kOpenKey), SC_OK);
    const RsaKeyParts large = orvalis::test::cardRsaGenerate(2048);
    // The second form has just the modulus and the private exponent. The bit count of the exponent
    // comes from its real size, so a shorter exponent is still described correctly.
    SCRsaPrivateKey plainForm;
    plainForm.modulus = large.n.data();
    plainForm.modulusBits = 2048;
    plainForm.privateExponent = large.d.data();
    plainForm.privateExponentBits = static_cast<std::uint32_t>(large.d.size() * 8);
    ASSERT_EQ(card->ImportPrivateKey(plainForm, 0x4402, 0x02, 0, &profile, -1, kOpenKey), SC_OK);
    // No directory was created in this test, so both key files lie directly under the MF.
    EXPECT_EQ(model.rsaKey({0x3F00, 0x4402}).d, large.d);

    const Bytes sessionKey = fromHex("00ff00ff11ee22dd33cc44bb55aa6699");
    const Bytes cipherText = peer.encrypt(sessionKey, RsaPadding{});
    Bytes plain(128);
    std::uint32_t length = 128;
    ASSERT_EQ(card->Decipher(nullptr, 0, 0x01, 2, cipherText.data(), 128, plain.data(), &length), SC_OK);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + length), sessionKey);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(model.cardManager().failures().empty()) << model.cardManager().failures().front();
    // No failures would also be reported if nothing had gone through the channel; the lower bound
    // shows that commands were really verified.
    EXPECT_GE(model.cardManager().verifiedCommands(), 10);

    Secrets secrets;
    for (const Bytes *secret : {&parts.p, &parts.q, &parts.dp, &parts.dq, &parts.qinv, &large.d, &sessionKey, &kGpEnc,
                                &kGpMac, &kGpDek})
        secrets.add(*secret);
    EXPECT_EQ(secrets.foundIn(trace.text()), "");

    // Another application's selection ends the channel.
    card->CloseSecureChannel();
    model.selectOtherApplication();
    ASSERT_EQ(card->SelectFileById(0x3F00, nullptr), SC_OK);
    EXPECT_TRUE(model.appletSelected());
    model.selectOtherApplication();
    // 4401 depends on the current directory, which was lost with the applet, so the driver asks
    // for a new start although the file exists. The MF above could be selected again without that.
    EXPECT_EQ(card->SelectFileById(0x4401, nullptr), SC_E_CARD_NEEDED_REINIT);
}

}  // namespace
