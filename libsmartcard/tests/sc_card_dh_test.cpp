/*
 * Checks Diffie-Hellman key agreement and the ISO secure messaging set up from it, with no reader
 * or real card. The DhParams tests run the domain arithmetic on its own and compare it with
 * OpenSSL. The DhSecureMessaging tests join a card object to a DhSmCard model through DhRig, run
 * the set-up, and compare the keys in the host's SCSmCtx with those the model holds. Where log
 * text matters, trace flags and a TraceCapture are in place before the calls under test. A model
 * keeps its session, commands and file, so tests that run a set-up build their own.
 */
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_dh.h"
#include "libsmartcard/sc_rbg.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/dh_sm_card.h"
#include "libsmartcard/tests/dh_test_card.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include "larbg/larbgdss.h"
#include "testsupport/dh_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

using cardtest::AttachedCard;
using cardtest::DhTestCard;
using cardtest::TraceCapture;
using orvalis::test::Bytes;
using orvalis::test::DhSmCard;
using orvalis::test::fromHex;
using orvalis::test::IsoSmCardSide;
using orvalis::test::toHex;
using smoracle::cat;

namespace {

// The same value has to come back in dhParamRef of the saved set-up and as "81" in the first trace
// line.
constexpr std::uint8_t kParamRef = 0x81;

// Copies the content so that it compares by value with the model's Bytes. An empty buffer gives an
// empty vector, as both pointers are then equal.
Bytes bytesOf(const SCByteBuffer &b)
{
    return Bytes(b.Data(), b.Data() + b.Size());
}

// Inverse of bytesOf. The size is narrowed to 32 bits, which is ample for the values of at most
// 129 bytes used here.
SCByteBuffer bufferOf(const Bytes &b)
{
    SCByteBuffer out;
    out.Assign(b.data(), static_cast<std::uint32_t>(b.size()));
    return out;
}

// A getter's bytes (pointer and length out).
template <class Getter>
Bytes valueOf(const SCSmCtx &ctx, Getter getter)
{
    int len = 0;
    // The getter is a member pointer, so one helper serves GetMacKey, GetEncKey and GetSsc. A null
    // result becomes empty Bytes, so a missing key fails the comparison instead of being read
    // through.
    const std::uint8_t *bytes = (ctx.*getter)(&len);
    return bytes != nullptr ? Bytes(bytes, bytes + len) : Bytes{};
}

// Joins a card object to the caller's model and loads the host side with the model's own domain,
// so both ends calculate with the same P, Q and G. Declare the model before the rig: locals are
// destroyed in reverse order, so the model is still there while the rig is torn down.
struct DhRig : AttachedCard<DhTestCard> {
    explicit DhRig(DhSmCard &model) : AttachedCard(model)
    {
        params.P = bufferOf(model.p());
        params.Q = bufferOf(model.q());
        params.G = bufferOf(model.g());
    }
    // Tests that need an incomplete domain copy this and clear one member, which leaves the rig
    // itself usable.
    SCDhParams params;
};

// The domain of the tests: RFC 5114 1024-bit MODP with a 160-bit subgroup.
DhSmCard &sharedModelKeys()
{
    // Built on first use and then shared. Callers only read the domain from it; a set-up run
    // against it would leave state behind for later tests.
    static DhSmCard model("dh_1024_160");
    return model;
}

// Gives a generator seeded with 32 copies of one byte. Callers use different fill bytes (11, 22,
// 33, 44), so no two tests share a seed.
std::unique_ptr<LaRbgDss32> fixedRbg(std::uint8_t fill)
{
    auto rbg = std::make_unique<LaRbgDss32>();
    const Bytes seed(32, fill);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed seeding is
    // recorded here and the generator is returned all the same.
    EXPECT_TRUE(scRbgInit(*rbg, seed.data(), seed.size()));
    return rbg;
}

// Any `window` consecutive bytes of `secret` in the hex of the trace (blanks,
// line breaks and dump offsets aside, either letter case).
bool traceShows(const std::string &trace, const Bytes &secret, std::size_t window = 6)
{
    // The dump may be split by blanks and line breaks, so the search runs over the bare hex
    // digits, lowered to one letter case.
    std::string compact;
    for (char c : trace)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Slides the window one byte at a time: 128 secret bytes and a window of 6 give 123 positions.
    // Adding on the left avoids the unsigned wrap that size minus window would have; a secret
    // shorter than the window gives no position and the answer is false.
    for (std::size_t at = 0; at + window <= secret.size(); ++at)
        if (compact.find(toHex(smoracle::slice(secret, at, window))) != std::string::npos)
            return true;
    return false;
}

// Neither leading zero bytes nor the leading zero bits of the first other byte count. For 0001ff
// the 00 is skipped, 01 gives 1 bit and ff gives 8, so 9. An empty or all-zero P has length 0.
TEST(DhParams, BitLengthOfP)
{
    struct Case {
        const char *p;
        std::uint32_t bits;
    } cases[] = {{"", 0}, {"0000", 0}, {"01", 1}, {"0001ff", 9}, {"80", 8}, {"00ffff", 16}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.p);
        SCDhParams params;
        params.P = bufferOf(fromHex(c.p));
        EXPECT_EQ(params.GetPBits(), c.bits);
    }
    DhSmCard &model = sharedModelKeys();
    SCDhParams params;
    // A 00 in front, as signed integer encodings add, must not turn 1024 bits into 1032.
    params.P = bufferOf(cat({0x00}, model.p()));
    EXPECT_EQ(params.GetPBits(), 1024u);
}

// Our key pair and secret against OpenSSL's side of the same domain.
TEST(DhParams, KeyPairAndSecretAgreeWithOpenSsl)
{
    DhSmCard &model = sharedModelKeys();
    SCDhParams params;
    params.P = bufferOf(model.p());
    params.Q = bufferOf(model.q());
    params.G = bufferOf(model.g());
    auto rbg = fixedRbg(0x11);
    SCByteBuffer priv, pub;
    ASSERT_TRUE(params.GenerateDhKeyPair(priv, pub, rbg.get()));
    // Both numbers are expected without a leading 00 byte, so their buffers can be shorter than Q
    // or P.
    EXPECT_NE(priv.Data()[0], 0);
    EXPECT_NE(pub.Data()[0], 0);
    const auto peer = orvalis::test::dhGenerate("dh_1024_160");
    const Bytes peerPublic = orvalis::test::keyParam(peer, "pub");
    SCByteBuffer z;
    ASSERT_TRUE(params.ComputeDhSharedSecret(priv, bufferOf(peerPublic), z));
    Bytes expected = orvalis::test::peerDerive(peer, orvalis::test::dhPublicKey("dh_1024_160", bytesOf(pub)));
    // ComputeDhSharedSecret gives Z without leading zeros, so OpenSSL's value is cut to the same
    // form: 00 3f .. becomes 3f ... Without this the test would fail now and then, whenever Z
    // happened to start with 00.
    expected.erase(expected.begin(), std::find_if(expected.begin(), expected.end(), [](auto b) { return b != 0; }));
    EXPECT_EQ(bytesOf(z), expected);

    // Without a generator a fresh one is seeded each time.
    SCByteBuffer priv2, pub2;
    ASSERT_TRUE(params.GenerateDhKeyPair(priv2, pub2, nullptr));
    EXPECT_NE(bytesOf(pub2), bytesOf(pub));

    // 1 and P - 1 are refused as peer values, and so is P.
    Bytes pMinus1 = model.p();
    // No borrow is needed: P is an odd prime, so its last byte is at least 1.
    pMinus1.back() -= 1;
    // With these peer values the secret would hardly depend on the private key: 1 gives 1, P - 1
    // gives 1 or P - 1, and P gives 0.
    for (const Bytes &bad : {Bytes{0x01}, pMinus1, model.p()}) {
        SCByteBuffer none;
        EXPECT_FALSE(params.ComputeDhSharedSecret(priv, bufferOf(bad), none));
    }
}

// One algorithm choice seen from both ends. The integers go to the set-up call, where -1 leaves
// the choice to the library, and card configures the model. The two halves must describe the same
// algorithms or the key and data checks fail.
struct Scheme {
    const char *name;
    int mac, macBc, encBc, impl, sscLen;
    IsoSmCardSide::Scheme card;
};

const Scheme kSchemes[] = {
    {"3DES retail", -1, -1, -1, -1, 0, {}},
    {"AES-128 CMAC", SC_MAC_ALGO_CMAC, SC_BC_ALGO_AES, SC_BC_ALGO_AES, 4, 16,
     {IsoSmCardSide::Mac::Cmac, "AES-128-CBC", 16, true, true, true}},
};

// The set-up against the card model, then data to the card and back under
// the new keys.
TEST(DhSecureMessaging, SetUpThenProtectedCommandsBothWays)
{
    for (const Scheme &s : kSchemes) {
        SCOPED_TRACE(s.name);
        DhSmCard model("dh_1024_160");
        // An sscLen of 0 lets the host use its default, but the model needs a number, so 0 becomes
        // 8, the DES block length. The AES row passes 16 to both sides.
        model.setSession({s.card, 16, 16, "SHA1", s.sscLen == 0 ? 8u : static_cast<std::size_t>(s.sscLen)});
        DhRig rig(model);
        ASSERT_TRUE(rig.attached);
        // The -1 after kParamRef asks for the default hash. It resolves to SHA-1, which the
        // hostHash and GetDhSetup checks below confirm.
        ASSERT_EQ(rig.card.SetupDhSecureMessagingWithNewKey(rig.params, kParamRef, -1, nullptr, -1, 0, s.impl, s.mac,
                                                            s.macBc, -1, -1, s.encBc, -1, nullptr, s.sscLen),
                  SC_OK);
        EXPECT_EQ(model.hostHash(), SC_HASH_ALGO_SHA1);
        SCSmCtx *ctx = rig.card.GetSmCtx();
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->GetMode(), SC_SM_MODE_ISO);
        // Holds for both rows: the 3DES row passes -1 and still ends up with 4, the AES row asks
        // for 4.
        EXPECT_EQ(ctx->GetImpl(), 4);
        EXPECT_EQ(ctx->GetLevel(), 3);
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetMacKey), model.macKey());
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetEncKey), model.encKey());
        ASSERT_TRUE(ctx->HasDhParameters());
        EXPECT_EQ(ctx->GetDhSetup()->dhParamRef, kParamRef);
        EXPECT_EQ(ctx->GetDhSetup()->hash, SC_HASH_ALGO_SHA1);

        // 17 bytes are one more than an AES block and no multiple of the 8-byte DES block, so
        // padding is exercised in both schemes.
        const Bytes data = fromHex("0102030405060708090a0b0c0d0e0f1011");
        ASSERT_EQ(rig.card.UpdateBinary(0, data.data(), static_cast<std::uint32_t>(data.size())), SC_OK);
        EXPECT_EQ(model.file, data);
        Bytes back(data.size());
        // On success ReadBinary returns the number of bytes read, not SC_OK.
        EXPECT_EQ(rig.card.ReadBinary(0, back.data(), static_cast<std::uint32_t>(back.size())),
                  static_cast<ScStatus>(data.size()));
        EXPECT_EQ(back, data);
        // Everything after the exchange went protected.
        EXPECT_EQ(model.commands.back()[0] & 0x0C, 0x0C);
    }
}

// KENC = SHA-1(Z || 00000001), KMAC = SHA-1(Z || 00000002), Z without its
// leading 00 byte, SSC 00 .. 01.
TEST(DhSecureMessaging, KeysFromASecretWithALeadingZero)
{
    DhSmCard model("dh_1024_160");
    DhRig rig(model);
    auto rbg = fixedRbg(0x22);
    SCByteBuffer priv, pub, z;
    // Searches for a key pair whose secret is shorter than P. At least about one pair in 256
    // qualifies, so 4000 misses in a row are practically ruled out. The search relies on the model
    // using this same public key in the later exchange.
    for (int i = 0; i < 4000; ++i) {
        ASSERT_TRUE(rig.params.GenerateDhKeyPair(priv, pub, rbg.get()));
        ASSERT_TRUE(rig.params.ComputeDhSharedSecret(priv, bufferOf(model.publicKey()), z));
        if (z.Size() < model.p().size())
            break;
    }
    // The loop can also end by running out. Without this check the test could then pass without
    // ever having met a leading zero.
    ASSERT_LT(z.Size(), model.p().size());
    // This variant takes the pair found above; SetupDhSecureMessagingWithNewKey would make a new
    // one and lose the short secret.
    ASSERT_EQ(rig.card.SetupDhSecureMessaging(rig.params, priv, pub, kParamRef, -1, -1, 0, -1, -1, -1, -1, -1, -1, -1,
                                              nullptr, 0),
              SC_OK);
    EXPECT_EQ(model.secret(), bytesOf(z));
    const Bytes zBytes = bytesOf(z);
    SCSmCtx *ctx = rig.card.GetSmCtx();
    // SHA-1 gives 20 bytes, of which the first 16 form the two-key 3DES key.
    EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetEncKey),
              smoracle::slice(orvalis::test::digest("SHA1", cat(zBytes, fromHex("00000001"))), 0, 16));
    EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetMacKey),
              smoracle::slice(orvalis::test::digest("SHA1", cat(zBytes, fromHex("00000002"))), 0, 16));
    EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetSsc), fromHex("0000000000000001"));
}

// The hash the caller requires against the one the card reports.
TEST(DhSecureMessaging, HashAgreement)
{
    // For hashArgument, -1 requires SHA-1, 0 accepts what the card names, and another value
    // requires that algorithm. A reported value of 0 means the card names none. kdfHash is null in
    // the cases where no keys are derived.
    struct Case {
        const char *name;
        int hashArgument;
        int reported;
        ScStatus result;
        const char *traceLine;
        const char *kdfHash;
    } cases[] = {
        {"card forces SHA-256, SHA-1 required", -1, SC_HASH_ALGO_SHA256, SC_E_UNSUPPORTED_HASH_ALGO,
         "SM Setup error: Hash algorithms mismatch, card forces to use algo SHA-256, which is different from "
         "required SHA-1: (SC_E_UNSUPPORTED_HASH_ALGO).",
         nullptr},
        {"card forces SHA-256, any accepted", 0, SC_HASH_ALGO_SHA256, SC_OK,
         "SM Setup finished: Secure Messaging context setup successfully", "SHA256"},
        {"card silent, SHA-1 required", -1, 0, SC_OK, "SM Setup finished", "SHA1"},
        {"card silent, any accepted", 0, 0, SC_E_UNSUPPORTED_HASH_ALGO,
         "SM Setup error: Failed to derive encryption key - unsupported KDF hash algo: SC_E_UNSUPPORTED_HASH_ALGO.",
         nullptr},
        {"MD-2 required", SC_HASH_ALGO_MD2, 0, SC_E_UNSUPPORTED_HASH_ALGO, "unsupported KDF hash algo", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DhSmCard model("dh_1024_160");
        model.setReportedHash(c.reported);
        // Failing cases have no KDF hash. The model is given SHA1 there, and no key comparison
        // depends on it because those cases leave the loop early.
        model.setSession({{}, 16, 16, c.kdfHash != nullptr ? c.kdfHash : "SHA1", 8});
        DhRig rig(model);
        rig.card.SetTraceFlags(SC_TRACE_SECURE_CHANNEL);
        // A new capture for each case, so a line logged by an earlier case cannot satisfy the
        // search.
        TraceCapture trace;
        ASSERT_TRUE(trace.ok());
        EXPECT_EQ(rig.card.SetupDhSecureMessagingWithNewKey(rig.params, kParamRef, c.hashArgument, nullptr, -1, 0, -1,
                                                            -1, -1, -1, -1, -1, -1, nullptr, 0),
                  c.result);
        EXPECT_NE(trace.text().find(c.traceLine), std::string::npos) << trace.text();
        // The card got the public key in every case.
        EXPECT_FALSE(model.hostPublic().empty());
        SCSmCtx *ctx = rig.card.GetSmCtx();
        // A failed set-up must leave no context at all, not one that is half filled.
        if (c.result != SC_OK) {
            EXPECT_EQ(ctx, nullptr);
            continue;
        }
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetEncKey), model.encKey());
        // The one successful case with a silent card is the one that required SHA-1, hence the
        // fallback value.
        EXPECT_EQ(ctx->GetDhSetup()->hash, c.reported != 0 ? c.reported : SC_HASH_ALGO_SHA1);
    }
}

// A card key the library refuses (1, P - 1) or an empty one ends the set-up
// with the card left without secure messaging.
TEST(DhSecureMessaging, CardKeyOutOfRange)
{
    // Lends only its P, for calculating P - 1; the set-ups below run against a model of their own.
    DhSmCard &keys = sharedModelKeys();
    Bytes pMinus1 = keys.p();
    pMinus1.back() -= 1;
    struct Case {
        const char *name;
        Bytes value;
        ScStatus result;
        const char *traceLine;
    } cases[] = {
        {"one", {0x01}, SC_E_CRYPT_ERROR, "SM Setup error: Failed to generate shared secret: SC_E_CRYPT_ERROR."},
        {"P - 1", pMinus1, SC_E_CRYPT_ERROR, "SM Setup error: Failed to generate shared secret: SC_E_CRYPT_ERROR."},
        {"zero", {0x00, 0x00}, SC_E_KEY_CONTAINS_NO_DATA,
         "SM Setup error: DH public key from card is empty: SC_E_KEY_CONTAINS_NO_DATA."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DhSmCard model("dh_1024_160");
        model.setPublicOverride(c.value);
        DhRig rig(model);
        // Opens an ISO context first, so that the null check at the end shows the failed set-up
        // removed it. Without this step the context would have been null from the start.
        ASSERT_TRUE(rig.card.OpenSecureChannel(SC_SM_MODE_ISO, 0));
        rig.card.SetTraceFlags(SC_TRACE_SECURE_CHANNEL);
        TraceCapture trace;
        EXPECT_EQ(rig.card.SetupDhSecureMessagingWithNewKey(rig.params, kParamRef, -1, nullptr, -1, 0, -1, -1, -1, -1,
                                                            -1, -1, -1, nullptr, 0),
                  c.result);
        EXPECT_NE(trace.text().find(c.traceLine), std::string::npos) << trace.text();
        EXPECT_EQ(rig.card.GetSmCtx(), nullptr);
    }
}

// Missing DH values are refused before anything reaches the card.
TEST(DhSecureMessaging, BadParameters)
{
    DhSmCard model("dh_1024_160");
    DhRig rig(model);
    rig.card.SetTraceFlags(SC_TRACE_SECURE_CHANNEL);
    TraceCapture trace;
    SCByteBuffer priv, pub;
    // The temporary generator lives until the end of the full expression, so the raw pointer is
    // valid for the whole call.
    ASSERT_TRUE(rig.params.GenerateDhKeyPair(priv, pub, fixedRbg(0x33).get()));
    EXPECT_EQ(rig.card.SetupDhSecureMessaging(rig.params, SCByteBuffer(), pub, kParamRef, -1, -1, 0, -1, -1, -1, -1,
                                              -1, -1, -1, nullptr, 0),
              SC_E_BAD_PARAMS);
    // Works on a copy, so the missing Q does not carry over into the missing G case below.
    SCDhParams noQ = rig.params;
    noQ.Q.Clear();
    EXPECT_EQ(rig.card.SetupDhSecureMessaging(noQ, priv, pub, kParamRef, -1, -1, 0, -1, -1, -1, -1, -1, -1, -1,
                                              nullptr, 0),
              SC_E_BAD_PARAMS);
    EXPECT_NE(trace.text().find("SM Setup error: Bad parameters (invalid DH params or session DH key) "
                                "SC_E_BAD_PARAMS."),
              std::string::npos);
    // Without G no session key pair can be made, so the variant that generates its own pair is the
    // one used here.
    SCDhParams noG = rig.params;
    noG.G.Clear();
    EXPECT_EQ(rig.card.SetupDhSecureMessagingWithNewKey(noG, kParamRef, -1, nullptr, -1, 0, -1, -1, -1, -1, -1, -1,
                                                        -1, nullptr, 0),
              SC_E_BAD_PARAMS);
    EXPECT_TRUE(model.commands.empty());
}

// With every trace flag on, the trace shows the domain and the session
// public key, and no byte run of the private key, the shared secret or the
// session keys.
TEST(DhSecureMessaging, TraceHoldsPublicValuesOnly)
{
    DhSmCard model("dh_1024_160");
    DhRig rig(model);
    rig.card.SetTraceFlags(SC_TRACE_SECURE_CHANNEL | SC_TRACE_APDU | SC_TRACE_SM);
    TraceCapture trace;
    SCByteBuffer priv, pub;
    // The pair is made here and passed in, so the test knows the private bytes it must look for in
    // the trace.
    ASSERT_TRUE(rig.params.GenerateDhKeyPair(priv, pub, fixedRbg(0x44).get()));
    ASSERT_EQ(rig.card.SetupDhSecureMessaging(rig.params, priv, pub, kParamRef, -1, -1, 0, -1, -1, -1, -1, -1, -1, -1,
                                              nullptr, 0),
              SC_OK);
    const Bytes data = fromHex("a0a1a2a3");
    // A protected write adds APDU and secure messaging output to the trace, not just the lines of
    // the set-up.
    ASSERT_EQ(rig.card.UpdateBinary(0, data.data(), 4), SC_OK);
    const std::string text = trace.text();
    // The labels for the shared secret, KMAC and KENC are expected, although the values behind
    // them must not appear.
    for (const char *line :
         {"SM Setup start: Card type: DH Test Card, DH parameters reference: 81, KDF hash algo: SHA-1, MAC algorithm: "
          "DES-Retail-MAC-GuardPad, ENC algorithm: 3DES_112-CBC-GuardPad",
          "SM Setup start: Required security level: 03, mode: 01, impl: 04", "SM Setup start: DH parameter G:",
          "SM Setup start: DH parameter P:", "SM Setup start: DH parameter Q:",
          "SM Setup start: Session DH public key:", "SM Setup start: Generated shared secret:",
          "SM Setup start: Generated KMAC:", "SM Setup start: Generated KENC:",
          "SM Setup finished: Secure Messaging context setup successfully"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // For public values a run of 16 bytes shows that the dump is there. For the secrets below the
    // default of 6 applies, so even a short leaked piece fails the test.
    EXPECT_TRUE(traceShows(text, model.p(), 16));
    EXPECT_TRUE(traceShows(text, model.q(), 16));
    EXPECT_TRUE(traceShows(text, bytesOf(pub), 16));
    EXPECT_FALSE(traceShows(text, bytesOf(priv)));
    EXPECT_FALSE(traceShows(text, model.secret()));
    EXPECT_FALSE(traceShows(text, model.macKey()));
    EXPECT_FALSE(traceShows(text, model.encKey()));
}

// A session the card dropped is set up again with a new session key pair in
// the saved domain; the options survive.
TEST(DhSecureMessaging, LostSessionIsSetUpAgain)
{
    DhSmCard model("dh_1024_160");
    DhRig rig(model);
    ASSERT_EQ(rig.card.SetupDhSecureMessagingWithNewKey(rig.params, kParamRef, -1, nullptr, -1, 0, -1, -1, -1, -1,
                                                        -1, -1, -1, nullptr, 0),
              SC_OK);
    // Turned on after the first set-up, as this flag is one of the options that must survive the
    // second.
    rig.card.GetSmCtx()->SetAutoReestablish(true);
    // Kept as a copy, because the second exchange gives the model another host key.
    const Bytes firstKey = model.hostPublic();
    model.file = fromHex("f0f1f2f3");
    model.dropSession();
    Bytes read(4);
    // One call has to cover the lost session, the new set-up and the read itself; the caller just
    // sees the 4 bytes.
    ASSERT_EQ(rig.card.ReadBinary(0, read.data(), 4), 4);
    EXPECT_EQ(read, model.file);
    EXPECT_EQ(model.exchanges(), 2);
    EXPECT_NE(model.hostPublic(), firstKey);
    // Fetched again after the read; no context pointer from before the new set-up is used.
    SCSmCtx *ctx = rig.card.GetSmCtx();
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(ctx->IsAutoReestablish());
    EXPECT_TRUE(ctx->HasDhParameters());
    EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetEncKey), model.encKey());
}

}  // namespace
