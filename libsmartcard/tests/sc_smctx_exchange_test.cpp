#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_smctx_exchange.h"
#include "libsmartcard/sc_status.h"
#include "sm_card_oracle.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;
using namespace smoracle;

struct Command {
    std::uint8_t cla, ins, p1, p2;
    Bytes data;
    std::uint32_t le;
};

struct Answer {
    Bytes data;
    std::uint16_t sw;
};

// A card played by a function of the command number and the command.
class ScriptedCard : public SCApduTransport {
public:
    explicit ScriptedCard(std::function<Answer(std::size_t, const Command &)> play) : play(std::move(play)) {}

    ScStatus Transmit(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, const std::uint8_t *data,
                      std::uint32_t lc, std::uint32_t le, std::uint8_t *response, std::uint32_t *responseLen,
                      std::uint16_t *sw) override {
        commands.push_back({cla, ins, p1, p2, Bytes(data, data + lc), le});
        const Answer a = play(commands.size() - 1, commands.back());
        if (a.data.size() > (responseLen ? *responseLen : 0)) return SC_E_TRANSMISSION_FAILED;
        if (!a.data.empty()) std::memcpy(response, a.data.data(), a.data.size());
        if (responseLen) *responseLen = static_cast<std::uint32_t>(a.data.size());
        *sw = a.sw;
        return SC_OK;
    }

    std::vector<Command> commands;

private:
    std::function<Answer(std::size_t, const Command &)> play;
};

const Bytes kMacKey = fromHex("0123456789abcdeffedcba9876543210");
const Bytes kEncKey = fromHex("404142434445464748494a4b4c4d4e4f");

Bytes ssc8(std::uint8_t last) {
    Bytes s(8, 0);
    s[7] = last;
    return s;
}

std::unique_ptr<SCSmCtx> isoContext(int level, int impl = 0) {
    auto ctx = std::make_unique<SCSmCtx>(SC_SM_MODE_ISO, impl);
    const Bytes ssc(8, 0);
    EXPECT_EQ(ctx->SetIsoKeys(level, SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, kMacKey.data(), 16,
                             ssc.data(), 8, SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, kEncKey.data(), 16,
                             nullptr, 0),
              SC_OK);
    return ctx;
}

// A protected answer with plain data, the inner status word and its MAC under `ssc`.
Bytes protectedAnswer(const Bytes &ssc, const Bytes &data, const char *innerSw) {
    const Bytes objects = cat(cat(Bytes{0x81, static_cast<std::uint8_t>(data.size())}, data), cat(fromHex("9902"), fromHex(innerSw)));
    return cat(cat(objects, fromHex("8e08")), retailMac(kMacKey, {}, pad80(cat(ssc, objects), 8)));
}

struct Call {
    ScStatus status;
    Bytes data;
    SCSmReply reply;
};

Call transmit(SCSmCtx &ctx, ScriptedCard &card, std::uint32_t capacity = 64) {
    Call c{0, Bytes(capacity), {}};
    std::uint32_t n = capacity;
    c.status = scSmTransmit(&ctx, card, 0x00, 0xB0, 0x00, 0x00, nullptr, 0, c.data.data(), &n, &c.reply);
    c.data.resize(c.status == SC_OK ? n : 0);
    return c;
}

Call exchange(SCSmCtx &ctx, ScriptedCard &card, int *reestablished) {
    Call c{0, Bytes(64), {}};
    std::uint32_t n = 64;
    auto again = [reestablished] {
        ++*reestablished;
        return SC_OK;
    };
    c.status = scSmExchange(&ctx, card, again, 0x00, 0xB0, 0x00, 0x00, nullptr, 0, c.data.data(), &n, &c.reply);
    c.data.resize(c.status == SC_OK ? n : 0);
    return c;
}

TEST(SmExchange, ResponseChainCollectedBeforeTheCheck) {
    auto ctx = isoContext(1);
    const Bytes payload = fromHex("00112233445566778899aabbccddeeff");
    const Bytes whole = protectedAnswer(ssc8(2), payload, "9000");
    ScriptedCard card([&](std::size_t i, const Command &) {
        if (i == 0) return Answer{slice(whole, 0, 10), static_cast<std::uint16_t>(0x6100 | (whole.size() - 10))};
        return Answer{slice(whole, 10, whole.size() - 10), 0x9000};
    });
    const Call c = transmit(*ctx, card, 16);
    ASSERT_EQ(c.status, SC_OK);
    EXPECT_EQ(c.data, payload);
    EXPECT_EQ(c.reply.sw, 0x9000);
    EXPECT_TRUE(c.reply.verified);
    ASSERT_EQ(card.commands.size(), 2u);
    EXPECT_EQ(card.commands[0].cla, 0x0C);
    EXPECT_EQ(card.commands[0].le, 256u);
    EXPECT_EQ(card.commands[1].ins, 0xC0);
    EXPECT_EQ(card.commands[1].le, whole.size() - 10);
}

TEST(SmExchange, EndlessEmptyChainIsBounded) {
    auto ctx = isoContext(1);
    ScriptedCard card([](std::size_t, const Command &) { return Answer{{}, 0x6110}; });
    const Call c = transmit(*ctx, card);
    EXPECT_EQ(c.status, SC_OK);
    EXPECT_EQ(c.reply.sw, 0x6110);
    EXPECT_EQ(card.commands.size(), 2u);

    int reestablished = 0;
    ScriptedCard again([](std::size_t, const Command &) { return Answer{{}, 0x6110}; });
    const Call e = exchange(*ctx, again, &reestablished);
    EXPECT_EQ(e.status, SC_OK);
    EXPECT_EQ(e.reply.sw, 0x6110);
    EXPECT_LE(again.commands.size(), 4u);
}

TEST(SmExchange, PlainSuccessUnderResponseMacIsNeverSuccess) {
    int reestablished = 0;
    auto iso = isoContext(3);
    ScriptedCard plain([](std::size_t, const Command &) { return Answer{{}, 0x9000}; });
    const Call c = exchange(*iso, plain, &reestablished);
    EXPECT_EQ(c.status, SC_E_SECURE_MESSAGING_CORRUPTED);
    EXPECT_EQ(reestablished, 1);  // the one re-establishment stays
    EXPECT_EQ(plain.commands.size(), 2u);
    EXPECT_FALSE(iso->IsActive());

    // SCP02 with a response MAC: no retry, no success.
    const Bytes k(16, 0x61), icv(8, 0x01);
    SCSmCtx scp02(SC_SM_MODE_SCP02, 0x35);
    ASSERT_EQ(scp02.SetScp02Keys(0x13, k.data(), k.data(), k.data(), icv.data(), k.data()), SC_OK);
    reestablished = 0;
    ScriptedCard gp([](std::size_t, const Command &) { return Answer{{}, 0x9000}; });
    EXPECT_EQ(exchange(scp02, gp, &reestablished).status, SC_E_SECURE_MESSAGING_CORRUPTED);
    EXPECT_EQ(reestablished, 0);

    // Without a response MAC the GlobalPlatform answer is plain by design.
    SCSmCtx cmacOnly(SC_SM_MODE_SCP02, 0x15);
    ASSERT_EQ(cmacOnly.SetScp02Keys(3, k.data(), k.data(), k.data(), icv.data(), nullptr), SC_OK);
    ScriptedCard gpPlain([](std::size_t, const Command &) { return Answer{fromHex("6f00"), 0x9000}; });
    const Call ok = exchange(cmacOnly, gpPlain, &reestablished);
    EXPECT_EQ(ok.status, SC_OK);
    EXPECT_EQ(toHex(ok.data), "6f00");
}

TEST(SmExchange, PlainErrorStatusPassesThrough) {
    int reestablished = 0;
    auto ctx = isoContext(3);
    ScriptedCard card([](std::size_t, const Command &) { return Answer{{}, 0x6A82}; });
    const Call c = exchange(*ctx, card, &reestablished);
    EXPECT_EQ(c.status, SC_OK);
    EXPECT_EQ(c.reply.sw, 0x6A82);
    EXPECT_EQ(reestablished, 1);
    EXPECT_TRUE(ctx->IsActive());
}

TEST(SmExchange, ProtectedAnswerAndFailedCheck) {
    int reestablished = 0;
    auto ctx = isoContext(1);
    ScriptedCard card([](std::size_t, const Command &) {
        return Answer{protectedAnswer(ssc8(2), fromHex("0102"), "6282"), 0x9000};
    });
    const Call c = exchange(*ctx, card, &reestablished);
    ASSERT_EQ(c.status, SC_OK);
    EXPECT_EQ(c.reply.sw, 0x6282);
    EXPECT_EQ(toHex(c.data), "0102");
    EXPECT_EQ(reestablished, 0);

    ScriptedCard forged([](std::size_t, const Command &) {
        Bytes a = protectedAnswer(ssc8(4), fromHex("0102"), "9000");
        a[2] ^= 0x80;
        return Answer{a, 0x9000};
    });
    EXPECT_EQ(exchange(*ctx, forged, &reestablished).status, SC_E_SECURE_MESSAGING_CORRUPTED);
    EXPECT_FALSE(ctx->IsActive());
}

TEST(SmExchange, ChallengeBecomesTheCounter) {
    auto ctx = isoContext(1, 3);
    const Bytes challenge = fromHex("a1b2c3d4e5f60718");
    ScriptedCard card([&](std::size_t i, const Command &) {
        if (i == 0) return Answer{challenge, 0x9000};
        return Answer{protectedAnswer(challenge, fromHex("55"), "9000"), 0x9000};
    });
    const Call c = transmit(*ctx, card);
    ASSERT_EQ(c.status, SC_OK);
    EXPECT_EQ(toHex(c.data), "55");
    ASSERT_EQ(card.commands.size(), 2u);
    EXPECT_EQ(card.commands[0].cla, 0x00);
    EXPECT_EQ(card.commands[0].ins, 0x84);
    EXPECT_EQ(card.commands[0].le, 8u);
    EXPECT_TRUE(card.commands[0].data.empty());
    // Le is the caller's capacity, 64.
    const Bytes objects = fromHex("970140");
    EXPECT_EQ(toHex(card.commands[1].data),
              "9701408e08" + toHex(retailMac(kMacKey, {}, pad80(cat(cat(challenge, pad80(fromHex("0cb00000"), 8)), objects), 8))));

    ScriptedCard wrongLength([](std::size_t, const Command &) { return Answer{fromHex("0102"), 0x9000}; });
    EXPECT_EQ(transmit(*ctx, wrongLength).status, SC_E_CRYPT_ERROR);
    ScriptedCard refused([](std::size_t, const Command &) { return Answer{{}, 0x6D00}; });
    EXPECT_EQ(transmit(*ctx, refused).status, scStatusFromSw(0x6D00));
}

}  // namespace
