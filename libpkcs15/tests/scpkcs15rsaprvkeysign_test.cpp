// Signing and decryption with the RSA private key object: on the SetCOS
// 4.4.1 and ClassIC card models (keys in libcrypto, results judged by
// `openssl pkeyutl`), their fallbacks after 6700, and on a driver stand-in
// for software keys, size queries and results longer than the reader passes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libpkcs15/asnpkcs15privatekeytype.h"
#include "libpkcs15/scpkcs15rsakeyobject.h"
#include "libpkcs15/scpkcs15status.h"
#include "libsmartcard/sc_card_setcos441.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/tests/card_driver_support.h"
#include "libsmartcard/tests/classic_card_support.h"
#include "libsmartcard/tests/cardmodel/setcos441_card.h"
#include "pkcs15_app_fake.h"
#include "pkcs15_rsa_card_fake.h"
#include "pkcs15_rsa_openssl.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/run_command.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;
using pkcs15test::OpensslRsa;

constexpr std::uint16_t kKeyFile = 0x4B01;
const char *const kUserPin = "1234";
const std::string kMessage = "Umowa sprzedaży nr 7/2026";

SCPath pathOf(std::vector<std::uint16_t> ids)
{
    return SCPath(ids.data(), static_cast<std::uint16_t>(ids.size()));
}

// A private key record of `bits` bits.
std::unique_ptr<ASNPkcs15PrivateKeyType> recordOf(std::uint64_t bits)
{
    auto record = std::make_unique<ASNPkcs15PrivateKeyType>();
    record->rsaTypeAttributes().modulusLength.setUint64(bits);
    return record;
}

Bytes digestInfoOf(int hash, const Bytes &digest)
{
    Bytes info(128);
    info.resize(static_cast<std::size_t>(
        scDigestInfoEncode(hash, digest.data(), static_cast<int>(digest.size()), info.data(), 128)));
    return info;
}

Bytes typeOneBlock(std::size_t n, const Bytes &data)
{
    Bytes block{0x00, 0x01};
    block.insert(block.end(), n - data.size() - 3, 0xFF);
    block.push_back(0x00);
    block.insert(block.end(), data.begin(), data.end());
    return block;
}

struct Signed {
    ScStatus status;
    Bytes signature;
};

Signed sign(SCPkcs15PrivateRsaKeyObject &key, int mode, int hash, const Bytes &data, std::uint32_t capacity = 512)
{
    Signed s{0, Bytes(capacity)};
    std::uint32_t length = capacity;
    s.status = key.Sign(mode, hash, data.data(), static_cast<std::uint32_t>(data.size()), s.signature.data(), &length);
    s.signature.resize(s.status == SC_OK || s.status == SC_W_PKCS15_OPERATION_NOT_RELIABLE ? length : 0);
    return s;
}

Signed decrypt(SCPkcs15PrivateRsaKeyObject &key, int mode, const Bytes &data, std::uint32_t capacity = 512)
{
    Signed s{0, Bytes(capacity)};
    std::uint32_t length = capacity;
    s.status = key.Decrypt(mode, data.data(), static_cast<std::uint32_t>(data.size()), s.signature.data(), &length);
    s.signature.resize(s.status == SC_OK || s.status == SC_W_PKCS15_OPERATION_NOT_RELIABLE ? length : 0);
    return s;
}

// A card model behind a hook that may answer a command in its place.
class HookedCard : public ScSimCard {
public:
    explicit HookedCard(ScSimCard &inner) : m_inner(inner) {}
    Bytes Atr() const override { return m_inner.Atr(); }
    unsigned long Protocols() const override { return m_inner.Protocols(); }
    void Reset() override { m_inner.Reset(); }
    Bytes Transmit(const std::uint8_t *apdu, std::size_t length) override
    {
        const Bytes command(apdu, apdu + length);
        if (hook) {
            if (std::optional<Bytes> answer = hook(command))
                return *answer;
        }
        return m_inner.Transmit(apdu, length);
    }
    std::function<std::optional<Bytes>(const Bytes &)> hook;

private:
    ScSimCard &m_inner;
};

// A SetCOS 4.4.1 card with a 1024-bit key generated in 3F00/4B01 and the
// user PIN verified, and the key object of that file.
class SetCosKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = std::make_unique<cardtest::Connection>(hooked, SC_CONNECT_ALLOW_GENERIC, cardtest::Drivers::Factory);
        driver = dynamic_cast<SCCard_SetCOS441 *>(connection->card);
        ASSERT_NE(driver, nullptr);
        SCCardProfile profile(0x02, 0x01, SC_PD_UNUSED);
        profile.SetRef(SC_PD_SYS_KEY, 0x01);
        const Bytes systemKey(16, 0x3A);
        ASSERT_EQ(driver->InitializeCard(0x80000011, &profile, SC_LIFE_CYCLE_ACTIVATED, nullptr, 0, systemKey.data(),
                                         16, cardtest::text("87654321"), nullptr, cardtest::text(kUserPin), nullptr),
                  SC_OK);
        ASSERT_EQ(driver->SelectMasterFile(nullptr), SC_OK);
        ASSERT_EQ(driver->CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, kKeyFile, 0x41, &profile, 0xFF, nullptr),
                  SC_OK);
        ASSERT_EQ(driver->SelectEf(kKeyFile, nullptr), SC_OK);
        ASSERT_EQ(driver->GenerateKeyPair(1024, kKeyFile, 0, -1, 0, nullptr, nullptr, nullptr), SC_OK);
        const orvalis::test::RsaKeyParts *parts = model.key({0x3F00, kKeyFile});
        ASSERT_NE(parts, nullptr);
        openssl = std::make_unique<OpensslRsa>(parts->n, parts->e);
        key = std::make_unique<SCPkcs15PrivateRsaKeyObject>(driver);
        key->SetPath(pathOf({0x3F00, kKeyFile}), 0, 0);
        key->SetRecord(record.get());
        key->SetPkcs15App(&app);
    }
    void verifyPin() { ASSERT_EQ(driver->VerifyPin(0x02, cardtest::text(kUserPin), -1), SC_OK); }
    // The algorithm bytes of the MSE SET commands sent since `from`.
    std::vector<std::string> environments(std::size_t from) const
    {
        std::vector<std::string> out;
        for (std::size_t i = from; i < model.commands().size(); ++i) {
            const Bytes &c = model.commands()[i];
            if (c.size() > 7 && c[1] == 0x22 && c[5] == 0x80)
                out.push_back(toHex(Bytes(c.begin() + 7, c.begin() + 8)));
        }
        return out;
    }

    orvalis::test::SetCos441Card model{1, SCSIM_PROTOCOL_T0};
    HookedCard hooked{model};
    std::unique_ptr<cardtest::Connection> connection;
    SCCard_SetCOS441 *driver = nullptr;
    std::unique_ptr<ASNPkcs15PrivateKeyType> record = recordOf(1024);
    pkcs15test::FakeApp app;
    std::unique_ptr<OpensslRsa> openssl;
    std::unique_ptr<SCPkcs15PrivateRsaKeyObject> key;
};

}  // namespace

// The three input forms, each signature checked by openssl over the
// digest of `openssl dgst -binary`.
TEST_F(SetCosKey, SignsInEveryModeAsOpensslVerifies)
{
    verifyPin();
    const Bytes sha256 = openssl->digest("sha256", kMessage);
    const Bytes sha1 = openssl->digest("sha1", kMessage);
    const struct {
        const char *name;
        int mode, hash;
        Bytes input, digest;
        std::string option;
    } rows[] = {
        {"PKCS#1 over a DigestInfo", 2, 0, digestInfoOf(SC_HASH_ALGO_SHA256, sha256), sha256, "digest:sha256"},
        {"DigestInfo of SHA-256", 258, SC_HASH_ALGO_SHA256, sha256, sha256, "digest:sha256"},
        {"DigestInfo of SHA-1", 258, SC_HASH_ALGO_SHA1, sha1, sha1, "digest:sha1"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const Signed s = sign(*key, r.mode, r.hash, r.input);
        ASSERT_EQ(s.status, SC_OK);
        ASSERT_EQ(s.signature.size(), 128u);
        EXPECT_TRUE(openssl->verifies(r.digest, s.signature, {r.option}));
    }
    const Bytes block = typeOneBlock(128, digestInfoOf(SC_HASH_ALGO_SHA256, sha256));
    const Signed raw = sign(*key, 1, 0, block);
    ASSERT_EQ(raw.status, SC_OK);
    EXPECT_EQ(openssl->recover(raw.signature), block);
    // The key is addressed by its file id below the selected parent, and the
    // re-verification was asked each time.
    std::string mse;
    for (const Bytes &c : model.commands())
        if (c.size() > 5 && c[1] == 0x22)
            mse = toHex(c);
    EXPECT_EQ(mse.substr(mse.size() - 8), "81024b01");
    EXPECT_EQ(app.reverifies, 4);
}

// A card that refuses the 35-byte SHA-1 DigestInfo with 6700 signs the bare
// hash in mode 258 (the card builds the DigestInfo, algorithm 12).
TEST_F(SetCosKey, RetriesASha1DigestInfoInMode258After6700)
{
    verifyPin();
    const Bytes sha1 = openssl->digest("sha1", kMessage);
    int refused = 0;
    hooked.hook = [&](const Bytes &c) -> std::optional<Bytes> {
        if (c.size() > 5 && c[1] == 0x2A && c[2] == 0x9E && c[4] == 35) {
            ++refused;
            return Bytes{0x67, 0x00};
        }
        return std::nullopt;
    };
    const std::size_t before = model.commands().size();
    const Signed s = sign(*key, 2, 0, digestInfoOf(SC_HASH_ALGO_SHA1, sha1));
    ASSERT_EQ(s.status, SC_OK);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(environments(before), (std::vector<std::string>{"02", "12"}));
    EXPECT_TRUE(openssl->verifies(sha1, s.signature, {"digest:sha1"}));

    // 6700 to a raw block is the answer: no retry.
    hooked.hook = [&](const Bytes &c) -> std::optional<Bytes> {
        if (c.size() > 5 && c[1] == 0x2A && c[2] == 0x9E)
            return Bytes{0x67, 0x00};
        return std::nullopt;
    };
    const std::size_t rawBefore = model.commands().size();
    EXPECT_EQ(sign(*key, 1, 0, Bytes(128, 0x01)).status, SC_E_INVALID_DATA_LENGTH);
    EXPECT_EQ(environments(rawBefore), std::vector<std::string>{"00"});
}

// Without a verified PIN the re-verification's "not logged in" leaves the
// decision to the card, whose 6982 comes back as access denied, once.
TEST_F(SetCosKey, CardRefusalWithoutPinIsAccessDeniedWithoutRetry)
{
    app.reverifyResult = SC_E_PKCS15_NOT_LOGGED_IN;
    const std::size_t before = model.commands().size();
    EXPECT_EQ(sign(*key, 258, SC_HASH_ALGO_SHA256, Bytes(32, 0x5A)).status, SC_E_ACCESS_DENIED);
    EXPECT_EQ(app.reverifies, 1);
    EXPECT_EQ(environments(before).size(), 1u);

    app.reverifyResult = SC_E_PIN_BLOCKED;
    const std::size_t blocked = model.commands().size();
    EXPECT_EQ(sign(*key, 258, SC_HASH_ALGO_SHA256, Bytes(32, 0x5A)).status, SC_E_PIN_BLOCKED);
    EXPECT_EQ(model.commands().size(), blocked);
}

// Cryptograms of `openssl pkeyutl -encrypt`, PKCS#1 v1.5 and raw.
TEST_F(SetCosKey, DecryptsWhatOpensslEncrypted)
{
    verifyPin();
    const Bytes sessionKey = fromHex("5c0e8177d2493ba610fe6a2d94c805b3");
    const Bytes pkcs1 = openssl->encrypt(sessionKey);
    const Signed plain = decrypt(*key, 2, pkcs1);
    ASSERT_EQ(plain.status, SC_OK);
    EXPECT_EQ(plain.signature, sessionKey);

    Bytes block(128, 0x00);
    block[1] = 0x42;
    std::copy(sessionKey.begin(), sessionKey.end(), block.end() - 16);
    const Signed raw = decrypt(*key, 1, openssl->encrypt(block, {"rsa_padding_mode:none"}));
    ASSERT_EQ(raw.status, SC_OK);
    EXPECT_EQ(raw.signature, block);

    // Mode 2 without a buffer deciphers into a buffer of its own and tells the length.
    std::uint32_t length = 0;
    EXPECT_EQ(key->Decrypt(2, pkcs1.data(), 128, nullptr, &length), SC_OK);
    EXPECT_EQ(length, 16u);
    // A buffer smaller than the plaintext: the length needed.
    Bytes small(8);
    length = 8;
    EXPECT_EQ(key->Decrypt(2, pkcs1.data(), 128, small.data(), &length), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 16u);
    // Raw mode answers the size query without the card.
    const std::size_t before = model.commands().size();
    length = 0;
    EXPECT_EQ(key->Decrypt(1, pkcs1.data(), 128, nullptr, &length), SC_OK);
    EXPECT_EQ(length, 128u);
    length = 127;
    EXPECT_EQ(key->Decrypt(1, pkcs1.data(), 128, small.data(), &length), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 128u);
    EXPECT_EQ(model.commands().size(), before);
}

// A ClassIC card whose raw decipherment of the driver's own block answers
// 6700: the block padded here is signed raw; openssl accepts the result.
// The key's security environment is restored first.
TEST(ClassicKey, SignsALocallyPaddedBlockRawAfter6700)
{
    classictest::AuthenticatedCard c;
    const SCCardProfile profile = classictest::personalisationProfile();
    const orvalis::test::RsaPeer peer = orvalis::test::RsaPeer::generate(2048);
    const orvalis::test::RsaKeyParts parts = peer.parts();
    ASSERT_EQ(c.card.ImportPrivateKey(classictest::crtComponents(parts), 0, 0x06, 0, &profile, -1, -1), SC_OK);
    OpensslRsa openssl(parts.n, parts.e);
    auto record = recordOf(2048);
    SCPkcs15PrivateRsaKeyObject key(&c.card);
    key.SetPath(pathOf({0x3F00}), 0, 0);
    key.SetKeyReference(0x06);
    key.SetRecord(record.get());

    const Bytes sha256 = openssl.digest("sha256", kMessage);
    for (int mode : {2, 258}) {
        const Signed s =
            sign(key, mode, SC_HASH_ALGO_SHA256, mode == 2 ? digestInfoOf(SC_HASH_ALGO_SHA256, sha256) : sha256);
        ASSERT_EQ(s.status, SC_OK) << mode;
        EXPECT_TRUE(openssl.verifies(sha256, s.signature, {"digest:sha256"})) << mode;
    }
    const Bytes block = typeOneBlock(256, digestInfoOf(SC_HASH_ALGO_SHA256, sha256));
    const Signed raw = sign(key, 1, 0, block);
    ASSERT_EQ(raw.status, SC_OK);
    EXPECT_EQ(openssl.recover(raw.signature), block);

    const Bytes sha1 = openssl.digest("sha1", kMessage);
    const Bytes info = digestInfoOf(SC_HASH_ALGO_SHA1, sha1);
    int refused = 0;
    Bytes deciphered;
    std::vector<std::string> environments;
    c.model().setInterceptor([&](const classictest::ClassicCard::Apdu &a)
                                 -> std::optional<classictest::ClassicCard::Reply> {
        if (a.ins == 0x22)
            environments.push_back(toHex(Bytes{a.p1, a.p2}));
        if (a.ins == 0x22 && a.p1 == 0xF3)
            return classictest::ClassicCard::Reply{{}, 0x9000};
        if (a.ins == 0x2A && a.p1 == 0x80 && a.cla == 0x10 && refused++ == 0)
            return classictest::ClassicCard::Reply{{}, 0x6700};
        if (a.ins == 0x2A && a.p1 == 0x80)
            deciphered.insert(deciphered.end(), a.data.begin(), a.data.end());
        return std::nullopt;
    });
    SCCardProfile environment;
    environment.SetFlag21(0x01);
    key.SetCreationTemplate(0, 0, &environment);
    const Signed s = sign(key, 2, 0, info);
    ASSERT_EQ(s.status, SC_OK);
    EXPECT_EQ(refused, 2);
    // The retried block, in its two chained parts, is the PKCS#1 block of the DigestInfo.
    EXPECT_EQ(toHex(deciphered), toHex(typeOneBlock(256, info)));
    EXPECT_TRUE(openssl.verifies(sha1, s.signature, {"digest:sha1"}));
    // MSE RESTORE of environment 1, then the key set for each decipherment.
    EXPECT_EQ(environments, (std::vector<std::string>{"f301", "f1b8", "f1b8"}));
}

namespace {

// The driver stand-in with a key of `bits` bits.
struct FakeKey {
    explicit FakeKey(unsigned bits, std::uint64_t recordBits)
    {
        static std::map<unsigned, orvalis::test::RsaKeyParts> keys;
        if (keys.count(bits) == 0)
            keys[bits] = orvalis::test::RsaPeer::generate(bits).parts();
        card.card().key = keys[bits];
        record = recordOf(recordBits);
        key.SetPath(pathOf({0x3F00, 0x5015, kKeyFile}), 0, 0);
        key.SetRecord(recordBits != 0 ? record.get() : nullptr);
        key.SetPkcs15App(&app);
    }
    pkcs15test::RsaCard card;
    std::unique_ptr<ASNPkcs15PrivateKeyType> record;
    pkcs15test::FakeApp app;
    SCPkcs15PrivateRsaKeyObject key{&card.card()};
};

}  // namespace

TEST(RsaKeySign, SizeQueriesAnswerWithoutTheCard)
{
    FakeKey k(2048, 2048);
    std::uint32_t length = 0;
    EXPECT_EQ(k.key.Sign(2, 0, nullptr, 0, nullptr, &length), SC_OK);
    EXPECT_EQ(length, 256u);
    Bytes small(255);
    length = 255;
    EXPECT_EQ(k.key.Sign(2, 0, small.data(), 0, small.data(), &length), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 256u);
    EXPECT_TRUE(k.card.card().log.empty());
    EXPECT_TRUE(k.card.card().operations.empty());
    EXPECT_EQ(k.app.reverifies, 0);

    const struct {
        const char *name;
        SCCard *card;
        bool withLength;
        ScStatus result;
    } refused[] = {
        {"no card", nullptr, true, SC_E_BAD_USAGE},
        {"no length", &k.card.card(), false, SC_E_BAD_PARAMS},
    };
    for (const auto &r : refused) {
        SCPkcs15PrivateRsaKeyObject other(r.card);
        other.SetPath(pathOf({0x3F00, kKeyFile}), 0, 0);
        length = 0;
        EXPECT_EQ(other.Sign(2, 0, nullptr, 0, nullptr, r.withLength ? &length : nullptr), r.result) << r.name;
        EXPECT_EQ(other.Decrypt(2, nullptr, 0, nullptr, r.withLength ? &length : nullptr), r.result) << r.name;
    }
}

// A 3072-bit signature and raw decryption come through a reader that passes
// 256 bytes at most: the results are right but marked for checking.
TEST(RsaKeySign, ResultsLongerThanTheReaderPassesAreNotReliable)
{
    FakeKey k(3072, 3072);
    OpensslRsa openssl(k.card.card().key.n, k.card.card().key.e);
    const Bytes sha256 = openssl.digest("sha256", kMessage);
    const Signed s = sign(k.key, 258, SC_HASH_ALGO_SHA256, sha256);
    EXPECT_EQ(s.status, SC_W_PKCS15_OPERATION_NOT_RELIABLE);
    ASSERT_EQ(s.signature.size(), 384u);
    EXPECT_TRUE(openssl.verifies(sha256, s.signature, {"digest:sha256"}));

    Bytes block(384, 0x00);
    block[1] = 0x07;
    const Signed plain = decrypt(k.key, 1, openssl.encrypt(block, {"rsa_padding_mode:none"}));
    EXPECT_EQ(plain.status, SC_W_PKCS15_OPERATION_NOT_RELIABLE);
    EXPECT_EQ(plain.signature, block);

    // A 2048-bit signature fits.
    FakeKey fits(2048, 2048);
    EXPECT_EQ(sign(fits.key, 258, SC_HASH_ALGO_SHA256, sha256).status, SC_OK);
}

// The card says the key file holds no card key: the key values read from
// the (transparent) file sign and decrypt in software.
TEST(RsaKeySign, KeyInATransparentFileWorksInSoftware)
{
    FakeKey k(1024, 0);
    orvalis::test::TempDir dir;
    const auto &parts = k.card.card().key;
    // The PKCS#1 RSAPrivateKey that openssl writes for the key's components.
    const std::string conf = "asn1=SEQUENCE:k\n[k]\nv=INTEGER:0\nn=INTEGER:0x" + toHex(parts.n) +
                             "\ne=INTEGER:0x" + toHex(parts.e) + "\nd=INTEGER:0x" + toHex(parts.d) +
                             "\np=INTEGER:0x" + toHex(parts.p) + "\nq=INTEGER:0x" + toHex(parts.q) +
                             "\ndp=INTEGER:0x" + toHex(parts.dp) + "\ndq=INTEGER:0x" + toHex(parts.dq) +
                             "\nqi=INTEGER:0x" + toHex(parts.qinv) + "\n";
    orvalis::test::writeFile(dir.file("key.cnf"), conf);
    orvalis::test::runChecked({"openssl", "asn1parse", "-genconf", dir.file("key.cnf").string(), "-noout", "-out",
                               dir.file("key.der").string()});
    k.card.card().content = orvalis::test::readFileBytes(dir.file("key.der"));
    k.card.card().signResults = {SC_E_INVALID_FILE_TYPE};
    k.card.card().decipherResults = {SC_E_INVALID_FILE_TYPE};

    OpensslRsa openssl(parts.n, parts.e);
    const Bytes sha256 = openssl.digest("sha256", kMessage);
    const Signed s = sign(k.key, 258, SC_HASH_ALGO_SHA256, sha256);
    ASSERT_EQ(s.status, SC_OK);
    EXPECT_EQ(k.key.GetValueForm(), SC_PKCS15_VALUE_PKCS1_PRIVATE);
    EXPECT_TRUE(openssl.verifies(sha256, s.signature, {"digest:sha256"}));
    EXPECT_EQ(k.card.card().signatures(), 1);

    const Bytes secret = fromHex("00112233445566778899aabbccddeeff");
    const Signed plain = decrypt(k.key, 2, openssl.encrypt(secret));
    ASSERT_EQ(plain.status, SC_OK);
    EXPECT_EQ(plain.signature, secret);
}
