// The IAS-ECC driver's key operations against the IAS-ECC card model, with
// OpenSSL as the oracle: RSA keys generated on the card or imported, their
// signatures and decipherments, public keys read back, elliptic-curve keys
// of named curves with their SubjectPublicKeyInfo files and ECDSA
// signatures, the DH parameters and key agreement, and what the trace shows.
#include "ias_sdo_support.h"

#include "libsmartcard/sc_bytebuffer.h"
#include "libsmartcard/sc_dh.h"
#include "libsmartcard/sc_profile.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/tests/sm_card_oracle.h"

#include "testsupport/bn_oracle.h"
#include "testsupport/dh_oracle.h"
#include "testsupport/ec_oracle.h"
#include "testsupport/key_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/rsa_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <openssl/obj_mac.h>

using namespace iastest;
using orvalis::test::Bn;
using orvalis::test::RsaKeyParts;
using orvalis::test::RsaPadding;
using orvalis::test::RsaPeer;

namespace {

// Drives the driver's key calls against a card model held by KeyCard and checks the returned
// status, the commands the model received and the objects it stored. Keys, cryptograms and
// verification come from OpenSSL helpers, so a mistake shared by driver and model would still
// show. The command log is state that the tests depend on: forget drops it, and commands hands it
// out and leaves it empty, so a later call to commands sees what was sent in between. Interceptors
// on the model make it refuse a chosen command.
constexpr std::uint32_t kHeaderPart = 0xA0;
const Bytes kMessage = fromHex("6b657920666f72206120646f63756d656e74");

// Keeps one access profile beside the card for the creation and import calls. A KeyCard made
// inside a loop gives that case a card without key objects left by the case before.
struct KeyCard : IasCardTest {
    KeyCard() { rules.SetFirstFlag(1); }
    SCCardProfile rules;
};

}  // namespace

// GENERATE on the card after the key objects: the private key's 80 00, the
// public key's 80 00 and, unless it is 65537, its exponent; the public key
// read back signs what OpenSSL verifies.
TEST(IasRsaKeys, GeneratedOnTheCard)
{
    KeyCard c;
    // Reference 81 names key object number 1: the objects are BF9001 and BFA001, without the high
    // bit, while the signature's environment below carries the full 81.
    ASSERT_EQ(c.card().CreateKeyFile(110, 2048, 0x200, 0, &c.rules, 0x81, nullptr), SC_OK);
    EXPECT_EQ(componentHex(c.model(), 0xBF9001, kHeaderPart, 0x9E), "01");
    // For RSA this header field holds the modulus length in bytes: 2048 / 8 = 256, which is 0100.
    // The elliptic-curve objects hold bits in the same place.
    EXPECT_EQ(componentHex(c.model(), 0xBF9001, kHeaderPart, 0x80), "0100");
    EXPECT_EQ(componentHex(c.model(), 0xBFA001, kHeaderPart, 0x80), "0100");
    c.forget();
    const Bytes f4 = fromHex("010001");
    SCByteBuffer modulus, exponent;
    // The exponent length is in bits. Here 010001 is given as its 17 significant bits;
    // GenerationArguments passes whole bytes, 24 for three.
    ASSERT_EQ(c.card().GenerateKeyPair(2048, 0, 0, 0x81, 17, f4.data(), &modulus, &exponent), SC_OK);
    const std::vector<std::string> sent = c.commands();
    // A lower bound, because reading back the modulus and exponent may add commands after the
    // three compared here.
    ASSERT_GE(sent.size(), 3u);
    // The logged text is the four header bytes, a space and the data, without the length byte. The
    // nested lengths count up from inside: 80 01 00 is 3 bytes, with 7F48 and its length 6, with
    // BF9001 and its length 10, which is 0a.
    EXPECT_EQ(sent[0], "00db3fff 700abf9001067f4803800100");
    EXPECT_EQ(sent[1], "00db3fff 700abfa001067f4903800100");
    EXPECT_EQ(sent[2], "00470000 7003bf9001");
    const RsaKeyParts key = c.model().rsaKey(0x01);
    EXPECT_EQ(toHex(modulus.Data(), modulus.Size()), toHex(key.n));
    EXPECT_EQ(toHex(exponent.Data(), exponent.Size()), "010001");

    const Bytes digest = orvalis::test::digest("SHA256", kMessage);
    const Bytes signature = readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return c.card().ComputeSignature(nullptr, 0, 0x81, 258, SC_HASH_ALGO_SHA256, digest.data(), size32(digest), out,
                                         length);
    });
    ASSERT_EQ(signature.size(), 256u);
    // The verifying key is built from the modulus the driver returned, so a good signature also
    // shows that this modulus belongs to the private key on the card.
    const RsaPeer peer = RsaPeer::fromPublic(Bytes(modulus.Data(), modulus.Data() + modulus.Size()), f4);
    EXPECT_TRUE(peer.verify(digest, signature, RsaPadding{}));
    // The environment went with the signature: MSE 80 02, key 81, then INTERNAL AUTHENTICATE with the 51-byte
    // DigestInfo.
    const std::vector<std::string> signing = c.commands();
    ASSERT_EQ(signing.size(), 2u);
    EXPECT_EQ(signing[0], "002241b6 800102840181");
    // The 9 characters are the header and the space, the 38 are the 19 bytes of DigestInfo before
    // the hash; with the 32 bytes of SHA-256 that makes 51.
    EXPECT_EQ(signing[1].substr(0, 9 + 38), "00880000 3031300d060960864801650304020105000420");
}

TEST(IasRsaKeys, GenerationArguments)
{
    struct Case {
        const char *what;
        std::uint32_t bits;
        int privateRef;
        std::uint16_t publicRef;
        const char *exponent;
        ScStatus expected;
        const char *exponentSent;  // the public key's 81, null: none
    };
    // The accepted row's command nests as 5 bytes for the exponent with its tag and length, 8 with
    // 7F49, 12 (0c) with BFA002. The refused rows separate an exponent form that is not supported
    // (03) from a value that cannot be one (010002, which is even).
    const Case cases[] = {
        {"exponent 3 of three bytes", 1024, 0x02, 0, "010003", SC_OK, "00db3fff 700cbfa002087f49058103010003"},
        {"one-byte exponent", 1024, 0x02, 0, "03", SC_E_UNSUPPORTED_EXPONENT, nullptr},
        {"even exponent", 1024, 0x02, 0, "010002", SC_E_INVALID_EXPONENT, nullptr},
        {"1280 bits", 1280, 0x02, 0, "010001", SC_E_UNSUPPORTED_KEY_LENGTH, nullptr},
        {"no private reference", 1024, 0x00, 0, "010001", SC_E_UNSUPPORTED_FEATURE, nullptr},
        {"another public reference", 1024, 0x02, 0x03, "010001", SC_E_BAD_PARAMS, nullptr},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        KeyCard c;
        // CreateKeyFile refuses 1280 bits itself, so that case gets 1024-bit objects; the refusal
        // then has to come from GenerateKeyPair.
        ASSERT_EQ(c.card().CreateKeyFile(110, test.bits == 1280 ? 1024 : test.bits, 0, 0, &c.rules, 0x02, nullptr),
                  SC_OK);
        c.forget();
        const Bytes exponent = fromHex(test.exponent);
        EXPECT_EQ(c.card().GenerateKeyPair(test.bits, 0, test.publicRef, test.privateRef, size32(exponent) * 8,
                                           exponent.data(), nullptr, nullptr),
                  test.expected);
        const std::vector<std::string> sent = c.commands();
        if (test.exponentSent == nullptr) {
            EXPECT_TRUE(test.expected != SC_OK && sent.empty());
            continue;
        }
        // With null outputs the new public key is not read back. That leaves the two 80 00 writes,
        // the exponent and the generation, with the exponent third.
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_EQ(sent[2], test.exponentSent);
        EXPECT_EQ(toHex(c.model().rsaKey(0x02).e), "010003");
    }
}

// The public SDO that cannot be written takes the private one with it.
TEST(IasRsaKeys, KeyObjectsRolledBack)
{
    struct Case {
        std::uint16_t sw;
        ScStatus expected;
    };
    // 6A89 says that the object exists already. Its status is the one ExportEcPublicKey gives for
    // a file that is already there; the cast is needed because the constant is unsigned and
    // ScStatus holds signed values.
    for (const Case &test : {Case{0x6A84, SC_E_NO_SPACE_ON_CARD}, Case{0x6A89, static_cast<ScStatus>(0xE000000Bu)}}) {
        SCOPED_TRACE(test.sw);
        KeyCard c;
        c.model().setInterceptor([&](const IasSdoCard::Apdu &apdu) -> std::optional<IasSdoCard::Reply> {
            // The data start 70, length, BF, A0 for a public key object and 70, length, BF, 90 for
            // a private one, so index 3 tells them apart. The private object is written normally
            // first; the size test guards the index.
            if (apdu.ins == 0xDB && apdu.data.size() > 4 && apdu.data[3] == 0xA0)
                return IasSdoCard::Reply{{}, test.sw};
            // An empty optional leaves the command to the model, so it is carried out as usual.
            return std::nullopt;
        });
        EXPECT_EQ(c.card().CreateKeyFile(111, 1024, 0, 0, &c.rules, 0x05, nullptr), test.expected);
        EXPECT_TRUE(c.model().tags().empty());
    }
    // A new KeyCard starts with an empty command log, so the check at the end needs no forget
    // before it: none of the three refusals reached the card.
    KeyCard c;
    EXPECT_EQ(c.card().CreateKeyFile(120, 1024, 0, 0, &c.rules, 0x05, nullptr), SC_E_INVALID_FILE_TYPE);
    EXPECT_EQ(c.card().CreateKeyFile(110, 1024, 0, 0, &c.rules, 0xFF, nullptr), SC_E_BAD_PARAMS);
    EXPECT_EQ(c.card().CreateKeyFile(110, 1280, 0, 0, &c.rules, 0x05, nullptr), SC_E_UNSUPPORTED_KEY_LENGTH);
    EXPECT_TRUE(c.commands().empty());
}

// An OpenSSL key imported in CRT form signs and deciphers as OpenSSL does;
// a 2048-bit cryptogram goes in two commands.
TEST(IasRsaKeys, ImportedKeySignsAndDeciphers)
{
    const RsaPeer peer = RsaPeer::generate(2048);
    const RsaKeyParts parts = peer.parts();
    KeyCard c;
    ASSERT_EQ(c.card().ImportPrivateKey(crtComponents(parts, true), 0, 0x03, 0, &c.rules, -1, 0), SC_OK);
    // The model's own copy is compared part by part, because a signature alone would not tell
    // which component had gone wrong.
    const RsaKeyParts stored = c.model().rsaKey(0x03);
    EXPECT_EQ(stored.p, parts.p);
    EXPECT_EQ(stored.qinv, parts.qinv);
    EXPECT_EQ(stored.n, parts.n);

    std::uint32_t modulusLength = 0, exponentLength = 0;
    ASSERT_EQ(c.card().ReadPublicKey(&modulusLength, &exponentLength, nullptr, nullptr, nullptr, 0x03), SC_OK);
    EXPECT_EQ(modulusLength, 256u);
    EXPECT_EQ(exponentLength, size32(parts.e));

    const Bytes digest = orvalis::test::digest("SHA256", kMessage);
    const Bytes signature = readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return c.card().ComputeSignature(nullptr, 0, 0x03, 258, SC_HASH_ALGO_SHA256, digest.data(), size32(digest), out,
                                         length);
    });
    EXPECT_TRUE(peer.verify(digest, signature, RsaPadding{}));

    const Bytes sessionKey = fromHex("00112233445566778899aabbccddeeff0f1e2d3c4b5a6978");
    const Bytes cryptogram = peer.encrypt(sessionKey, RsaPadding{});
    c.forget();
    const Bytes plain = readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return c.card().Decipher(nullptr, 0, 0x03, 2, cryptogram.data(), size32(cryptogram), out, length);
    });
    EXPECT_EQ(toHex(plain), toHex(sessionKey));
    const std::vector<std::string> sent = c.commands();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], "002241b8 80011a840103");
    // The padding indicator 81 and the 256-byte cryptogram make 257 bytes, too many for a short
    // command's 255. Class 10 marks the first part, the indicator with 128 bytes, and class 00 the
    // last, with the other 128.
    EXPECT_EQ(sent[1], "102a8086 81" + toHex(smoracle::slice(cryptogram, 0, 128)));
    EXPECT_EQ(sent[2], "002a8086 " + toHex(smoracle::slice(cryptogram, 128, 128)));

    // Read-outs and results by the output conventions.
    std::uint8_t small[16];
    // The session key has 24 bytes and the buffer 16. The call fails, but sets the length to the
    // 24 needed, so that a caller can come back with a larger buffer.
    std::uint32_t smallLength = sizeof small;
    EXPECT_EQ(c.card().Decipher(nullptr, 0, 0x03, 2, cryptogram.data(), size32(cryptogram), small, &smallLength),
              SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(smallLength, size32(sessionKey));
    // The cryptogram must be as long as the modulus, 256 bytes here; 100 are refused.
    EXPECT_EQ(c.card().Decipher(nullptr, 0, 0x03, 2, cryptogram.data(), 100, small, &smallLength),
              SC_E_INVALID_DATA_LENGTH);
    EXPECT_EQ(c.card().Decipher(nullptr, 0, 0x03, 1, cryptogram.data(), 256, small, &smallLength),
              SC_E_UNSUPPORTED_RSA_ALGO);
    // The card's refusal of the cryptogram (6A80), in either of its two commands.
    for (const std::uint8_t refusedClass : {0x10, 0x00}) {
        SCOPED_TRACE(int(refusedClass));
        // The class is captured by value because the model keeps the function after this pass of
        // the loop has ended.
        c.model().setInterceptor([refusedClass](const IasSdoCard::Apdu &apdu) -> std::optional<IasSdoCard::Reply> {
            if (apdu.ins == 0x2A && apdu.p1 == 0x80 && apdu.cla == refusedClass) return IasSdoCard::Reply{{}, 0x6A80};
            return std::nullopt;
        });
        // Large enough for any result of a 2048-bit key, so that the buffer size cannot be the
        // reason for the failure.
        std::uint8_t plainOut[256];
        std::uint32_t plainLength = sizeof plainOut;
        EXPECT_EQ(c.card().Decipher(nullptr, 0, 0x03, 2, cryptogram.data(), size32(cryptogram), plainOut, &plainLength),
                  SC_E_CRYPT_ERROR);
    }
    c.model().setInterceptor(nullptr);
}

// While a channel personalises the card the private-key components travel
// encrypted.
TEST(IasRsaKeys, ComponentsEncryptedWhilePersonalising)
{
    // The components at half the modulus length, as the card takes them.
    RsaKeyParts parts = RsaPeer::generate(1024).parts();
    // A number that starts with zero bytes can come out shorter than 64 bytes; one of 63 gets a
    // single 00 in front. Without this the exact comparisons with the stored components would fail
    // for some random keys.
    for (Bytes *component : {&parts.p, &parts.q, &parts.dp, &parts.dq, &parts.qinv})
        component->insert(component->begin(), 64 - component->size(), 0x00);
    KeyCard c;
    c.installed.model.createMasterFile(fromHex("82013883023f00"), false);
    // The model was changed after the driver had connected, so the driver has to read the applet
    // state again before it acts on it.
    ASSERT_EQ(c.card().RefreshAppletState(), SC_OK);
    ASSERT_EQ(c.card().GetAppletState(), SCCard_IAS::kStatePersonalisation);
    Bytes cryptogram;
    encryptSecretsWith(c.card(), c.model(), fromHex("4adb70b33fb6b7ee46449e6d4dd4bc60"), &cryptogram);
    ASSERT_EQ(c.card().ImportPrivateKey(crtComponents(parts, false), 0, 0x03, 0, &c.rules, -1, 0), SC_OK);
    // What was captured on the way to the card is as long as one component, 1024 / 2 / 8 = 64
    // bytes, but is not the clear qInv. The model must still end up with the clear values, which
    // shows that it could decrypt them.
    ASSERT_EQ(cryptogram.size(), 64u);
    EXPECT_NE(cryptogram, parts.qinv);
    const RsaKeyParts stored = c.model().rsaKey(0x03);
    EXPECT_EQ(toHex(stored.p), toHex(parts.p));
    EXPECT_EQ(toHex(stored.q), toHex(parts.q));
    EXPECT_EQ(toHex(stored.dp), toHex(parts.dp));
    EXPECT_EQ(toHex(stored.dq), toHex(parts.dq));
    EXPECT_EQ(toHex(stored.qinv), toHex(parts.qinv));
}

TEST(IasRsaKeys, ImportRules)
{
    const RsaPeer peer = RsaPeer::generate(1024);
    const RsaKeyParts parts = peer.parts();
    struct Case {
        const char *what;
        // Changes one thing in an import that is otherwise valid, so the status can be traced to
        // that change. The lambdas capture nothing and therefore convert to this plain function
        // pointer.
        void (*adjust)(SCRsaPrivateKey &, int &reference, int &templateOption);
        ScStatus expected;
    };
    const Case cases[] = {
        {"no key data", [](SCRsaPrivateKey &k, int &, int &) { k = SCRsaPrivateKey{}; }, 248},
        {"no qInv", [](SCRsaPrivateKey &k, int &, int &) { k.qInv = nullptr; }, SC_E_INSUFFICIENT_DATA},
        {"a modulus without exponent", [](SCRsaPrivateKey &k, int &, int &) { k.publicExponent = nullptr; },
         SC_E_INCONSISTENT_DATA},
        {"reference 32", [](SCRsaPrivateKey &, int &r, int &) { r = 0x20; }, SC_E_BAD_PARAMS},
        {"no access template", [](SCRsaPrivateKey &, int &, int &t) { t = -1; }, SC_E_BAD_PARAMS},
        {"1000 bits", [](SCRsaPrivateKey &k, int &, int &) { k.modulusBits = 1000; }, SC_E_INVALID_DATA_VALUE},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        KeyCard c;
        SCRsaPrivateKey key = crtComponents(parts, true);
        int reference = 0x04, templateOption = 0;
        test.adjust(key, reference, templateOption);
        EXPECT_EQ(c.card().ImportPrivateKey(key, 0, reference, 0, &c.rules, -1, templateOption), test.expected);
        // Holds for each row: the arguments are checked before the first command, so a refused
        // import leaves no half-made key object.
        EXPECT_TRUE(c.commands().empty());
    }
    // An exponent the card refuses takes both key objects with it.
    KeyCard c;
    c.model().setInterceptor([](const IasSdoCard::Apdu &apdu) -> std::optional<IasSdoCard::Reply> {
        // Matches the write of a three-byte exponent: template 7F49 with 5 bytes, tag 82, length
        // 3, first byte 01. Other writes pass, so the key objects exist when the card refuses and
        // have to be removed again.
        const Bytes exponentTag = fromHex("7f4905820301");
        if (apdu.ins == 0xDB && std::search(apdu.data.begin(), apdu.data.end(), exponentTag.begin(),
                                            exponentTag.end()) != apdu.data.end())
            return IasSdoCard::Reply{{}, 0x6A80};
        return std::nullopt;
    });
    EXPECT_EQ(c.card().ImportPrivateKey(crtComponents(parts, true), 0, 0x04, 0, &c.rules, -1, 0),
              SC_E_UNSUPPORTED_EXPONENT);
    EXPECT_TRUE(c.model().tags().empty());
}

TEST(IasRsaKeys, PublicKeyImportedAndReadBack)
{
    const RsaKeyParts parts = RsaPeer::generate(1024).parts();
    KeyCard c;
    // Both lengths go in as bits, 1024 for the modulus, while ReadPublicKey below takes and
    // returns bytes.
    ASSERT_EQ(c.card().ImportPublicKey(parts.n.data(), size32(parts.n) * 8, parts.e.data(), size32(parts.e) * 8, 0x07,
                                       0, &c.rules),
              SC_OK);
    std::uint8_t modulus[256], exponent[8];
    std::uint32_t modulusLength = sizeof modulus, exponentLength = sizeof exponent;
    int keyType = 0;
    ASSERT_EQ(c.card().ReadPublicKey(&modulusLength, &exponentLength, modulus, exponent, &keyType, 0x07), SC_OK);
    EXPECT_EQ(toHex(modulus, modulusLength), toHex(parts.n));
    EXPECT_EQ(toHex(exponent, exponentLength), toHex(parts.e));
    EXPECT_EQ(keyType, -1);
    // One byte is too little for the exponent although the modulus buffer is still large enough.
    // The call fails as a whole and reports the exponent length needed.
    exponentLength = 1;
    EXPECT_EQ(c.card().ReadPublicKey(&modulusLength, &exponentLength, modulus, exponent, nullptr, 0x07),
              SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(exponentLength, size32(parts.e));
    // Reference FF is answered with the bad usage status here, as in ExportEcPublicKey, whereas
    // CreateKeyFile answers it with bad parameters.
    EXPECT_EQ(c.card().ReadPublicKey(&modulusLength, &exponentLength, modulus, exponent, nullptr, 0xFF),
              SC_E_BAD_USAGE);
    // A key object without its value.
    ASSERT_EQ(c.card().CreateKeyFile(112, 1024, 0, 0, &c.rules, 0x08, nullptr), SC_OK);
    // The object exists but its modulus was not written, which has a status of its own.
    EXPECT_EQ(c.card().ReadPublicKey(&modulusLength, &exponentLength, modulus, exponent, nullptr, 0x08),
              SC_E_KEY_CONTAINS_NO_DATA);
    EXPECT_EQ(c.card().ImportPublicKey(parts.n.data(), 1000, parts.e.data(), 24, 0x09, 0, &c.rules),
              SC_E_INVALID_DATA_VALUE);
}

// PSO DECIPHER with the padding indicator 00 gives the raw RSA result.
TEST(IasRsaKeys, DecipherWithKeyReference)
{
    const RsaPeer peer = RsaPeer::generate(1024);
    const RsaKeyParts parts = peer.parts();
    KeyCard c;
    ASSERT_EQ(c.card().ImportPrivateKey(crtComponents(parts, true), 0, 0x06, 0, &c.rules, -1, 0), SC_OK);
    Bytes message(parts.n.size(), 0x5A);
    // The first byte 01 keeps the number below the 1024-bit modulus, as the raw RSA operation
    // needs, and being non-zero it keeps the full 128 bytes, so the result compares without
    // stripping.
    message[0] = 0x01;
    const Bytes cryptogram = orvalis::test::modExp(Bn(message), Bn(parts.e), Bn(parts.n)).bytes(parts.n.size());
    c.forget();
    Bytes plain = readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return c.card().DecipherWithKeyReference(nullptr, 0, 0x06, cryptogram.data(), size32(cryptogram), out, length);
    });
    EXPECT_EQ(toHex(plain), toHex(message));
    std::vector<std::string> sent = c.commands();
    ASSERT_EQ(sent.size(), 2u);
    // The environment differs from the one Decipher sets by its algorithm byte, 0b in place of 1a.
    EXPECT_EQ(sent[0], "002241b8 80010b840106");
    // The indicator and 128 bytes make 129, which fits one command, so there is no chaining as
    // with the 2048-bit key.
    EXPECT_EQ(sent[1], "002a8086 00" + toHex(cryptogram));

    // Without a key reference the environment set stays.
    plain = readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return c.card().DecipherWithKeyReference(nullptr, 0, 0x00, cryptogram.data(), size32(cryptogram), out, length);
    });
    EXPECT_EQ(toHex(plain), toHex(message));
    // The earlier call to commands emptied the log, so the single entry is the second
    // decipherment, without an environment command before it.
    sent = c.commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 8), "002a8086");

    // More than fits behind the indicator is refused before anything is sent.
    const Bytes tooLong(1024, 0x11);
    // Handed to readOut to bring the status back, since this call is meant to fail.
    ScStatus rv = SC_OK;
    readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return c.card().DecipherWithKeyReference(nullptr, 0, 0x06, tooLong.data(), size32(tooLong), out, length);
    }, &rv);
    EXPECT_EQ(rv, SC_E_INVALID_DATA_LENGTH);
    EXPECT_TRUE(c.commands().empty());
}

// Key import and decipherment leave no key or plaintext byte in the trace.
TEST(IasRsaKeys, TraceShowsNoKeyOrPlaintext)
{
    const RsaPeer peer = RsaPeer::generate(1024);
    const RsaKeyParts parts = peer.parts();
    KeyCard c;
    // Tracing is on before the import, so the commands that carry key components fall within the
    // captured text.
    c.card().SetTraceFlags(SC_TRACE_APDU | SC_TRACE_SM);
    cardtest::TraceCapture trace;
    ASSERT_TRUE(trace.ok());
    ASSERT_EQ(c.card().ImportPrivateKey(crtComponents(parts, true), 0, 0x03, 0, &c.rules, -1, 0), SC_OK);
    const Bytes sessionKey = fromHex("a1b2c3d4e5f60718293a4b5c6d7e8f90");
    const Bytes cryptogram = peer.encrypt(sessionKey, RsaPadding{});
    const Bytes plain = readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return c.card().Decipher(nullptr, 0, 0x03, 2, cryptogram.data(), size32(cryptogram), out, length);
    });
    ASSERT_EQ(plain, sessionKey);
    Bytes raw(parts.n.size(), 0x3C);
    // The leading 00 keeps the number below the modulus. Both sides are stripped in the
    // comparison, which then does not depend on whether the output keeps that zero.
    raw[0] = 0x00;
    const Bytes rawCryptogram = orvalis::test::modExp(Bn(raw), Bn(parts.e), Bn(parts.n)).bytes(parts.n.size());
    const Bytes rawPlain = readOut([&](std::uint8_t *out, std::uint32_t *length) {
        return c.card().DecipherWithKeyReference(nullptr, 0, 0x03, rawCryptogram.data(), size32(rawCryptogram), out,
                                                 length);
    });
    ASSERT_EQ(stripped(rawPlain), stripped(raw));

    const std::string lines = trace.text();
    // Shows that the decipher command was traced at all; with an empty trace the searches below
    // would pass without proving anything.
    EXPECT_NE(lines.find("2a 80 86"), std::string::npos) << lines;
    for (const Bytes *secret : {&parts.p, &parts.q, &parts.dp, &parts.dq, &parts.qinv, &sessionKey}) {
        // Twelve bytes are enough that a chance match is out of the question. They are looked for
        // both in the trace's own byte layout and as unbroken hex.
        const Bytes chunk = smoracle::slice(*secret, 0, 12);
        EXPECT_EQ(lines.find(traced(chunk)), std::string::npos) << toHex(chunk);
        EXPECT_EQ(lines.find(toHex(chunk)), std::string::npos) << toHex(chunk);
    }
    // The plaintext of the raw decipherment is a run of 3C, so twelve in a row would give it away.
    EXPECT_EQ(lines.find(traced(Bytes(12, 0x3C))), std::string::npos);
}

namespace {

struct Curve {
    const char *name;
    int nid;
    const char *oid;  // the DER value
    std::uint32_t bits;
    const char *hash;
};

// brainpoolP256r1 has the same size as P-256, so the domain must follow the identifier and not the
// bit count. P-521 brings a size that is no multiple of eight.
const Curve kCurves[] = {
    {"P-256", NID_X9_62_prime256v1, "2a8648ce3d030107", 256, "SHA256"},
    {"P-384", NID_secp384r1, "2b81040022", 384, "SHA384"},
    {"P-521", NID_secp521r1, "2b81040023", 521, "SHA512"},
    {"brainpoolP256r1", NID_brainpoolP256r1, "2b2403030208010107", 256, "SHA256"},
};

}  // namespace

// The key SDOs carry OpenSSL's domain of the curve; the exported
// SubjectPublicKeyInfo reads with openssl pkey; OpenSSL verifies the card's
// ECDSA signature with it.
TEST(IasEcKeys, GeneratedExportedAndSigning)
{
    for (const Curve &curve : kCurves) {
        SCOPED_TRACE(curve.name);
        KeyCard c;
        const Bytes oid = fromHex(curve.oid);
        ASSERT_EQ(c.card().GenerateEcKeyPair(0x04, curve.bits, 0, &c.rules, 0x01, oid.data(), size32(oid)), SC_OK);
        const orvalis::test::EcCurve oracle(curve.nid);
        // Reads one domain value from the private key object, without leading zeros. A missing
        // component becomes empty bytes and so fails the comparison instead of throwing.
        const auto domain = [&](std::uint32_t tag) {
            return stripped(c.model().component(0xBF9204, 0x7F48, tag).value_or(Bytes{}));
        };
        EXPECT_EQ(toHex(domain(0x81)), toHex(oracle.p()));
        // The oracle's value is stripped as well, since a curve constant may start with zero
        // bytes; one coefficient of P-521 has 00 as the first of its 66.
        EXPECT_EQ(toHex(domain(0x82)), toHex(stripped(oracle.a())));
        EXPECT_EQ(toHex(domain(0x83)), toHex(stripped(oracle.b())));
        EXPECT_EQ(toHex(domain(0x84)), toHex(oracle.generator()));
        EXPECT_EQ(toHex(domain(0x85)), toHex(oracle.order().bytes()));
        EXPECT_EQ(componentHex(c.model(), 0xBF9204, 0x7F48, 0x87), "01");
        EXPECT_EQ(componentHex(c.model(), 0xBFA204, 0x7F49, 0x85), toHex(oracle.order().bytes()));
        // The size goes in bits, high byte first: 256 gives 0100, 384 gives 0180 and 521 gives
        // 0209.
        const std::uint8_t size[2] = {static_cast<std::uint8_t>(curve.bits >> 8),
                                      static_cast<std::uint8_t>(curve.bits)};
        EXPECT_EQ(componentHex(c.model(), 0xBF9204, kHeaderPart, 0x80), toHex(size, 2));
        EXPECT_EQ(componentHex(c.model(), 0xBF9204, kHeaderPart, 0x9E), "01");
        const Bytes point = c.model().component(0xBFA204, 0x7F49, 0x86).value_or(Bytes{});
        EXPECT_TRUE(oracle.isOnCurve(point));

        const std::uint16_t path[2] = {0x3F00, 0x5F10};
        ASSERT_EQ(c.card().ExportEcPublicKey(0x04, path, 2, &c.rules, 0, oid.data(), size32(oid)), SC_OK);
        const auto *file = c.model().file({0x3F00, 0x5F10});
        ASSERT_NE(file, nullptr);
        orvalis::test::TempDir dir;
        writeFile(dir.file("spki.der"), file->body);
        // Reading the file with openssl tests the DER from outside, and the PEM written here is
        // the key the signature is verified with further down.
        const auto read = orvalis::test::runCommand({"openssl", "pkey", "-pubin", "-inform", "DER", "-in",
                                                     dir.file("spki.der").string(), "-out",
                                                     dir.file("key.pem").string()});
        ASSERT_TRUE(read.ok()) << read.err;
        const auto text = orvalis::test::runChecked({"openssl", "pkey", "-pubin", "-in", dir.file("key.pem").string(),
                                                     "-noout", "-text"});
        // openssl prints this line for a key that names its curve, not for one that spells out the
        // parameters, so it shows that the identifier went into the file.
        EXPECT_NE(text.find("ASN1 OID:"), std::string::npos) << text;

        const Bytes digest = orvalis::test::digest(curve.hash, kMessage);
        c.forget();
        const Bytes signature = readOut([&](std::uint8_t *out, std::uint32_t *length) {
            return c.card().ComputeEcdsaSignature(nullptr, 0, 0x04, digest.data(), size32(digest), out, length);
        });
        ASSERT_FALSE(signature.empty());
        EXPECT_TRUE(orvalis::test::opensslVerifiesDigest(dir.file("key.pem"), digest, derSignature(signature), {}));
        const std::vector<std::string> sent = c.commands();
        ASSERT_EQ(sent.size(), 2u);
        // The algorithm byte follows the digest length: 32 bytes give 44, 48 give 54 and 64 give
        // 64.
        const char *algorithm = digest.size() == 32 ? "44" : digest.size() == 48 ? "54" : "64";
        EXPECT_EQ(sent[0], std::string("002241b6 8001") + algorithm + "840104");

        // The file is there now: nothing more is written.
        EXPECT_EQ(c.card().ExportEcPublicKey(0x04, path, 2, &c.rules, 0, oid.data(), size32(oid)),
                  static_cast<ScStatus>(0xE000000Bu));
        // Generating again replaces the key objects.
        ASSERT_EQ(c.card().GenerateEcKeyPair(0x04, curve.bits, 0, &c.rules, 0x01, oid.data(), size32(oid)), SC_OK);
        // A new key pair has another public point; finding the old one would mean that the object
        // had been left as it was.
        EXPECT_NE(c.model().component(0xBFA204, 0x7F49, 0x86).value_or(Bytes{}), point);
    }
}

TEST(IasEcKeys, RefusedBeforeAnythingIsSent)
{
    struct Case {
        const char *what;
        std::uint32_t bits;
        const char *oid;
        ScStatus expected;
    };
    const Case cases[] = {
        {"a size outside the table", 200, "2a8648ce3d030107", SC_E_UNSUPPORTED_KEY_LENGTH},
        {"an identifier that ends inside an arc", 256, "2a8648ce3d0301", SC_E_BAD_PARAMS},
        {"an identifier of no curve", 256, "2a030405", SC_E_BAD_PARAMS},
        {"no identifier", 256, "", SC_E_BAD_PARAMS},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        KeyCard c;
        c.forget();
        Bytes oid = fromHex(test.oid);
        // The high bit of an identifier byte says that its arc goes on. The last byte 01 becomes
        // 81, which promises a byte that does not follow.
        if (std::string(test.what) == "an identifier that ends inside an arc")
            oid.back() |= 0x80;
        EXPECT_EQ(c.card().GenerateEcKeyPair(0x04, test.bits, 0, &c.rules, 0x01, oid.data(), size32(oid)),
                  test.expected);
        // The export takes no key size, so the 200-bit row, whose identifier is valid, has nothing
        // to be refused for there.
        if (test.bits == 256) {
            const std::uint16_t path[2] = {0x3F00, 0x5F10};
            EXPECT_EQ(c.card().ExportEcPublicKey(0x04, path, 2, &c.rules, 0, oid.data(), size32(oid)), test.expected);
        }
        EXPECT_TRUE(c.commands().empty());
    }
    KeyCard c;
    const Bytes oid = fromHex("2a8648ce3d030107");
    const std::uint16_t path[2] = {0x3F00, 0x5F10};
    EXPECT_EQ(c.card().ExportEcPublicKey(0xFF, path, 2, &c.rules, 0, oid.data(), size32(oid)), SC_E_BAD_USAGE);
}

// The DH parameters of an SDO read back, then the key agreement of MSE
// SET A6 keys secure messaging with the card's session (a group whose
// public key fits one short answer).
TEST(IasDh, ParametersAndKeyAgreement)
{
    const char *name = "dh_1024_160";
    const orvalis::test::PeerKey group = orvalis::test::dhGenerate(name);
    const Bytes p = orvalis::test::keyParam(group, "p"), q = orvalis::test::keyParam(group, "q"),
                g = orvalis::test::keyParam(group, "g");
    KeyCard c;
    // Takes the generator first, then the prime and the subgroup order, while ReadDhParametersRaw
    // returns prime, order, generator; the comparisons below would catch a mix-up. The label's
    // length of -1 leaves it to be taken from the text, stored as 4448, the ASCII codes of DH.
    ASSERT_EQ(c.card().CreateDhParameters(0x05, g.data(), size32(g), p.data(), size32(p), q.data(), size32(q), 0x9B,
                                          0xFF, 0x00, text("DH"), -1, nullptr, 0),
              SC_OK);
    EXPECT_EQ(componentHex(c.model(), 0xBFA105, kHeaderPart, 0x84), "4448");
    Bytes first(512), second(512), third(512);
    std::uint32_t firstLength = size32(first), secondLength = size32(second), thirdLength = size32(third);
    int type = 0;
    ASSERT_EQ(c.card().ReadDhParametersRaw(first.data(), &firstLength, second.data(), &secondLength, third.data(),
                                           &thirdLength, 0x05, &type),
              SC_OK);
    EXPECT_EQ(toHex(first.data(), firstLength), toHex(p));
    EXPECT_EQ(toHex(second.data(), secondLength), toHex(q));
    EXPECT_EQ(toHex(third.data(), thirdLength), toHex(g));
    EXPECT_EQ(type, 3);
    // The order is left out with null pointers, which is allowed. The generator's length of 0
    // makes the call fail and then receives the length needed.
    thirdLength = 0;
    EXPECT_EQ(c.card().ReadDhParametersRaw(first.data(), &firstLength, nullptr, nullptr, third.data(), &thirdLength,
                                           0x05, nullptr),
              SC_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(thirdLength, size32(g));
    const std::uint8_t longLabel[17] = {};
    EXPECT_EQ(c.card().CreateDhParameters(0x06, g.data(), size32(g), p.data(), size32(p), q.data(), size32(q), 0x9B,
                                          0xFF, 0x00, longLabel, sizeof longLabel, nullptr, 0),
              SC_E_BAD_PARAMS);

    // The card side needs the same group as the parameters given to the driver below, or the two
    // could not arrive at one secret.
    c.model().setDhGroup(name);
    SCDhParams params;
    ASSERT_TRUE(params.P.Assign(p.data(), size32(p)) && params.Q.Assign(q.data(), size32(q)) &&
                params.G.Assign(g.data(), size32(g)));
    c.forget();
    ASSERT_EQ(c.card().SetupDhSecureMessagingWithNewKey(params, 0x05, -1, nullptr, -1, 0, -1, -1, -1, -1, -1, -1, -1,
                                                        nullptr, 0),
              SC_OK);
    const std::vector<std::string> sent = c.commands();
    ASSERT_GE(sent.size(), 2u);
    // The 21 characters are the header, the space and six data bytes that do not change; the rest
    // is left out because it differs with each new key.
    EXPECT_EQ(sent[0].substr(0, 21), "002241a6 80011b830105");
    EXPECT_EQ(sent.back(), "00cb3fff 4d04a6029100");
    ASSERT_TRUE(c.model().sessionOpen());
    SCSmCtx *context = c.card().GetSmCtx();
    ASSERT_NE(context, nullptr);
    int macKeyLength = 0;
    const std::uint8_t *macKey = context->GetMacKey(&macKeyLength);
    // Driver and model derive their session keys separately, so equal MAC keys show that both
    // reached the same secret and derived from it alike.
    EXPECT_EQ(toHex(macKey, static_cast<std::size_t>(macKeyLength)), toHex(c.model().sessionMacKey()));
    // PIN objects under the secure channel.
    SCPinCreation record = scDefaultPinCreation();
    ASSERT_EQ(c.card().CreatePin(0x01, &record, text("123456"), -1, 0), SC_OK);
    EXPECT_EQ(c.card().VerifyPin(0x01, text("123456"), -1), SC_OK);
    // The last command received is the PIN verification, and it has to have come through the
    // channel just agreed.
    EXPECT_TRUE(c.model().received().back().secured);
    EXPECT_TRUE(c.model().failures().empty());
}
