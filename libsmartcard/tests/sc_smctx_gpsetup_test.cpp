// OpenGpSecureChannel against the card-manager model, whose side of SCP01
// and SCP02 runs in libcrypto: the set-up, then protected commands checked
// by the card (C-MAC, decryption) and responses by the host (R-MAC).
#include "libsmartcard/sc_smctx_gpsetup.h"

#include "libsmartcard/sc_card_globalplatform.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/gp_card.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include "libutils/src/vidid.h"
#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using cardtest::Connection;
using cardtest::Drivers;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::GpCard;
using orvalis::test::toHex;
using Div = GpCard::Diversification;

namespace {

const Bytes kEnc = fromHex("404142434445464748494a4b4c4d4e4f");
const Bytes kMac = fromHex("505152535455565758595a5b5c5d5e5f");
const Bytes kDek = fromHex("606162636465666768696a6b6c6d6e6f");
const Bytes kOther = fromHex("0123456789abcdeffedcba9876543210");
// KeySet lists its members as encryption key, MAC key, DEK, while OpenGpSecureChannel takes the
// MAC key first; open() sorts that out by name.
const GpCard::KeySet kThree{kEnc, kMac, kDek};
const GpCard::KeySet kOne{kMac, kMac, kMac};
const GpCard::KeySet kWrong{kOther, kOther, kOther};
constexpr std::uint8_t kKeyVersion = 0x20;
constexpr std::uint8_t kKeyId = 0x01;
constexpr ScStatus kSw6A86 = static_cast<ScStatus>(0xE0016A86);

// The host's key arrays of some sets (a set without an encryption key or DEK
// leaves that array out).
struct HostKeys {
    explicit HostKeys(const std::vector<GpCard::KeySet> &sets)
    {
        // Keys are laid end to end per role: with {kWrong, kThree} each array has 32 bytes and the
        // second set's key starts at offset 16. A set that lacks a role adds nothing there, so a
        // role must be left out of all sets alike, or later keys would shift.
        for (const auto &set : sets) {
            mac.insert(mac.end(), set.mac.begin(), set.mac.end());
            enc.insert(enc.end(), set.enc.begin(), set.enc.end());
            dek.insert(dek.end(), set.dek.begin(), set.dek.end());
        }
    }
    // Null tells the host that a role is not given. An empty vector's data() need not be null, so
    // emptiness is tested first.
    static const std::uint8_t *of(const Bytes &b) { return b.empty() ? nullptr : b.data(); }
    Bytes mac, enc, dek;
};

// INS and P1 (P2 for INITIALIZE UPDATE) of the commands from `from` on.
std::vector<std::string> exchangeOf(const GpCard &model, std::size_t from)
{
    std::vector<std::string> out;
    // Starting at `from` skips what was sent while connecting. A command 80 50 20 01 becomes
    // "50:2001", and 84 82 13 00 becomes "82:13".
    for (std::size_t i = from; i < model.commands().size(); ++i) {
        const Bytes &c = model.commands()[i];
        // INITIALIZE UPDATE names the key version in P1. P2 is kept too because it differs by
        // protocol: SCP01 sends the key identifier 01, SCP02 sends 00 although the caller passes
        // 01. For EXTERNAL AUTHENTICATE, P1 is the security level.
        out.push_back(toHex(Bytes{c[1]}) + ":" + toHex(c[1] == 0x50 ? Bytes{c[2], c[3]} : Bytes{c[2]}));
    }
    return out;
}

GpCard::KeySet diversified(Div method, const GpCard::KeySet &master, const Bytes &kdd)
{
    // The number enters the derivation and tells the roles apart: 1 encryption, 2 MAC, 3 DEK. A
    // swap would still yield keys, but ones the card does not hold.
    return {GpCard::diversify(method, master.enc, kdd, 1), GpCard::diversify(method, master.mac, kdd, 2),
            GpCard::diversify(method, master.dek, kdd, 3)};
}

// What a context keeps, by its getter.
Bytes held(const SCSmCtx &ctx, const std::uint8_t *(SCSmCtx::*get)(int *) const)
{
    int length = 0;
    const std::uint8_t *bytes = (ctx.*get)(&length);
    return bytes == nullptr ? Bytes{} : Bytes(bytes, bytes + length);
}

// A model card with one key version, connected through the factory.
struct ChannelCard {
    // Members are built in declaration order: the model, the connection that talks to it, the
    // driver pointer, then the count of commands sent so far. card is null if the factory picked
    // another driver, so the tests check it first. The model gets its keys last, after connecting.
    ChannelCard(const GpCard::Config &config, const GpCard::KeySet &cardKeys, Div method)
        : model(config), connection(model, SC_CONNECT_ALLOW_GENERIC, Drivers::Factory),
          card(dynamic_cast<SCCard_GlobalPlatform *>(connection.card)), probed(model.commands().size())
    {
        model.setKeys(kKeyVersion, cardKeys, method);
    }
    ScStatus open(const std::vector<GpCard::KeySet> &hostSets, int level, int scp, int impl)
    {
        const HostKeys keys(hostSets);
        return card->OpenGpSecureChannel(kKeyVersion, kKeyId, nullptr, 0, HostKeys::of(keys.mac),
                                         HostKeys::of(keys.enc), HostKeys::of(keys.dek), level, scp, impl,
                                         static_cast<int>(hostSets.size()));
    }
    GpCard model;
    Connection connection;
    SCCard_GlobalPlatform *card;
    std::size_t probed;
};

GpCard::Config configOf(int scp, int option, std::uint32_t version)
{
    GpCard::Config config;
    config.scp = scp;
    config.option = option;
    // The version is packed one number per byte from the top: 0x02010100 is 2.1.1 and 0x02000100
    // is 2.0.1. Zero means that the card gives no version.
    config.version = version;
    return config;
}

GpCard::Config answering(GpCard::Config config, std::size_t initUpdateLength)
{
    config.initUpdateLength = initUpdateLength;
    return config;
}

GpCard::Config refusing(GpCard::Config config, std::set<int> levels)
{
    config.refusedLevels = std::move(levels);
    return config;
}

}  // namespace

// Each row opens a channel on a fresh card and compares the status, the commands sent and the keys
// kept; rows that succeed go on to protected commands. The version steers the key search: with
// SCP01, EMV CPS 1.1 keys are found at 2.1.1 but not at 2.0.1 or 2.2.0.
TEST(GpSecureChannel, SetUpsAndProtectedCommands)
{
    const Bytes kdd = GpCard::Config{}.kdd;
    const struct Case {
        const char *what;
        GpCard::Config config;
        GpCard::KeySet cardKeys;
        Div method;
        std::vector<GpCard::KeySet> hostSets;
        // Level -1 lets the host choose; scp 0 and impl -1 take what the card announces. An
        // explicit protocol is 3 for SCP01 and 4 for SCP02, unlike config.scp, which is 1 or 2 for
        // the same protocols.
        int level, scp, impl;
        ScStatus rv;
        // Shows how far the set-up got. A wrong key ends it after INITIALIZE UPDATE, because the
        // host checks the card's cryptogram before it sends more. Several key sets share one
        // INITIALIZE UPDATE, but a second try at a lower level needs a new one: 50, 82:13, 50,
        // 82:03.
        std::vector<std::string> exchange;
        int contextLevel;
        // The static keys the context must hold after the search: the derived ones where the card
        // diversifies, not the master keys. Where a part is empty, the context answers with the
        // MAC key.
        GpCard::KeySet storedKeys;
    } cases[] = {
        {"SCP01, one key in every role", configOf(1, 0x05, 0x02010100), kOne, Div::None, {kOne}, -1, 3, 0x05, SC_OK,
         {"50:2001", "82:03"}, 3, kOne},
        {"SCP01, keys diversified by EMV CPS 1.1 at 2.1.1", configOf(1, 0x05, 0x02010100), kThree, Div::EmvCps11,
         {kThree}, -1, 0, -1, SC_OK, {"50:2001", "82:03"}, 3, diversified(Div::EmvCps11, kThree, kdd)},
        {"SCP01 at 2.2.0 is not diversified", configOf(1, 0x05, 0x02020000), kThree, Div::EmvCps11, {kThree}, -1, 0,
         -1, SC_E_CRYPT_ERROR, {"50:2001"}, -1, {}},
        {"SCP01 without a version: EMV, then VISA2", configOf(1, 0x05, 0), kThree, Div::Visa2, {kThree}, 1, 0, -1,
         SC_OK, {"50:2001", "82:01"}, 1, diversified(Div::Visa2, kThree, kdd)},
        {"SCP01 at 2.0.1: VISA2", configOf(1, 0x05, 0x02000100), kThree, Div::Visa2, {kThree}, 3, 0, -1, SC_OK,
         {"50:2001", "82:03"}, 3, diversified(Div::Visa2, kThree, kdd)},
        {"SCP01 at 2.0.1: no EMV", configOf(1, 0x05, 0x02000100), kThree, Div::EmvCps11, {kThree}, 3, 0, -1,
         SC_E_CRYPT_ERROR, {"50:2001"}, -1, {}},
        {"SCP01, the second key set after both forms of the first", configOf(1, 0x05, 0), kThree, Div::None,
         {kWrong, kThree}, 3, 0, -1, SC_OK, {"50:2001", "82:03"}, 3, kThree},
        {"SCP01, no key set matches", configOf(1, 0x05, 0), kThree, Div::None, {kWrong}, 3, 0, -1, SC_E_CRYPT_ERROR,
         {"50:2001"}, -1, {}},
        {"SCP02, 6A86 to level 13, then 03", configOf(2, 0x15, 0x02010100), kThree, Div::None, {kThree}, -1, 0, -1,
         SC_OK, {"50:2000", "82:13", "50:2000", "82:03"}, 3, kThree},
        {"SCP02, levels 13 and 03 refused", refusing(configOf(2, 0x35, 0x02010100), {0x13, 0x03}), kThree,
         Div::None, {kThree}, -1, 0, -1, kSw6A86, {"50:2000", "82:13", "50:2000", "82:03"}, -1, {}},
        {"SCP02, a 27-byte INITIALIZE UPDATE answer", answering(configOf(2, 0x15, 0x02010100), 27), kThree,
         Div::None, {kThree}, -1, 0, -1, SC_E_INVALID_DATA_FORMAT, {"50:2000"}, -1, {}},
        {"SCP01, a 27-byte INITIALIZE UPDATE answer", answering(configOf(1, 0x05, 0x02010100), 27), kThree,
         Div::None, {kThree}, 3, 0, -1, SC_E_INVALID_DATA_FORMAT, {"50:2001"}, -1, {}},
        {"SCP02, R-MAC", configOf(2, 0x35, 0x02010100), kThree, Div::None, {kThree}, -1, 0, -1, SC_OK,
         {"50:2000", "82:13"}, 0x13, kThree},
        {"SCP02, the diversified set found first is kept for level 03", configOf(2, 0x15, 0x02010100), kThree,
         Div::EmvCps11, {kWrong, kThree}, -1, 0, -1, SC_OK, {"50:2000", "82:13", "50:2000", "82:03"}, 3,
         diversified(Div::EmvCps11, kThree, kdd)},
        {"SCP02 at 2.2 is diversified", configOf(2, 0x15, 0x02020000), kThree, Div::EmvCps11, {kThree}, 3, 0, -1,
         SC_OK, {"50:2000", "82:03"}, 3, diversified(Div::EmvCps11, kThree, kdd)},
        {"SCP02 at 2.0.1 is not diversified", configOf(2, 0x15, 0x02000100), kThree, Div::EmvCps11, {kThree}, 3, 0,
         -1, SC_E_CRYPT_ERROR, {"50:2000"}, -1, {}},
        {"SCP02 has no VISA2", configOf(2, 0x15, 0x02010100), kThree, Div::Visa2, {kThree}, 3, 0, -1,
         SC_E_CRYPT_ERROR, {"50:2000"}, -1, {}},
        {"SCP02, one base key and the C-MAC on the plain command", configOf(2, 0x0A, 0x02010100), kOne, Div::None,
         {{{}, kMac, {}}}, 1, 4, 0x0A, SC_OK, {"50:2000", "82:01"}, 1, {{}, kMac, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ChannelCard setup(c.config, c.cardKeys, c.method);
        ASSERT_NE(setup.card, nullptr);
        EXPECT_EQ(setup.open(c.hostSets, c.level, c.scp, c.impl), c.rv);
        EXPECT_EQ(exchangeOf(setup.model, setup.probed), c.exchange);
        EXPECT_EQ(setup.model.channelLevel(), c.contextLevel);
        SCSmCtx *ctx = setup.card->GetSmCtx();
        // A failed set-up must leave no context behind, or later commands would be sent through
        // it.
        if (c.rv != SC_OK) {
            EXPECT_EQ(ctx, nullptr);
            continue;
        }
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->GetMode(), c.config.scp == 1 ? SC_SM_MODE_SCP01 : SC_SM_MODE_SCP02);
        EXPECT_EQ(ctx->GetImpl(), c.config.option);
        EXPECT_EQ(ctx->GetLevel(), c.contextLevel);
        EXPECT_EQ(ctx->GetKeyVersion(), kKeyVersion);
        EXPECT_EQ(ctx->GetKeyId(), kKeyId);
        // The INITIALIZE UPDATE answer is kept whole: 10 bytes of diversification data, 2 of key
        // information, 8 of counter and challenge and 8 of cryptogram make 28. An answer of 27
        // bytes is therefore a format error.
        EXPECT_EQ(held(*ctx, &SCSmCtx::GetCardData).size(), 28u);
        EXPECT_EQ(toHex(held(*ctx, &SCSmCtx::GetStaticMacOrBaseKey)), toHex(c.storedKeys.mac));
        EXPECT_EQ(toHex(held(*ctx, &SCSmCtx::GetStaticEncKey)),
                  toHex(c.storedKeys.enc.empty() ? c.storedKeys.mac : c.storedKeys.enc));
        EXPECT_EQ(toHex(held(*ctx, &SCSmCtx::GetStaticDek)),
                  toHex(c.storedKeys.dek.empty() ? c.storedKeys.mac : c.storedKeys.dek));

        // Later commands are protected; the card checks each MAC (and decrypts)
        // and, at level 13, the host checks each response's R-MAC.
        std::uint8_t data[256];
        // A positive status is the number of bytes received. The first two are tag 66 and its
        // length, which recognitionData() does not include.
        const ScStatus got = setup.card->GetData(0x0066, data, sizeof data);
        ASSERT_GT(got, 0);
        EXPECT_EQ(toHex(data + 2, static_cast<std::size_t>(got - 2)), toHex(setup.model.recognitionData()));
        const Bytes aid = fromHex("a00000006350"), params = fromHex("c90401020304");
        ASSERT_EQ(setup.card->InstallApplication(nullptr, 0, nullptr, 0, aid.data(), 6, 0x00, params.data(), 6,
                                                 nullptr, 0, false),
                  SC_OK);
        ASSERT_EQ(setup.model.installations().size(), 1u);
        EXPECT_EQ(setup.model.installations()[0].parameters, params);
        ASSERT_EQ(setup.card->DeleteApplication(aid.data(), 6), SC_OK);
        // GET DATA, INSTALL and DELETE make three; the EXTERNAL AUTHENTICATE of the set-up is not
        // in this count.
        EXPECT_EQ(setup.model.verifiedCommands(), 3);
        // DELETE went last, so INSTALL is the last but one. Its class byte is 80 with the secure
        // messaging bit 04 added. The search further down must find the parameters at level 1,
        // where bit 02 is clear, and miss them at levels 3 and 0x13.
        const Bytes &install = setup.model.commands()[setup.model.commands().size() - 2];
        EXPECT_EQ(install[0], 0x84);
        // With encryption the parameters do not travel in clear.
        EXPECT_EQ(toHex(install).find(toHex(params)) == std::string::npos, (c.contextLevel & 0x02) != 0);
        // front() is evaluated only if the expectation fails, and then the list is not empty.
        EXPECT_TRUE(setup.model.failures().empty()) << setup.model.failures().front();
    }
}

// The requests in the table are turned down before INITIALIZE UPDATE, so their expected exchange
// is empty and no context exists.
TEST(GpSecureChannel, RefusalsBeforeAnyKeying)
{
    const struct {
        const char *what;
        GpCard::Config config;
        int scp, impl;
        ScStatus rv;
        std::vector<std::string> exchange;
    } cases[] = {
        {"SCP10", configOf(2, 0x15, 0), 5, 0x15, SC_E_UNIMPLEMENTED_FEATURE, {}},
        {"an unknown protocol number", configOf(2, 0x15, 0), 6, 0x15, SC_E_BAD_PARAMS, {}},
        {"a card announcing SCP03", configOf(3, 0x00, 0), 0, -1, SC_E_UNSUPPORTED_FEATURE, {}},
        {"a card announcing nothing", [] {
             GpCard::Config config = configOf(2, 0x15, 0);
             // The card still speaks SCP02 but does not say so, and protocol 0 gives the host
             // nothing else to go by.
             config.announceProtocol = false;
             return config;
         }(),
         0, -1, SC_E_CARD_UNSUPPORTED, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ChannelCard setup(c.config, kThree, Div::None);
        ASSERT_NE(setup.card, nullptr);
        EXPECT_EQ(setup.open({kThree}, -1, c.scp, c.impl), c.rv);
        EXPECT_EQ(exchangeOf(setup.model, setup.probed), c.exchange);
        EXPECT_EQ(setup.card->GetSmCtx(), nullptr);
    }

    // A level given is tried once; a generic card announces nothing.
    GpCard::Config config = configOf(2, 0x15, 0x02010100);
    ChannelCard once(config, kThree, Div::None);
    // Option 0x15 has no R-MAC, so the card answers level 0x13 with 6A86. With level -1 the host
    // would go on to 03; a level named by the caller is not lowered.
    EXPECT_EQ(once.open({kThree}, 0x13, 0, -1), kSw6A86);
    EXPECT_EQ(exchangeOf(once.model, once.probed), (std::vector<std::string>{"50:2000", "82:13"}));
    GpCard plain(config);
    Connection generic(plain);
    ASSERT_NE(generic.card, nullptr);
    // Protocol 0 without an announcement leaves the protocol open, even though an option is given.
    // The silent GlobalPlatform card in the table reports SC_E_CARD_UNSUPPORTED instead.
    EXPECT_EQ(generic.card->OpenGpSecureChannel(kKeyVersion, kKeyId, nullptr, 0, kMac.data(), nullptr, nullptr, -1, 0,
                                                0x15, 1),
              SC_E_BAD_PARAMS);
    // Missing static keys are the caller's fault.
    ChannelCard scp01(configOf(1, 0x05, 0), kThree, Div::None);
    // SCP02 can open with one base key, as in the first test. This SCP01 call lacks the encryption
    // key and the DEK, and ends in an exception, not in a status code.
    EXPECT_THROW(scp01.card->OpenGpSecureChannel(kKeyVersion, kKeyId, nullptr, 0, kMac.data(), nullptr, nullptr, 3,
                                                 0, -1, 1),
                 VididException);
}

TEST(GpSecureChannel, HostChallengeAndContextKeys)
{
    ChannelCard setup(configOf(2, 0x15, 0x02010100), kThree, Div::None);
    const Bytes challenge = fromHex("1122334455667788");
    // All eight challenge bytes are given, so the command sent can be compared byte for byte. A
    // set count of 0 still opens the channel with the one set passed.
    ASSERT_EQ(setup.card->OpenGpSecureChannel(kKeyVersion, kKeyId, challenge.data(), 8, kMac.data(), kEnc.data(),
                                              kDek.data(), 3, 4, -1, 0),
              SC_OK);
    EXPECT_EQ(toHex(setup.model.commands()[setup.probed]), "8050200008" + toHex(challenge) + "00");
    // The DEK session key of sequence counter 002A keys the context's DEK.
    const Bytes dekSession =
        smoracle::encrypt("DES-EDE-CBC", kDek, Bytes(8, 0), fromHex("0181002a000000000000000000000000"));
    const Bytes keyData = fromHex("000102030405060708090a0b0c0d0e0f");
    std::uint8_t out[16];
    // Goes in as the room in out and comes back as the bytes written, so it is set again before
    // reuse.
    std::uint32_t outLength = sizeof out;
    ASSERT_EQ(setup.card->GetSmCtx()->EncryptData(keyData.data(), 16, out, &outLength), SC_OK);
    EXPECT_EQ(toHex(out, outLength), toHex(smoracle::encrypt("DES-EDE-ECB", dekSession, {}, keyData)));

    // Three given bytes, five fresh ones: a new challenge for every INITIALIZE UPDATE.
    std::set<std::string> tails;
    for (int i = 0; i < 2; ++i) {
        // Taken before the call, so that it is the index of this round's INITIALIZE UPDATE.
        const std::size_t at = setup.model.commands().size();
        ASSERT_EQ(setup.card->OpenGpSecureChannel(kKeyVersion, kKeyId, challenge.data(), 3, kMac.data(), kEnc.data(),
                                                  kDek.data(), 3, 4, -1, 1),
                  SC_OK);
        const std::string sent = toHex(setup.model.commands()[at]);
        // 16 hex digits are the five header bytes and the three given ones; the 10 digits after
        // them are the five bytes the host adds itself.
        EXPECT_EQ(sent.substr(0, 16), "8050200008112233");
        tails.insert(sent.substr(16, 10));
    }
    EXPECT_EQ(tails.size(), 2u);

    // SCP01 keeps the static DEK.
    ChannelCard scp01(configOf(1, 0x05, 0x02010100), kThree, Div::None);
    ASSERT_EQ(scp01.open({kThree}, 3, 3, 0x05), SC_OK);
    outLength = sizeof out;
    ASSERT_EQ(scp01.card->GetSmCtx()->EncryptData(keyData.data(), 16, out, &outLength), SC_OK);
    EXPECT_EQ(toHex(out, outLength), toHex(smoracle::encrypt("DES-EDE-ECB", kDek, {}, keyData)));
}

// Long parameters must be split with room left for protection: the eight-byte MAC leaves 247 data
// bytes in a command at level 1, and padding takes more at level 3. The card must join the two
// parts into one installation.
TEST(GpSecureChannel, LongDataFitsTheProtectedCommands)
{
    for (int level : {1, 3}) {
        SCOPED_TRACE(level);
        ChannelCard channel(configOf(2, 0x15, 0x02010100), kThree, Div::None);
        ASSERT_EQ(channel.open({kThree}, level, 4, -1), SC_OK);
        const Bytes aid = fromHex("a00000006350"), params(300, 0x5A);
        ASSERT_EQ(channel.card->InstallApplication(nullptr, 0, nullptr, 0, aid.data(), 6, 0x00, params.data(),
                                                   static_cast<std::uint16_t>(params.size()), nullptr, 0, false),
                  SC_OK);
        ASSERT_EQ(channel.model.installations().size(), 1u);
        EXPECT_EQ(channel.model.installations()[0].parameters, params);
        EXPECT_EQ(channel.model.verifiedCommands(), 2);
        // Skips INITIALIZE UPDATE and EXTERNAL AUTHENTICATE. The bound is the largest short
        // command: 5 header bytes, 255 of data and one Le byte, 261 in all.
        for (std::size_t i = channel.probed + 2; i < channel.model.commands().size(); ++i)
            EXPECT_LE(channel.model.commands()[i].size(), 5u + 255u + 1u);
    }
}

TEST(GpSecureChannel, TraceShowsNoKey)
{
    cardtest::TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    ChannelCard setup(configOf(2, 0x35, 0x02010100), kThree, Div::None);
    // Switched on before the set-up, so that the trace covers the steps that derive the session
    // keys.
    setup.card->SetTraceFlags(0xFFFF);
    ASSERT_EQ(setup.open({kThree}, -1, 0, -1), SC_OK);
    std::uint8_t data[256];
    ASSERT_GT(setup.card->GetData(0x0066, data, sizeof data), 0);
    SCSmCtx *ctx = setup.card->GetSmCtx();
    const Bytes sMac = held(*ctx, &SCSmCtx::GetMacKey);
    const Bytes sEnc = held(*ctx, &SCSmCtx::GetEncKey);
    const std::string text = trace.text();
    // Proves that the trace records command bytes; otherwise an empty trace would pass the
    // searches for keys below.
    ASSERT_NE(text.find("80 50 20 00 08"), std::string::npos);
    auto spaced = [](const Bytes &key) {
        std::string out;
        for (std::uint8_t b : key)
            out += (out.empty() ? "" : " ") + toHex(Bytes{b});
        return out;
    };
    for (const Bytes &key : {kEnc, kMac, kDek, sMac, sEnc}) {
        // Eight bytes are enough to search for, so a key shown by half or broken across lines
        // after eight bytes is found too.
        EXPECT_EQ(text.find(spaced(Bytes(key.begin(), key.begin() + 8))), std::string::npos) << toHex(key);
        EXPECT_EQ(text.find(toHex(key)), std::string::npos);
    }
}

TEST(GpSecureChannel, DiversificationDataLayout)
{
    // EMV CPS 1.1 takes KDD bytes 4-9, VISA2 bytes 0-1 and 4-7.
    const Bytes kdd = fromHex("00112233445566778899");
    // The ten data bytes all differ, so a wrong offset gives another key: EMV CPS 1.1 takes 44 55
    // 66 77 88 99 and VISA2 takes 00 11 44 55 66 77. Ids 1 to 3 cover the three key roles.
    for (Div method : {Div::EmvCps11, Div::Visa2}) {
        for (int id = 1; id <= 3; ++id) {
            std::uint8_t out[16];
            ASSERT_TRUE(scGpDiversifyKey(method == Div::EmvCps11 ? SC_GP_DIVERSIFY_EMV_CPS11 : SC_GP_DIVERSIFY_VISA2,
                                         kdd.data(), id, kMac.data(), out));
            EXPECT_EQ(toHex(out, 16), toHex(GpCard::diversify(method, kMac, kdd, static_cast<std::uint8_t>(id))));
        }
    }
    std::uint8_t out[16];
    // 3 is neither method; the function reports that by its result, not by an exception.
    EXPECT_FALSE(scGpDiversifyKey(3, kdd.data(), 1, kMac.data(), out));
    // Without an encryption key or DEK the set derives them from the base key.
    std::uint8_t mac[16], enc[16], dek[16];
    ASSERT_TRUE(scGpDiversifyKeySet(SC_GP_DIVERSIFY_EMV_CPS11, kdd.data(), kMac.data(), nullptr, nullptr, mac, enc,
                                    dek));
    // One base key still gives distinct keys, because each role keeps its own id in the
    // derivation: 1 here and 3 for the DEK.
    EXPECT_EQ(toHex(enc, 16), toHex(GpCard::diversify(Div::EmvCps11, kMac, kdd, 1)));
    EXPECT_EQ(toHex(dek, 16), toHex(GpCard::diversify(Div::EmvCps11, kMac, kdd, 3)));
}
