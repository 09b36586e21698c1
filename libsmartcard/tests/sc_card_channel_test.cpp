/*
 * Checks which set-up EstablishSecureChannel runs for a request, and how ReestablishSecureChannel
 * repeats one from what the card's context kept. The dispatch tests turn a Request into a call
 * through establish; DispatchProbe overrides the three set-up methods, records name, arguments and
 * keys, and returns a chosen status, so no key agreement has to take place. Re-establishment reads
 * the context held by the card object, so keyedContext has to fill one first, and a successful
 * set-up can put another in its place. The last test runs the GlobalPlatform driver without the
 * probe, against a card model that checks the commands.
 */
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_card_globalplatform.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/gp_card.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using cardtest::AttachedCard;
using cardtest::Connection;
using cardtest::Drivers;
using cardtest::FunctionCard;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::GpCard;
using orvalis::test::toHex;

namespace {

const Bytes kKey = fromHex("404142434445464748494a4b4c4d4e4f");
const Bytes kEncKey = fromHex("505152535455565758595a5b5c5d5e5f");
const Bytes kDek = fromHex("606162636465666768696a6b6c6d6e6f");
// Exactly 24 bytes, a length the key exchange accepts; the same request with 23 is refused with
// SC_E_BAD_PARAMS.
const Bytes kRandom(24, 0x24);

// A null pointer becomes an empty vector, so a key that was not passed on compares equal to {} and
// nothing is read through it.
Bytes bytesOf(const std::uint8_t *bytes, int length)
{
    return bytes != nullptr ? Bytes(bytes, bytes + length) : Bytes{};
}

// Which set-up the dispatcher ran, with the arguments that tell them apart.
// The GlobalPlatform one opens a context of its protocol, as the real one does.
template <class Base>
class DispatchProbe : public Base {
public:
    // Records the key version before the key identifier, the reverse of the order establish passes
    // them in: 0x07, 0x20 there shows up as {0x20, 0x07} here. The key pointers carry no length,
    // so 16 bytes are copied from each one that is not null.
    ScStatus OpenGpSecureChannel(std::uint8_t keyVersion, std::uint8_t keyId, const std::uint8_t *, int,
                                 const std::uint8_t *macOrBaseKeys, const std::uint8_t *encKeys,
                                 const std::uint8_t *deks, int level, int scp, int impl, int keySets) override
    {
        ran = "gp";
        args = {keyVersion, keyId, level, scp, impl, keySets};
        keys = {bytesOf(macOrBaseKeys, 16), bytesOf(encKeys, 16), bytesOf(deks, 16)};
        // A context is opened just for a successful set-up with a definite protocol and option.
        // With scp 0 or impl -1, as in the SCP10 row of ByType, the probe still returns SC_OK but
        // opens nothing.
        if (result == SC_OK && scp >= SC_SM_MODE_SCP01 && impl >= 0 && this->OpenSecureChannel(scp, impl))
            this->GetSmCtx()->SetKeyVersion(keyVersion);
        return result;
    }
    ScStatus AuthenticateWithSymmetricKey(std::uint8_t keyRef, int bc, const std::uint8_t *, int hostDataLength,
                                          const std::uint8_t *key, int keyLength, int level, int mode, int impl, int,
                                          int, int, int, int, int) override
    {
        ran = "symmetric";
        args = {keyRef, bc, hostDataLength, level, mode, impl};
        keys = {bytesOf(key, keyLength)};
        return result;
    }
    // The security level arrives here only as keepActive: level 3 gives 1 and level 0 gives 0.
    // Seed and random data come without lengths, so copying 16 and 24 bytes relies on the
    // dispatcher having checked them.
    ScStatus AuthenticateWithKeyExchange(const std::uint8_t *hostRandom, const std::uint8_t *keySeed,
                                         std::uint8_t keyRef, bool keepActive) override
    {
        ran = "key exchange";
        args = {keyRef, keepActive ? 1 : 0};
        keys = {bytesOf(keySeed, 16), bytesOf(hostRandom, 24)};
        return result;
    }

    // Stays empty until a set-up method is entered, which is how the refusal tests see that the
    // dispatcher stopped earlier.
    std::string ran;
    std::vector<int> args;
    std::vector<Bytes> keys;
    ScStatus result = SC_OK;
};

// A card object that is not the GlobalPlatform driver but says it is managed by it.
class FlaggedCard : public SCCard {
public:
    ScStatus GetCardInfo(SCCardInfo *info) override
    {
        // The base call goes first because the flag is added to what it wrote; in the other order
        // the bit could be overwritten.
        const ScStatus rv = SCCard::GetCardInfo(info);
        info->flags |= 0x02000000;
        return rv;
    }
};

// Filled by position in the test tables, so the order of the fields matters: {0, 1, 2} is type 0,
// level 1, impl 2. Fields left out keep their defaults, while an explicit {} makes the data or a
// key empty.
struct Request {
    int smType;
    int level = 3;
    int impl = -1;
    Bytes data = kRandom;
    Bytes base = kKey;
    Bytes enc = {};
    Bytes dek = {};
};

// Passes the level before the type, although Request lists the type first. An empty vector goes in
// with length 0.
template <class Card>
ScStatus establish(Card &card, const Request &r)
{
    return card.EstablishSecureChannel(0x07, 0x20, r.data.data(), static_cast<int>(r.data.size()), r.base.data(),
                                       static_cast<int>(r.base.size()), r.enc.data(), static_cast<int>(r.enc.size()),
                                       r.dek.data(), static_cast<int>(r.dek.size()), r.level, r.smType, r.impl, -1, -1,
                                       -1, -1, -1, -1, -1);
}

TEST(SecureChannelDispatch, ByType)
{
    // Type 0 asks for detection, and a plain SCCard falls back to the symmetric set-up with the
    // mode still 0. Types 3, 4 and 5 share the GlobalPlatform method and differ in its scp
    // argument.
    struct Case {
        const char *name;
        Request request;
        const char *ran;
        std::vector<int> args;
    } cases[] = {
        {"symmetric", {1}, "symmetric", {0x07, -1, 24, 3, 1, -1}},
        {"detected symmetric", {0, 1, 2}, "symmetric", {0x07, -1, 24, 1, 0, 2}},
        {"key exchange", {2}, "key exchange", {0x07, 1}},
        {"key exchange, host only", {2, 0}, "key exchange", {0x07, 0}},
        {"SCP01", {3, 1, 0x05, {}, kKey, kEncKey, kDek}, "gp", {0x20, 0x07, 1, 3, 0x05, 1}},
        {"SCP02", {4, -1, 0x15, Bytes(8, 0x11)}, "gp", {0x20, 0x07, -1, 4, 0x15, 1}},
        {"SCP10", {5}, "gp", {0x20, 0x07, 3, 5, -1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DispatchProbe<SCCard> card;
        EXPECT_EQ(establish(card, c.request), SC_OK);
        EXPECT_EQ(card.ran, c.ran);
        EXPECT_EQ(card.args, c.args);
    }
    // An absent encryption key or DEK has to arrive as null: for any other pointer bytesOf would
    // return 16 bytes, not the empty vectors expected of the SCP02 call.
    DispatchProbe<SCCard> card;
    ASSERT_EQ(establish(card, {3, 1, 0x05, {}, kKey, kEncKey, kDek}), SC_OK);
    EXPECT_EQ(card.keys, (std::vector<Bytes>{kKey, kEncKey, kDek}));
    ASSERT_EQ(establish(card, {4, 1, 0x05, {}, kKey}), SC_OK);
    EXPECT_EQ(card.keys, (std::vector<Bytes>{kKey, {}, {}}));
    ASSERT_EQ(establish(card, {2}), SC_OK);
    EXPECT_EQ(card.keys, (std::vector<Bytes>{kKey, kRandom}));
}

TEST(SecureChannelDispatch, RefusedBeforeAnyCommand)
{
    struct Case {
        const char *name;
        Request request;
    } cases[] = {
        {"type 6", {6}},
        {"type -1", {-1}},
        {"SCP01 with a 24-byte encryption key", {3, 3, -1, {}, kKey, Bytes(24, 1)}},
        {"SCP02 with an 8-byte base key", {4, 3, -1, {}, Bytes(8, 1)}},
        {"SCP10 with a 15-byte DEK", {5, 3, -1, {}, kKey, {}, Bytes(15, 1)}},
        {"key exchange with 23 random bytes", {2, 3, -1, Bytes(23, 1)}},
        {"key exchange with a 24-byte seed", {2, 3, -1, kRandom, Bytes(24, 1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DispatchProbe<SCCard> card;
        EXPECT_EQ(establish(card, c.request), SC_E_BAD_PARAMS);
        // The status alone could come from a set-up; the empty name shows that none was entered.
        // The probe depends on this too, as it would copy 16 bytes out of the 15-byte DEK.
        EXPECT_EQ(card.ran, "");
    }
}

// Detection: the flag of cards managed by GlobalPlatform, and the protocol
// the driver's recognition data announces.
TEST(SecureChannelDispatch, DetectedGlobalPlatform)
{
    DispatchProbe<FlaggedCard> flagged;
    // The key lengths are checked for a detected channel as well, so the 24-byte DEK is refused
    // although the card is flagged.
    EXPECT_EQ(establish(flagged, {0, 3, -1, {}, kKey, {}, Bytes(24, 1)}), SC_E_BAD_PARAMS);
    ASSERT_EQ(establish(flagged, {0}), SC_OK);
    EXPECT_EQ(flagged.ran, "gp");
    EXPECT_EQ(flagged.args, (std::vector<int>{0x20, 0x07, 3, 0, -1, 1}));

    // With impl -1 the announced option becomes the impl, so 0x15 arrives as 0x15; a given impl
    // wins, so 0x04 replaces the announced 0x05. Announced protocols 1, 2 and 0x10 map to modes 3,
    // 4 and 5. The last two rows expect no arguments because no set-up is reached.
    struct Case {
        const char *name;
        int scp, option;
        bool announced;
        int impl;
        ScStatus result;
        std::vector<int> args;
    } cases[] = {
        {"SCP02 option 15", 2, 0x15, true, -1, SC_OK, {0x20, 0x07, 3, 4, 0x15, 1}},
        {"SCP01, impl given", 1, 0x05, true, 0x04, SC_OK, {0x20, 0x07, 3, 3, 0x04, 1}},
        {"SCP10", 0x10, 0x00, true, -1, SC_OK, {0x20, 0x07, 3, 5, 0x00, 1}},
        {"protocol 03", 3, 0x00, true, -1, SC_E_CARD_UNSUPPORTED, {}},
        {"no protocol", 2, 0x15, false, -1, SC_E_CARD_UNSUPPORTED, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GpCard::Config config;
        config.scp = c.scp;
        config.option = c.option;
        config.announceProtocol = c.announced;
        config.recognitionInFci = true;
        GpCard model(config);
        AttachedCard<DispatchProbe<SCCard_GlobalPlatform>> rig(model);
        ASSERT_TRUE(rig.attached);
        EXPECT_EQ(establish(rig.card, {0, 3, c.impl}), c.result);
        EXPECT_EQ(rig.card.args, c.args);
    }
}

// A context as a set-up leaves it (keyed, with its static keys and options).
SCSmCtx &keyedContext(SCCard &card, int mode, int impl)
{
    EXPECT_TRUE(card.OpenSecureChannel(mode, impl));
    SCSmCtx &ctx = *card.GetSmCtx();
    // The leading 3 is the level that a later call with level -2 takes over.
    EXPECT_EQ(ctx.SetKeys(3, SC_MAC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, kKey.data(), 16, nullptr, 0,
                          nullptr, 0, SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, kKey.data(), 16, nullptr,
                          0, SC_ENC_ALGO_NONE, 0, 0, nullptr, 0, nullptr, 0),
              SC_OK);
    ctx.SetStaticMacOrBaseKey(kKey.data(), 16);
    ctx.SetKeyVersion(0x20);
    ctx.SetKeyId(0x01);
    ctx.SetAutoReestablish(true);
    ctx.SetReopenOption(true);
    return ctx;
}

TEST(SecureChannelReestablishment, FromTheStoredKeys)
{
    DispatchProbe<SCCard> card;
    // No context has been opened yet, so there is nothing to repeat.
    EXPECT_EQ(card.ReestablishSecureChannel(-2, 0, -1, nullptr, 0), SC_E_BAD_USAGE);

    // SCP01 with key version 20 and key identifier 01: the same INITIALIZE
    // UPDATE parameters, the one static key in all three roles, the options
    // carried over to the new context.
    SCSmCtx &old = keyedContext(card, SC_SM_MODE_SCP01, 0x05);
    // Copied before the call, because a successful set-up can replace the context that old refers
    // to.
    const std::uint32_t options = old.GetOptionFlags();
    ASSERT_EQ(card.ReestablishSecureChannel(-2, 0, -1, nullptr, 0), SC_OK);
    EXPECT_EQ(card.ran, "gp");
    EXPECT_EQ(card.args, (std::vector<int>{0x20, 0x01, 3, SC_SM_MODE_SCP01, 0x05, 1}));
    EXPECT_EQ(card.keys, (std::vector<Bytes>{kKey, kKey, kKey}));
    ASSERT_NE(card.GetSmCtx(), nullptr);
    EXPECT_EQ(card.GetSmCtx()->GetOptionFlags(), options);
    EXPECT_TRUE(card.GetSmCtx()->IsAutoReestablish());

    // Level -2, mode 0 and impl -1 mean "as in the context". A given value replaces the stored
    // one, but a change of mode also drops the stored impl: asking for SCP02 passes -1, not the
    // 0x05 that belonged to SCP01.
    struct Case {
        int level, mode, impl;
        std::vector<int> args;
    } cases[] = {
        {-2, 0, -1, {0x20, 0x01, 3, SC_SM_MODE_SCP01, 0x05, 1}},
        {1, SC_SM_MODE_SCP01, -1, {0x20, 0x01, 1, SC_SM_MODE_SCP01, 0x05, 1}},
        {-2, SC_SM_MODE_SCP02, -1, {0x20, 0x01, 3, SC_SM_MODE_SCP02, -1, 1}},
        {-2, 0, 0x15, {0x20, 0x01, 3, SC_SM_MODE_SCP01, 0x15, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + "/" + std::to_string(c.mode) + "/" + std::to_string(c.impl));
        DispatchProbe<SCCard> again;
        keyedContext(again, SC_SM_MODE_SCP01, 0x05);
        EXPECT_EQ(again.ReestablishSecureChannel(c.level, c.mode, c.impl, nullptr, 0), SC_OK);
        EXPECT_EQ(again.args, c.args);
    }
}

// A set-up that fails without a context of its own gives the old one back;
// a context without static keys cannot be set up again.
TEST(SecureChannelReestablishment, FailuresKeepTheOldContext)
{
    DispatchProbe<SCCard> card;
    // Kept as a pointer so that the checks below can tell the restored context from a new one with
    // equal contents.
    SCSmCtx *old = &keyedContext(card, SC_SM_MODE_ISO, 3);
    card.result = SC_E_AUTH_FAILED;
    EXPECT_EQ(card.ReestablishSecureChannel(-2, 0, -1, nullptr, 0), SC_E_AUTH_FAILED);
    EXPECT_EQ(card.ran, "symmetric");
    EXPECT_EQ(card.args, (std::vector<int>{0x01, -1, 0, 3, SC_SM_MODE_ISO, 3}));
    EXPECT_EQ(card.GetSmCtx(), old);
    EXPECT_TRUE(old->HasKeys());

    old->SetStaticMacOrBaseKey(nullptr, 0);
    // Still holds "symmetric" from the failed attempt, which would hide whether the next call
    // reached a set-up.
    card.ran.clear();
    EXPECT_EQ(card.ReestablishSecureChannel(-2, 0, -1, nullptr, 0), SC_E_BAD_USAGE);
    EXPECT_EQ(card.ran, "");
    EXPECT_EQ(card.GetSmCtx(), old);

    // A key exchange cannot be repeated without fresh random data.
    DispatchProbe<SCCard> exchanged;
    keyedContext(exchanged, SC_SM_MODE_ISO_KEYEXCHANGE, 0);
    // The refused call must leave the context usable, because the next one repeats the exchange
    // from it with 24 random bytes.
    EXPECT_EQ(exchanged.ReestablishSecureChannel(-2, 0, -1, nullptr, 0), SC_E_BAD_PARAMS);
    EXPECT_EQ(exchanged.ReestablishSecureChannel(-2, 0, -1, kRandom.data(), 24), SC_OK);
    EXPECT_EQ(exchanged.ran, "key exchange");
}

// The channel of a card that announces SCP01, set up by detection and again
// from what its context keeps: INITIALIZE UPDATE with the same key version
// and key identifier, then commands the card checks under the new keys.
TEST(SecureChannelReestablishment, GlobalPlatformChannelAgain)
{
    GpCard::Config config;
    config.scp = 1;
    config.option = 0x05;
    GpCard model(config);
    model.setKeys(0x20, {kKey, kKey, kKey});
    Connection connection(model, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory);
    auto *card = dynamic_cast<SCCard_GlobalPlatform *>(connection.card);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->EstablishSecureChannel(0x01, 0x20, nullptr, 0, kKey.data(), 16, kKey.data(), 16, kKey.data(), 16,
                                           -1, 0, -1, -1, -1, -1, -1, -1, -1, -1),
              SC_OK);
    card->GetSmCtx()->SetAutoReestablish(true);
    // Index of the first command the second set-up will send.
    const std::size_t before = model.commands().size();
    ASSERT_EQ(card->ReestablishSecureChannel(-2, 0, -1, nullptr, 0), SC_OK);
    ASSERT_GT(model.commands().size(), before);
    // 80 50 is INITIALIZE UPDATE, 20 is P1 with the key version and 01 is P2 with the key
    // identifier.
    EXPECT_EQ(toHex(model.commands()[before]).substr(0, 8), "80502001");
    EXPECT_EQ(model.channelLevel(), 3);
    SCSmCtx *ctx = card->GetSmCtx();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->GetMode(), SC_SM_MODE_SCP01);
    EXPECT_TRUE(ctx->IsAutoReestablish());
    std::uint8_t data[256];
    EXPECT_GT(card->GetData(0x0066, data, sizeof data), 0);
    // The count stands at 1 after two set-ups and one GET DATA, so another command added before
    // this line would change the expected number.
    EXPECT_EQ(model.verifiedCommands(), 1);
    EXPECT_TRUE(model.failures().empty());
}

}  // namespace
