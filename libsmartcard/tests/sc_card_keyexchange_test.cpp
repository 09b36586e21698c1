/*
 * Checks a card key exchange against a worked example, first through the free functions that
 * derive keys, build the host's 40 bytes and judge the card's 40 bytes, then through a whole card
 * object talking to a scripted card. The constants form a chain: the seed gives the two static
 * keys, these protect the random numbers and key halves, the halves together give the session
 * keys, and the random numbers give the counter. Helpers recompute the same values with OpenSSL,
 * so the library is compared with a second computation and not just with itself. The scripted card
 * matches whole commands, so a single wrong byte sent shows as a refusal.
 */
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_smctx_auth.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include "libutils/src/vidid.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bitset>
#include <functional>
#include <string>

using cardtest::AttachedCard;
using cardtest::FunctionCard;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;
using smoracle::cat;
using smoracle::slice;

namespace {

// The worked example of basic access control in ICAO Doc 9303.
const Bytes kSeed = fromHex("239ab9cb282daf66231dc5a4df6bfbae");
// The first 16 bytes of SHA-1 over the seed and the counter 1, each byte adjusted to odd parity;
// the counter 2 gives kMac the same way.
const Bytes kEnc = fromHex("ab94fdecf2674fdfb9b391f85d7f76f2");
const Bytes kMac = fromHex("7962d9ece03d1acd4c76089dce131543");
const Bytes kRndIcc = fromHex("4608f91988702212");
const Bytes kRndIfd = fromHex("781723860c06c226");
const Bytes kKIfd = fromHex("0b795240cb7049b01c19b33e32804f0b");
// 32 bytes of ciphertext followed by an 8-byte MAC; kCardData has the same layout.
const Bytes kHostData = fromHex("72c29c2371cc9bdb65b779b8e8d37b29ecc154aa56a8799fae2f498f76ed92f25f1448eea8ad90a7");
const Bytes kCardData = fromHex("46b9342a41396cd7386bf5803104d7cedc122b9132139baf2eedc94ee178534f2f2d235d074d7449");
const Bytes kKIcc = fromHex("0b4f80323eb3191cb04970cb4052790b");
// Derived from the XOR of kKIfd and kKIcc, with counter 1 here and counter 2 for kSessionMac.
const Bytes kSessionEnc = fromHex("979ec13b1cbfe9dcd01ab0fed307eae5");
const Bytes kSessionMac = fromHex("f1cb1f1fb5adf208806b89dc579dc1f8");
// The last four bytes of kRndIcc, 88702212, followed by the last four of kRndIfd, 0c06c226.
const Bytes kSsc = fromHex("887022120c06c226");
// READ BINARY of four bytes with the SSC at ..C228, and the card's answer (60 14 5F 01).
const char *kProtectedRead = "0cb000000d9701048e08ed6705417e96ba5500";
// Object 87 carries the padding indicator 01 and one cipher block, object 99 the protected status
// 9000, and object 8E the MAC; the plain status word follows.
const Bytes kProtectedAnswer = fromHex("8709019ff0ec34f9922651990290008e08ad55cc17140b2ded9000");

// The same derivation with OpenSSL's SHA-1 and odd parity.
Bytes opensslKey(const Bytes &seed, std::uint8_t counter)
{
    // The counter is hashed as four big-endian bytes. SHA-1 gives 20 bytes, of which the last four
    // are dropped.
    Bytes k = slice(orvalis::test::digest("SHA1", cat(seed, {0, 0, 0, counter})), 0, 16);
    // Flips the lowest bit of a byte with an even number of ones, so 00 becomes 01 while 01 stays.
    // DES ignores that bit, but the tests compare key bytes, where it counts.
    for (auto &b : k)
        if (std::bitset<8>(b).count() % 2 == 0)
            b ^= 1;
    return k;
}

// Turns a failed library assertion into its text. A call that returns normally gives "no
// assertion", which lacks the expected substring and so fails the match; an exception of another
// type passes through and fails the test.
std::string assertionText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const VididException &e) {
        return e.what();
    }
    return "no assertion";
}

// Copies what a context getter points to, with the length it reports. A null pointer becomes an
// empty value, so a missing key and an empty one look alike here.
template <class Getter>
Bytes valueOf(const SCSmCtx &ctx, Getter getter)
{
    int len = 0;
    const std::uint8_t *bytes = (ctx.*getter)(&len);
    return bytes != nullptr ? Bytes(bytes, bytes + len) : Bytes{};
}

// The card's 40 bytes for its decrypted form R (K_ENC, K_MAC of the example).
Bytes cardAnswer(const Bytes &r)
{
    // CBC with a zero IV keeps the 32 bytes of R at 32, and the MAC over that ciphertext brings
    // the answer to 40. Because the MAC fits whatever R holds, a test can alter R and still get
    // past the MAC check.
    const Bytes e = smoracle::encrypt("DES-EDE-CBC", kEnc, Bytes(8, 0), r);
    return cat(e, smoracle::retailMac(kMac, {}, smoracle::pad80(e, 8)));
}

TEST(KeyExchange, DerivationOfTheWorkedExample)
{
    // The constants are confirmed with OpenSSL first, so a later mismatch points at the library
    // and not at the expected values.
    EXPECT_EQ(opensslKey(kSeed, 1), kEnc);
    EXPECT_EQ(opensslKey(kSeed, 2), kMac);
    const Bytes k1 = slice(kEnc, 0, 8), k3 = slice(kMac, 0, 8), k4 = slice(kMac, 8, 8);
    // Lengths above 16 repeat key blocks of eight bytes. With kMac as k3 k4, 24 bytes are k3 k4 k3
    // and 32 bytes are k3 k4 k3 k4. 48 bytes are the 24-byte key twice, k3 k4 k3 k3 k4 k3, and not
    // the 16-byte key three times.
    struct Case {
        std::size_t encLen, macLen;
        Bytes enc, mac;
    } cases[] = {
        {16, 16, kEnc, kMac},
        {24, 24, cat(kEnc, k1), cat(kMac, k3)},
        {16, 32, kEnc, cat(kMac, kMac)},
        {24, 48, cat(kEnc, k1), cat(cat(cat(kMac, k3), k3), cat(k4, k3))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.encLen) + "/" + std::to_string(c.macLen));
        Bytes enc(c.encLen), mac(c.macLen);
        ASSERT_EQ(scKeyExchangeDeriveKeys(kSeed.data(), 16, enc.data(), c.encLen, mac.data(), c.macLen), SC_OK);
        EXPECT_EQ(enc, c.enc);
        EXPECT_EQ(mac, c.mac);
    }
    Bytes out(64);
    EXPECT_THAT(assertionText([&] { scKeyExchangeDeriveKeys(kSeed.data(), 16, out.data(), 32, out.data(), 16); }),
                testing::HasSubstr("Assertion keyENCLen % 8 == 0 && keyENCLen >= 16 failed in libsmartcard/sc_smctx"));
    EXPECT_THAT(assertionText([&] { scKeyExchangeDeriveKeys(kSeed.data(), 16, out.data(), 16, out.data(), 40); }),
                testing::HasSubstr("Assertion keyMACLen % 8 == 0 && keyMACLen >= 16 failed in libsmartcard/sc_smctx"));
}

TEST(KeyExchange, HostDataOfTheWorkedExample)
{
    // The caller's random data is RND.IFD in the first 8 bytes and K.IFD in the other 16. The
    // function has to put RND.ICC between the two before it encrypts.
    const Bytes random = cat(kRndIfd, kKIfd);
    Bytes out(40);
    std::size_t outLen = out.size();
    ASSERT_EQ(scKeyExchangeAuthData(kRndIcc.data(), 8, kSeed.data(), 16, out.data(), &outLen, random.data(), 24),
              SC_OK);
    EXPECT_EQ(out, kHostData);
    // E decrypts to RND.IFD || RND.ICC || K.IFD and M is its retail MAC.
    EXPECT_EQ(smoracle::decrypt("DES-EDE-CBC", kEnc, Bytes(8, 0), slice(out, 0, 32)), cat(cat(kRndIfd, kRndIcc), kKIfd));
    EXPECT_EQ(smoracle::retailMac(kMac, {}, smoracle::pad80(slice(out, 0, 32), 8)), slice(out, 32, 8));

    // One byte too few is refused, yet the length variable still receives the needed 40.
    outLen = 39;
    EXPECT_EQ(scKeyExchangeAuthData(kRndIcc.data(), 8, kSeed.data(), 16, out.data(), &outLen, random.data(), 24),
              SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(outLen, 40u);
    // A null output is a length query: it succeeds even though the length passed in is 0.
    outLen = 0;
    EXPECT_EQ(scKeyExchangeAuthData(kRndIcc.data(), 8, kSeed.data(), 16, nullptr, &outLen, random.data(), 24), SC_OK);
    EXPECT_EQ(outLen, 40u);
    // Wrong input lengths raise an assertion instead of returning a status. 7 and 23 are each one
    // below what is accepted.
    EXPECT_THAT(assertionText([&] {
                    scKeyExchangeAuthData(kRndIcc.data(), 7, kSeed.data(), 16, out.data(), &outLen, random.data(), 24);
                }),
                testing::HasSubstr("Assertion icc_randLen == 8 failed"));
    EXPECT_THAT(assertionText([&] {
                    scKeyExchangeAuthData(kRndIcc.data(), 8, kSeed.data(), 16, out.data(), &outLen, random.data(), 23);
                }),
                testing::HasSubstr("Assertion randDataLen >= 24 failed"));
}

TEST(KeyExchange, CheckOfTheCardAnswer)
{
    Bytes mac(16), enc(16), ssc(8);
    // The lengths go in as buffer sizes and come back as sizes used or needed, so each later call
    // depends on what they hold at that moment.
    std::size_t macLen = 16, encLen = 16, sscLen = 8;
    ASSERT_EQ(scKeyExchangeCheck(kCardData.data(), 40, kHostData.data(), 40, kSeed.data(), 16, mac.data(), &macLen,
                                 enc.data(), &encLen, ssc.data(), &sscLen),
              SC_OK);
    EXPECT_EQ(mac, kSessionMac);
    EXPECT_EQ(enc, kSessionEnc);
    EXPECT_EQ(ssc, kSsc);
    // The literal is K.IFD XOR K.ICC, byte by byte: 0b^0b is 00, 79^4f is 36, 52^80 is d2. Hashing
    // it with counter 1 must give the session encryption key.
    EXPECT_EQ(opensslKey(Bytes{0x00, 0x36, 0xd2, 0x72, 0xf5, 0xc3, 0x50, 0xac, 0xac, 0x50, 0xc3, 0xf5, 0x72, 0xd2,
                               0x36, 0x00},
                         1),
              kSessionEnc);

    // Without outputs only the lengths; short outputs get them too.
    macLen = encLen = sscLen = 0;
    EXPECT_EQ(scKeyExchangeCheck(kCardData.data(), 40, kHostData.data(), 40, kSeed.data(), 16, nullptr, &macLen,
                                 nullptr, &encLen, nullptr, &sscLen),
              SC_OK);
    // 16 for the MAC key, 16 for the encryption key and 8 for the counter.
    EXPECT_EQ(macLen + encLen + sscLen, 40u);
    // The other two lengths still hold the sizes reported by the query above, so one short buffer
    // among three is enough for the refusal.
    macLen = 15;
    EXPECT_EQ(scKeyExchangeCheck(kCardData.data(), 40, kHostData.data(), 40, kSeed.data(), 16, mac.data(), &macLen,
                                 enc.data(), &encLen, ssc.data(), &sscLen),
              SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(macLen, 16u);

    // The last byte lies in the MAC, so the ciphertext stays intact and the MAC comparison alone
    // can refuse this answer.
    Bytes badMac = kCardData;
    badMac.back() ^= 0x01;
    // The altered random numbers go through cardAnswer, which gives them a matching MAC. The check
    // therefore gets as far as comparing the numbers, hence a different status from that of a bad
    // MAC.
    Bytes otherIfd = kRndIfd;
    otherIfd[3] ^= 0x40;
    Bytes otherIcc = kRndIcc;
    otherIcc[0] ^= 0x01;
    // The last case is the control: an unaltered answer built by the same helper passes, so the
    // two refusals before it come from the changed random numbers and not from the helper.
    struct Case {
        const char *name;
        Bytes answer;
        ScStatus result;
    } cases[] = {
        {"MAC", badMac, SC_E_CRYPT_ERROR},
        {"RND.IFD", cardAnswer(cat(cat(kRndIcc, otherIfd), kKIcc)), SC_E_INVALID_DATA_VALUE},
        {"RND.ICC", cardAnswer(cat(cat(otherIcc, kRndIfd), kKIcc)), SC_E_INVALID_DATA_VALUE},
        {"the example rebuilt", cardAnswer(cat(cat(kRndIcc, kRndIfd), kKIcc)), SC_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The calls write to these lengths, so every case starts again from the full sizes.
        macLen = encLen = 16;
        sscLen = 8;
        EXPECT_EQ(scKeyExchangeCheck(c.answer.data(), 40, kHostData.data(), 40, kSeed.data(), 16, mac.data(), &macLen,
                                     enc.data(), &encLen, ssc.data(), &sscLen),
                  c.result);
    }
}

// A card playing the worked example: its challenge, its answer to the host
// data, and its answer to the protected READ BINARY.
Bytes exampleCard(const Bytes &command, const Bytes &answer)
{
    // Compares the whole command. In the second one, 28 before and after the host data is 40, as
    // the length sent and as the length expected back; an unknown command gets 6988.
    const std::string hex = toHex(command);
    if (hex == "0084000008")
        return cat(kRndIcc, {0x90, 0x00});
    if (hex == "0082000028" + toHex(kHostData) + "28")
        return cat(answer, {0x90, 0x00});
    if (hex == kProtectedRead)
        return kProtectedAnswer;
    return {0x69, 0x88};
}

TEST(KeyExchange, AuthenticationKeysTheContextAsTheExampleDoes)
{
    // The keys must be the same whether or not the context is left active; only the active run
    // goes on to a protected read.
    for (const bool keepActive : {true, false}) {
        SCOPED_TRACE(keepActive);
        FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &command) { return exampleCard(command, kCardData); });
        AttachedCard<SCCard> rig(model);
        ASSERT_TRUE(rig.attached);
        const Bytes random = cat(kRndIfd, kKIfd);
        ASSERT_EQ(rig.card.AuthenticateWithKeyExchange(random.data(), kSeed.data(), 0x00, keepActive), SC_OK);
        SCSmCtx *ctx = rig.card.GetSmCtx();
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->GetMode(), SC_SM_MODE_ISO_KEYEXCHANGE);
        EXPECT_EQ(ctx->GetLevel(), 3);
        EXPECT_EQ(ctx->IsActive(), keepActive);
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetMacKey), kSessionMac);
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetEncKey), kSessionEnc);
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetSsc), kSsc);
        // The context keeps the seed, not a derived key. SetUpAgain below depends on this, as it
        // passes no seed the second time.
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetStaticMacOrBaseKey), kSeed);
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetCardData), kRndIcc);
        if (!keepActive)
            continue;
        // The example's SELECT went before: its READ BINARY starts at ..C228.
        ctx->SetSsc(fromHex("887022120c06c228").data(), 8);
        std::uint8_t read[4] = {};
        EXPECT_EQ(rig.card.ReadBinary(0, read, 4), 4);
        EXPECT_EQ(toHex(read, 4), "60145f01");
        EXPECT_EQ(toHex(model.commands.back()), kProtectedRead);
        // One step for the command and one for the answer: ..C228 becomes ..C22A.
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetSsc), fromHex("887022120c06c22a"));
    }
}

// Answers refused before the card's context is touched: an existing one
// stays as it was.
TEST(KeyExchange, RefusedAnswersLeaveTheContext)
{
    Bytes badMac = kCardData;
    // Index 35 lies in the MAC, which takes bytes 32 to 39.
    badMac[35] ^= 0x10;
    struct Case {
        const char *name;
        std::function<Bytes(const Bytes &)> card;
        ScStatus result;
    } cases[] = {
        {"wrong MAC", [&](const Bytes &c) { return exampleCard(c, badMac); }, SC_E_CRYPT_ERROR},
        {"short answer", [](const Bytes &c) { return exampleCard(c, slice(kCardData, 0, 39)); },
         SC_E_INVALID_DATA_FORMAT},
        {"short challenge",
         [](const Bytes &c) { return c[1] == 0x84 ? Bytes{1, 2, 3, 4, 0x90, 0x00} : exampleCard(c, kCardData); },
         SC_E_INVALID_DATA_FORMAT},
        {"refused", [](const Bytes &c) { return c[1] == 0x82 ? Bytes{0x63, 0x00} : exampleCard(c, kCardData); },
         SC_E_VERIFY_FAILED},
    };
    // Unlike any key of the example, so a context that had been rekeyed would show at the end.
    const Bytes key = fromHex("00112233445566778899aabbccddeeff");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FunctionCard model(SCSIM_PROTOCOL_T1, c.card);
        AttachedCard<SCCard> rig(model);
        ASSERT_TRUE(rig.card.OpenSecureChannel(SC_SM_MODE_ISO, 0));
        SCSmCtx *before = rig.card.GetSmCtx();
        ASSERT_EQ(before->SetIsoKeys(1, SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, key.data(), 16, nullptr,
                                     0, 0, 0, 0, nullptr, 0, nullptr, 0),
                  SC_OK);
        // Switched off so that the commands of the exchange reach the model in the plain form it
        // matches.
        before->SetActive(false);
        const Bytes random = cat(kRndIfd, kKIfd);
        EXPECT_EQ(rig.card.AuthenticateWithKeyExchange(random.data(), kSeed.data(), 0x00, true), c.result);
        // The same object must still be there, and its mode and key are checked as well, since it
        // could have been rekeyed in place.
        ASSERT_EQ(rig.card.GetSmCtx(), before);
        EXPECT_EQ(before->GetMode(), SC_SM_MODE_ISO);
        EXPECT_EQ(valueOf(*before, &SCSmCtx::GetMacKey), key);
    }
}

// A context of an earlier key exchange is replaced, not switched (which
// would refuse its unchosen impl).
TEST(KeyExchange, AgainOverAnEarlierExchange)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &command) { return exampleCard(command, kCardData); });
    AttachedCard<SCCard> rig(model);
    const Bytes random = cat(kRndIfd, kKIfd);
    // Left inactive, so the second exchange also goes out in plain commands.
    ASSERT_EQ(rig.card.AuthenticateWithKeyExchange(random.data(), kSeed.data(), 0x00, false), SC_OK);
    ASSERT_EQ(rig.card.AuthenticateWithKeyExchange(random.data(), kSeed.data(), 0x00, true), SC_OK);
    EXPECT_EQ(valueOf(*rig.card.GetSmCtx(), &SCSmCtx::GetSsc), kSsc);
}

// The stored key seed again, with fresh random data only.
TEST(KeyExchange, SetUpAgain)
{
    FunctionCard model(SCSIM_PROTOCOL_T1, [](const Bytes &command) { return exampleCard(command, kCardData); });
    AttachedCard<SCCard> rig(model);
    const Bytes random = cat(kRndIfd, kKIfd);
    ASSERT_EQ(rig.card.AuthenticateWithKeyExchange(random.data(), kSeed.data(), 0x00, true), SC_OK);
    SCSmCtx *first = rig.card.GetSmCtx();
    // Moves the counter off its starting value, so finding kSsc later proves that a new exchange
    // took place.
    first->SetSsc(fromHex("887022120c06c228").data(), 8);
    first->SetAutoReestablish(true);
    // Without random data the call is refused, and the context in use stays.
    EXPECT_EQ(rig.card.ReestablishSecureChannel(-2, 0, -1, nullptr, 0), SC_E_BAD_PARAMS);
    EXPECT_EQ(rig.card.GetSmCtx(), first);

    // Empties the log so that the count below covers the new exchange alone: the challenge and the
    // authentication.
    model.commands.clear();
    ASSERT_EQ(rig.card.ReestablishSecureChannel(-2, 0, -1, random.data(), 24), SC_OK);
    ASSERT_EQ(model.commands.size(), 2u);
    // The challenge goes out plain although the earlier context was active.
    EXPECT_EQ(toHex(model.commands[0]), "0084000008");
    SCSmCtx *ctx = rig.card.GetSmCtx();
    EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetSsc), kSsc);
    EXPECT_TRUE(ctx->IsActive());
    // The flag was set on the first context and has to carry over to the newly keyed one.
    EXPECT_TRUE(ctx->IsAutoReestablish());
}

}  // namespace
