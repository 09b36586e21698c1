/*
 * Checks LaCbcMac and LaEMac against values built from OpenSSL's CBC and ECB encryption. The
 * reference path pads the message itself, takes the last CBC block as H and, for EMAC, encrypts H
 * under the second key. Around that, the tests fix the order of calls the classes accept, setKey,
 * then init, step and finish, then getMac or verify, and the exception raised when it is broken.
 * They also cover changes of key, padding and cipher, cloning, and the identifiers and key limits
 * the objects report.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lasym/labc.h"
#include "lasym/lacbcmac.h"
#include "lasym/laemac.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toHex;

constexpr char kCbcFile[] = "libalispp/lasym/lacbcmac.cpp";
constexpr char kEmacFile[] = "libalispp/lasym/laemac.cpp";

struct CipherCase {
    const char *label;
    int id;
    unsigned int keyOctets;  // of one key
    const char *cbc;         // OpenSSL names
    const char *ecb;
};

// Later tests pick entries by position, [0] for AES-128 and [2] for DES, so the order must be
// kept.
const CipherCase kCiphers[] = {
    {"AES-128", LA_BC_AES, 16, "AES-128-CBC", "AES-128-ECB"},
    {"AES-256", LA_BC_AES, 32, "AES-256-CBC", "AES-256-ECB"},
    {"DES", LA_BC_DES, 8, "DES-CBC", "DES-ECB"},
    {"TDES", LA_BC_TDES, 24, "DES-EDE3-CBC", "DES-EDE3-ECB"},
};

const int kPaddings[] = {LA_MAC_PAD_ZERO, LA_MAC_PAD_ONE_ZERO, LA_MAC_PAD_LENGTH_MSG_ZERO,
                         LA_MAC_PAD_ONE_ZERO_IF_NEEDED, LA_MAC_PAD_NONE};

// The length block of ISO/IEC 9797-1 padding method 3: the length in bits,
// big-endian, right-aligned in one block.
Bytes lengthBlock(std::uint64_t messageOctets, std::size_t b) {
    Bytes block(b, 0);
    std::uint64_t bits = messageOctets * 8;
    // Writes from the last octet backwards until no bits are left. 300 octets are 2400 bits,
    // 0x0960, so the block ends in 09 60. A length of zero skips the loop and leaves a block of
    // zeros.
    for (std::size_t i = b; bits != 0; bits >>= 8) block[--i] = std::uint8_t(bits);
    return block;
}

// The message as the padding method leaves it for the CBC chain.
Bytes padded(int padding, const Bytes &msg, std::size_t b) {
    Bytes out = msg;
    // An empty message does not count as whole, so under LA_MAC_PAD_ONE_ZERO_IF_NEEDED it still
    // gets the 0x80 block.
    const bool whole = !msg.empty() && msg.size() % b == 0;
    switch (padding) {
    case LA_MAC_PAD_LENGTH_MSG_ZERO:
        // The length block goes in front of the message, which then falls through to be filled
        // with zeros.
        out = lengthBlock(msg.size(), b);
        out.insert(out.end(), msg.begin(), msg.end());
        [[fallthrough]];
    case LA_MAC_PAD_ZERO:
        // Rounding up alone would add nothing to an empty message, so one zero block is added
        // here. With the length block in front, that makes two blocks.
        if (msg.empty()) out.resize(out.size() + b, 0);
        break;
    case LA_MAC_PAD_ONE_ZERO_IF_NEEDED:
        if (whole) return out;
        [[fallthrough]];
    case LA_MAC_PAD_ONE_ZERO:
        out.push_back(0x80);
        break;
    default:
        break;
    }
    // Rounds up to whole blocks: with b = 8, 11 octets become 16, and 8 octets plus the 0x80 make
    // 9 and also become 16. Whole blocks stay as they are, which is what LA_MAC_PAD_NONE relies
    // on.
    out.resize((out.size() + b - 1) / b * b, 0);
    return out;
}

// H, the last block of OpenSSL's CBC encryption with a zero IV (a zero block for no data).
Bytes chainOf(const CipherCase &cipherCase, const Bytes &key, const Bytes &data, std::size_t b) {
    if (data.empty()) return Bytes(b, 0);
    const Bytes ct = orvalis::test::cipher(cipherCase.cbc, key, Bytes(b, 0), data, true, false);
    return Bytes(ct.end() - b, ct.end());
}

// Gives EMAC's last step under the second key. It also serves as the expected CBC-MAC of a single
// block, because with a zero IV the first CBC block equals plain ECB.
Bytes ecb(const CipherCase &cipherCase, const Bytes &key, const Bytes &block) {
    return orvalis::test::cipher(cipherCase.ecb, key, {}, block, true, false);
}

Bytes macOf(LaMac &mac) {
    Bytes out(mac.getMacOctets());
    mac.getMac(0, out.data());
    return out;
}

// Length padding needs the total before the first step, since the length block is the first one
// encrypted; the other methods take init without a length.
void feedInPieces(LaBcMac &mac, int padding, const Bytes &msg, TestRandom &rng) {
    if (padding == LA_MAC_PAD_LENGTH_MSG_ZERO) {
        mac.init(static_cast<unsigned int>(msg.size()));
    } else {
        mac.init();
    }
    for (const auto piece : rng.pieces(msg, 5)) mac.step(piece.data(), static_cast<unsigned int>(piece.size()));
    mac.finish();
}

// Matches the text of the thrown E against its name, reason, function and file, so a test fixes
// where the error was raised as well as its type.
template <class E, class F>
void expectSite(F &&call, const char *exception, const char *reason, const char *function, const char *file) {
    EXPECT_TRUE(isSiteText(thrownText<E>(call).c_str(), exception, reason, function, file));
}

// Catches LaBadKeyLengthException and nothing else; another type goes on to the test framework. If
// nothing is thrown, the failure is recorded and the empty result makes the caller's comparison
// fail too.
template <class F>
std::string badKeyLengthDetails(F &&call) {
    try {
        call();
    } catch (const LaBadKeyLengthException &e) {
        return e.getDetails();
    }
    ADD_FAILURE() << "no LaBadKeyLengthException";
    return "";
}

TEST(CbcMac, PaddingMethodsAtTheirBoundariesAgreeWithOpenSslCbc) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const CipherCase &cipherCase : kCiphers) {
        // The block size follows the cipher, not the key: 8 octets for both DES and TDES.
        const std::size_t b = cipherCase.id == LA_BC_AES ? 16 : 8;
        const Bytes k1 = rng.bytes(cipherCase.keyOctets);
        const Bytes k2 = rng.bytes(cipherCase.keyOctets);
        // LaEMac takes both keys as one buffer, chain key first, so its key is twice as long.
        Bytes k12 = k1;
        k12.insert(k12.end(), k2.begin(), k2.end());
        for (const int padding : kPaddings) {
            LaCbcMac cbcMac(cipherCase.id, padding);
            LaEMac emac(cipherCase.id, padding);
            // Each key is set once and then serves all the lengths below, so a finished session
            // must leave nothing behind for the next one.
            cbcMac.setKey(k1.data(), cipherCase.keyOctets);
            emac.setKey(k12.data(), 2 * cipherCase.keyOctets);
            // With b = 8 the lengths are 0, 1, 3, 7, 8, 9, 16 and 42, which covers both sides of a
            // block boundary.
            for (const std::size_t length : {std::size_t(0), std::size_t(1), std::size_t(3), b - 1, b, b + 1, 2 * b,
                                             5 * b + 2}) {
                // Without padding, a partial block makes finish throw.
                if (padding == LA_MAC_PAD_NONE && length % b != 0) continue;
                SCOPED_TRACE(std::string(cipherCase.label) + " padding " + std::to_string(padding) + " length " +
                             std::to_string(length));
                const Bytes msg = rng.bytes(length);
                const Bytes h = chainOf(cipherCase, k1, padded(padding, msg, b), b);
                // compute is used with length padding as well, where init without a length would
                // be refused.
                cbcMac.compute(msg.data(), static_cast<unsigned int>(length));
                EXPECT_EQ(toHex(macOf(cbcMac)), toHex(h));
                // EMAC goes through init, step and finish while CBC-MAC uses compute, so both ways
                // of feeding data are compared with the reference.
                feedInPieces(emac, padding, msg, rng);
                EXPECT_EQ(toHex(macOf(emac)), toHex(ecb(cipherCase, k2, h)));
            }
        }
    }
}

TEST(CbcMac, PaddingEdgeCases) {
    const Bytes key = fromHex("0123456789abcdef");
    const Bytes zeroBlock(8, 0);
    const CipherCase &des = kCiphers[2];
    LaCbcMac mac(LA_BC_DES, LA_MAC_PAD_NONE);
    mac.setKey(key.data(), 8);
    // No padding, empty message: the untouched chaining block.
    mac.compute(nullptr, 0);
    EXPECT_EQ(toHex(macOf(mac)), toHex(zeroBlock));
    // Zero padding, empty message: one block of zeros is MACed.
    mac.setPadding(LA_MAC_PAD_ZERO);
    mac.compute(nullptr, 0);
    EXPECT_EQ(toHex(macOf(mac)), toHex(ecb(des, key, zeroBlock)));
    // An empty step keeps the message empty.
    mac.init();
    mac.step(key.data(), 0);
    mac.finish();
    EXPECT_EQ(toHex(macOf(mac)), toHex(ecb(des, key, zeroBlock)));
    // One whole block: the 0x80 block follows only under LA_MAC_PAD_ONE_ZERO.
    mac.setPadding(LA_MAC_PAD_ONE_ZERO);
    mac.compute(key.data(), 8);
    EXPECT_EQ(toHex(macOf(mac)), toHex(chainOf(des, key, padded(LA_MAC_PAD_ONE_ZERO, key, 8), 8)));
    mac.setPadding(LA_MAC_PAD_ONE_ZERO_IF_NEEDED);
    mac.compute(key.data(), 8);
    // The message is the key's own 8 octets and nothing is appended, so the MAC is one encryption
    // of that block.
    EXPECT_EQ(toHex(macOf(mac)), toHex(ecb(des, key, key)));
    mac.compute(nullptr, 0);
    EXPECT_EQ(toHex(macOf(mac)), toHex(ecb(des, key, fromHex("8000000000000000"))));
}

TEST(CbcMac, LengthBlockPadding) {
    const Bytes key = fromHex("0123456789abcdef");
    const CipherCase &des = kCiphers[2];
    LaCbcMac mac(LA_BC_DES, LA_MAC_PAD_LENGTH_MSG_ZERO);
    mac.setKey(key.data(), 8);
    // init(3): the chain starts from E(00 00 00 00 00 00 00 18).
    const Bytes abc = {'a', 'b', 'c'};
    // 3 octets are 24 bits, 0x18.
    mac.init(3);
    mac.step(abc.data(), 3);
    mac.finish();
    EXPECT_EQ(toHex(macOf(mac)),
              toHex(chainOf(des, key, fromHex("0000000000000018" "6162630000000000"), 8)));
    // The bit length is not cut to 32 bits: 2^29 octets are 2^32 bits.
    mac.init(0x20000000u);
    mac.finish();
    EXPECT_EQ(toHex(macOf(mac)),
              toHex(chainOf(des, key, fromHex("0000000100000000" "0000000000000000"), 8)));
    // A declared length of zero gives a zero length block followed by the zero block of an empty
    // message, 16 zero octets in all.
    mac.init(0);
    mac.finish();
    EXPECT_EQ(toHex(macOf(mac)), toHex(chainOf(des, key, Bytes(16, 0), 8)));
}

TEST(CbcMac, FailureTexts) {
    const Bytes key(32, 0x21);
    const Bytes data(20, 0x33);
    LaCbcMac cbc(LA_BC_AES, LA_MAC_PAD_ZERO);
    LaEMac emac(LA_BC_AES, LA_MAC_PAD_ZERO);

    // These checks depend on their order, as both objects move from no key to a key without a
    // session and then to running sessions. The missing key is reported before a mismatch of init
    // and padding: init(4) gives LaNotInitException here and LaFsmException once a key is set.
    expectSite<LaNotInitException>([&] { cbc.init(); }, "LaNotInitException", "Nie wprowadzony klucz.",
                                   "LaCbcMac::init", kCbcFile);
    expectSite<LaNotInitException>([&] { cbc.init(4); }, "LaNotInitException", "Nie wprowadzony klucz.",
                                   "LaCbcMac::init", kCbcFile);
    expectSite<LaNotInitException>([&] { emac.init(); }, "LaNotInitException", "Nie wprowadzono klucza.",
                                   "LaEMac::init", kEmacFile);
    expectSite<LaNotInitException>([&] { emac.init(4); }, "LaNotInitException", "Nie wprowadzono klucza.",
                                   "LaEMac::init", kEmacFile);

    expectSite<LaBadKeyLengthException>([&] { emac.setKey(key.data(), 31); }, "LaBadKeyLengthException",
                                        "Długość klucza dla tego schematu musi być parzysta.", "LaEMac::setKey",
                                        kEmacFile);
    // 33 is 0x21. The limits are for both keys together: 32 to 64 octets in steps of 16, twice
    // those of AES.
    EXPECT_EQ(badKeyLengthDetails([&] { emac.setKey(key.data(), 33); }),
              "OCTETS: 0x00000021\nMIN_OCTETS: 0x00000020\nMAX_OCTETS: 0x00000040\nSTEP_OCTETS: 0x00000010\n");
    cbc.setKey(key.data(), 16);
    emac.setKey(key.data(), 32);

    expectSite<LaFsmException>([&] { cbc.step(data.data(), 1); }, "LaFsmException", "Nie rozpoczęta sesja.",
                               "LaCbcMac::step", kCbcFile);
    // EMAC reports the same place as CBC-MAC for step, while finish below reports its own.
    expectSite<LaFsmException>([&] { emac.step(data.data(), 1); }, "LaFsmException", "Nie rozpoczęta sesja.",
                               "LaCbcMac::step", kCbcFile);
    expectSite<LaFsmException>([&] { cbc.finish(); }, "LaFsmException", "Nie rozpoczęta sesja.",
                               "LaCbcMac::finish", kCbcFile);
    expectSite<LaFsmException>([&] { emac.finish(); }, "LaFsmException", "Nie rozpoczęta sesja.", "LaEMac::finish",
                               kEmacFile);
    // init with a length is accepted only under LA_MAC_PAD_LENGTH_MSG_ZERO, even though a key is
    // now set.
    expectSite<LaFsmException>([&] { cbc.init(4); }, "LaFsmException",
                               "Przy dopełnieniu innym niż LA_MAC_PAD_LENGTH_MSG_ZERO należy korzystać z innej "
                               "instancji funkcji init.",
                               "LaCbcMac::init", kCbcFile);
    expectSite<LaFsmException>([&] { emac.init(4); }, "LaFsmException",
                               "Przy dopełnieniu innym niż LA_MAC_PAD_LENGTH_MSG_ZERO należy korzystać z innej "
                               "instancji funkcji init.",
                               "LaEMac::init", kEmacFile);

    // The opposite mismatch: length padding with no length given.
    cbc.setPadding(LA_MAC_PAD_LENGTH_MSG_ZERO);
    emac.setPadding(LA_MAC_PAD_LENGTH_MSG_ZERO);
    expectSite<LaFsmException>([&] { cbc.init(); }, "LaFsmException",
                               "Przy metodzie dopełnienia LA_MAC_PAD_LENGTH_MSG_ZERO należy użyć funkcji init z "
                               "parametrem.",
                               "LaCbcMac::init", kCbcFile);
    expectSite<LaFsmException>([&] { emac.init(); }, "LaFsmException",
                               "Przy dopełnieniu LA_MAC_PAD_LENGTH_MSG_ZERO należy korzystać z innej instancji "
                               "funkcji init.",
                               "LaEMac::init", kEmacFile);

    cbc.setPadding(LA_MAC_PAD_NONE);
    emac.setPadding(LA_MAC_PAD_NONE);
    cbc.init();
    emac.init();
    // 20 octets are one AES block and 4 more. step accepts them because more data could still
    // complete the block, so the error can come only at finish.
    cbc.step(data.data(), 20);
    emac.step(data.data(), 20);
    expectSite<LaEncryptionDecryptionException>(
        [&] { cbc.finish(); }, "LaEncryptionDecryptionException",
        "Wybrano brak dopełnienia ale dane nie są wielokrotnością długości bloku.", "LaCbcMac::finish", kCbcFile);
    expectSite<LaEncryptionDecryptionException>(
        [&] { emac.finish(); }, "LaEncryptionDecryptionException",
        "Wybrano brak dopełnienia ale dane nie są wielokrotnością długości bloku.", "LaEMac::finish", kEmacFile);

    // An unknown padding method fails at finish.
    cbc.setPadding(9);
    cbc.init();
    expectSite<LaLibNotImplementedException>([&] { cbc.finish(); }, "LaLibNotImplementedException",
                                             "Nieznany algorytm.", "laMacPad", "libalispp/lasym/lamac.cpp");
}

TEST(CbcMac, SessionRules) {
    const Bytes key(16, 0x44);
    const Bytes msg(40, 0x55);
    LaOctet out[16];
    LaCbcMac mac(LA_BC_AES, LA_MAC_PAD_ONE_ZERO);
    mac.setKey(key.data(), 16);
    EXPECT_THROW(mac.getMac(0, out), LaFsmException);
    mac.init();
    // 17 octets end one past a block boundary, and the 23 that follow complete the 40. The refused
    // getMac and verify in between must not disturb the session, as the final MAC shows.
    mac.step(msg.data(), 17);
    EXPECT_THROW(mac.getMac(0, out), LaFsmException);
    EXPECT_THROW(mac.verify(out, 16), LaFsmException);
    mac.step(msg.data() + 17, 23);
    mac.finish();
    const Bytes expected = chainOf(kCiphers[0], key, padded(LA_MAC_PAD_ONE_ZERO, msg, 16), 16);
    EXPECT_EQ(toHex(macOf(mac)), toHex(expected));
    EXPECT_TRUE(mac.verify(expected.data(), 16));
    // The right first 8 octets of a 16-octet MAC do not verify; the length has to match as well.
    EXPECT_FALSE(mac.verify(expected.data(), 8));
    // finish closes the session to further data, yet the MAC stays readable, as the calls above
    // show.
    EXPECT_THROW(mac.step(msg.data(), 1), LaFsmException);
    EXPECT_THROW(mac.finish(), LaFsmException);

    // setKey, setPadding and setCipher end a running session; setKey and setCipher also the finished MAC.
    mac.init();
    mac.step(msg.data(), 5);
    // Setting the padding already in force ends the session too.
    mac.setPadding(LA_MAC_PAD_ONE_ZERO);
    EXPECT_THROW(mac.finish(), LaFsmException);
    mac.compute(msg.data(), 40);
    mac.setKey(key.data(), 16);
    EXPECT_THROW(mac.getMac(0, out), LaFsmException);
    mac.init();
    mac.step(msg.data(), 5);
    mac.setKey(key.data(), 16);
    EXPECT_THROW(mac.finish(), LaFsmException);

    // An unknown cipher changes nothing; a new one has no key and its own block.
    expectSite<LaLibNotImplementedException>([&] { mac.setCipher(0); }, "LaLibNotImplementedException",
                                             "Nieznany identyfikator.", "laBcCreateObject",
                                             "libalispp/lasym/labc.cpp");
    // No setKey is needed after the failed setCipher, so the old cipher and its key must both have
    // survived.
    mac.compute(msg.data(), 40);
    EXPECT_EQ(toHex(macOf(mac)), toHex(expected));
    mac.setCipher(LA_BC_DES);
    EXPECT_THROW(mac.getMac(0, out), LaFsmException);
    EXPECT_FALSE(mac.isKeySet());
    EXPECT_EQ(mac.getMacOctets(), 8u);
    EXPECT_THROW(mac.init(), LaNotInitException);
    // The DES key is the first 8 octets of the AES one, and the expected value is padded to
    // 8-octet blocks to match the new cipher.
    mac.setKey(key.data(), 8);
    mac.compute(msg.data(), 40);
    EXPECT_EQ(toHex(macOf(mac)),
              toHex(chainOf(kCiphers[2], Bytes(key.begin(), key.begin() + 8), padded(LA_MAC_PAD_ONE_ZERO, msg, 8), 8)));
}

TEST(CbcMac, EmacKeyChangeIsAllOrNothing) {
    const Bytes k1 = fromHex("0123456789abcdef");
    const Bytes k2 = fromHex("fedcba9876543210");
    // One of the DES weak keys, which setKey refuses.
    const Bytes weak = fromHex("0101010101010101");
    const Bytes msg(19, 0x61);
    Bytes key = k1;
    key.insert(key.end(), k2.begin(), k2.end());
    LaEMac mac(LA_BC_DES, LA_MAC_PAD_ONE_ZERO);
    mac.setKey(key.data(), 16);
    mac.compute(msg.data(), 19);
    const Bytes before = macOf(mac);
    // Ties the first MAC to OpenSSL, so the comparison at the end is with a value known to be
    // right.
    const Bytes h = chainOf(kCiphers[2], k1, padded(LA_MAC_PAD_ONE_ZERO, msg, 8), 8);
    EXPECT_EQ(toHex(before), toHex(ecb(kCiphers[2], k2, h)));

    // A weak second half is refused after the first half was accepted: both keys stay as they were.
    Bytes refused = fromHex("1334577991bcdff1");
    refused.insert(refused.end(), weak.begin(), weak.end());
    EXPECT_THROW(mac.setKey(refused.data(), 16), LaWeakKeyException);
    EXPECT_TRUE(mac.isKeySet());
    mac.compute(msg.data(), 19);
    EXPECT_EQ(toHex(macOf(mac)), toHex(before));
}

TEST(CbcMac, ClonesOwnTheirCiphers) {
    const Bytes key(32, 0x66);
    const Bytes msg(21, 0x77);
    auto emac = std::make_unique<LaEMac>();
    emac->setKey(key.data(), 32);
    emac->compute(msg.data(), 21);
    const Bytes expected = macOf(*emac);
    std::unique_ptr<LaEMac> copy(emac->clone());
    // The original is destroyed before the copy is used, so a cipher shared between them would
    // already be gone.
    emac.reset();
    EXPECT_THROW(copy->finish(), LaFsmException);  // the copy needs init
    // No setKey on the copy: the AES keys came over with clone, unlike the running state.
    copy->compute(msg.data(), 21);
    EXPECT_EQ(toHex(macOf(*copy)), toHex(expected));

    // A triple-DES cipher is cloned without its key.
    LaCbcMac tdes(LA_BC_TDES, LA_MAC_PAD_ZERO);
    const Bytes tdesKey = fromHex("0123456789abcdeffedcba987654321089abcdef01234567");
    tdes.setKey(tdesKey.data(), 24);
    std::unique_ptr<LaCbcMac> tdesCopy(tdes.clone());
    // Cloning leaves the original's key alone; the copy needs its own setKey before init.
    EXPECT_TRUE(tdes.isKeySet());
    EXPECT_FALSE(tdesCopy->isKeySet());
    EXPECT_THROW(tdesCopy->init(), LaNotInitException);
}

TEST(CbcMac, DescribeThemselves) {
    LaCbcMac cbc(LA_BC_AES, LA_MAC_PAD_ZERO);
    LaEMac emac;
    LaCbcMac des(LA_BC_DES, LA_MAC_PAD_ZERO);
    EXPECT_EQ(cbc.getId(), 2u);
    EXPECT_STREQ(cbc.getName(), "CBC-MAC");
    EXPECT_EQ(emac.getId(), 3u);
    EXPECT_STREQ(emac.getName(), "EMAC");
    // The first element is the number of arcs that follow, so 7 elements are compared for a 6-arc
    // identifier.
    const std::uint32_t cbcArcs[] = {6, 1, 0, 9797, 1, 3, 1};
    const std::uint32_t emacArcs[] = {6, 1, 0, 9797, 1, 3, 2};
    EXPECT_TRUE(std::equal(cbcArcs, cbcArcs + 7, cbc.getOidArcs()));
    EXPECT_TRUE(std::equal(emacArcs, emacArcs + 7, emac.getOidArcs()));
    // After tag 06 and length 06, 28 is 1 * 40 + 0. 9797 is 76 * 128 + 69, written as cc 45 with
    // the high bit marking that another octet follows. The arcs 1, 3 and 1 take one octet each.
    EXPECT_EQ(toHex(cbc.getOidDer(), 8), "060628cc45010301");
    EXPECT_EQ(toHex(emac.getOidDer(), 8), "060628cc45010302");
    // The MAC is one cipher block long, so it depends on the cipher given to the constructor.
    EXPECT_EQ(cbc.getMacOctets(), 16u);
    EXPECT_EQ(des.getMacOctets(), 8u);
    EXPECT_EQ(emac.getMacOctets(), 16u);
    EXPECT_EQ(cbc.getMinKeyOctets(), 16u);
    EXPECT_EQ(cbc.getMaxKeyOctets(), 32u);
    EXPECT_EQ(cbc.getStepKeyOctets(), 8u);
    // EMAC's minimum, maximum and step are each double those of CBC-MAC above, as its key holds
    // two AES keys.
    EXPECT_EQ(emac.getMinKeyOctets(), 32u);
    EXPECT_EQ(emac.getMaxKeyOctets(), 64u);
    EXPECT_EQ(emac.getStepKeyOctets(), 16u);
    EXPECT_FALSE(cbc.isKeySet());
    EXPECT_FALSE(emac.isKeySet());
}

}  // namespace
