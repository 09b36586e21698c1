/*
 * Checks AES-CMAC through the LaMac interface against published tags, the Wycheproof vectors and
 * the CMAC of OpenSSL. Two helpers run a whole message through a fresh object and read the tag
 * back as bytes, which the tests mostly compare as hex text. The other tests pin down the session
 * order: setKey, init, any number of step calls, finish, and only then getMac or verify. Refusals
 * are partly compared by exception type, reason, function and source path, so those texts count as
 * behaviour here. Each test builds its own objects, so the order of the tests does not matter.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lasym/aescmac.h"
#include "lasym/labc.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/wycheproof.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toHex;

// Source path expected in the text of exceptions raised by the class itself. Moving the
// implementation to another path makes these checks fail.
constexpr char kFile[] = "libalispp/lasym/aescmac.cpp";

// Takes the buffer size from getMacOctets, so it must be called on a finished session: before
// finish, getMac throws LaFsmException.
Bytes macOf(LaMac &mac) {
    Bytes out(mac.getMacOctets());
    mac.getMac(0, out.data());
    return out;
}

// A new object per call keeps any key or session from carrying over. compute opens and closes the
// session itself, so the tag can be read straight after it. An empty msg is passed as length 0.
Bytes cmacOf(const Bytes &key, const Bytes &msg) {
    LaAesCmac mac;
    mac.setKey(key.data(), static_cast<unsigned int>(key.size()));
    mac.compute(msg.data(), static_cast<unsigned int>(msg.size()));
    return macOf(mac);
}

// Names the cipher from which the oracle builds its CMAC. Only 16 and 24 are tested for, so any
// other length ends up as AES-256; the caller passes 16, 24 or 32.
const char *opensslCbc(std::size_t keyOctets) {
    return keyOctets == 16 ? "AES-128-CBC" : keyOctets == 24 ? "AES-192-CBC" : "AES-256-CBC";
}

// RFC 4493 section 4 (AES-128) and NIST SP 800-38B appendix D (AES-192, AES-256):
// the first 0, 16, 40 and 64 octets of one message under each key.
TEST(AesCmac, PublishedExamples) {
    // 64 octets, four AES blocks; each message below is a prefix of it.
    const Bytes message = fromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    // tags[i] belongs to lengths[i], so the two arrays must keep the same order.
    const struct {
        const char *key;
        const char *tags[4];
    } examples[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         {"bb1d6929e95937287fa37d129b756746", "070a16b46b4d4144f79bdd9dd04a287c", "dfa66747de9ae63030ca32611497c827",
          "51f0bebf7e3b9d92fc49741779363cfe"}},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         {"d17ddf46adaacde531cac483de7a9367", "9e99a7bf31e710900662f65e617c5184", "8a1de5be2eb31aad089a82e6ee908b0e",
          "a1d5df0eed790f794d77589659f39a11"}},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         {"028962f61b7bf89efc6b551f4667d983", "28a7023f452e8f82bd4bf28d8c37c35c", "aaf3d8f1de5640c232f5b169b9c911e6",
          "e1992190549f6ed5696a2c056c315410"}},
    };
    // 0, 16 and 64 end on a block boundary, while 40 = 2 * 16 + 8 leaves a partial block. CMAC
    // treats a whole and a padded last block with different subkeys, so both ways are taken.
    const std::size_t lengths[] = {0, 16, 40, 64};
    for (const auto &example : examples) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(example.key) + " / " + std::to_string(lengths[i]));
            const Bytes msg(message.begin(), message.begin() + lengths[i]);
            EXPECT_EQ(toHex(cmacOf(fromHex(example.key), msg)), example.tags[i]);
        }
    }
}

TEST(AesCmac, Wycheproof) {
    const auto file = orvalis::test::loadWycheproof(
        orvalis::test::testDataFile(TEST_DATA_DIR, "wycheproof/aes_cmac_test.json"));
    // Counted on both branches below, so that the final comparison with the number of tests in the
    // file shows that no case was passed over.
    int checked = 0;
    for (const auto &group : file.groups) {
        const std::int64_t keyBits = group.integer("keySize");
        // Every tag of the file is whole (128 bits); the keys of other
        // sizes than 128, 192 and 256 bits are "invalid" there and refused
        // by setKey here.
        ASSERT_EQ(group.integer("tagSize"), 128);
        for (const auto &test : group.tests) {
            SCOPED_TRACE(orvalis::test::describe(test));
            const Bytes key = test.hex("key");
            const Bytes msg = test.hex("msg");
            const Bytes tag = test.hex("tag");
            LaAesCmac mac;
            if (keyBits != 128 && keyBits != 192 && keyBits != 256) {
                EXPECT_EQ(test.result, "invalid");
                EXPECT_THROW(mac.setKey(key.data(), static_cast<unsigned int>(key.size())), LaBadKeyLengthException);
                ++checked;
                continue;
            }
            mac.setKey(key.data(), static_cast<unsigned int>(key.size()));
            mac.compute(msg.data(), static_cast<unsigned int>(msg.size()));
            // One comparison covers both kinds of case: a valid tag must verify and an invalid one
            // must not.
            EXPECT_EQ(mac.verify(tag.data(), static_cast<unsigned int>(tag.size())), test.result == "valid");
            ++checked;
        }
    }
    EXPECT_EQ(checked, file.numberOfTests);
}

TEST(AesCmac, AgreesWithOpenSslInAnyPieces) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // The same object is keyed again in every round, so anything left from an earlier key, partial
    // block or tag would show up as a mismatch with the oracle.
    LaAesCmac mac;
    for (int round = 0; round < 300; ++round) {
        // A draw of 1 gives 16 + 8 = 24 octets, an AES-192 key.
        const std::size_t keyOctets = 16 + 8 * rng.uniform(0, 2);
        const Bytes key = rng.bytes(keyOctets);
        // The first 100 rounds stay within three blocks, where empty messages and exact block ends
        // turn up more often than among lengths up to 300.
        const Bytes msg = rng.bytes(rng.uniform(0, round < 100 ? 48 : 300));
        mac.setKey(key.data(), static_cast<unsigned int>(keyOctets));
        mac.init();
        // However the pieces fall, the tag must be that of the whole message, so octets short of a
        // block have to be kept from one step to the next.
        for (const auto piece : rng.pieces(msg, 6)) mac.step(piece.data(), static_cast<unsigned int>(piece.size()));
        mac.finish();
        ASSERT_EQ(toHex(macOf(mac)), toHex(orvalis::test::cmac(opensslCbc(keyOctets), key, msg)))
            << "key " << toHex(key) << " msg " << toHex(msg);
    }
}

TEST(AesCmac, VerifiesOnlyTheWholeTag) {
    // Key, message and tag are the 16-octet AES-128 case of PublishedExamples.
    const Bytes key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes msg = fromHex("6bc1bee22e409f96e93d7e117393172a");
    LaAesCmac mac;
    mac.setKey(key.data(), 16);
    mac.compute(msg.data(), 16);
    Bytes tag = fromHex("070a16b46b4d4144f79bdd9dd04a287c");
    EXPECT_TRUE(mac.verify(tag.data(), 16));
    EXPECT_TRUE(mac.verify(tag.data(), 0));
    EXPECT_FALSE(mac.verify(tag.data(), 8));  // a truncated tag never verifies
    // Changes one bit of the last octet, 0x7c to 0x7d, which a comparison that stopped early would
    // miss.
    tag[15] ^= 1;
    EXPECT_FALSE(mac.verify(tag.data(), 16));
}

TEST(AesCmac, EmptyStepsLeaveTheMessageEmpty) {
    const Bytes key(16, 0x42);
    LaAesCmac mac;
    mac.setKey(key.data(), 16);
    mac.init();
    // The pointer is valid but the length is 0, so no data may be counted. The tag must be that of
    // an empty message, whose only block is padding.
    mac.step(key.data(), 0);
    mac.finish();
    EXPECT_EQ(toHex(macOf(mac)), toHex(orvalis::test::cmac("AES-128-CBC", key, {})));
}

TEST(AesCmac, CloneComputesTheSameMacAfterInit) {
    const Bytes key(32, 0x17);
    const Bytes msg(70, 0x99);
    LaAesCmac mac;
    mac.setKey(key.data(), 32);
    mac.init();
    // 20 octets are in the session when the clone is made. They must not reach the clone's own
    // tag, which covers the 70 octets given to compute.
    mac.step(msg.data(), 20);
    // The caller owns the object that clone returns, hence the unique_ptr.
    std::unique_ptr<LaAesCmac> copy(mac.clone());
    EXPECT_TRUE(copy->isKeySet());
    // The copy has no open session.
    EXPECT_THROW(copy->finish(), LaFsmException);
    copy->compute(msg.data(), 70);
    EXPECT_EQ(toHex(macOf(*copy)), toHex(orvalis::test::cmac("AES-256-CBC", key, msg)));
}

TEST(AesCmac, DescribesItself) {
    LaAesCmac mac;
    EXPECT_EQ(mac.getId(), 5u);
    EXPECT_STREQ(mac.getName(), "AES-CMAC");
    EXPECT_EQ(mac.getMacOctets(), 16u);
    EXPECT_EQ(mac.getMinKeyOctets(), 16u);
    EXPECT_EQ(mac.getMaxKeyOctets(), 32u);
    EXPECT_EQ(mac.getStepKeyOctets(), 8u);
    EXPECT_FALSE(mac.isKeySet());
    // The object identifier is that of CBC-MAC.
    const std::uint32_t arcs[] = {6, 1, 0, 9797, 1, 3, 1};
    // The leading 6 counts the arcs behind it, so seven numbers are compared.
    EXPECT_TRUE(std::equal(arcs, arcs + 7, mac.getOidArcs()));
    // Tag 06, length 06 and six content octets make 8. The arc 9797 takes two of them, cc 45,
    // because 76 * 128 + 69 = 9797.
    EXPECT_EQ(toHex(mac.getOidDer(), 8), "060628cc45010301");
}

TEST(AesCmac, RefusesKeysOfOtherLengths) {
    LaAesCmac mac;
    // 20 lies between the limits 16 and 32, but 20 - 16 = 4 is no multiple of the step 8, so only
    // the step rules it out.
    const Bytes key(20, 1);
    std::string details;
    const std::string text = thrownText<LaBadKeyLengthException>([&] {
        try {
            mac.setKey(key.data(), 20);
        } catch (const LaBadKeyLengthException &e) {
            // The details are read from the exception object, so they are copied here before the
            // rethrow hands the exception on to thrownText.
            details = e.getDetails();
            throw;
        }
    });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaBadKeyLengthException",
                           "Długość klucza musi być równa 128, 192 lub 256 bitów.", "LaAesCmac::setKey", kFile));
    EXPECT_EQ(details, "OCTETS: 0x00000014\nMIN_OCTETS: 0x00000010\nMAX_OCTETS: 0x00000020\nSTEP_OCTETS: 0x00000008\n");
    EXPECT_FALSE(mac.isKeySet());
}

TEST(AesCmac, RefusesCallsOutOfOrder) {
    LaAesCmac mac;
    const Bytes data(40, 5);
    LaOctet out[16];
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { mac.init(); }).c_str(), "LaNotInitException",
                           "Nie wprowadzono klucza.", "LaAesCmac::init", kFile));
    mac.setKey(data.data(), 16);
    EXPECT_TRUE(isSiteText(thrownText<LaFsmException>([&] { mac.finish(); }).c_str(), "LaFsmException",
                           "Nie rozpoczęta sesja.", "LaAesCmac::finish", kFile));
    // step outside a session is refused whatever its length.
    for (const unsigned int octets : {1u, 16u, 40u}) {
        // Less than a block, one block and more than two blocks. The message names LaCbcMac and
        // its source, where step is reported, unlike init and finish.
        EXPECT_TRUE(isSiteText(thrownText<LaFsmException>([&] { mac.step(data.data(), octets); }).c_str(),
                               "LaFsmException", "Nie rozpoczęta sesja.", "LaCbcMac::step",
                               "libalispp/lasym/lacbcmac.cpp"));
    }
    EXPECT_THROW(mac.getMac(0, out), LaFsmException);
    mac.init();
    // An open session is not enough, as the tag exists only after finish.
    EXPECT_THROW(mac.getMac(0, out), LaFsmException);
    EXPECT_THROW(mac.verify(out, 16), LaFsmException);
    mac.step(data.data(), 40);
    mac.finish();
    // After finish, step and a second finish are refused and the MAC stays readable.
    EXPECT_THROW(mac.step(data.data(), 3), LaFsmException);
    EXPECT_THROW(mac.finish(), LaFsmException);
    // The refused calls must not have touched the result: it is still the tag of the 40 octets.
    EXPECT_EQ(toHex(macOf(mac)), toHex(orvalis::test::cmac("AES-128-CBC", Bytes(16, 5), data)));
}

TEST(AesCmac, SetKeyAndSetCipherEndTheSession) {
    const Bytes key(16, 9);
    const Bytes msg(33, 0x3c);
    LaAesCmac mac;
    mac.setKey(key.data(), 16);
    mac.init();
    mac.step(msg.data(), 33);
    // Setting the same key again also drops the session with its 33 octets, so finish finds
    // nothing to close.
    mac.setKey(key.data(), 16);
    EXPECT_THROW(mac.finish(), LaFsmException);

    // Only AES can carry this MAC; another cipher is refused and changes nothing.
    EXPECT_TRUE(isSiteText(thrownText<LaLibNotImplementedException>([&] { mac.setCipher(LA_BC_DES); }).c_str(),
                           "LaLibNotImplementedException", "AES-CMAC działa tylko z szyfrem AES.",
                           "LaAesCmac::setCipher", kFile));
    // Succeeds without another setKey only because the refused setCipher left both the cipher and
    // its key in place.
    mac.compute(msg.data(), 33);
    EXPECT_EQ(toHex(macOf(mac)), toHex(orvalis::test::cmac("AES-128-CBC", key, msg)));
    // A new AES cipher has no key.
    mac.setCipher(LA_BC_AES);
    EXPECT_FALSE(mac.isKeySet());
    EXPECT_THROW(mac.init(), LaNotInitException);
}

TEST(AesCmac, LengthBlockSessionStartsClean) {
    // Under LA_MAC_PAD_LENGTH_MSG_ZERO compute opens the session with
    // init(octets); the block held back from an earlier message must not
    // leak into it.
    const Bytes key(16, 0x24);
    // Five octets are less than a block, so the whole first message passes through the held-back
    // block. The other object never saw it, and equal tags show that nothing of it remained.
    const Bytes first(5, 0x01);
    const Bytes second(3, 0x02);
    LaAesCmac used;
    LaAesCmac fresh;
    used.setKey(key.data(), 16);
    fresh.setKey(key.data(), 16);
    used.compute(first.data(), 5);
    used.setPadding(LA_MAC_PAD_LENGTH_MSG_ZERO);
    fresh.setPadding(LA_MAC_PAD_LENGTH_MSG_ZERO);
    used.compute(second.data(), 3);
    fresh.compute(second.data(), 3);
    EXPECT_EQ(toHex(macOf(used)), toHex(macOf(fresh)));
}

}  // namespace
