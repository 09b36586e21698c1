// The ClassIC driver through a real pcscd with the vpcd virtual reader: the
// ClassIC card model plays the card, T=0 and T=1.
#include "classic_card_support.h"
#include "pcscd_fixture.h"

#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"

#include "testsupport/openssl_oracle.h"

#include <gtest/gtest.h>

using namespace classictest;
using orvalis::test::RsaKeyParts;
using orvalis::test::RsaPadding;
using orvalis::test::RsaPeer;

namespace {

class ClassicE2E : public cardtest::PcscdTest {};

const Bytes kGpEnc = fromHex("404142434445464748494a4b4c4d4e4f");
const Bytes kGpMac = fromHex("505152535455565758595a5b5c5d5e5f");
const Bytes kGpDek = fromHex("606162636465666768696a6b6c6d6e6f");

SCCard_ClassIC *classic(cardtest::PcscdConnection &c)
{
    EXPECT_EQ(c.status, SC_OK);
    return dynamic_cast<SCCard_ClassIC *>(c.card);
}

// A T=0 card (row 0): PINs, a key generated on the card whose signature
// openssl verifies, and an imported key whose 256-byte decipherment comes
// back by GET RESPONSE without reaching the trace.
TEST_F(ClassicE2E, T0PinsSignatureAndDecipherment)
{
    InstalledCard installed(SCSIM_PROTOCOL_T0);
    auto c = connectCard(installed.model);
    SCCard_ClassIC *card = classic(c);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->GetCardName(), "ClassIC");
    EXPECT_EQ(c.reader->GetConnectFlags() & SC_CONNECT_PROTO_MASK, SC_CONNECT_PROTO_T0);
    authenticate(*card);

    SCPinCreation record = scDefaultPinCreation();
    record.pin.maxLength = 8;
    ASSERT_EQ(card->CreatePin(kUserPinRef, &record, text("1234"), 4, 0), SC_OK);
    EXPECT_EQ(card->VerifyPin(kUserPinRef, text("0000"), 4), SC_E_VERIFY_FAILED);
    EXPECT_EQ(card->VerifyPin(kUserPinRef, nullptr, 0), 2);
    EXPECT_EQ(card->VerifyPin(kUserPinRef, text("1234"), 4), SC_OK);

    const SCCardProfile profile = personalisationProfile();
    ASSERT_EQ(card->CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0, 0, &profile, 0x04, nullptr), SC_OK);
    ASSERT_EQ(card->CreatePublicKeyFile(1024, 17, 0x4F04, 0x0001, &profile, nullptr), SC_OK);
    SCByteBuffer modulus, exponent;
    ASSERT_EQ(card->GenerateKeyPair(1024, 0, 0x4F04, 0x04, 0, nullptr, &modulus, &exponent), SC_OK);
    const Bytes digest = orvalis::test::digest("SHA256", fromHex("54686520656e64"));
    Bytes signature(128);
    std::uint32_t length = 128;
    ASSERT_EQ(card->ComputeSignature(nullptr, 0, 0x04, 258, SC_HASH_ALGO_SHA256, 128, digest.data(), 32,
                                     signature.data(), &length),
              SC_OK);
    EXPECT_TRUE(opensslAccepts(Bytes(modulus.Data(), modulus.Data() + modulus.Size()),
                               Bytes(exponent.Data(), exponent.Data() + exponent.Size()), digest, signature));

    const RsaPeer peer = RsaPeer::generate(2048);
    ASSERT_EQ(card->ImportPrivateKey(crtComponents(peer.parts()), 0, 0x06, 0, &profile, -1, -1), SC_OK);
    const Bytes sessionKey = fromHex("73657373696f6e206b6579203132333435363738");
    cardtest::TraceCapture trace;
    card->SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM);
    Bytes plain(256);
    length = 256;
    const Bytes cipherText = peer.encrypt(sessionKey, RsaPadding{});
    ASSERT_EQ(card->Decipher(nullptr, 0, 0x06, 2, cipherText.data(), 256, plain.data(), &length), SC_OK);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + length), sessionKey);
    Secrets secrets;
    secrets.add(sessionKey);
    EXPECT_EQ(secrets.foundIn(trace.text()), "");
    EXPECT_NE(trace.text().find("COMMAND RESPONSE"), std::string::npos);
}

// A fresh T=1 card personalised through pcscd: the applet installed under
// a GlobalPlatform channel with C-MAC, its default objects and PINs, with
// every trace on and no secret in it.
TEST_F(ClassicE2E, T1PersonalisationUnderGlobalPlatform)
{
    ClassicCard model(classicAtr(true, 0x07), SCSIM_PROTOCOL_T1);
    model.cardManager().setKeys(0x20, {kGpEnc, kGpMac, kGpDek});
    model.cardManager().config().recognitionInFci = true;
    auto c = connectCard(model, 1);
    SCCard_ClassIC *card = classic(c);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetLifeCycleState(), SC_LIFE_CYCLE_INITIALISATION);

    cardtest::TraceCapture trace;
    card->SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM | SC_TRACE_SECURE_CHANNEL);
    ASSERT_EQ(card->OpenGpSecureChannel(0x20, 0x00, nullptr, 0, kGpMac.data(), kGpEnc.data(), kGpDek.data(),
                                        SC_SM_LEVEL_CMAC, 0, -1, 1),
              SC_OK);
    SCCardProfile profile = personalisationProfile();
    profile.SetRef(SC_PD_SO_OR_SYS_KEY, 0x1F);
    const char *soPin = "11223344";
    ASSERT_EQ(card->InitializeCard(static_cast<int>(0x80000011), &profile, 0, text("ORVALIS"), 0xFFFF,
                                   kSystemKey.data(), 16, text(soPin), nullptr, nullptr, nullptr),
              SC_OK);
    EXPECT_TRUE(model.appletInstalled());
    EXPECT_GE(model.cardManager().verifiedCommands(), 1);
    EXPECT_EQ(card->GetLifeCycleState(), SC_LIFE_CYCLE_ACTIVATED);
    ASSERT_NE(model.object(0x00, 0x1F), nullptr);
    Bytes padded(127, 0xFF);
    std::copy_n(soPin, 8, padded.begin());
    EXPECT_EQ(card->VerifyPin(kSoPinRef, padded.data(), 127), SC_OK);

    Secrets secrets;
    for (const Bytes *key : {&kSystemKey, &kGpEnc, &kGpMac, &kGpDek})
        secrets.add(*key);
    secrets.add(Bytes(text(soPin), text(soPin) + 8));
    EXPECT_EQ(secrets.foundIn(trace.text()), "");
}

// Another application takes the selection on the real stack: the driver
// selects the applet again for the master file, and tells that the state
// was lost for a file below it.
TEST_F(ClassicE2E, AppletSelectedAgainAfter6A86)
{
    InstalledCard installed(SCSIM_PROTOCOL_T1);
    auto c = connectCard(installed.model);
    SCCard_ClassIC *card = classic(c);
    ASSERT_NE(card, nullptr);
    installed.model.selectOtherApplication();
    SCFileHeader *header = nullptr;
    ASSERT_EQ(card->SelectFileById(0x3F00, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetFileId(), 0x3F00);
    ReleaseHeader(header);
    installed.model.selectOtherApplication();
    EXPECT_EQ(card->SelectEf(0x4401, nullptr), scStatusFromSw(0x6A86));
    EXPECT_EQ(card->SelectFileById(0x4401, nullptr), SC_E_CARD_NEEDED_REINIT);
    EXPECT_TRUE(installed.model.appletSelected());
}

}  // namespace
