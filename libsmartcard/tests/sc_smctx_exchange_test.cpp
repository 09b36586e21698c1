// Commands under secure messaging through the card's main exchange: a
// card object on an in-process reader, its answers built by the OpenSSL
// oracle.
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

using cardtest::exchange;
using cardtest::Exchange;
using cardtest::FunctionCard;
using cardtest::ModelReader;
using cardtest::TraceCapture;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;
using namespace smoracle;

namespace {

// Allocations of at least `g_countFrom` bytes through operator new while
// counting is on.
bool g_counting = false;
std::size_t g_countFrom = 0;
std::size_t g_allocations = 0;

}  // namespace

// Kept out of line: inlined into a delete expression, the call of free would
// look like the release of another allocator's memory.
__attribute__((noinline)) void *operator new(std::size_t size)
{
    if (g_counting && size >= g_countFrom)
        ++g_allocations;
    if (void *p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) void *operator new[](std::size_t size)
{
    return operator new(size);
}

__attribute__((noinline)) void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

__attribute__((noinline)) void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}

__attribute__((noinline)) void operator delete(void *p) noexcept
{
    std::free(p);
}

__attribute__((noinline)) void operator delete[](void *p) noexcept
{
    std::free(p);
}

__attribute__((noinline)) void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

__attribute__((noinline)) void operator delete[](void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

const Bytes kMacKey = fromHex("0123456789abcdeffedcba9876543210");
const Bytes kEncKey = fromHex("404142434445464748494a4b4c4d4e4f");

// Retail MAC over DES with GuardPad, 3DES-112 CBC encryption, SSC 00..00.
std::unique_ptr<SCSmCtx> isoContext(int level, int impl = 0)
{
    auto ctx = std::make_unique<SCSmCtx>(SC_SM_MODE_ISO, impl);
    const Bytes ssc(8, 0);
    EXPECT_EQ(ctx->SetIsoKeys(level, SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, kMacKey.data(), 16,
                              ssc.data(), 8, SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, kEncKey.data(),
                              16, nullptr, 0),
              SC_OK);
    return ctx;
}

std::unique_ptr<SCSmCtx> scp02Context(int impl, int level, bool responseMac)
{
    auto ctx = std::make_unique<SCSmCtx>(SC_SM_MODE_SCP02, impl);
    const Bytes key(16, 0x61), icv(8, 0x01);
    EXPECT_EQ(ctx->SetScp02Keys(level, key.data(), key.data(), key.data(), icv.data(),
                                responseMac ? key.data() : nullptr),
              SC_OK);
    return ctx;
}

Bytes ssc8(std::uint8_t last)
{
    Bytes s(8, 0);
    s[7] = last;
    return s;
}

// Plain data, the inner status word and their MAC under `ssc`.
Bytes protectedAnswer(const Bytes &ssc, const Bytes &data, const char *innerSw)
{
    const Bytes objects =
        cat(cat(Bytes{0x81, static_cast<std::uint8_t>(data.size())}, data), cat(fromHex("9902"), fromHex(innerSw)));
    return cat(cat(objects, fromHex("8e08")), retailMac(kMacKey, {}, pad80(cat(ssc, objects), 8)));
}

// A card whose lost channel is "set up again" by counting, and whose
// proprietary VERIFY (80 20) carries a PIN.
class ReestablishingCard : public SCCard {
public:
    bool IsSensitiveCommand(const std::uint8_t *header, std::size_t length) override
    {
        return SCCard::IsSensitiveCommand(header, length) || (length >= 2 && header[0] == 0x80 && header[1] == 0x20);
    }
    ScStatus ReestablishSecureChannel(int level, int mode, int impl, const std::uint8_t *, int) override
    {
        EXPECT_EQ(level, -2);
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(impl, -1);
        ++reestablished;
        return result;
    }
    int reestablished = 0;
    ScStatus result = SC_OK;
};

// The card object on a T=1 reader with a secure-messaging context.
struct SmConnection {
    SmConnection(ScSimCard &model, std::unique_ptr<SCSmCtx> ctx) : reader(&model)
    {
        EXPECT_EQ(reader.Init(0), SC_OK);
        EXPECT_EQ(reader.Connect(SC_CONNECT_ONLY), SC_OK);
        card.AttachReader(&reader, false);
        card.SmCtx() = std::move(ctx);
    }
    explicit SmConnection(ScSimCard &model) : SmConnection(model, isoContext(SC_SM_LEVEL_CMAC)) {}
    ~SmConnection() { card.DetachReader(); }
    ModelReader reader;
    ReestablishingCard card;
};

// 61xx under secure messaging: the parts are joined before the check.
TEST(CardSecureMessaging, ResponseChainCollectedBeforeUnprotecting)
{
    const Bytes data = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes answer = protectedAnswer(ssc8(2), data, "9000");
    ASSERT_EQ(answer.size(), 48u);
    FunctionCard model(SCSIM_PROTOCOL_T1, [&](const Bytes &command) {
        if (command[1] == 0xC0) {
            EXPECT_EQ(toHex(command), "00c0000020");
            return cat(slice(answer, 16, 32), fromHex("9000"));
        }
        EXPECT_EQ(command[0], 0x0C);
        EXPECT_EQ(command.back(), 0x00);  // Le 256
        return cat(slice(answer, 0, 16), fromHex("6120"));
    });
    SmConnection c(model);
    const Exchange e = exchange(c.card, 0xB0, 64);
    ASSERT_EQ(e.status, SC_OK);
    EXPECT_EQ(e.data, data);
    EXPECT_EQ(c.card.GetLastSw(), 0x9000);
    EXPECT_EQ(c.card.GetInnerSw(), 0x9000);
    EXPECT_EQ(model.commands.size(), 2u);
    EXPECT_EQ(c.card.reestablished, 0);
}

// A card that keeps answering 61xx without data ends the chain; the answer
// without an inner status word counts as a lost channel once.
TEST(CardSecureMessaging, EndlessEmptyChainIsBounded)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return fromHex("6110"); });
    SmConnection c(model);
    const Exchange e = exchange(c.card, 0xB0, 64);
    EXPECT_EQ(e.status, SC_OK);
    EXPECT_EQ(c.card.GetLastSw(), 0x6110);
    EXPECT_EQ(c.card.reestablished, 1);
    EXPECT_EQ(model.commands.size(), 4u);
}

// The inner status word of a checked answer is the card's answer.
TEST(CardSecureMessaging, InnerStatusWordReplacesTheOuterOne)
{
    FunctionCard model(SCSIM_PROTOCOL_T1,
                       [](const Bytes &) { return cat(protectedAnswer(ssc8(2), fromHex("0102"), "6282"), fromHex("9000")); });
    SmConnection c(model);
    const Exchange e = exchange(c.card, 0xB0, 64);
    ASSERT_EQ(e.status, SC_OK);
    EXPECT_EQ(toHex(e.data), "0102");
    EXPECT_EQ(c.card.GetLastSw(), 0x6282);
    EXPECT_EQ(c.card.GetInnerSw(), 0x6282);
    EXPECT_EQ(c.card.reestablished, 0);
}

// 6988 marks the channel lost: one re-establishment, one repetition, and a
// second 6988 goes to the caller.
TEST(CardSecureMessaging, LostChannelReestablishedOnce)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return fromHex("6988"); });
    SmConnection c(model);
    const Exchange e = exchange(c.card, 0xB0, 16);
    EXPECT_EQ(e.status, SC_OK);
    EXPECT_EQ(c.card.GetLastSw(), 0x6988);
    EXPECT_EQ(c.card.reestablished, 1);
    EXPECT_EQ(model.commands.size(), 2u);

    // A failing re-establishment is returned before anything is sent.
    c.card.result = SC_E_AUTH_FAILED;
    EXPECT_EQ(exchange(c.card, 0xB0, 16).status, SC_E_AUTH_FAILED);
    EXPECT_EQ(model.commands.size(), 2u);
}

// A plain error status word goes to the caller after the one repetition,
// and secure messaging stays on.
TEST(CardSecureMessaging, PlainErrorStatusPassesThrough)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return fromHex("6a82"); });
    SmConnection c(model, isoContext(SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC));
    EXPECT_EQ(exchange(c.card, 0xB0, 64).status, SC_OK);
    EXPECT_EQ(c.card.GetLastSw(), 0x6A82);
    EXPECT_EQ(c.card.reestablished, 1);
    EXPECT_TRUE(c.card.GetSmCtx()->IsActive());
}

// A forged MAC suspends secure messaging; a success that must come
// protected and came plain is not a success either.
TEST(CardSecureMessaging, UncheckedAnswersAreRefused)
{
    {
        FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) {
            Bytes a = protectedAnswer(ssc8(2), fromHex("0102"), "9000");
            a[2] ^= 0x01;
            return cat(a, fromHex("9000"));
        });
        SmConnection c(model);
        TraceCapture trace;
        c.card.SetTraceFlags(SC_TRACE_SM);
        EXPECT_EQ(exchange(c.card, 0xB0, 16).status, SC_E_SECURE_MESSAGING_CORRUPTED);
        EXPECT_FALSE(c.card.GetSmCtx()->IsActive());
        const std::string text = trace.text();
        EXPECT_NE(text.find("SM active!! Failed to unprotect SM response, disabling Secure Messaging: "),
                  std::string::npos)
            << text;
        // The SM flag alone shows commands in their plain form only.
        EXPECT_NE(text.find("]--> SM active!! COMMAND SENT: "), std::string::npos) << text;
        EXPECT_EQ(text.find("]--> COMMAND SENT: "), std::string::npos) << text;
        // Suspended: the next command goes plain.
        EXPECT_EQ(exchange(c.card, 0xB0, 64).status, SC_OK);
        EXPECT_EQ(model.commands.back()[0], 0x00);
    }
    struct Case {
        const char *name;
        std::unique_ptr<SCSmCtx> (*context)();
        int reestablished;
    };
    const Case cases[] = {
        {"ISO, response MAC", [] { return isoContext(SC_SM_LEVEL_CMAC); }, 1},
        {"ISO, response MAC and encryption", [] { return isoContext(SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC); }, 1},
        // GlobalPlatform channels do not wrap answers: no repetition.
        {"SCP02 with R-MAC", [] { return scp02Context(0x35, 0x13, true); }, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return fromHex("9000"); });
        SmConnection c(model, k.context());
        EXPECT_EQ(exchange(c.card, 0xB0, 16).status, SC_E_SECURE_MESSAGING_CORRUPTED);
        EXPECT_FALSE(c.card.GetSmCtx()->IsActive());
        EXPECT_EQ(c.card.reestablished, k.reestablished);
        EXPECT_EQ(model.commands.size(), static_cast<std::size_t>(k.reestablished + 1));
    }
}

// Without a response MAC a GlobalPlatform answer is plain by design.
TEST(CardSecureMessaging, GlobalPlatformAnswerWithoutResponseMacIsTaken)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return fromHex("6f009000"); });
    SmConnection c(model, scp02Context(0x15, SC_SM_LEVEL_CMAC | SC_SM_LEVEL_CENC, false));
    const Exchange e = exchange(c.card, 0xB0, 64);
    ASSERT_EQ(e.status, SC_OK);
    EXPECT_EQ(toHex(e.data), "6f00");
    EXPECT_EQ(c.card.GetLastSw(), 0x9000);
    EXPECT_EQ(model.commands.size(), 1u);
    EXPECT_EQ(model.commands[0][0], 0x04);
}

// Implementation 3: a plain GET CHALLENGE before each protected command
// gives the counter its MAC starts from.
TEST(CardSecureMessaging, ChallengeBecomesTheCounter)
{
    const Bytes challenge = fromHex("a1b2c3d4e5f60718");
    FunctionCard model(SCSIM_PROTOCOL_T1, [&](const Bytes &command) {
        if (command[1] == 0x84)
            return cat(challenge, fromHex("9000"));
        return cat(protectedAnswer(challenge, fromHex("55"), "9000"), fromHex("9000"));
    });
    SmConnection c(model, isoContext(SC_SM_LEVEL_CMAC, 3));
    const Exchange e = exchange(c.card, 0xB0, 64);
    ASSERT_EQ(e.status, SC_OK);
    EXPECT_EQ(toHex(e.data), "55");
    ASSERT_EQ(model.commands.size(), 2u);
    EXPECT_EQ(toHex(model.commands[0]), "0084000008");
    // DO'97' carries the caller's capacity, 64.
    const Bytes mac = retailMac(kMacKey, {}, pad80(cat(cat(challenge, pad80(fromHex("0cb00000"), 8)), fromHex("970140")), 8));
    EXPECT_EQ(toHex(model.commands[1]), "0cb000000d9701408e08" + toHex(mac) + "00");

    struct Case {
        const char *answer;
        ScStatus status;
    };
    for (const Case &k : {Case{"01029000", SC_E_CRYPT_ERROR}, Case{"6d00", scStatusFromSw(0x6D00)}}) {
        SCOPED_TRACE(k.answer);
        FunctionCard refusing(SCSIM_PROTOCOL_T1, [&](const Bytes &) { return fromHex(k.answer); });
        SmConnection r(refusing, isoContext(SC_SM_LEVEL_CMAC, 3));
        EXPECT_EQ(exchange(r.card, 0xB0, 64).status, k.status);
        EXPECT_EQ(refusing.commands.size(), 1u);
    }
}

// The protected form of a PIN command stays masked even where its new class
// byte hides what it is (GlobalPlatform CLA 84, MAC only).
TEST(CardSecureMessaging, ProtectedPinIsMaskedInTheTrace)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &) { return fromHex("9000"); });
    auto gp = std::make_unique<SCSmCtx>(SC_SM_MODE_SCP02, 0);
    const Bytes key = fromHex("404142434445464748494a4b4c4d4e4f");
    const Bytes icv(8, 0);
    ASSERT_EQ(gp->SetScp02Keys(SC_SM_LEVEL_CMAC, key.data(), key.data(), key.data(), icv.data(), nullptr), SC_OK);
    SmConnection c(model, std::move(gp));
    TraceCapture trace;
    c.card.SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM);
    const Bytes pin{0x31, 0x32, 0x33, 0x34};
    EXPECT_EQ(c.card.ExchangeApdu(0x80, 0x20, 0x00, 0x81, pin.data(), 4, nullptr, nullptr), SC_OK);
    ASSERT_EQ(model.commands.size(), 1u);
    EXPECT_EQ(model.commands[0][0], 0x84);
    const std::string text = trace.text();
    EXPECT_NE(text.find("SM active!! COMMAND SENT: [len=  9], max expected=<null>]: 80 20 00 81 04 XX XX XX XX"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("--> COMMAND SENT: [len= 18], max expected=256]: 84 20 00 81 0c XX XX XX XX XX XX XX XX"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("31 32 33 34"), std::string::npos) << text;
}

// A protected command and its checked answer take no work buffer from the
// heap: the exchange's two 64 KiB areas live on the stack.
TEST(CardSecureMessaging, CommandsAllocateNoWorkBuffers)
{
    int answered = 0;
    FunctionCard model(SCSIM_PROTOCOL_T1, [&](const Bytes &) {
        ++answered;
        return cat(protectedAnswer(ssc8(static_cast<std::uint8_t>(2 * answered)), fromHex("0102"), "9000"),
                   fromHex("9000"));
    });
    SmConnection c(model);
    std::uint8_t buffer[16];
    for (int command = 0; command < 2; ++command) {
        // The reader's own buffers come with its first command.
        g_allocations = 0;
        g_countFrom = 0x10000;
        g_counting = command > 0;
        std::uint16_t length = sizeof buffer;
        const ScStatus rv = c.card.ExchangeApdu(0x00, 0xB0, 0x00, 0x00, nullptr, 0, buffer, &length);
        g_counting = false;
        ASSERT_EQ(rv, SC_OK);
        EXPECT_EQ(toHex(buffer, length), "0102");
    }
    EXPECT_EQ(g_allocations, 0u);
}

}  // namespace
