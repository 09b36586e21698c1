// The IAS-ECC device authentication against the card model, whose side of
// it and of the secure messaging after it runs through OpenSSL: the
// profiles, the commands of the set-up, refusals, one-sided levels, the
// trace, the channel set up again after the card lost it, and the
// GlobalPlatform channel opened again whenever the applet is selected.
#include "libsmartcard/sc_card_ias.h"

#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_dh.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/ias_card.h"
#include "libsmartcard/tests/cardmodel/scripted_card.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using cardtest::Connection;
using cardtest::Drivers;
using cardtest::TraceCapture;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::IasCard;
using orvalis::test::spacedHex;
using orvalis::test::toHex;
using smoracle::slice;

namespace {

// The three keys share their beginning and differ in length, which selects AES-128, AES-192 or
// AES-256 in the CMAC cases. The 3DES cases use the 16-byte one.
const Bytes kKey16 = fromHex("404142434445464748494a4b4c4d4e4f");
const Bytes kKey24 = fromHex("404142434445464748494a4b4c4d4e4f5051525354555657");
const Bytes kKey32 = fromHex("404142434445464748494a4b4c4d4e4f505152535455565758595a5b5c5d5e5f");
// The ten digits 9876543210 as ASCII, long enough for the trace search with its window of six
// bytes.
const Bytes kPin = fromHex("39383736353433323130");
constexpr std::uint8_t kKeyRef = 0x01;

// Passes every command to the model and keeps it as sent.
class Recording : public ScSimCard {
public:
    // Keeps a reference and owns nothing, so the model has to outlive this object.
    explicit Recording(IasCard &inner) : m_inner(inner) {}
    Bytes Atr() const override { return m_inner.Atr(); }
    unsigned long Protocols() const override { return m_inner.Protocols(); }
    void Reset() override { m_inner.Reset(); }
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override
    {
        // Copied before the model sees it, so a command the model refuses is recorded too, and in
        // its protected form under a session.
        apdus.emplace_back(apdu, apdu + length);
        return m_inner.Transmit(apdu, length);
    }
    std::vector<Bytes> apdus;

private:
    IasCard &m_inner;
};

// A card model with applet, files, PIN and device key, connected to the driver through the
// recorder. The connection is made by the member initialisers, before the constructor's body
// installs the applet. Tests must check card for null first.
struct Rig {
    explicit Rig(const Bytes &key)
    {
        model.installApplet();
        model.createMasterFile(spacedHex("82 01 38 83 02 3F 00"), true);
        model.addFile(0x3F00, 0x5000, true);
        // 300 zero bytes, room for the 40 bytes written at offset 10; zeros cannot be mistaken for
        // the pattern.
        model.addFile(0x5000, 0x5001, false, Bytes(300, 0x00));
        model.setPin(0x01, kPin, 3);
        model.setDeviceKey(kKeyRef, key);
        // Gives null if the factory picked another driver, which the tests catch before they use
        // the pointer.
        card = dynamic_cast<SCCard_IAS *>(connection.card);
    }
    // The order of these members matters: the recorder refers to the model and the connection to
    // the recorder, so they are built in this order and destroyed in reverse.
    IasCard model;
    Recording recording{model};
    Connection connection{recording, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory};
    SCCard_IAS *card = nullptr;
};

// Calls the driver's general channel set-up with the values device authentication needs and leaves
// the rest at null or -1. Empty random data goes in as a null pointer with length 0, so the driver
// makes its own.
ScStatus establish(SCCard &card, const Bytes &key, int level, int mac = SC_ALGO_DEFAULT, const Bytes &random = {})
{
    return card.EstablishSecureChannel(kKeyRef, 0x00, random.empty() ? nullptr : random.data(),
                                       static_cast<int>(random.size()), key.data(), static_cast<int>(key.size()),
                                       nullptr, 0, nullptr, 0, level, 1, -1, -1, mac, -1, -1, -1, -1, -1);
}

template <class Getter>
Bytes valueOf(const SCSmCtx &ctx, Getter getter)
{
    // The getter reports the length through this variable. The bytes are copied, so a result stays
    // valid after the context is replaced, and a null pointer becomes an empty value.
    int length = 0;
    const std::uint8_t *bytes = (ctx.*getter)(&length);
    return bytes != nullptr ? Bytes(bytes, bytes + length) : Bytes{};
}

// Whether `window` consecutive bytes of `secret` show in the trace's hex.
bool traceShows(const std::string &trace, const Bytes &secret, std::size_t window = 6)
{
    // Blanks, line breaks and other separators are dropped so that a value split over a line still
    // matches. Letters a to f of ordinary words stay in as well.
    std::string compact;
    for (char c : trace)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Slides over the secret one byte at a time: a 16-byte key gives 11 windows, so a part of six
    // bytes is enough to be found. A secret shorter than the window is reported as absent.
    for (std::size_t at = 0; at + window <= secret.size(); ++at)
        if (compact.find(toHex(slice(secret, at, window))) != std::string::npos)
            return true;
    return false;
}

// The file 5001 written and read back under the session.
void exchangeUnderSession(Rig &rig)
{
    // The select, write, read and PIN check cover commands with data in either direction, so the
    // counters and keys of both sides must stay in step throughout.
    const std::uint16_t path[] = {0x3F00, 0x5000, 0x5001};
    ASSERT_EQ(rig.card->SelectFileByPath(path, 3, nullptr), SC_OK);
    Bytes data(40);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(0xA0 + i);
    ASSERT_EQ(rig.card->UpdateBinary(10, data.data(), 40), SC_OK);
    // Starts as zeros, so the comparison holds only if the read really filled it.
    Bytes read(40);
    ASSERT_EQ(rig.card->ReadBinary(10, read.data(), 40), 40);
    EXPECT_EQ(read, data);
    ASSERT_EQ(rig.card->VerifyPin(0x01, kPin.data(), static_cast<int>(kPin.size())), SC_OK);
}

}  // namespace

// Sets up the channel for each profile, compares the session values of the driver with those the
// model derived itself, then sends commands through the channel.
TEST(IasSecureMessaging, DeviceAuthenticationProfiles)
{
    const struct {
        const char *what;
        // References to the constants above, which outlive the table.
        const Bytes &key;
        int level, mac;
        // The MSE SET data expected: the algorithm under 80 and the key reference 01 under 83. The
        // AES entries differ in their last algorithm byte.
        const char *environment;
    } cases[] = {
        {"3DES, MAC and encryption", kKey16, 3, SC_ALGO_DEFAULT, "80 01 0C 83 01 01"},
        {"3DES, MAC only", kKey16, 1, SC_ALGO_DEFAULT, "80 01 0C 83 01 01"},
        {"AES-128 with CMAC", kKey16, 3, SC_MAC_ALGO_CMAC, "80 04 FF 40 10 49 83 01 01"},
        {"AES-192 with CMAC", kKey24, 3, SC_MAC_ALGO_CMAC, "80 04 FF 40 10 6C 83 01 01"},
        {"AES-256 with CMAC", kKey32, 3, SC_MAC_ALGO_CMAC, "80 04 FF 40 10 8C 83 01 01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.key);
        ASSERT_NE(rig.card, nullptr);
        ASSERT_EQ(establish(*rig.card, c.key, c.level, c.mac), SC_OK);
        const SCSmCtx *ctx = rig.card->GetSmCtx();
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->GetMode(), SC_SM_MODE_ISO);
        EXPECT_EQ(ctx->GetLevel(), c.level);
        EXPECT_TRUE(ctx->IsActive());
        // Both sides derive the keys separately, so equal values show that the key shares and the
        // derivation agree.
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetMacKey), rig.model.sessionMacKey());
        // At level 1 the context holds no encryption key, hence the empty value.
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetEncKey), c.level == 3 ? rig.model.sessionEncKey() : Bytes{});
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetSsc), rig.model.sessionSsc());
        // The device key stays in the context as well as the session keys.
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetStaticMacOrBaseKey), c.key);
        // Searched for by its first four bytes instead of by position, since connecting and
        // selecting send commands of their own before it.
        const auto mse = std::find_if(rig.recording.apdus.begin(), rig.recording.apdus.end(),
                                      [](const Bytes &a) { return toHex(slice(a, 0, 4)) == "0022c1a4"; });
        ASSERT_NE(mse, rig.recording.apdus.end());
        // Skips the four header bytes and the length byte to compare the data field.
        EXPECT_EQ(toHex(slice(*mse, 5, mse->size() - 5)), toHex(spacedHex(c.environment)));
        EXPECT_EQ(Bytes(SCCard_IAS::kHostSerialNumber, SCCard_IAS::kHostSerialNumber + 8),
                  rig.model.hostSerialNumber());

        // The set-up itself travelled unprotected, so it is dropped before the loop below demands
        // protection of what was received.
        rig.model.clearReceived();
        exchangeUnderSession(rig);
        ASSERT_FALSE(rig.model.received().empty());
        for (const auto &received : rig.model.received()) {
            EXPECT_TRUE(received.secured) << toHex(received.apdu.data);
            EXPECT_EQ(received.encrypted, c.level == 3);
        }
        // The message is evaluated on failure alone, so front() is not called on an empty list.
        EXPECT_TRUE(rig.model.failures().empty()) << rig.model.failures().front();
    }
}

// Pins down the last three commands of the set-up: choosing key and algorithm, asking for the
// card's challenge of 8 bytes, and the mutual authentication.
TEST(IasSecureMessaging, CommandsOfTheSetUp)
{
    Rig rig(kKey16);
    ASSERT_NE(rig.card, nullptr);
    ASSERT_EQ(establish(*rig.card, kKey16, 1), SC_OK);
    const std::vector<Bytes> &apdus = rig.recording.apdus;
    // The indexes below count back from the end and would underflow on a shorter list.
    ASSERT_GE(apdus.size(), 3u);
    EXPECT_EQ(toHex(apdus[apdus.size() - 3]), toHex(spacedHex("00 22 C1 A4 06 80 01 0C 83 01 01")));
    EXPECT_EQ(toHex(apdus[apdus.size() - 2]), toHex(spacedHex("00 84 00 00 08")));
    const Bytes &mutual = apdus.back();
    // Five header bytes, 72 bytes of data (48 in hex) and one byte for the expected length, which
    // is 72 as well because the card answers with its own cryptogram.
    ASSERT_EQ(mutual.size(), 5u + 72u + 1u);
    EXPECT_EQ(toHex(slice(mutual, 0, 5)), toHex(spacedHex("00 82 00 00 48")));
    EXPECT_EQ(mutual.back(), 0x48);
    EXPECT_EQ(rig.model.authentications(), 1);
}

// Combinations the driver must turn down by itself: no command goes out and no context appears.
TEST(IasSecureMessaging, RefusedBeforeAnyCommand)
{
    const struct {
        const char *what;
        Bytes key;
        int level, mac;
    } cases[] = {
        {"AES without encryption", kKey16, 1, SC_MAC_ALGO_CMAC},
        {"no AES key of 20 bytes", Bytes(20, 0x11), 3, SC_MAC_ALGO_CMAC},
        {"level 2", kKey16, 2, SC_ALGO_DEFAULT},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.key);
        ASSERT_NE(rig.card, nullptr);
        // Connecting has already sent commands, so the count is compared before and after instead
        // of with zero.
        const std::size_t sent = rig.recording.apdus.size();
        EXPECT_EQ(establish(*rig.card, c.key, c.level, c.mac), SC_E_BAD_PARAMS);
        EXPECT_EQ(rig.recording.apdus.size(), sent);
        EXPECT_EQ(rig.card->GetSmCtx(), nullptr);
    }
}

// Random data from the caller starts with 8 bytes for the challenge, followed by the 32 bytes of
// the host's key share.
TEST(IasSecureMessaging, CallersRandomData)
{
    Rig rig(kKey16);
    ASSERT_NE(rig.card, nullptr);
    // 39 bytes, one short of the 40 needed, so the call is refused.
    Bytes random(8 + 31);
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<std::uint8_t>(0x30 + i);
    EXPECT_EQ(establish(*rig.card, kKey16, 3, SC_ALGO_DEFAULT, random), SC_E_BAD_PARAMS);
    // Grows to 44 bytes, the new ones EE. The share is taken from bytes 8 to 39, so its last byte
    // is the first EE, and the four bytes behind it are ignored.
    random.resize(8 + 32 + 4, 0xEE);
    ASSERT_EQ(establish(*rig.card, kKey16, 3, SC_ALGO_DEFAULT, random), SC_OK);
    EXPECT_EQ(rig.model.hostKeyShare(), slice(random, 8, 32));
}

// Runs set-ups that fail at different points against a card that already has a session, which
// shows what remains of the earlier context.
TEST(IasSecureMessaging, CardAnswersThatDoNotHold)
{
    Rig rig(kKey16);
    ASSERT_NE(rig.card, nullptr);
    ASSERT_EQ(establish(*rig.card, kKey16, 3), SC_OK);
    // Taken before the failures as a copy, to compare with the context after them.
    const Bytes macKey = valueOf(*rig.card->GetSmCtx(), &SCSmCtx::GetMacKey);

    // One byte short: no context change.
    rig.model.setInterceptor([](const IasCard::Apdu &a) -> std::optional<IasCard::Reply> {
        // The expected length tells the mutual form apart from the host-only one, which has none.
        // The reply is 71 bytes instead of 72.
        if (a.ins == 0x82 && a.hasLe)
            return IasCard::Reply{Bytes(71, 0x5A), 0x9000};
        return std::nullopt;
    });
    EXPECT_EQ(establish(*rig.card, kKey16, 3), SC_E_INVALID_DATA_FORMAT);
    ASSERT_NE(rig.card->GetSmCtx(), nullptr);
    // The failed set-up must leave the earlier session's context usable: the same MAC key and
    // still active.
    EXPECT_EQ(valueOf(*rig.card->GetSmCtx(), &SCSmCtx::GetMacKey), macKey);
    EXPECT_TRUE(rig.card->GetSmCtx()->IsActive());
    rig.model.setInterceptor(nullptr);

    // A challenge shorter than the cipher block.
    rig.model.setInterceptor([](const IasCard::Apdu &a) -> std::optional<IasCard::Reply> {
        // Four bytes cannot fill the 8-byte block of 3DES. The driver has to notice this before it
        // builds its cryptogram.
        if (a.ins == 0x84)
            return IasCard::Reply{Bytes(4, 0x11), 0x9000};
        return std::nullopt;
    });
    EXPECT_EQ(establish(*rig.card, kKey16, 3), SC_E_INVALID_DATA_FORMAT);
    rig.model.setInterceptor(nullptr);

    rig.model.tamperAuthentication(true);
    // Here the answer has the right length but does not verify, so the result is a cryptographic
    // error and not a format error.
    EXPECT_EQ(establish(*rig.card, kKey16, 3), SC_E_CRYPT_ERROR);
    rig.model.tamperAuthentication(false);

    // The card holds another key: it refuses the host's cryptogram.
    rig.model.setDeviceKey(kKeyRef, fromHex("00112233445566778899aabbccddeeff"));
    // The status word 6300 comes from the card and is passed on through the usual mapping, unlike
    // the errors above, which the driver found itself.
    EXPECT_EQ(establish(*rig.card, kKey16, 3), scStatusFromSw(0x6300));
}

// Level 0 authenticates the host to the card and level 8000 the card to the host. Neither opens
// secure messaging.
TEST(IasSecureMessaging, OneSidedLevels)
{
    Rig host(kKey16);
    ASSERT_NE(host.card, nullptr);
    ASSERT_EQ(establish(*host.card, kKey16, 0), SC_OK);
    const SCSmCtx *ctx = host.card->GetSmCtx();
    ASSERT_NE(ctx, nullptr);
    // The context exists to remember the key and its reference, but it protects no commands.
    EXPECT_FALSE(ctx->IsActive());
    EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetStaticMacOrBaseKey), kKey16);
    EXPECT_EQ(ctx->GetKeyId(), kKeyRef);
    EXPECT_FALSE(host.model.sessionOpen());
    EXPECT_EQ(toHex(slice(host.recording.apdus.back(), 0, 5)), toHex(spacedHex("00 82 00 00 48")));
    // No byte for an expected length at the end: the card gives no cryptogram back, unlike in the
    // mutual form with 5 + 72 + 1.
    EXPECT_EQ(host.recording.apdus.back().size(), 5u + 72u);

    Rig cardOnly(kKey16);
    ASSERT_NE(cardOnly.card, nullptr);
    ASSERT_EQ(establish(*cardOnly.card, kKey16, 0x8000), SC_OK);
    // Checking the card leaves no context behind, not even an inactive one.
    EXPECT_EQ(cardOnly.card->GetSmCtx(), nullptr);
    EXPECT_EQ(toHex(slice(cardOnly.recording.apdus.back(), 0, 5)), toHex(spacedHex("00 88 00 01 40")));
    cardOnly.model.tamperAuthentication(true);
    // The card's cryptogram is verified in this form too, so a changed answer is an error.
    EXPECT_EQ(establish(*cardOnly.card, kKey16, 0x8000), SC_E_CRYPT_ERROR);
}

// Traces a set-up and a PIN check, then searches the text for keys and PIN in any spacing or
// letter case.
TEST(IasSecureMessaging, TraceHoldsNoKey)
{
    Rig rig(kKey16);
    ASSERT_NE(rig.card, nullptr);
    // Starts before the set-up so that the key handling is captured as well.
    TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    rig.card->SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM | SC_TRACE_SECURE_CHANNEL);
    ASSERT_EQ(establish(*rig.card, kKey16, 3), SC_OK);
    ASSERT_EQ(rig.card->VerifyPin(0x01, kPin.data(), static_cast<int>(kPin.size())), SC_OK);
    // Under encryption the data field of a protected command is a cryptogram.
    EXPECT_FALSE(rig.card->IsSensitiveCommand(spacedHex("0C 20 00 01").data(), 4));
    // The same command with a plain class byte carries the PIN in clear, so it counts as
    // sensitive.
    EXPECT_TRUE(rig.card->IsSensitiveCommand(spacedHex("00 20 00 01").data(), 4));
    const std::string text = trace.text();
    EXPECT_NE(text.find("SM IAS-ECC setup start, using "), std::string::npos);
    EXPECT_NE(text.find("SM IAS-ECC succeeded, using "), std::string::npos);
    EXPECT_NE(text.find("Key: 1, algorithm: 0c"), std::string::npos);
    // Serial numbers may be shown. Finding them also proves that the search works on this trace,
    // which gives the negative checks below their meaning.
    EXPECT_TRUE(traceShows(text, rig.model.serialNumber()));
    EXPECT_TRUE(traceShows(text, Bytes(SCCard_IAS::kHostSerialNumber, SCCard_IAS::kHostSerialNumber + 8)));
    EXPECT_FALSE(traceShows(text, kKey16));
    EXPECT_FALSE(traceShows(text, rig.model.hostKeyShare()));
    EXPECT_FALSE(traceShows(text, rig.model.sessionMacKey()));
    EXPECT_FALSE(traceShows(text, rig.model.sessionEncKey()));
    EXPECT_FALSE(traceShows(text, kPin));
}

// Loses the session in several ways and counts the authentications on the card: one from the
// set-up, then one more per loss.
TEST(IasSecureMessaging, ChannelSetUpAgainWhenTheCardLostIt)
{
    Rig rig(kKey16);
    ASSERT_NE(rig.card, nullptr);
    ASSERT_EQ(establish(*rig.card, kKey16, 3), SC_OK);

    // Another application took the card: the next command sets the channel up again.
    rig.model.selectOtherApplication();
    SCFileHeader *header = nullptr;
    ASSERT_EQ(rig.card->SelectFileById(0x3F00, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetFileId(), 0x3F00);
    // The header was allocated by the select call and belongs to the caller.
    ReleaseHeader(header);
    EXPECT_TRUE(rig.model.appletSelected());
    // The first set-up plus the one triggered by the select. The applet has been selected again as
    // well, without the test asking for it.
    EXPECT_EQ(rig.model.authentications(), 2);
    exchangeUnderSession(rig);

    rig.model.dropSession();
    exchangeUnderSession(rig);
    // This time the session alone is gone; the next protected command brings it back.
    EXPECT_EQ(rig.model.authentications(), 3);

    // Card-manager commands travel plain while the applet's session is on.
    EXPECT_EQ(rig.card->GetFreeMemory(), 0x10000);
    exchangeUnderSession(rig);
    EXPECT_EQ(rig.model.authentications(), 4);
    EXPECT_TRUE(rig.model.failures().empty()) << rig.model.failures().front();

    // With set-up on loss, a protected 6985 is the closed channel.
    rig.card->GetSmCtx()->SetAutoReestablish(true);
    rig.model.answerNext(0xB0, 0x6985);
    std::uint8_t byte = 0;
    // The status word 6985 could also mean a refused condition. Here it is reported as the closed
    // channel and not as an access error.
    EXPECT_EQ(rig.card->ReadBinary(0, &byte, 1), SC_E_SECURE_CHANNEL_CLOSED);
}

// Opens a channel to the card manager, asks for it to be opened again automatically and follows
// the count of INITIALIZE UPDATE commands from there.
TEST(IasSecureMessaging, GlobalPlatformChannelOpenedAgainForTheApplet)
{
    const Bytes enc = fromHex("404142434445464748494a4b4c4d4e4f");
    const Bytes mac = fromHex("505152535455565758595a5b5c5d5e5f");
    const Bytes dek = fromHex("606162636465666768696a6b6c6d6e6f");
    Rig rig(kKey16);
    ASSERT_NE(rig.card, nullptr);
    // The model takes the keys as encryption, MAC, DEK, whereas OpenGpSecureChannel below takes
    // the MAC key before the encryption key. Three different keys would expose a mix-up.
    rig.model.cardManager().setKeys(0x20, {enc, mac, dek});
    // Counts the commands 80 50, one for each opening. Comparing with the count after the first
    // opening keeps earlier traffic out.
    const auto initializeUpdates = [&] {
        return std::count_if(rig.recording.apdus.begin(), rig.recording.apdus.end(),
                             [](const Bytes &a) { return a[0] == 0x80 && a[1] == 0x50; });
    };
    // Refused as long as there is no channel that could be opened again.
    EXPECT_FALSE(rig.card->SetSecureMessagingAutoReopen(true));
    ASSERT_EQ(rig.card->SelectIsd(nullptr), SC_OK);
    ASSERT_EQ(rig.card->OpenGpSecureChannel(0x20, 0x00, nullptr, 0, mac.data(), enc.data(), dek.data(), -1,
                                            SC_SM_MODE_SCP02, 0x15, 1),
              SC_OK);
    ASSERT_TRUE(rig.card->SetSecureMessagingAutoReopen(true));
    EXPECT_TRUE(rig.card->IsSecureMessagingAutoReopen());
    const auto opened = initializeUpdates();

    // Selecting the applet opens the channel again and keeps it suspended.
    ASSERT_EQ(rig.card->SelectDefaultApplication(nullptr), SC_OK);
    EXPECT_EQ(initializeUpdates(), opened + 1);
    ASSERT_NE(rig.card->GetSmCtx(), nullptr);
    // Suspended and not dropped: the context is there, but commands to the applet are not wrapped.
    EXPECT_FALSE(rig.card->GetSmCtx()->IsActive());
    EXPECT_FALSE(rig.card->GetSmCtx()->IsReopenPending());

    // A refused command leaves the channel to be opened before the next one.
    const Bytes wrong(4, 0x30);
    // The wrong PIN sets the pending mark and sends nothing more; the count must still be the same
    // two lines below.
    EXPECT_EQ(rig.card->VerifyPin(0x01, wrong.data(), 4), SC_E_VERIFY_FAILED);
    EXPECT_TRUE(rig.card->GetSmCtx()->IsReopenPending());
    EXPECT_EQ(initializeUpdates(), opened + 1);
    // This harmless query is the next command and triggers the opening. The answer 2 shows that
    // the failed try stays counted across it.
    EXPECT_EQ(rig.card->VerifyPin(0x01, nullptr, 0), 2);
    EXPECT_EQ(initializeUpdates(), opened + 2);
    EXPECT_TRUE(rig.card->IsSecureMessagingAutoReopen());
    EXPECT_TRUE(rig.model.cardManager().failures().empty()) << rig.model.cardManager().failures().front();
}

// Agrees the session keys by Diffie-Hellman instead of a device key, for 3DES and for AES, and
// repeats the agreement after a loss.
TEST(IasSecureMessaging, DiffieHellmanThroughTheKeyAgreementTemplate)
{
    struct Case {
        const char *what;
        int hash, mac, macBc, encBc, sscLength;
        IasCard::DhSession session;
        const char *algorithm;
    };
    // Describes the card's side of the AES session. It has to match the algorithms the case passes
    // to the driver, or the two ends would protect commands differently.
    IasCard::DhSession aes;
    aes.scheme.mac = orvalis::test::IsoSmCardSide::Mac::Cmac;
    aes.scheme.cipher = "AES-128-CBC";
    aes.scheme.block = 16;
    aes.scheme.sscIv = true;
    aes.sscLength = 16;
    // In the first case -1 leaves the algorithms to the driver and 0 the counter length; the model
    // then has its default session. The last column is the algorithm byte expected in MSE SET, 1B
    // for SHA-1 and 9B for SHA-256.
    const Case cases[] = {
        {"3DES with retail MAC, SHA-1", -1, -1, -1, -1, 0, IasCard::DhSession{}, "1b"},
        {"AES-128 with CMAC, SHA-256", SC_HASH_ALGO_SHA256, SC_MAC_ALGO_CMAC, SC_BC_ALGO_AES, SC_BC_ALGO_AES, 16, aes,
         "9b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(kKey16);
        ASSERT_NE(rig.card, nullptr);
        rig.model.setDhGroup("dh_1024_160");
        rig.model.setDhSession(c.session);
        SCDhParams params;
        // The parameters come from the model's group, so it has to be set before this loop. The
        // written-out type of the first pair fixes the type of the others.
        for (const auto &[buffer, name] : {std::pair<SCByteBuffer *, const char *>{&params.P, "p"},
                                           {&params.Q, "q"}, {&params.G, "g"}}) {
            const Bytes value = rig.model.dhParameter(name);
            ASSERT_TRUE(buffer->Assign(value.data(), static_cast<std::uint32_t>(value.size())));
        }
        ASSERT_EQ(rig.card->SetupDhSecureMessagingWithNewKey(params, 0x81, c.hash, nullptr, -1, 0, -1, c.mac, c.macBc,
                                                             -1, -1, c.encBc, -1, nullptr, c.sscLength),
                  SC_OK);
        // The host's key went in MSE SET 41 A6 with the KDF hash and the parameter reference.
        const auto mse = std::find_if(rig.recording.apdus.begin(), rig.recording.apdus.end(),
                                      [](const Bytes &a) { return toHex(slice(a, 1, 3)) == "2241a6"; });
        ASSERT_NE(mse, rig.recording.apdus.end());
        // The six bytes after the header and length are 80 01 with the algorithm and 83 01 with
        // the parameter reference 81.
        EXPECT_EQ(toHex(slice(*mse, 5, 6)), std::string("8001") + c.algorithm + "830181");
        const SCSmCtx *ctx = rig.card->GetSmCtx();
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->GetLevel(), 3);
        // The card computed these from its own private key and the host's public one, so equality
        // proves the same shared secret and derivation.
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetMacKey), rig.model.sessionMacKey());
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetEncKey), rig.model.sessionEncKey());
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetSsc), rig.model.sessionSsc());
        rig.model.clearReceived();
        exchangeUnderSession(rig);
        for (const auto &received : rig.model.received())
            EXPECT_TRUE(received.secured && received.encrypted);
        EXPECT_TRUE(rig.model.failures().empty()) << rig.model.failures().front();
        // A lost session is agreed again with a new host key and a counter as
        // long as the old one.
        const Bytes firstHostKey = rig.model.dhHostPublic();
        rig.model.dropSession();
        exchangeUnderSession(rig);
        // A different public key shows that a new key pair was made and the first one not used
        // again.
        EXPECT_NE(rig.model.dhHostPublic(), firstHostKey);
        EXPECT_TRUE(rig.model.failures().empty()) << rig.model.failures().front();
    }
}
