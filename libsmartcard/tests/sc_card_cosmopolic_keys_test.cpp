// The CosmopolIC driver's keys against the card model, whose RSA keys
// live in libcrypto: key files, PUT KEY and its chains, the chunked 80 B4
// read, key generation on the card, imported keys, signatures that openssl
// verifies and decipherment that matches OpenSSL.
#include "cosmopolic_card_support.h"

#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_smalg.h"

#include "testsupport/openssl_oracle.h"
#include "testsupport/rsa_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

using namespace cosmotest;
using orvalis::test::RsaKeyParts;
using orvalis::test::RsaPadding;
using orvalis::test::RsaPeer;

namespace {

using HeaderHolder = std::unique_ptr<SCFileHeader, void (*)(SCFileHeader *)>;

// Exercises how the driver creates, fills, reads and uses RSA key files, and compares the results
// with the card model's own key material and with OpenSSL. KeyCard prepares a card whose current
// directory is 5000 and whose command log is empty, so file ids are relative to that directory and
// the command counts belong to the test. Many checks look at the commands as well as the status,
// to tell a refusal by the driver, which sends nothing, from one by the card. Reader limits and
// interceptors stay in force until they are changed, so the order of steps within a test matters.
constexpr std::uint16_t kPrivateFile = 0x4401;
constexpr std::uint16_t kPublicFile = 0x4402;
// Update and use always.
constexpr std::uint32_t kOpenKey = 0x06;
// Marks a key file made without a key reference. Real references run from 1 to 30: 0 and 31 are
// refused below.
constexpr std::uint8_t kNoReference = 0xFF;

// Counts whole bytes, leading zero bits included: three bytes give 24 even when the number in them
// has 17 significant bits.
std::uint32_t bits(const Bytes &b)
{
    return static_cast<std::uint32_t>(b.size() * 8);
}

Bytes asBytes(const SCByteBuffer &buffer)
{
    return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
}

// A card with an open directory 5000, selected.
struct KeyCard : CosmoCard {
    // The base class has set up the card before this body runs. A constructor cannot use ASSERT,
    // so a failed creation is thrown and the test stops before it works in the wrong directory.
    KeyCard() : profile(cardProfile())
    {
        const ScStatus rv =
            card.CreateDirectory(16, 0x5000, nullptr, 0, 0, static_cast<int>(0x80000020u), &profile, nullptr);
        if (rv != SC_OK)
            throw std::runtime_error("no directory 5000");
        // Drops the commands of the setup, so that tests can count from zero.
        model.clearReceived();
    }
    SCCardProfile profile;
};

// The CRT components and the modulus and private exponent together.
SCRsaPrivateKey allComponents(const RsaKeyParts &parts)
{
    SCRsaPrivateKey key = crtComponents(parts);
    // The structure holds pointers into parts and copies nothing, so parts must outlive the key.
    key.modulus = parts.n.data();
    key.modulusBits = bits(parts.n);
    key.privateExponent = parts.d.data();
    key.privateExponentBits = bits(parts.d);
    key.publicExponent = parts.e.data();
    // 17 is the length of an exponent such as 010001; bits() would round its three bytes up to 24.
    key.publicExponentBits = 17;
    return key;
}

// The P1 bytes of the PUT KEY commands received.
std::vector<int> putKeyComponents(const CosmopolicCard &model)
{
    std::vector<int> ids;
    for (const auto &a : commandsWith(model, 0xD8))
        ids.push_back(a.p1);
    return ids;
}

Bytes sha256(const char *message)
{
    // The length comes from strlen, so the closing zero byte is not hashed.
    return orvalis::test::digest("SHA256", Bytes(message, message + std::strlen(message)));
}

TEST(CosmopolicKeys, KeyFilesByKindAndReference)
{
    KeyCard c;
    SCFileHeader *header = nullptr;
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 2048, kPrivateFile, kOpenKey, &c.profile, 0x01, &header),
              SC_OK);
    // The holder takes the header at once, so a later assertion that leaves the test early still
    // releases it.
    HeaderHolder held(header, ReleaseHeader);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetFileType(), SC_FILE_TYPE_RSA_PRIVATE);
    EXPECT_EQ(header->GetKeyBits(), 2048);
    // Reference 1 is already the file id's short identifier: no tag 88.
    EXPECT_EQ(toHex(c.model.fileHeader({0x3F00, 0x5000, kPrivateFile})),
              "8202140083024401850208008608" "0000ff00ff00ffff");
    // The low five bits of 4403 give the short identifier 3, which is not the reference 5, so the
    // header needs tag 88. Its value 28 is 5 shifted left by three bits. For 4401 and reference 1
    // above, the two agree.
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PUBLIC, 1024, 0x4403, 0x42, &c.profile, 0x05, nullptr), SC_OK);
    EXPECT_EQ(toHex(c.model.fileHeader({0x3F00, 0x5000, 0x4403})),
              "8202120083024403850204008608" "00ff21ff21ff21ff" "880128");

    c.model.clearReceived();
    const struct {
        const char *what;
        int type;
        std::uint32_t bits, flags;
        std::uint8_t reference;
        ScStatus rv;
        // Whether CREATE FILE reached the card. False means that the driver refused the parameters
        // itself; true means that the status is the card's answer.
        bool sent;
    } cases[] = {
        {"CRT refused by the options", SC_FILE_TYPE_RSA_PRIVATE, 2048, 0x100, 0x02, SC_E_INVALID_FILE_TYPE, false},
        {"reference 31", SC_FILE_TYPE_RSA_PRIVATE, 2048, 0, 31, SC_E_BAD_PARAMS, false},
        {"reference 0", SC_FILE_TYPE_RSA_PRIVATE, 2048, 0, 0, SC_E_BAD_PARAMS, false},
        {"not a key", SC_FILE_TYPE_TRANSPARENT, 2048, 0, 0x02, SC_E_INVALID_FILE_TYPE, false},
        {"a length the card refuses", SC_FILE_TYPE_RSA_PRIVATE, 1000, 0, 0x02, SC_E_UNSUPPORTED_KEY_LENGTH, true},
        {"the file exists", SC_FILE_TYPE_RSA_OTHER, 1024, 0, kNoReference, static_cast<ScStatus>(0xE000000Bu), true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        c.model.clearReceived();
        // The last row needs an id that is taken; the other rows use the free id 4404, so that an
        // existing file cannot be the reason for their refusal.
        const std::uint16_t fid = k.rv == static_cast<ScStatus>(0xE000000Bu) ? kPrivateFile : 0x4404;
        EXPECT_EQ(c.card.CreateKeyFile(k.type, k.bits, fid, k.flags, kOpenKey, &c.profile, k.reference, nullptr), k.rv);
        EXPECT_EQ(!commandsWith(c.model, 0xE0).empty(), k.sent);
    }
    // Use with the user PIN needs one in the profile.
    const SCCardProfile noUser(SC_PD_UNUSED, kSoPin, SC_PD_UNUSED);
    EXPECT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 2048, 0x4404, 0x42, &noUser, 0x02, nullptr),
              SC_E_BAD_PARAMS);
}

TEST(CosmopolicKeys, PutKeyCommandsAndChains)
{
    KeyCard c;
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PUBLIC, 2048, kPublicFile, kOpenKey, &c.profile, kNoReference,
                                   nullptr),
              SC_OK);
    c.model.clearReceived();
    const Bytes f4{0x01, 0x00, 0x01};
    ASSERT_EQ(c.card.WriteKeyComponent(SC_FILE_TYPE_RSA_PUBLIC, 0x12, f4.data(), 3), SC_OK);
    // The component travels as A1, its length 03, the three bytes of the exponent and a closing
    // 00. P1 is 02 for the exponent and 01 for the modulus further down.
    EXPECT_EQ(appletCommands(c.model), (std::vector<std::string>{"80d80204 a10301000100"}));

    // A 256-byte modulus goes in a chain of 32 and 224 bytes when commands take 232.
    Bytes modulus(256);
    for (std::size_t i = 0; i < modulus.size(); ++i)
        modulus[i] = static_cast<std::uint8_t>(0x80 | i);
    // The longer command of the chain carries 224 bytes in a frame of three, 227 in all, and a
    // header of five makes 232. A limit of 231 is therefore one byte short, and the call must
    // refuse before the first part goes out, or the card would be left with half a chain.
    c.reader().SetLimits(231, 256, 0xFFFF, 0xFFFF);
    c.model.clearReceived();
    EXPECT_EQ(c.card.WriteKeyComponent(SC_FILE_TYPE_RSA_PUBLIC, 0x31, modulus.data(), 256), SC_E_TOO_MUCH_DATA);
    EXPECT_TRUE(c.model.received().empty());
    c.reader().SetLimits(232, 256, 0xFFFF, 0xFFFF);
    ASSERT_EQ(c.card.WriteKeyComponent(SC_FILE_TYPE_RSA_PUBLIC, 0x31, modulus.data(), 256), SC_OK);
    const auto chain = commandsWith(c.model, 0xD8);
    ASSERT_EQ(chain.size(), 2u);
    // CLA 90 has the chaining bit 0x10 set, which says that more follows; the last command goes
    // with CLA 80. Each part has its own tag and length: A1 20 for 32 bytes, A1 E0 for 224.
    EXPECT_EQ(toHex(Bytes{chain[0].cla, chain[0].ins, chain[0].p1, chain[0].p2}), "90d80104");
    EXPECT_EQ(chain[0].data.size(), 35u);
    EXPECT_EQ(toHex(Bytes(chain[0].data.begin(), chain[0].data.begin() + 3)), "a12080");
    EXPECT_EQ(toHex(Bytes{chain[1].cla, chain[1].ins, chain[1].p1, chain[1].p2}), "80d80104");
    EXPECT_EQ(chain[1].data.size(), 227u);
    EXPECT_EQ(toHex(Bytes(chain[1].data.begin(), chain[1].data.begin() + 2)), "a1e0");
    EXPECT_EQ(c.model.component({0x3F00, 0x5000, kPublicFile}, 1), modulus);

    c.reader().SetLimits(255, 256, 0xFFFF, 0xFFFF);
    c.model.clearReceived();
    // With the frame of three bytes, 254 become 257, more than the 255 data bytes of a short
    // command.
    const Bytes component(254, 0x5A);
    const struct {
        const char *what;
        int kind;
        std::uint8_t id;
        const std::uint8_t *data;
        std::uint32_t length;
        ScStatus rv;
    } refused[] = {
        // Components that do not chain must fit one command buffer with their frame.
        {"a CRT component of 254 bytes", SC_FILE_TYPE_RSA_PRIVATE, 0x21, component.data(), 254, SC_E_TOO_MUCH_DATA},
        {"a 122 component of 254 bytes", SC_FILE_TYPE_COSMOPOLIC_KEY122, 0x21, component.data(), 254,
         SC_E_TOO_MUCH_DATA},
        {"more than 256 bytes", SC_FILE_TYPE_RSA_PUBLIC, 0x31, modulus.data(), 257, SC_E_TOO_MUCH_DATA},
        {"a symmetric key", SC_FILE_TYPE_SYMMETRIC, 0x01, f4.data(), 3, SC_E_INVALID_FILE_TYPE},
        {"no data", SC_FILE_TYPE_RSA_PUBLIC, 0x12, nullptr, 3, SC_E_BAD_PARAMS},
        {"empty", SC_FILE_TYPE_RSA_PUBLIC, 0x12, f4.data(), 0, SC_E_BAD_PARAMS},
    };
    // None of these may reach the card. The row with length 257 goes past the 256 bytes of
    // modulus, so the length has to be refused before the data is touched.
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(c.card.WriteKeyComponent(r.kind, r.id, r.data, r.length), r.rv);
    }
    EXPECT_TRUE(c.model.received().empty());

    // The card's answers: another kind's tag, a locked file.
    EXPECT_EQ(c.card.WriteKeyComponent(SC_FILE_TYPE_RSA_OTHER, 0x22, f4.data(), 3), SC_E_INVALID_FILE_TYPE);
    // Template 0x20 gives a file that cannot be written. It is current after its creation, so the
    // two writes below go to it.
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PUBLIC, 1024, 0x4403, 0x20, &c.profile, kNoReference, nullptr),
              SC_OK);
    EXPECT_EQ(c.card.WriteKeyComponent(SC_FILE_TYPE_RSA_PUBLIC, 0x12, f4.data(), 3), SC_E_ACCESS_DENIED);
    // 255 bytes and the frame make 258, too long for one short command, so this covers the refusal
    // of a chained write next to the single one above.
    EXPECT_EQ(c.card.WriteKeyComponent(SC_FILE_TYPE_RSA_PUBLIC, 0x31, modulus.data(), 255), SC_E_ACCESS_DENIED);
}

TEST(CosmopolicKeys, ComponentsReadInChunks)
{
    KeyCard c;
    const RsaKeyParts small = orvalis::test::cardRsaGenerate(1024);
    const RsaKeyParts large = orvalis::test::cardRsaGenerate(2048);
    for (const auto &[fid, key] : {std::pair{std::uint16_t{0x4410}, &small}, std::pair{std::uint16_t{0x4420}, &large}})
        ASSERT_EQ(c.card.ImportPublicKey(key->n.data(), bits(key->n), key->e.data(), 17, fid, kNoReference, 0,
                                         kOpenKey, &c.profile),
                  SC_OK);
    const struct {
        std::uint16_t fid;
        std::uint32_t maxResponse;
        std::vector<std::pair<int, std::size_t>> reads;  // P2 and Le
        const Bytes *modulus;
    } cases[] = {
        // A 128-byte modulus: the second chunk answers 6A86.
        {0x4410, 128, {{0x00, 128}, {0x80, 128}}, &small.n},
        {0x4420, 100, {{0, 100}, {100, 100}, {200, 56}}, &large.n},
        {0x4420, 128, {{0x00, 128}, {0x80, 128}}, &large.n},
        {0x4420, 256, {{0x00, 256}}, &large.n},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.maxResponse);
        c.reader().SetLimits(255, static_cast<std::uint16_t>(k.maxResponse), 0xFFFF, 0xFFFF);
        // ReadKeyComponent has no file argument and reads the selected file, so the file has to be
        // chosen before the log is cleared.
        ASSERT_EQ(c.card.SelectEf(k.fid, nullptr), SC_OK);
        c.model.clearReceived();
        Bytes value(256);
        // In: the size of the buffer. Out: the length of the component, to which the buffer is
        // then cut.
        std::uint32_t length = static_cast<std::uint32_t>(value.size());
        ASSERT_EQ(c.card.ReadKeyComponent(0x31, &length, value.data()), SC_OK);
        value.resize(length);
        EXPECT_EQ(value, *k.modulus);
        std::vector<std::pair<int, std::size_t>> reads;
        for (const auto &a : commandsWith(c.model, 0xB4))
            reads.emplace_back(a.p2, a.le);
        // P2 is the offset, and the last read asks just for what is left of 256: 100, 100 and 56
        // bytes. A 128-byte modulus read by 128 ends on a full chunk, so it takes another command
        // to learn that nothing follows. After 256 bytes no such command is needed.
        EXPECT_EQ(reads, k.reads);
    }

    // The exponent in one 32-byte answer, without its leading zeros.
    c.reader().SetLimits(255, 128, 0xFFFF, 0xFFFF);
    ASSERT_EQ(c.card.SelectEf(0x4410, nullptr), SC_OK);
    c.model.clearReceived();
    std::uint32_t length = 0;
    // A null buffer turns the call into a question for the length, and the initial 0 does not
    // count as too small a buffer.
    ASSERT_EQ(c.card.ReadKeyComponent(0x12, &length, nullptr), SC_OK);
    EXPECT_EQ(length, 3u);
    ASSERT_EQ(commandsWith(c.model, 0xB4).size(), 1u);
    EXPECT_EQ(commandsWith(c.model, 0xB4)[0].le, 32u);
    Bytes exponent(2);
    length = 2;
    // Two bytes are too few for 010001. The length still comes back as 3, so a caller can allocate
    // that much and call again.
    EXPECT_EQ(c.card.ReadKeyComponent(0x12, &length, exponent.data()), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(c.card.ReadKeyComponent(0x12, nullptr, nullptr), SC_OK);
    // Sizes the short read does not know, or that do not fit its answers.
    c.model.clearReceived();
    EXPECT_EQ(c.card.ReadKeyComponent(0x17, &length, nullptr), SC_E_NO_REFERENCED_DATA);
    // Lowers the limit so that component 0x44, whose answer would be longer than 100 bytes, is
    // refused without a command.
    c.reader().SetLimits(255, 100, 0xFFFF, 0xFFFF);
    EXPECT_EQ(c.card.ReadKeyComponent(0x44, &length, nullptr), SC_E_TOO_MUCH_DATA);
    EXPECT_TRUE(c.model.received().empty());
    // An end of data with nothing in it.
    c.model.setInterceptor([](const CosmopolicCard::Apdu &a) -> std::optional<CosmopolicCard::Reply> {
        if (a.ins == 0xB4)
            return CosmopolicCard::Reply{{}, 0x6282};
        return std::nullopt;
    });
    EXPECT_EQ(c.card.ReadKeyComponent(0x31, &length, nullptr), SC_E_KEY_CONTAINS_NO_DATA);
    // Removed again, because the reads below need the model's own answers.
    c.model.setInterceptor(nullptr);

    // An empty public key, and a private key file, which has no readable components.
    c.reader().SetLimits(255, 256, 0xFFFF, 0xFFFF);
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PUBLIC, 1024, 0x4430, kOpenKey, &c.profile, kNoReference, nullptr),
              SC_OK);
    // 5 is not a result tested for, so the 0 below has to come from the call.
    int state = 5;
    std::uint32_t modulusLength = 0, exponentLength = 0;
    EXPECT_EQ(c.card.ReadPublicKey(&modulusLength, &exponentLength, nullptr, nullptr, &state),
              SC_E_KEY_CONTAINS_NO_DATA);
    // State 0 marks a key file that exists but is still empty. The wrong file type below sets -1
    // over this 0, so the call writes the state on that failure too.
    EXPECT_EQ(state, 0);
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0x4431, kOpenKey, &c.profile, kNoReference,
                                   nullptr),
              SC_OK);
    EXPECT_EQ(c.card.ReadPublicKey(nullptr, nullptr, nullptr, nullptr, &state), SC_E_INVALID_FILE_TYPE);
    EXPECT_EQ(state, -1);
}

// A key the card generates signs by reference and by path; openssl
// verifies with the public key read back.
TEST(CosmopolicKeys, GeneratedKeySignsAsOpenSslExpects)
{
    KeyCard c;
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 2048, kPrivateFile, kOpenKey, &c.profile, 0x01, nullptr),
              SC_OK);
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PUBLIC, 2048, kPublicFile, kOpenKey, &c.profile, kNoReference,
                                   nullptr),
              SC_OK);
    c.model.clearReceived();
    SCByteBuffer modulus, exponent;
    // A length of 0 and a null pointer leave the public exponent to the default, which comes back
    // as 010001 below.
    ASSERT_EQ(c.card.GenerateKeyPair(2048, kPrivateFile, kPublicFile, -1, 0, nullptr, &modulus, &exponent), SC_OK);
    const auto generate = commandsWith(c.model, 0x46);
    ASSERT_EQ(generate.size(), 1u);
    // The command names the public file 4402 first and the private file 4401 second, the reverse
    // of the order of the arguments.
    EXPECT_EQ(toHex(generate[0].data), "44024401");
    EXPECT_EQ(toHex(asBytes(exponent)), "010001");
    const Bytes n = asBytes(modulus);
    EXPECT_EQ(n, c.model.rsaKey({0x3F00, 0x5000, kPublicFile}).n);
    EXPECT_EQ(n.size(), 256u);

    const Bytes digest = sha256("Podpis kwalifikowany");
    Bytes signature(256);
    std::uint32_t length = 256;
    c.model.clearReceived();
    ASSERT_EQ(c.card.ComputeSignature(nullptr, 0, 0x01, 258, SC_HASH_ALGO_SHA256, digest.data(), 32, signature.data(),
                                      &length),
              SC_OK);
    EXPECT_EQ(length, 256u);
    // Template B6 prepares a signature. Tag 84 names the key by its reference 01; the signature by
    // path below uses tag 81 instead, with six bytes for 3F00, 5000 and 4401.
    EXPECT_EQ(appletCommands(c.model).front(), "002241b6 800111840101");
    EXPECT_TRUE(opensslAccepts(n, asBytes(exponent), digest, signature));

    // By path, with the DigestInfo built by the caller.
    Bytes digestInfo(64);
    // The result is the encoded length, 51 for SHA-256: a prefix of 19 bytes and the 32 of the
    // digest. The buffer of 64 is cut to it so that no filler gets signed.
    const int encoded = scDigestInfoEncode(SC_HASH_ALGO_SHA256, digest.data(), 32, digestInfo.data(), 64);
    ASSERT_GT(encoded, 0);
    digestInfo.resize(static_cast<std::size_t>(encoded));
    const std::uint16_t path[3] = {0x3F00, 0x5000, kPrivateFile};
    Bytes byPath(256);
    length = 256;
    c.model.clearReceived();
    ASSERT_EQ(c.card.ComputeSignature(path, 3, 0, 2, 0, digestInfo.data(), static_cast<std::uint32_t>(encoded),
                                      byPath.data(), &length),
              SC_OK);
    EXPECT_EQ(appletCommands(c.model).front(), "002241b6 80011181063f0050004401");
    // This padding has no random part, so the same key and digest give identical bytes whether the
    // driver or the caller builds the DigestInfo.
    EXPECT_EQ(byPath, signature);

    // As a number this is 0x010000, or 65536, which is even.
    const Bytes odd{0x01, 0x00, 0x00};
    const Bytes wide(33, 0x01);
    // Nothing is left of this exponent once its leading zeros are dropped.
    const Bytes zeros{0x00, 0x00, 0x00};
    const struct {
        const char *what;
        std::uint32_t bits;
        std::uint16_t privateFile;
        const Bytes *exponent;
        ScStatus rv;
    } refused[] = {
        {"1000 bits", 1000, kPrivateFile, nullptr, SC_E_UNSUPPORTED_KEY_LENGTH},
        {"2112 bits", 2112, kPrivateFile, nullptr, SC_E_UNSUPPORTED_KEY_LENGTH},
        {"an even exponent", 1024, kPrivateFile, &odd, SC_E_INVALID_EXPONENT},
        {"an exponent of 33 bytes", 1024, kPrivateFile, &wide, SC_E_UNSUPPORTED_EXPONENT},
        {"an exponent of zeros", 1024, kPrivateFile, &zeros, SC_E_UNSUPPORTED_EXPONENT},
        {"another key length", 1024, kPrivateFile, nullptr, SC_E_UNSUPPORTED_KEY_LENGTH},
        {"not a private key file", 2048, kPublicFile, nullptr, SC_E_INVALID_FILE_TYPE},
        {"a key already made", 2048, kPrivateFile, nullptr, SC_E_KEY_ALREADY_INITIALIZED},
    };
    // The exponent rows ask for 1024 bits although the private file was made for 2048, and still
    // get the exponent's own status: the exponent is judged before the length of the file. The
    // last row repeats the call that succeeded above, and now the key exists.
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        const std::uint32_t exponentBits = r.exponent != nullptr ? bits(*r.exponent) : 0;
        EXPECT_EQ(c.card.GenerateKeyPair(r.bits, r.privateFile, kPublicFile, -1, exponentBits,
                                         r.exponent != nullptr ? r.exponent->data() : nullptr, nullptr, nullptr),
                  r.rv);
    }

    // A given exponent goes with its length; leading zeros are dropped.
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0x4403, kOpenKey, &c.profile, kNoReference,
                                   nullptr),
              SC_OK);
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PUBLIC, 1024, 0x4404, kOpenKey, &c.profile, kNoReference, nullptr),
              SC_OK);
    const Bytes three{0x00, 0x00, 0x00, 0x03};
    c.model.clearReceived();
    // The buffer still holds 010001 from the first key. The result must replace it, not be
    // appended to it.
    ASSERT_EQ(c.card.GenerateKeyPair(1024, 0x4403, 0x4404, -1, 32, three.data(), nullptr, &exponent), SC_OK);
    // After the two file ids come the length 01 and the exponent 03; the three leading zeros given
    // by the caller are gone.
    EXPECT_EQ(toHex(commandsWith(c.model, 0x46)[0].data), "440444030103");
    EXPECT_EQ(toHex(asBytes(exponent)), "03");
    EXPECT_EQ(toHex(c.model.rsaKey({0x3F00, 0x5000, 0x4404}).e), "03");
}

// A key imported in CRT form signs as OpenSSL signs with the same key,
// raw and with the card's padding, and deciphers what OpenSSL enciphers.
TEST(CosmopolicKeys, ImportedKeySignsAndDeciphersAsOpenSsl)
{
    KeyCard c;
    const RsaPeer peer = RsaPeer::generate(2048);
    const RsaKeyParts parts = peer.parts();
    SCRsaPrivateKey key = allComponents(parts);
    ASSERT_EQ(c.card.ImportPrivateKey(key, 0x4403, 0x03, 0, &c.profile, -1, kOpenKey), SC_OK);
    // The key has both forms filled in. Five components, from p in 1 to dq in 5, show that the
    // import prefers the CRT form when it can use it.
    EXPECT_EQ(putKeyComponents(c.model), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(c.model.component({0x3F00, 0x5000, 0x4403}, 1), parts.p);
    EXPECT_EQ(c.model.component({0x3F00, 0x5000, 0x4403}, 5), parts.dq);

    const Bytes digest = sha256("Umowa");
    const Bytes expected = peer.sign(digest, RsaPadding{});
    Bytes signature(256);
    std::uint32_t length = 256;
    ASSERT_EQ(c.card.ComputeSignature(nullptr, 0, 0x03, 258, SC_HASH_ALGO_SHA256, digest.data(), 32, signature.data(),
                                      &length),
              SC_OK);
    EXPECT_EQ(signature, expected);

    // Kind 1: the caller's own block through the raw decipherment.
    Bytes block(256, 0xFF);
    Bytes digestInfo(64);
    const int encoded = scDigestInfoEncode(SC_HASH_ALGO_SHA256, digest.data(), 32, digestInfo.data(), 64);
    block[0] = 0x00;
    block[1] = 0x01;
    // The block is 00 01, then FF bytes, then 00 and the DigestInfo at the very end. With 51
    // encoded bytes the zero falls at 256 - 51 - 1 = 204, which leaves 202 bytes of FF from index
    // 2 to 203.
    block[256 - encoded - 1] = 0x00;
    std::copy(digestInfo.begin(), digestInfo.begin() + encoded, block.end() - encoded);
    Bytes raw(256);
    length = 256;
    ASSERT_EQ(c.card.ComputeSignature(nullptr, 0, 0x03, 1, 0, block.data(), 256, raw.data(), &length), SC_OK);
    EXPECT_EQ(raw, expected);

    // A 256-byte cryptogram in two commands, the first 8 bytes chained.
    const Bytes sessionKey = fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    const Bytes cipherText = peer.encrypt(sessionKey, RsaPadding{});
    Bytes plain(256);
    length = 256;
    c.model.clearReceived();
    ASSERT_EQ(c.card.Decipher(nullptr, 0, 0x03, 2, cipherText.data(), 256, plain.data(), &length), SC_OK);
    plain.resize(length);
    EXPECT_EQ(plain, sessionKey);
    const std::vector<std::string> sent = appletCommands(c.model);
    // One command sets up the key and two carry the cryptogram: 256 bytes do not fit a short
    // command, so 8 go first with the chaining bit in CLA 10 and 248 follow with CLA 00.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "002241b8 800111840103");
    EXPECT_EQ(sent[1], "102a8086 " + toHex(Bytes(cipherText.begin(), cipherText.begin() + 8)));
    EXPECT_EQ(sent[2], "002a8086 " + toHex(Bytes(cipherText.begin() + 8, cipherText.end())));
}

TEST(CosmopolicKeys, ImportFormsAndTheirRefusals)
{
    KeyCard c;
    const RsaPeer peer = RsaPeer::generate(1024);
    const RsaKeyParts parts = peer.parts();
    const Bytes digest = sha256("Faktura");
    const Bytes expected = peer.sign(digest, RsaPadding{});
    const auto signsLikeOpenSsl = [&](std::uint8_t reference) {
        Bytes signature(128);
        std::uint32_t length = 128;
        // The signature is compared only after the call succeeded, since on failure its buffer
        // means nothing.
        return c.card.ComputeSignature(nullptr, 0, reference, 258, SC_HASH_ALGO_SHA256, digest.data(), 32,
                                       signature.data(), &length) == SC_OK &&
               signature == expected;
    };

    // A public exponent above 256 bits takes the modulus and private exponent.
    SCRsaPrivateKey key = allComponents(parts);
    // The stated length alone steers the import; the bytes of the exponent are the same as before.
    key.publicExponentBits = 2048;
    ASSERT_EQ(c.card.ImportPrivateKey(key, 0x4403, 0x03, 0, &c.profile, -1, kOpenKey), SC_OK);
    EXPECT_EQ(putKeyComponents(c.model), (std::vector<int>{1, 2}));
    EXPECT_EQ(c.model.rsaKey({0x3F00, 0x5000, 0x4403}).d, parts.d);
    // The header tells the forms apart: 13 here for modulus and private exponent, 14 for a CRT key
    // and 12 for a public key.
    EXPECT_EQ(toHex(c.model.fileHeader({0x3F00, 0x5000, 0x4403})).substr(0, 8), "82021300");
    EXPECT_TRUE(signsLikeOpenSsl(0x03));

    // A key file of that form refuses the CRT components: the other form goes in.
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_OTHER, 1024, 0x4404, kOpenKey, &c.profile, 0x04, nullptr), SC_OK);
    c.model.clearReceived();
    ASSERT_EQ(c.card.ImportPrivateKey(allComponents(parts), 0x4404, 0x04, 0, &c.profile, -1, kOpenKey), SC_OK);
    // The first 1 is p, which the file refuses. The import then starts over with the modulus as 1
    // and the private exponent as 2, without a new file.
    EXPECT_EQ(putKeyComponents(c.model), (std::vector<int>{1, 1, 2}));
    EXPECT_TRUE(signsLikeOpenSsl(0x04));

    // Options that refuse the CRT form make the new file in the other form;
    // nothing is written into the file selected before.
    ASSERT_EQ(c.card.SelectEf(0x4403, nullptr), SC_OK);
    // A copy of the key in the selected file, taken before the import of a different key. If
    // creating 4405 went wrong unnoticed, the components would land in 4403 and change it.
    const RsaKeyParts before = c.model.rsaKey({0x3F00, 0x5000, 0x4403});
    const RsaPeer other = RsaPeer::generate(1024);
    const RsaKeyParts otherParts = other.parts();
    ASSERT_EQ(c.card.ImportPrivateKey(allComponents(otherParts), 0x4405, 0x05, 0x100, &c.profile, -1, kOpenKey),
              SC_OK);
    EXPECT_EQ(c.model.rsaKey({0x3F00, 0x5000, 0x4403}).d, before.d);
    EXPECT_EQ(c.model.rsaKey({0x3F00, 0x5000, 0x4405}).d, otherParts.d);
    // With just the CRT parts there is no other form to fall back on, so the option 0x100 makes
    // the import fail, and no empty file 4406 may be left behind.
    SCRsaPrivateKey crtOnly = crtComponents(otherParts);
    EXPECT_EQ(c.card.ImportPrivateKey(crtOnly, 0x4406, 0x06, 0x100, &c.profile, -1, kOpenKey),
              SC_E_INVALID_FILE_TYPE);
    EXPECT_FALSE(c.model.hasFile({0x3F00, 0x5000, 0x4406}));

    // Cleared once for the whole table: the two checks after the loop show that no row created a
    // file or wrote a component.
    c.model.clearReceived();
    SCRsaPrivateKey longExponentCrt = crtComponents(parts);
    longExponentCrt.publicExponent = parts.e.data();
    longExponentCrt.publicExponentBits = 2048;
    SCRsaPrivateKey incomplete = crtComponents(parts);
    incomplete.qInv = nullptr;
    const struct {
        const char *what;
        SCRsaPrivateKey key;
        std::uint16_t fid;
        const SCCardProfile *profile;
        // The template for a new file; -1 means none. No row creates 4407, so it is a new file for
        // each of them, and a template and a profile are both required.
        int accessTemplate;
        ScStatus rv;
    } refused[] = {
        {"no key at all", SCRsaPrivateKey{}, 0x4407, &c.profile, static_cast<int>(kOpenKey), 248},
        // The CRT parts cannot go in with that exponent and nothing else is there.
        {"CRT parts with a long public exponent", longExponentCrt, 0x4407, &c.profile, static_cast<int>(kOpenKey),
         SC_E_INSUFFICIENT_DATA},
        {"incomplete CRT parts", incomplete, 0x4407, &c.profile, static_cast<int>(kOpenKey), SC_E_INSUFFICIENT_DATA},
        {"a new file without a template", allComponents(parts), 0x4407, &c.profile, -1, SC_E_BAD_PARAMS},
        {"a new file without a profile", allComponents(parts), 0x4407, nullptr, static_cast<int>(kOpenKey),
         SC_E_BAD_PARAMS},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(c.card.ImportPrivateKey(r.key, r.fid, 0x07, 0, r.profile, -1, r.accessTemplate), r.rv);
    }
    EXPECT_TRUE(commandsWith(c.model, 0xD8).empty());
    EXPECT_TRUE(commandsWith(c.model, 0xE0).empty());
}

TEST(CosmopolicKeys, PublicKeyImportedAndReadBack)
{
    KeyCard c;
    const RsaKeyParts parts = orvalis::test::cardRsaGenerate(2048);
    ASSERT_EQ(c.card.ImportPublicKey(parts.n.data(), 2048, parts.e.data(), 17, 0x4410, kNoReference, 0, kOpenKey,
                                     &c.profile),
              SC_OK);
    EXPECT_EQ(toHex(c.model.fileHeader({0x3F00, 0x5000, 0x4410})).substr(0, 8), "82021200");
    ASSERT_EQ(c.card.SelectEf(0x4410, nullptr), SC_OK);
    Bytes n(256), e(8);
    // Both lengths go in as buffer sizes and come back as the real lengths, which is why the
    // comparisons below cut the buffers to them.
    std::uint32_t nLength = 256, eLength = 8;
    int state = 5;
    ASSERT_EQ(c.card.ReadPublicKey(&nLength, &eLength, n.data(), e.data(), &state), SC_OK);
    EXPECT_EQ(state, -1);
    EXPECT_EQ(Bytes(n.begin(), n.begin() + nLength), parts.n);
    EXPECT_EQ(Bytes(e.begin(), e.begin() + eLength), parts.e);

    // 129 bits are one more than 16 bytes can hold, so the exponent takes a 17th byte and is
    // refused.
    const Bytes longExponent(17, 0x01);
    EXPECT_EQ(c.card.ImportPublicKey(parts.n.data(), 2048, longExponent.data(), 129, 0x4411, kNoReference, 0, kOpenKey,
                                     &c.profile),
              SC_E_UNSUPPORTED_EXPONENT);
    EXPECT_EQ(c.card.ImportPublicKey(parts.n.data(), 2048, nullptr, 17, 0x4411, 0x0006, &c.profile),
              SC_E_INSUFFICIENT_DATA);
    // The slot's single word is the access template; -1 is none.
    EXPECT_EQ(c.card.ImportPublicKey(parts.n.data(), 2048, parts.e.data(), 17, 0x4411, 0xFFFFFFFFu, &c.profile),
              SC_E_BAD_PARAMS);
    ASSERT_EQ(c.card.ImportPublicKey(parts.n.data(), 2048, parts.e.data(), 17, 0x4411, kOpenKey, &c.profile), SC_OK);
    EXPECT_EQ(c.model.rsaKey({0x3F00, 0x5000, 0x4411}).n, parts.n);
}

TEST(CosmopolicKeys, SignatureAndDecipherRefusals)
{
    KeyCard c;
    const RsaPeer peer = RsaPeer::generate(1024);
    // The components point into a temporary that lives until the end of this statement, which is
    // long enough because the import runs within it.
    ASSERT_EQ(c.card.ImportPrivateKey(allComponents(peer.parts()), 0x4403, 0x03, 0, &c.profile, -1, kOpenKey), SC_OK);
    c.model.clearReceived();
    const Bytes data(256, 0x11);
    Bytes out(256);
    std::uint32_t length = 256;
    const struct {
        const char *what;
        bool sign;
        int kind, hash;
        std::uint32_t length;
        ScStatus rv;
    } refused[] = {
        {"a SHA-256 hash of 20 bytes", true, 258, SC_HASH_ALGO_SHA256, 20, SC_E_INVALID_DATA_LENGTH},
        {"an unknown hash", true, 258, 99, 32, SC_E_UNSUPPORTED_HASH_ALGO},
        {"an unknown kind", true, 3, 0, 32, SC_E_UNSUPPORTED_RSA_ALGO},
        {"100 bytes", false, 2, 0, 100, SC_E_INVALID_DATA_LENGTH},
        {"264 bytes", false, 2, 0, 264, SC_E_INVALID_DATA_LENGTH},
        {"an unknown kind", false, 3, 0, 128, SC_E_UNSUPPORTED_RSA_ALGO},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        // The input has exactly the length of the row, so the status depends on the length, the
        // kind or the hash and not on a read past the end.
        Bytes input(r.length, 0x11);
        const ScStatus rv = r.sign ? c.card.ComputeSignature(nullptr, 0, 0x03, r.kind, r.hash, input.data(), r.length,
                                                             out.data(), &length)
                                   : c.card.Decipher(nullptr, 0, 0x03, r.kind, input.data(), r.length, out.data(),
                                                     &length);
        EXPECT_EQ(rv, r.rv);
    }
    // A path longer than one security environment takes.
    const std::vector<std::uint16_t> longPath(126, 0x5000);
    EXPECT_EQ(c.card.Decipher(longPath.data(), 126, 0, 2, data.data(), 128, out.data(), &length), SC_E_BAD_PARAMS);
    EXPECT_EQ(c.card.ComputeSignature(longPath.data(), 126, 0, 2, 0, data.data(), 32, out.data(), &length),
              SC_E_BAD_PARAMS);
    EXPECT_TRUE(c.model.received().empty());

    // The output conventions.
    const Bytes message = fromHex("00112233445566778899");
    const Bytes cipherText = peer.encrypt(message, RsaPadding{});
    // A null buffer with length 0 asks for the size. The later call with 4 bytes fails but also
    // reports the full 10.
    length = 0;
    ASSERT_EQ(c.card.Decipher(nullptr, 0, 0x03, 2, cipherText.data(), 128, nullptr, &length), SC_OK);
    EXPECT_EQ(length, message.size());
    length = 4;
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x03, 2, cipherText.data(), 128, out.data(), &length),
              SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(length, message.size());
    // Without a key the last environment holds; then the kind is not checked.
    length = 256;
    // Reference 0 without a path sends no new key, so the environment set by the calls before is
    // used. Kind 7 would be refused along with a key, as kind 3 is above.
    ASSERT_EQ(c.card.Decipher(nullptr, 0, 0, 7, cipherText.data(), 128, out.data(), &length), SC_OK);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + length), message);

    // The card's answers.
    length = 256;
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x03, 2, data.data(), 120, out.data(), &length), SC_E_INVALID_DATA_LENGTH);
    // Without a key the card's status word comes back as it is, 6985 added to E0010000. The same
    // length with a key, one line up, is reported as a wrong data length.
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0, 2, data.data(), 120, out.data(), &length),
              static_cast<ScStatus>(0xE0016985u));
    // These bytes are the right length but were not enciphered for this key, so no valid padding
    // comes out.
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x03, 2, data.data(), 128, out.data(), &length), SC_E_CRYPT_ERROR);
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x09, 2, data.data(), 128, out.data(), &length),
              static_cast<ScStatus>(0xE0016A88u));
    // The padding takes at least 11 bytes, so a 128-byte key signs up to 117. With 118 the input
    // is one byte too long.
    EXPECT_EQ(c.card.ComputeSignature(nullptr, 0, 0x03, 2, 0, data.data(), 118, out.data(), &length),
              SC_E_INVALID_DATA_LENGTH);
    // Signing and decipherment both use instruction 2A, so one interceptor serves both calls.
    // Selecting the key still goes to the model.
    c.model.setInterceptor([](const CosmopolicCard::Apdu &a) -> std::optional<CosmopolicCard::Reply> {
        if (a.ins == 0x2A)
            return CosmopolicCard::Reply{{}, 0x6981};
        return std::nullopt;
    });
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x03, 2, cipherText.data(), 128, out.data(), &length),
              SC_E_INVALID_FILE_TYPE);
    EXPECT_EQ(c.card.ComputeSignature(nullptr, 0, 0x03, 2, 0, data.data(), 32, out.data(), &length),
              SC_E_INVALID_FILE_TYPE);
    c.model.setInterceptor(nullptr);

    // A final command longer than the reader takes is not sent.
    c.reader().SetLimits(200, 256, 0xFFFF, 0xFFFF);
    c.model.clearReceived();
    // The final part would carry 248 bytes, more than the 200 allowed. The first part of 8 bytes
    // would fit but must be held back as well, or the card would be left waiting inside a chain.
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0, 2, data.data(), 256, out.data(), &length), SC_E_TOO_MUCH_DATA);
    EXPECT_TRUE(commandsWith(c.model, 0x2A).empty());
}

}  // namespace
