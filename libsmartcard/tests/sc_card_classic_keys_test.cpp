// The ClassIC driver's keys against the ClassIC card model, whose RSA keys
// live in libcrypto: key objects, generation and import, public-key
// records, signatures that openssl verifies and decipherment.
#include "classic_card_support.h"

#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_filehdr.h"
#include "libsmartcard/sc_smalg.h"

#include "testsupport/openssl_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace classictest;
using orvalis::test::RsaKeyParts;
using orvalis::test::RsaPadding;
using orvalis::test::RsaPeer;

namespace {

constexpr std::uint16_t kPublicFile = 0x4F04;

// Copies the received commands with one instruction byte, in the order they came. It sees
// everything since the last clearReceived, so tests that count commands clear the list just before
// the call they look at.
std::vector<ClassicCard::Received> commandsWith(const ClassicCard &model, std::uint8_t ins)
{
    std::vector<ClassicCard::Received> found;
    for (const ClassicCard::Received &r : model.received())
        if (r.apdu.ins == ins)
            found.push_back(r);
    return found;
}

TEST(ClassicKeys, KeyObjectsByTypeAndLength)
{
    AuthenticatedCard c;
    const SCCardProfile profile = personalisationProfile();
    SCFileHeader *header = nullptr;
    // 499 and 500 free bytes sit on either side of the driver's limit for a 1536-bit private key.
    // The refused attempt must leave nothing behind, since the same reference 0x03 is created
    // right after it.
    c.model().setFreeMemory(499);
    EXPECT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1536, 0, 0, &profile, 0x03, &header),
              SC_E_NO_SPACE_ON_CARD);
    c.model().setFreeMemory(500);
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1536, 0, 0, &profile, 0x03, &header), SC_OK);
    ASSERT_NE(header, nullptr);
    std::uint16_t idLength = 0;
    const std::uint8_t *id = header->FindTag(0x83, &idLength);
    // The file identifier in the header is made of object class and reference: class 30 and
    // reference 03 give 3003.
    EXPECT_EQ(toHex(id, idLength), "3003");
    ReleaseHeader(header);
    const ClassicCard::Object *prime = c.model().object(0x30, 0x03);
    ASSERT_NE(prime, nullptr);
    // A prime is half as long as the modulus: 1536 / 2 / 8 = 96 bytes. Creation alone leaves it
    // filled with zeros; a key gets its value by import or generation.
    EXPECT_EQ(prime->value, Bytes(96, 0x00));
    EXPECT_EQ(toHex(prime->options), "22000dffffffff00");

    // Raises the limit again, or the creations that follow could fail for lack of space instead of
    // showing their own result.
    c.model().setFreeMemory(0x8000);
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_OTHER, 1024, 0, 0x104, &profile, 0x04, nullptr), SC_OK);
    // This type is stored whole in one object of class 0x20, so 1024 bits take 128 bytes, unlike
    // the half-length parts of class 0x30.
    EXPECT_EQ(c.model().object(0x20, 0x04)->value.size(), 128u);
    EXPECT_EQ(c.model().object(0x20, 0x04)->options[2], 0x88);
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_SYMMETRIC, 128, 0, 0, &profile, 0x05, nullptr), SC_OK);
    EXPECT_EQ(toHex(c.model().object(0x20, 0x05)->options), "830003ffffffff00");
    // A public key goes into a file and not into a key object, so reference 0xFF is accepted here,
    // while the table below expects SC_E_BAD_PARAMS for a private key with it.
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PUBLIC, 1024, kPublicFile, 0x0001, &profile, 0xFF, nullptr), SC_OK);
    EXPECT_TRUE(c.model().hasFile(kPublicFile));

    // The last three rows keep 1024 bits, a length RSA keys were created with above, so that the
    // type, the reference or the flags must be the cause of the refusal.
    const struct {
        int type;
        std::uint32_t bits, flags;
        std::uint8_t reference;
        ScStatus expected;
    } refused[] = {
        {SC_FILE_TYPE_RSA_PRIVATE, 1000, 0, 0x06, SC_E_UNSUPPORTED_KEY_LENGTH},
        {SC_FILE_TYPE_RSA_PRIVATE, 2304, 0, 0x06, SC_E_UNSUPPORTED_KEY_LENGTH},
        {SC_FILE_TYPE_SYMMETRIC, 256, 0, 0x06, SC_E_UNSUPPORTED_KEY_LENGTH},
        {SC_FILE_TYPE_TRANSPARENT, 1024, 0, 0x06, SC_E_INVALID_FILE_TYPE},
        {SC_FILE_TYPE_RSA_PRIVATE, 1024, 0, 0xFF, SC_E_BAD_PARAMS},
        {SC_FILE_TYPE_RSA_PRIVATE, 1024, 0x80000000u, 0x06, SC_E_BAD_PARAMS},
    };
    for (const auto &r : refused)
        EXPECT_EQ(c.card.CreateKeyFile(r.type, r.bits, 0, r.flags, &profile, r.reference, nullptr), r.expected)
            << r.type << " " << r.bits;

    // Deletion goes by reference alone and finds the object in whichever class it lies: 0x03 was
    // created in class 0x30 and 0x04 in class 0x20.
    ASSERT_EQ(c.card.DeleteKeyObjects(0x03), SC_OK);
    EXPECT_EQ(c.model().object(0x30, 0x03), nullptr);
    ASSERT_EQ(c.card.DeleteKeyObjects(0x04), SC_OK);
    EXPECT_EQ(c.model().object(0x20, 0x04), nullptr);
    EXPECT_EQ(c.card.DeleteKeyObjects(0x09), SC_E_NO_REFERENCED_DATA);
}

// A key the card generates signs on the card and through the raw
// operation; openssl verifies both with the public key read back.
TEST(ClassicKeys, GeneratedKeySignsAsOpenSslExpects)
{
    AuthenticatedCard c;
    const SCCardProfile profile = personalisationProfile();
    // Both the private key object and the public key file have to exist before GenerateKeyPair:
    // one takes the secret half, the other the public half that is read back.
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0, 0, &profile, 0x04, nullptr), SC_OK);
    ASSERT_EQ(c.card.CreatePublicKeyFile(1024, 17, kPublicFile, 0x0001, &profile, nullptr), SC_OK);
    // The exponent 65537 with a leading zero byte, hence 32 bits in the call. It comes back as
    // 010001, without the zero.
    const Bytes f4{0x00, 0x01, 0x00, 0x01};
    SCByteBuffer modulus, exponent;
    c.model().clearReceived();
    ASSERT_EQ(c.card.GenerateKeyPair(1024, 0, kPublicFile, 0x04, 32, f4.data(), &modulus, &exponent), SC_OK);
    const auto generate = commandsWith(c.model(), 0x46);
    ASSERT_EQ(generate.size(), 1u);
    // The command names both targets: 30 04 is the class and reference of the private key, 4f04
    // the public key file.
    EXPECT_EQ(toHex(generate[0].apdu.data), "30044f040000");
    const Bytes n(modulus.Data(), modulus.Data() + modulus.Size());
    const Bytes e(exponent.Data(), exponent.Data() + exponent.Size());
    EXPECT_EQ(n, orvalis::test::cardRsaModulus(c.model().rsaKey(0x04)));
    EXPECT_EQ(toHex(e), "010001");

    const Bytes digest = orvalis::test::digest("SHA256", fromHex("5369676e206d65"));
    Bytes onCard(128);
    std::uint32_t length = static_cast<std::uint32_t>(onCard.size());
    // The overload without a modulus length leaves the signature to the card. The later call
    // passes 128 bytes as modulus length, which selects the raw operation.
    ASSERT_EQ(
        c.card.ComputeSignature(nullptr, 0, 0x04, 258, SC_HASH_ALGO_SHA256, digest.data(), 32, onCard.data(), &length),
        SC_OK);
    ASSERT_EQ(length, 128u);
    EXPECT_TRUE(opensslAccepts(n, e, digest, onCard));
    Bytes raw(128);
    length = 128;
    ASSERT_EQ(c.card.ComputeSignature(nullptr, 0, 0x04, 258, SC_HASH_ALGO_SHA256, 128, digest.data(), 32, raw.data(),
                                      &length),
              SC_OK);
    // The two ways can be compared byte by byte because PKCS #1 v1.5 signatures hold no random
    // part: the same key and digest give the same result.
    EXPECT_EQ(raw, onCard);

    EXPECT_EQ(c.card.GenerateKeyPair(1000, 0, kPublicFile, 0x04, 0, nullptr, nullptr, nullptr),
              SC_E_UNSUPPORTED_KEY_LENGTH);
    // 0x010000 is 65536. An RSA exponent has to be odd, since an even one shares the factor 2 with
    // (p-1)(q-1) and has no inverse.
    const Bytes even{0x01, 0x00, 0x00};
    EXPECT_EQ(c.card.GenerateKeyPair(1024, 0, kPublicFile, 0x04, 24, even.data(), nullptr, nullptr),
              SC_E_INVALID_EXPONENT);
    // No exponent at all is accepted, so the error here comes from reference 0x09, for which no
    // key was created.
    EXPECT_EQ(c.card.GenerateKeyPair(1024, 0, kPublicFile, 0x09, 0, nullptr, nullptr, nullptr),
              SC_E_NO_REFERENCED_DATA);
}

// An imported 2048-bit CRT key: the raw signature of a 256-byte block and
// a 256-byte decipherment both go as a 128-byte chained block and a
// 128-byte final block; a key that refuses the raw operation signs on the card.
TEST(ClassicKeys, ImportedKeySignsAndDeciphers)
{
    AuthenticatedCard c;
    const SCCardProfile profile = personalisationProfile();
    const RsaPeer peer = RsaPeer::generate(2048);
    const RsaKeyParts parts = peer.parts();
    ASSERT_EQ(c.card.ImportPrivateKey(crtComponents(parts), 0, 0x06, 0, &profile, -1, -1), SC_OK);
    // A CRT key has five components, and each is stored as an object of its own: classes 0x30 to
    // 0x34 under the one reference.
    for (std::uint8_t cls = 0x30; cls <= 0x34; ++cls)
        EXPECT_NE(c.model().object(cls, 0x06), nullptr) << int(cls);

    const Bytes digest = orvalis::test::digest("SHA256", fromHex("0102030405"));
    Bytes signature(256);
    std::uint32_t length = 256;
    c.model().clearReceived();
    ASSERT_EQ(c.card.ComputeSignature(nullptr, 0, 0x06, 258, SC_HASH_ALGO_SHA256, 256, digest.data(), 32,
                                      signature.data(), &length),
              SC_OK);
    EXPECT_TRUE(peer.verify(digest, signature, RsaPadding{}));
    const auto decipher = commandsWith(c.model(), 0x2A);
    ASSERT_EQ(decipher.size(), 2u);
    // Bit 0x10 of the class byte marks a command that is continued by the next one. The card can
    // act on the 256-byte block once the second half has arrived.
    EXPECT_EQ(decipher[0].apdu.cla, 0x10);
    EXPECT_EQ(decipher[0].apdu.data.size(), 128u);
    EXPECT_EQ(decipher[1].apdu.data.size(), 128u);

    c.model().refuseRawDecipher(true);
    c.model().clearReceived();
    length = 256;
    ASSERT_EQ(c.card.ComputeSignature(nullptr, 0, 0x06, 258, SC_HASH_ALGO_SHA256, 256, digest.data(), 32,
                                      signature.data(), &length),
              SC_OK);
    EXPECT_TRUE(peer.verify(digest, signature, RsaPadding{}));
    const auto operations = commandsWith(c.model(), 0x2A);
    // Two chained commands carry the raw block that is refused, and the third is the fallback. P1
    // 9E asks the card for a signature, over the 19-byte SHA-256 DigestInfo prefix and the 32-byte
    // digest, 51 bytes together.
    ASSERT_EQ(operations.size(), 3u);
    EXPECT_EQ(operations[2].apdu.p1, 0x9E);
    EXPECT_EQ(operations[2].apdu.data.size(), 19u + 32u);
    // The same refusal of a decipherment is the card's refusal of the cryptogram.
    Bytes block(256, 0xFF);
    // The leading zero keeps the number below the 2048-bit modulus, so its size gives no ground
    // for a refusal.
    block[0] = 0x00;
    block[1] = 0x01;
    length = 256;
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x06, 1, block.data(), 256, signature.data(), &length), SC_E_CRYPT_ERROR);

    // The plaintext, a session key, does not reach the trace.
    c.model().refuseRawDecipher(false);
    cardtest::TraceCapture trace;
    c.card.SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM);
    const Bytes sessionKey = fromHex("5e5e10203040506070809000a0b0c0d0");
    const Bytes cipherText = peer.encrypt(sessionKey, RsaPadding{});
    Bytes plain(256);
    length = 256;
    ASSERT_EQ(c.card.Decipher(nullptr, 0, 0x06, 2, cipherText.data(), 256, plain.data(), &length), SC_OK);
    plain.resize(length);
    EXPECT_EQ(plain, sessionKey);
    // Searching for the first six bytes instead of the whole key also catches a trace that prints
    // just the start of it.
    EXPECT_EQ(trace.text().find(traced(Bytes(sessionKey.begin(), sessionKey.begin() + 6))), std::string::npos);
    // The length is both input and output: 4 offers too little room, and the call reports the 16
    // bytes it would need.
    std::uint32_t needed = 4;
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x06, 2, cipherText.data(), 256, plain.data(), &needed),
              SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, sessionKey.size());
    // A block that is not of type 2.
    const Bytes noise(256, 0x01);
    length = 256;
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x06, 2, noise.data(), 256, plain.data(), &length), SC_E_CRYPT_ERROR);
}

TEST(ClassicKeys, ImportRulesAndAHalfWrittenKey)
{
    AuthenticatedCard c;
    const SCCardProfile profile = personalisationProfile();
    const RsaKeyParts parts = RsaPeer::generate(1024).parts();
    const SCRsaPrivateKey crt = crtComponents(parts);
    EXPECT_EQ(c.card.ImportPrivateKey(SCRsaPrivateKey{}, 0, 0x06, 0, &profile, -1, -1), 248);
    SCRsaPrivateKey partial = crt;
    // One missing CRT component is enough for a refusal, as partial has no private exponent to
    // fall back on.
    partial.qInv = nullptr;
    EXPECT_EQ(c.card.ImportPrivateKey(partial, 0, 0x06, 0, &profile, -1, -1), SC_E_INSUFFICIENT_DATA);
    EXPECT_EQ(c.card.ImportPrivateKey(crt, 0, 0xFF, 0, &profile, -1, -1), SC_E_BAD_PARAMS);
    EXPECT_EQ(c.card.ImportPrivateKey(crt, 0, 0x06, 0xFFFFFFFF, &profile, -1, -1), SC_E_BAD_PARAMS);
    EXPECT_EQ(c.card.ImportPrivateKey(crt, 0, 0x06, 0, nullptr, -1, -1), SC_E_BAD_PARAMS);

    // Lets two creation commands through to the model and answers the third with 6F00; returning
    // nullopt means the model handles the command itself. The import thus breaks off with some of
    // its five objects already on the card.
    int creations = 0;
    c.model().setInterceptor([&](const ClassicCard::Apdu &apdu) -> std::optional<ClassicCard::Reply> {
        if (apdu.ins == 0xDA && ++creations == 3)
            return ClassicCard::Reply{{}, 0x6F00};
        return std::nullopt;
    });
    EXPECT_EQ(c.card.ImportPrivateKey(crt, 0, 0x06, 0, &profile, -1, -1), SC_E_NO_SPACE_ON_CARD);
    // The driver has to remove what it created before the failure, so that no half of a key stays
    // under the reference.
    for (std::uint8_t cls = 0x30; cls <= 0x34; ++cls)
        EXPECT_EQ(c.model().object(cls, 0x06), nullptr) << int(cls);
    c.model().setInterceptor(nullptr);

    // The plain form: modulus and private exponent, signed on the card.
    SCRsaPrivateKey plainKey;
    // The key structure holds pointers, not copies, so parts has to live until the import returns.
    plainKey.modulus = parts.n.data();
    plainKey.modulusBits = 1024;
    plainKey.privateExponent = parts.d.data();
    // The length is taken from the bytes at hand, because a private exponent can be shorter than
    // the modulus.
    plainKey.privateExponentBits = static_cast<std::uint32_t>(parts.d.size() * 8);
    ASSERT_EQ(c.card.ImportPrivateKey(plainKey, 0, 0x07, 0, &profile, -1, -1), SC_OK);
    const Bytes digest = orvalis::test::digest("SHA256", fromHex("00"));
    Bytes signature(128);
    std::uint32_t length = 128;
    ASSERT_EQ(c.card.ComputeSignature(nullptr, 0, 0x07, 258, SC_HASH_ALGO_SHA256, digest.data(), 32, signature.data(),
                                      &length),
              SC_OK);
    EXPECT_TRUE(opensslAccepts(parts.n, parts.e, digest, signature));
    EXPECT_EQ(c.card.ComputeSignature(nullptr, 0, 0x07, 3, 0, digest.data(), 32, signature.data(), &length),
              SC_E_UNSUPPORTED_RSA_ALGO);
    // A SHA-256 digest has 32 bytes, so 20 do not fit the algorithm named in the call.
    EXPECT_EQ(c.card.ComputeSignature(nullptr, 0, 0x07, 258, SC_HASH_ALGO_SHA256, digest.data(), 20, signature.data(),
                                      &length),
              SC_E_INVALID_DATA_LENGTH);
}

// The card's answers of a decipherment: in pieces with 6310, and the
// answers that must not keep the driver asking.
TEST(ClassicKeys, DecipherAnswersInPieces)
{
    AuthenticatedCard c;
    const SCCardProfile profile = personalisationProfile();
    const RsaPeer peer = RsaPeer::generate(1024);
    ASSERT_EQ(c.card.ImportPrivateKey(crtComponents(peer.parts()), 0, 0x06, 0, &profile, -1, -1), SC_OK);
    const Bytes message = fromHex("0011223344556677");
    const Bytes cipherText = peer.encrypt(message, RsaPadding{});
    Bytes plain(128);
    std::uint32_t length = 128;

    // The decrypted block is as long as the modulus, 128 bytes, so pieces of 50 cannot deliver it
    // in one answer and the driver has to ask again and join them.
    c.model().setResponsePiece(50);
    ASSERT_EQ(c.card.Decipher(nullptr, 0, 0x06, 2, cipherText.data(), 128, plain.data(), &length), SC_OK);
    EXPECT_EQ(Bytes(plain.begin(), plain.begin() + length), message);
    c.model().setResponsePiece(0);

    // Gives the same reply to each continuation, recognised as instruction 2A without data, and
    // counts how many the driver sends. The command with the cryptogram still goes to the model.
    const auto answer = [&](ClassicCard::Reply reply) {
        int continuations = 0;
        c.model().setInterceptor([&, reply](const ClassicCard::Apdu &apdu) -> std::optional<ClassicCard::Reply> {
            if (apdu.ins == 0x2A && apdu.data.empty()) {
                ++continuations;
                return reply;
            }
            return std::nullopt;
        });
        length = 128;
        const ScStatus rv = c.card.Decipher(nullptr, 0, 0x06, 1, cipherText.data(), 128, plain.data(), &length);
        // The interceptor refers to the local counter, so it has to be removed before the lambda
        // returns.
        c.model().setInterceptor(nullptr);
        return std::pair{rv, continuations};
    };
    c.model().setResponsePiece(64);
    // An empty piece that still announces more brings no progress; the driver gives up after this
    // one continuation instead of asking again.
    EXPECT_EQ(answer(ClassicCard::Reply{{}, 0x6310}), std::pair(SC_E_INVALID_DATA_FORMAT, 1));
    // Each continuation brings 100 bytes and claims there is more. Two of them already exceed the
    // 128 bytes a 1024-bit key can yield, so the driver has to stop with an error and not follow
    // 6310 for ever.
    const auto endless = answer(ClassicCard::Reply{Bytes(100, 0x5A), 0x6310});
    EXPECT_EQ(endless.first, SC_E_TOO_MUCH_DATA);
    EXPECT_LE(endless.second, 10);
    c.model().setResponsePiece(0);

    const Bytes block(128, 0x01);
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x06, 1, block.data(), 120, plain.data(), &length), SC_E_INVALID_DATA_LENGTH);
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x06, 1, block.data(), 100, plain.data(), &length), SC_E_INVALID_DATA_LENGTH);
    // The object exists but was neither imported nor generated, which is reported differently from
    // a missing reference.
    ASSERT_EQ(c.card.CreateKeyFile(SC_FILE_TYPE_RSA_PRIVATE, 1024, 0, 0, &profile, 0x08, nullptr), SC_OK);
    EXPECT_EQ(c.card.Decipher(nullptr, 0, 0x08, 1, cipherText.data(), 128, plain.data(), &length),
              SC_E_KEY_CONTAINS_NO_DATA);
}

TEST(ClassicKeys, PublicKeyRecords)
{
    AuthenticatedCard c;
    const SCCardProfile profile = personalisationProfile();
    const RsaKeyParts parts = RsaPeer::generate(1024).parts();
    EXPECT_EQ(c.card.ImportPublicKey(nullptr, 1024, parts.e.data(), 17, kPublicFile, 0x0001, &profile),
              SC_E_INSUFFICIENT_DATA);
    EXPECT_EQ(c.card.ImportPublicKey(parts.n.data(), 1024, parts.e.data(), 17, kPublicFile, 0x0001, nullptr),
              SC_E_BAD_PARAMS);
    ASSERT_EQ(c.card.CreatePublicKeyFile(1024, 17, 0x4F05, 0x0001, &profile, nullptr), SC_OK);
    std::uint32_t modulusLength = 256, exponentLength = 8;
    Bytes n(256), e(8);
    // Starts at a value the call does not report, so the 0 expected below shows that the state was
    // written even though the read failed.
    int state = 5;
    EXPECT_EQ(c.card.ReadPublicKey(&modulusLength, &exponentLength, n.data(), e.data(), &state),
              SC_E_KEY_CONTAINS_NO_DATA);
    EXPECT_EQ(state, 0);

    // Creates the file as well as its contents: nothing in this test made kPublicFile before.
    ASSERT_EQ(c.card.ImportPublicKey(parts.n.data(), 1024, parts.e.data(), 17, kPublicFile, 0x0001, &profile), SC_OK);
    const auto records = c.model().records(kPublicFile);
    ASSERT_EQ(records.size(), 2u);
    // The exponent record is tag 11, then 05 for the bytes that follow, then 04 for the bytes
    // after that, then a zero byte in front of 010001: 1 + 4 = 5.
    EXPECT_EQ(toHex(Bytes(records[1].begin(), records[1].begin() + 4)), "11050400");
    // ReadPublicKey takes no file identifier and works on the selected file, so the selection has
    // to come first.
    ASSERT_EQ(c.card.SelectEf(kPublicFile, nullptr), SC_OK);
    modulusLength = 256, exponentLength = 8;
    ASSERT_EQ(c.card.ReadPublicKey(&modulusLength, &exponentLength, n.data(), e.data(), &state), SC_OK);
    EXPECT_EQ(state, -1);
    EXPECT_EQ(Bytes(n.begin(), n.begin() + modulusLength), parts.n);
    EXPECT_EQ(Bytes(e.begin(), e.begin() + exponentLength), parts.e);
    // 64 bytes are too few for the modulus; the call fails but reports the 128 it needs. The
    // exponent is optional, so its pointers may be null.
    modulusLength = 64;
    EXPECT_EQ(c.card.ReadPublicKey(&modulusLength, nullptr, n.data(), nullptr, nullptr), SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(modulusLength, 128u);

    // A record longer than one command cannot be appended in a chain.
    c.reader().SetLimits(255, 256, 64, 0xFFFF);
    ASSERT_EQ(c.card.CreatePublicKeyFile(1024, 17, 0x4F06, 0x0001, &profile, nullptr), SC_OK);
    ASSERT_EQ(c.card.SelectEf(0x4F06, nullptr), SC_OK);
    // The same 128-byte modulus was written by the import above, before the reader's limits were
    // changed, so the refusal comes from those limits.
    EXPECT_EQ(c.card.WriteKeyComponent(0x10, parts.n.data(), 128), SC_E_TOO_MUCH_DATA);
    EXPECT_EQ(c.card.WriteKeyComponent(0x10, parts.n.data(), 252), SC_E_TOO_MUCH_DATA);
    EXPECT_EQ(c.card.WriteKeyComponent(0x12, parts.n.data(), 4), SC_E_BAD_PARAMS);
}

// A card that keeps answering 6310 is read only as far as the record's
// first block declares.
TEST(ClassicKeys, KeyRecordReadStopsAtTheDeclaredLength)
{
    AuthenticatedCard c;
    int reads = 0;
    // Plays a card that answers the first READ RECORD with one block and later ones with another,
    // under the same status word. The blocks are captured by copy because they are gone when play
    // returns; the counter is shared with the checks.
    const auto play = [&](Bytes first, Bytes more, std::uint16_t sw) {
        reads = 0;
        c.model().setInterceptor([=, &reads](const ClassicCard::Apdu &apdu) -> std::optional<ClassicCard::Reply> {
            if (apdu.ins != 0xB2)
                return std::nullopt;
            return ClassicCard::Reply{reads++ == 0 ? first : more, sw};
        });
    };
    Bytes value(16);
    std::uint32_t length = 16;
    // 0a declares 10 bytes after the two-byte header. The first block holds 8 of them, so 05 and
    // 06 are taken from the second and 07 and 08 are dropped. Without the inner length 09 and the
    // leading zeros, 010203040506 remains.
    play(fromHex("100a0900000001020304"), fromHex("05060708"), 0x6310);
    ASSERT_EQ(c.card.ReadKeyRecord(0x10, value.data(), &length), SC_OK);
    EXPECT_EQ(toHex(value.data(), length), "010203040506");
    EXPECT_EQ(reads, 2);

    play(fromHex("100a090001"), {}, 0x6310);
    length = 16;
    EXPECT_EQ(c.card.ReadKeyRecord(0x10, value.data(), &length), SC_E_INVALID_DATA_FORMAT);
    // The second answer is empty, so the declared 10 bytes can't be reached; the driver stops
    // there although 6310 still promises more.
    EXPECT_EQ(reads, 2);
    // Tag 11 is returned where 10 was asked for.
    play(fromHex("110a090001"), {}, 0x9000);
    EXPECT_EQ(c.card.ReadKeyRecord(0x10, value.data(), &length), SC_E_INVALID_DATA_FORMAT);
    // The inner length has to be one less than the outer: 0a goes with 09, so 08 is refused.
    play(fromHex("100a080001"), {}, 0x9000);
    EXPECT_EQ(c.card.ReadKeyRecord(0x10, value.data(), &length), SC_E_INVALID_DATA_FORMAT);
    play({}, {}, 0x6A83);
    EXPECT_EQ(c.card.ReadKeyRecord(0x10, value.data(), &length), SC_E_NO_REFERENCED_DATA);
}

TEST(ClassicKeys, SymmetricKeyObject)
{
    AuthenticatedCard c;
    cardtest::TraceCapture trace;
    c.card.SetTraceFlags(SC_TRACE_APDU);
    const Bytes key = fromHex("0f1e2d3c4b5a69788796a5b4c3d2e1f0");
    EXPECT_EQ(c.card.WriteSymmetricKey(0x0A, key.data(), 16, 1), SC_E_UNSUPPORTED_FEATURE);
    ASSERT_EQ(c.card.WriteSymmetricKey(0x0A, key.data(), 16, 2), SC_OK);
    // This call stores the key in class 0x00, whereas CreateKeyFile puts its symmetric key objects
    // in class 0x20.
    const ClassicCard::Object *object = c.model().object(0x00, 0x0A);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, key);
    EXPECT_EQ(toHex(object->options), "83008700ffffff08");
    EXPECT_EQ(toHex(object->access), "000affffff0aff");
    EXPECT_EQ(trace.text().find(traced(Bytes(key.begin(), key.begin() + 4))), std::string::npos);
}

}  // namespace
