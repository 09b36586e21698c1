#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_smctx_auth.h"
#include "libsmartcard/tests/card_test_reader.h"
#include "libsmartcard/tests/cardmodel/iso_sm_card_side.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using cardtest::AttachedCard;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::IsoSmCardSide;
using orvalis::test::toHex;
using smoracle::cat;
using smoracle::slice;

namespace {

const Bytes kKey = fromHex("404142434445464748494a4b4c4d4e4f");
const Bytes kChallenge = fromHex("1122334455667788");

Bytes xorBytes(Bytes a, const Bytes &b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        a[i] ^= b[i];
    return a;
}

// The XOR of all blocks.
Bytes fold(const Bytes &data, std::size_t n)
{
    Bytes out(n, 0);
    for (std::size_t at = 0; at < data.size(); at += n)
        out = xorBytes(out, slice(data, at, n));
    return out;
}

const char *cbcName(int bc)
{
    return bc == SC_BC_ALGO_AES ? "AES-128-CBC" : "DES-EDE-CBC";
}

template <class Getter>
Bytes valueOf(const SCSmCtx &ctx, Getter getter)
{
    int len = 0;
    const std::uint8_t *bytes = (ctx.*getter)(&len);
    return bytes != nullptr ? Bytes(bytes, bytes + len) : Bytes{};
}

TEST(SymmetricAuthentication, HostCryptogram)
{
    struct Case {
        int bc;
        Bytes key, challenge, hostData;
    } cases[] = {
        {SC_BC_ALGO_3DES112, kKey, kChallenge, fromHex("a0a1a2a3a4a5a6a7b0b1b2b3b4b5b6b7")},
        {SC_BC_ALGO_3DES112, kKey, kChallenge, {}},
        {SC_BC_ALGO_AES, kKey, fromHex("00112233445566778899aabbccddeeff"), Bytes(32, 0x5c)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toHex(c.hostData));
        const std::size_t n = c.challenge.size();
        Bytes out(64);
        int outLen = static_cast<int>(n + c.hostData.size());
        ASSERT_EQ(scSymAuthCryptogram(c.bc, c.key.data(), 16, c.challenge.data(), static_cast<int>(n),
                                      c.hostData.data(), static_cast<int>(c.hostData.size()), out.data(), &outLen),
                  SC_OK);
        out.resize(static_cast<std::size_t>(outLen));
        // One chain over (challenge XOR every host block) || host data.
        const Bytes x = xorBytes(c.challenge, fold(c.hostData.empty() ? Bytes(n, 0) : c.hostData, n));
        EXPECT_EQ(out, smoracle::encrypt(cbcName(c.bc), c.key, Bytes(n, 0), cat(x, c.hostData)));
    }

    Bytes out(64);
    const Bytes hostData(16, 0x33);
    struct Refusal {
        const char *name;
        int challengeLen, hostLen, capacity;
        ScStatus result;
    } refusals[] = {
        {"challenge of 7 bytes", 7, 16, 64, SC_E_BAD_PARAMS},
        {"host data not of blocks", 8, 12, 64, SC_E_BAD_PARAMS},
        {"room for the challenge only", 8, 16, 8, SC_E_INSUFFICIENT_BUFFER},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        int outLen = r.capacity;
        EXPECT_EQ(scSymAuthCryptogram(SC_BC_ALGO_3DES112, kKey.data(), 16, kChallenge.data(), r.challengeLen,
                                      hostData.data(), r.hostLen, out.data(), &outLen),
                  r.result);
        if (r.result == SC_E_INSUFFICIENT_BUFFER) {
            EXPECT_EQ(outLen, 24);
        }
    }
}

// The card's answer D (decrypted) folds to the host cryptogram's first
// block; its other blocks XOR the cryptogram give the transported keys.
Bytes cardResponse(const Bytes &key, const Bytes &hostCryptogram, const Bytes &cardKeys, std::size_t n)
{
    Bytes d = cat(Bytes(n, 0), xorBytes(slice(hostCryptogram, n, hostCryptogram.size() - n), cardKeys));
    const Bytes first = xorBytes(slice(hostCryptogram, 0, n), fold(d, n));
    std::copy(first.begin(), first.end(), d.begin());
    return smoracle::encrypt("DES-EDE-CBC", key, Bytes(n, 0), d);
}

TEST(SymmetricAuthentication, CheckOfTheCardAnswer)
{
    const Bytes host = smoracle::encrypt("DES-EDE-CBC", kKey, Bytes(8, 0), Bytes(40, 0x21));
    const Bytes cardKeys = fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const Bytes response = cardResponse(kKey, host, cardKeys, 8);
    Bytes first(8), mac(16), enc(16);
    ASSERT_EQ(scSymAuthCheck(SC_BC_ALGO_3DES112, kKey.data(), 16, response.data(), 40, host.data(), 40, first.data(), 8,
                             mac.data(), 16, enc.data(), 16, true),
              SC_OK);
    EXPECT_EQ(first, slice(host, 0, 8));
    EXPECT_EQ(mac, slice(cardKeys, 0, 16));
    EXPECT_EQ(enc, slice(cardKeys, 16, 16));

    // Host data given in clear: the check runs over its decryption.
    const Bytes plainHost = smoracle::decrypt("DES-EDE-CBC", kKey, Bytes(8, 0), host);
    const Bytes overPlain = cardResponse(kKey, plainHost, cardKeys, 8);
    EXPECT_EQ(scSymAuthCheck(SC_BC_ALGO_3DES112, kKey.data(), 16, overPlain.data(), 40, host.data(), 40, first.data(),
                             8, mac.data(), 16, enc.data(), 16, false),
              SC_OK);
    EXPECT_EQ(first, slice(plainHost, 0, 8));
    EXPECT_EQ(mac, slice(cardKeys, 0, 16));

    Bytes tampered = response;
    tampered[3] ^= 0x01;
    EXPECT_EQ(scSymAuthCheck(SC_BC_ALGO_3DES112, kKey.data(), 16, tampered.data(), 40, host.data(), 40, first.data(), 8,
                             mac.data(), 16, enc.data(), 16, true),
              SC_E_CRYPT_ERROR);
    EXPECT_EQ(scSymAuthCheck(SC_BC_ALGO_3DES112, kKey.data(), 16, response.data(), 40, host.data(), 32, nullptr, 0,
                             nullptr, 0, nullptr, 0, true),
              SC_E_BAD_PARAMS);
    EXPECT_EQ(scSymAuthCheck(SC_BC_ALGO_3DES112, kKey.data(), 16, response.data(), 40, host.data(), 40, first.data(), 8,
                             mac.data(), 16, nullptr, 0, true),
              SC_E_BAD_PARAMS);
}

// A card that authenticates with one static 3DES key: challenge, the host's
// cryptogram by INTERNAL, EXTERNAL or MUTUAL AUTHENTICATE, and afterwards a
// file under the secure messaging the authentication keyed.
class SymAuthCard : public ScSimCard {
public:
    explicit SymAuthCard(IsoSmCardSide::Scheme scheme) : m_scheme(scheme) {}

    Bytes Atr() const override { return fromHex("3b021450"); }
    unsigned long Protocols() const override { return SCSIM_PROTOCOL_T1; }
    void Reset() override { side.reset(); }
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override
    {
        const Bytes command(apdu, apdu + length);
        commands.push_back(toHex(command));
        if ((command[0] & 0x0C) == 0x0C && dropSession) {
            dropSession = false;
            side.reset();
            return {0x69, 0x87};
        }
        if ((command[0] & 0x0C) == 0x0C)
            return side != nullptr ? orvalis::test::serveFileUnderSm(*side, command, file) : Bytes{0x69, 0x82};
        if (command[1] == 0x84) {
            m_challenge = slice(fromHex("0f1e2d3c4b5a6978877a6b5c4d3e2f10"), m_challenges++ % 8, 8);
            if (side != nullptr && !m_scheme.countSsc)
                side->setSsc(m_challenge);
            return cat(m_challenge, {0x90, 0x00});
        }
        const Bytes cryptogram = slice(command, 5, command[4]);
        const bool withLe = length > 5u + command[4];
        const Bytes plain = smoracle::decrypt("DES-EDE-CBC", kKey, Bytes(8, 0), cryptogram);
        if (xorBytes(slice(plain, 0, 8), fold(cat(Bytes(8, 0), slice(plain, 8, plain.size() - 8)), 8)) != m_challenge)
            return {0x63, 0x00};
        if (command[1] == 0x88)
            return cat(cardResponse(kKey, cryptogram, {}, 8), {0x90, 0x00});
        if (command[1] != 0x82)
            return {0x6D, 0x00};
        if (!withLe) {
            // The static key protects; each command's SSC is a fresh challenge.
            side = std::make_unique<IsoSmCardSide>(m_scheme, kKey, kKey, m_challenge);
            return {0x90, 0x00};
        }
        const Bytes cardKeys = slice(fromHex("5a5b5c5d5e5f606162636465666768696a6b6c6d6e6f70717273747576777879"), 0,
                                     cryptogram.size() - 8);
        side = std::make_unique<IsoSmCardSide>(m_scheme, slice(cardKeys, 0, 16),
                                               cardKeys.size() > 16 ? slice(cardKeys, 16, 16) : Bytes{},
                                               slice(cryptogram, 0, 8));
        return cat(cardResponse(kKey, cryptogram, cardKeys, 8), {0x90, 0x00});
    }

    std::unique_ptr<IsoSmCardSide> side;
    std::vector<std::string> commands;
    Bytes file;
    bool dropSession = false;  // the next protected command is answered 69 87, the session forgotten

private:
    IsoSmCardSide::Scheme m_scheme;
    Bytes m_challenge;
    int m_challenges = 0;
};

// Each level and implementation against the card, then data both ways
// under the session it leaves.
TEST(SymmetricAuthentication, LevelsAndImplementations)
{
    IsoSmCardSide::Scheme macOnly;
    macOnly.encrypted = false;
    IsoSmCardSide::Scheme perCommandChallenge;
    perCommandChallenge.countSsc = false;
    perCommandChallenge.zeroMacPad = true;
    struct Case {
        const char *name;
        int level, impl;
        std::size_t hostDataLen;
        IsoSmCardSide::Scheme scheme;
        const char *authCommand;  // INS and P2 of the authentication
        int resultLevel;
    } cases[] = {
        {"key transport, MAC and encryption", 3, 0, 32, {}, "820007", 3},
        {"key transport, MAC only", 1, 2, 16, macOnly, "820007", 1},
        {"static key, per-command challenge", 3, 3, 0, perCommandChallenge, "820007", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SymAuthCard model(c.scheme);
        AttachedCard<SCCard> rig(model);
        ASSERT_TRUE(rig.attached);
        const Bytes hostData(c.hostDataLen, 0x77);
        ASSERT_EQ(rig.card.AuthenticateWithSymmetricKey(0x07, -1, hostData.data(), static_cast<int>(hostData.size()),
                                                        kKey.data(), 16, c.level, 1, c.impl, -1, -1, -1, -1, -1, -1),
                  SC_OK);
        ASSERT_GE(model.commands.size(), 2u);
        EXPECT_EQ(model.commands[0], "0084000008");
        EXPECT_EQ(model.commands[1].substr(2, 6), c.authCommand);
        SCSmCtx *ctx = rig.card.GetSmCtx();
        ASSERT_NE(ctx, nullptr);
        EXPECT_EQ(ctx->GetMode(), SC_SM_MODE_ISO);
        EXPECT_EQ(ctx->GetImpl(), c.impl);
        EXPECT_EQ(ctx->GetLevel(), c.resultLevel);
        EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetStaticMacOrBaseKey), kKey);
        EXPECT_EQ(ctx->GetKeyId(), 0x07);

        const Bytes data = fromHex("c0c1c2c3c4c5c6c7c8c9");
        ASSERT_EQ(rig.card.UpdateBinary(0, data.data(), static_cast<std::uint32_t>(data.size())), SC_OK);
        EXPECT_EQ(model.file, data);
        Bytes back(data.size());
        EXPECT_EQ(rig.card.ReadBinary(0, back.data(), static_cast<std::uint32_t>(back.size())),
                  static_cast<ScStatus>(data.size()));
        EXPECT_EQ(back, data);
    }
}

// Authentication of the card alone never touches the context; of the host
// alone it leaves an unkeyed, inactive one with the static key.
TEST(SymmetricAuthentication, OneSidedLevels)
{
    SymAuthCard model({});
    AttachedCard<SCCard> rig(model);
    ASSERT_TRUE(rig.card.OpenSecureChannel(SC_SM_MODE_ISO, 2));
    SCSmCtx *before = rig.card.GetSmCtx();
    EXPECT_EQ(rig.card.AuthenticateWithSymmetricKey(0x05, -1, nullptr, 0, kKey.data(), 16, 0x8000, 0, -1, -1, -1, -1,
                                                    -1, -1, -1),
              SC_OK);
    EXPECT_EQ(model.commands.back().substr(0, 10), "0088000508");
    EXPECT_EQ(rig.card.GetSmCtx(), before);
    EXPECT_FALSE(before->HasKeys());
    const Bytes wrongKey = fromHex("505152535455565758595a5b5c5d5e5f");
    EXPECT_EQ(rig.card.AuthenticateWithSymmetricKey(0x05, -1, nullptr, 0, wrongKey.data(), 16, 0x8000, 0, -1, -1, -1,
                                                    -1, -1, -1, -1),
              scStatusFromSw(0x6300));

    EXPECT_EQ(rig.card.AuthenticateWithSymmetricKey(0x06, -1, nullptr, 0, kKey.data(), 16, 0, 0, -1, -1, -1, -1, -1,
                                                    -1, -1),
              SC_OK);
    EXPECT_EQ(model.commands.back().substr(0, 10), "0082000608");
    SCSmCtx *ctx = rig.card.GetSmCtx();
    ASSERT_NE(ctx, nullptr);
    EXPECT_FALSE(ctx->HasKeys());
    EXPECT_FALSE(ctx->IsActive());
    EXPECT_EQ(ctx->GetImpl(), 0);
    EXPECT_EQ(valueOf(*ctx, &SCSmCtx::GetStaticMacOrBaseKey), kKey);
    EXPECT_EQ(ctx->GetKeyId(), 0x06);
}

// A host cryptogram longer than the key material the level agrees on is
// refused before it is sent.
TEST(SymmetricAuthentication, HostDataBeyondTheLevel)
{
    SymAuthCard model({});
    AttachedCard<SCCard> rig(model);
    const Bytes hostData(16, 0x77);
    EXPECT_EQ(rig.card.AuthenticateWithSymmetricKey(0x05, -1, hostData.data(), 16, kKey.data(), 16, 0, 0, -1, -1, -1,
                                                    -1, -1, -1, -1),
              SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(model.commands, (std::vector<std::string>{"0084000008"}));
    EXPECT_EQ(rig.card.AuthenticateWithSymmetricKey(0x05, -1, nullptr, 0, kKey.data(), 16, 2, 0, -1, -1, -1, -1, -1,
                                                    -1, -1),
              SC_E_BAD_PARAMS);
}

// A session the card dropped is set up again from the stored static key
// before the command is repeated, with its commands plain, and keeps its
// options.
TEST(SymmetricAuthentication, LostSessionIsSetUpAgain)
{
    IsoSmCardSide::Scheme scheme;
    scheme.countSsc = false;
    scheme.zeroMacPad = true;
    SymAuthCard model(scheme);
    AttachedCard<SCCard> rig(model);
    ASSERT_EQ(rig.card.AuthenticateWithSymmetricKey(0x07, -1, nullptr, 0, kKey.data(), 16, 3, 1, 3, -1, -1, -1, -1, -1,
                                                    -1),
              SC_OK);
    rig.card.GetSmCtx()->SetAutoReestablish(true);
    model.file = fromHex("d0d1d2d3");
    model.dropSession = true;
    model.commands.clear();
    Bytes read(4);
    ASSERT_EQ(rig.card.ReadBinary(0, read.data(), 4), 4);
    EXPECT_EQ(read, model.file);
    std::vector<std::string> heads;
    for (const std::string &c : model.commands)
        heads.push_back(c.substr(0, 8));
    EXPECT_EQ(heads, (std::vector<std::string>{"00840000", "0cb00000", "00840000", "00820007", "00840000", "0cb00000"}));
    ASSERT_NE(rig.card.GetSmCtx(), nullptr);
    EXPECT_TRUE(rig.card.GetSmCtx()->IsAutoReestablish());
    EXPECT_EQ(rig.card.GetSmCtx()->GetImpl(), 3);
}

// Key transport needs fresh host data each time.
TEST(SymmetricAuthentication, SetUpAgainWithNewHostData)
{
    SymAuthCard model({});
    AttachedCard<SCCard> rig(model);
    const Bytes hostData(32, 0x77);
    ASSERT_EQ(rig.card.AuthenticateWithSymmetricKey(0x07, -1, hostData.data(), 32, kKey.data(), 16, 3, 1, 0, -1, -1,
                                                    -1, -1, -1, -1),
              SC_OK);
    const Bytes firstSsc = valueOf(*rig.card.GetSmCtx(), &SCSmCtx::GetSsc);
    const Bytes newHostData(32, 0x78);
    ASSERT_EQ(rig.card.ReestablishSecureChannel(-2, 0, -1, newHostData.data(), 32), SC_OK);
    EXPECT_NE(valueOf(*rig.card.GetSmCtx(), &SCSmCtx::GetSsc), firstSsc);
    const Bytes data = fromHex("e0e1e2");
    ASSERT_EQ(rig.card.UpdateBinary(0, data.data(), 3), SC_OK);
    EXPECT_EQ(model.file, data);
}

struct DevAuth {
    Bytes encKey = fromHex("8a2c3f1d4e5b6a79988776655443322a");
    Bytes macKey = fromHex("1f2e3d4c5b6a79880112233445566778");
    Bytes rndIcc = fromHex("a1a2a3a4a5a6a7a8"), snIcc = fromHex("0000000012345678");
    Bytes rndIfd = fromHex("b1b2b3b4b5b6b7b8"), snIfd = fromHex("1122334455667788");
    Bytes kIcc = Bytes(32, 0x3c), kIfd = Bytes(32, 0xc5);

    Bytes host() const { return cat(cat(cat(cat(rndIfd, snIfd), rndIcc), snIcc), kIfd); }
    // The card's answer: E (3DES) of its data, then the retail MAC over E.
    Bytes response(const Bytes &cardRndIfd) const
    {
        const Bytes e = smoracle::encrypt("DES-EDE-CBC", encKey, Bytes(8, 0),
                                          cat(cat(cat(cat(rndIcc, snIcc), cardRndIfd), snIfd), kIcc));
        return cat(e, smoracle::retailMac(macKey, {}, smoracle::pad80(e, 8)));
    }
};

TEST(DeviceAuthentication, ThreeDesAnswer)
{
    const int profile = 101;  // 3des-devauth-sha1
    DevAuth d;
    const Bytes response = d.response(d.rndIfd);
    ASSERT_EQ(response.size(), 72u);
    const Bytes host = d.host();
    Bytes ssc(8), enc(16), mac(16), mac2(16);
    ASSERT_EQ(scDevAuthCheck(profile, d.encKey.data(), 16, d.macKey.data(), 16, response.data(), 72, host.data(), 64,
                             ssc.data(), 8, enc.data(), 16, mac.data(), 16, mac2.data(), 16),
              SC_OK);
    EXPECT_EQ(ssc, fromHex("a5a6a7a8b5b6b7b8"));
    const Bytes seed = xorBytes(d.kIfd, d.kIcc);
    EXPECT_EQ(enc, slice(orvalis::test::digest("SHA1", cat(seed, fromHex("00000001"))), 0, 16));
    EXPECT_EQ(mac, slice(orvalis::test::digest("SHA1", cat(seed, fromHex("00000002"))), 0, 16));
    EXPECT_EQ(mac2, mac);

    Bytes badMac = response;
    badMac.back() ^= 0x80;
    Bytes otherIfd = d.rndIfd;
    otherIfd[0] ^= 1;
    struct Case {
        const char *name;
        int profile;
        Bytes response;
        int hostLen, sscLen;
        ScStatus result;
    } cases[] = {
        {"MAC", profile, badMac, 64, 8, SC_E_CRYPT_ERROR},
        {"RND.IFD", profile, d.response(otherIfd), 64, 8, SC_E_CRYPT_ERROR},
        {"host data of another length", profile, response, 63, 8, SC_E_BAD_PARAMS},
        {"SSC of 4 bytes", profile, response, 64, 4, SC_E_BAD_PARAMS},
        {"unknown profile", 999, response, 64, 8, SC_E_BAD_PARAMS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scDevAuthCheck(c.profile, d.encKey.data(), 16, d.macKey.data(), 16, c.response.data(),
                                 static_cast<int>(c.response.size()), host.data(), c.hostLen, ssc.data(), c.sscLen,
                                 enc.data(), 16, mac.data(), 16, nullptr, 0),
                  c.result);
    }
}

// Cards whose challenges differ in length are told apart before either is asked.
class ChallengeLengthCard : public SCCard {
public:
    explicit ChallengeLengthCard(int length) : m_length(length) {}
    ScStatus GetChallengeLengths(int *largest, int *preferred) override
    {
        *largest = *preferred = m_length;
        return SC_OK;
    }
    ScStatus GetChallenge(std::uint8_t *, std::uint32_t) override
    {
        ++challenges;
        return SC_E_UNIMPLEMENTED_FEATURE;
    }
    int challenges = 0;

private:
    int m_length;
};

TEST(CardPair, ChallengeLengthsDiffer)
{
    ChallengeLengthCard master(8), own(16);
    EXPECT_EQ(own.AuthenticateCardPair(&master), SC_E_CARDS_MISMATCH);
    EXPECT_EQ(master.challenges + own.challenges, 0);
}

}  // namespace
