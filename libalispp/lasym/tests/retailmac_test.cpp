/*
 * Tests the retail MAC, LaAnsiMac over DES, next to the plain CBC-MAC it extends. Expected values
 * come from published examples and from a second construction that finishes a CBC-MAC with
 * OpenSSL's DES. The call order is setKey, init, any number of steps, finish, then getMac; compute
 * takes a whole message in one call instead. One test leaves that order on purpose and checks the
 * text of each failure, and others cover derived classes, clones and the self-description.
 */
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lasym/labc.h"
#include "lasym/laansimac.h"
#include "lasym/lacbcmac.h"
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

// Failures are reported from different files: LaEMac handles the key and init, while LaAnsiMac
// handles finish.
constexpr char kAnsiFile[] = "libalispp/lasym/laansimac.cpp";
constexpr char kEmacFile[] = "libalispp/lasym/laemac.cpp";

// ISO/IEC 9797-1 annex B: DES, K = 0123456789ABCDEF, K' = FEDCBA9876543210.
const Bytes kK1 = fromHex("0123456789abcdef");
const Bytes kK2 = fromHex("fedcba9876543210");

// K1 has to come first. The first half keys the CBC chain and the last encryption, the second half
// only the decryption between them.
Bytes keyOf(const Bytes &k1, const Bytes &k2) {
    Bytes key = k1;
    key.insert(key.end(), k2.begin(), k2.end());
    return key;
}

// Leaves out the terminating null: "Now is the time for all " gives 24 octets.
Bytes text(const char *s) {
    return Bytes(s, s + std::char_traits<char>::length(s));
}

// Used after compute or finish, when the MAC is complete; getMacOctets sizes the buffer because
// getMac is given no length.
Bytes macOf(LaMac &mac) {
    Bytes out(mac.getMacOctets());
    mac.getMac(0, out.data());
    return out;
}

// The reference for the final two steps, independent of the library's own DES. With encrypt false
// it decrypts.
Bytes desEcb(const Bytes &key, const Bytes &block, bool encrypt) {
    return orvalis::test::cipher("DES-ECB", key, {}, block, encrypt, false);
}

// The caller names E, the type to be caught, and F is deduced from the lambda. The string from
// thrownText is a temporary that lives until the whole expression ends, so its c_str() stays valid
// inside isSiteText.
template <class E, class F>
void expectSite(F &&call, const char *exception, const char *reason, const char *function, const char *file) {
    EXPECT_TRUE(isSiteText(thrownText<E>(call).c_str(), exception, reason, function, file));
}

TEST(RetailMac, PublishedExamples) {
    // The texts have 24 and 22 octets: exactly three DES blocks, and two octets short of that. The
    // 24-octet text gives different MACs under the two paddings, so LA_MAC_PAD_ONE_ZERO changes
    // even a message that already fills its blocks.
    const struct {
        const char *data;
        int padding;
        const char *cbcMac;  // MAC algorithm 1
        const char *retail;  // MAC algorithm 3
    } examples[] = {
        {"Now is the time for all ", LA_MAC_PAD_ZERO, "70a30640cc76dd8b", "a1c72e74ea3fa9b6"},
        {"Now is the time for it", LA_MAC_PAD_ZERO, "e45b3ad2b7cc0856", "2e2b1428cc78254f"},
        {"Now is the time for all ", LA_MAC_PAD_ONE_ZERO, "10e1f0f108341b6d", "e9086230ca3be796"},
        {"Now is the time for it", LA_MAC_PAD_ONE_ZERO, "a924c72136149211", "5a692ce64f404145"},
    };
    const Bytes key = keyOf(kK1, kK2);
    for (const auto &example : examples) {
        SCOPED_TRACE(std::string(example.data) + " / padding " + std::to_string(example.padding));
        const Bytes msg = text(example.data);
        // The CBC-MAC takes K1 alone, 8 octets, while the retail MAC takes K1 and K2 together, 16
        // octets.
        LaCbcMac cbcMac(LA_BC_DES, example.padding);
        cbcMac.setKey(kK1.data(), 8);
        cbcMac.compute(msg.data(), static_cast<unsigned int>(msg.size()));
        EXPECT_EQ(toHex(macOf(cbcMac)), example.cbcMac);
        LaAnsiMac retail(LA_BC_DES, example.padding);
        retail.setKey(key.data(), 16);
        retail.compute(msg.data(), static_cast<unsigned int>(msg.size()));
        EXPECT_EQ(toHex(macOf(retail)), example.retail);
    }
}

TEST(RetailMac, IsTheCbcMacDecryptedUnderK2AndEncryptedUnderK1) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // LA_MAC_PAD_NONE would not work with these random lengths, since finish throws when the data
    // are not whole blocks.
    for (const int padding : {LA_MAC_PAD_ZERO, LA_MAC_PAD_ONE_ZERO, LA_MAC_PAD_LENGTH_MSG_ZERO,
                              LA_MAC_PAD_ONE_ZERO_IF_NEEDED}) {
        for (int round = 0; round < 25; ++round) {
            const Bytes k1 = rng.bytes(8);
            const Bytes k2 = rng.bytes(8);
            const Bytes key = keyOf(k1, k2);
            // The lower bound of 0 lets the empty message occur as well.
            const Bytes msg = rng.bytes(rng.uniform(0, 70));
            LaCbcMac cbcMac(LA_BC_DES, padding);
            LaAnsiMac retail(LA_BC_DES, padding);
            cbcMac.setKey(k1.data(), 8);
            retail.setKey(key.data(), 16);
            // The CBC-MAC gets the message whole and the retail MAC gets it in pieces, so the
            // comparison also shows that the places where the data are split do not matter.
            cbcMac.compute(msg.data(), static_cast<unsigned int>(msg.size()));
            // This padding needs the total length before the first step. The two init forms are
            // not interchangeable: each throws LaFsmException under the wrong padding.
            if (padding == LA_MAC_PAD_LENGTH_MSG_ZERO) {
                retail.init(static_cast<unsigned int>(msg.size()));
            } else {
                retail.init();
            }
            for (const auto piece : rng.pieces(msg, 5)) {
                retail.step(piece.data(), static_cast<unsigned int>(piece.size()));
            }
            retail.finish();
            // Encrypts under K1 the decryption under K2 of the CBC-MAC. This works because macOf
            // returns the full 8-octet block, not a shortened MAC.
            const Bytes expected = desEcb(k1, desEcb(k2, macOf(cbcMac), false), true);
            ASSERT_EQ(toHex(macOf(retail)), toHex(expected))
                << "padding " << padding << " key " << toHex(key) << " msg " << toHex(msg);
        }
    }
}

// One object passes through all the states in turn: no key, refused keys, key without a session,
// wrong init for the padding, open session. The order of the checks therefore matters.
TEST(RetailMac, FailureTexts) {
    LaAnsiMac mac(LA_BC_DES, LA_MAC_PAD_ZERO);
    const Bytes key = keyOf(kK1, kK2);
    // 13 octets are one block and 5 more, which the last check needs.
    const Bytes data(13, 0x42);

    expectSite<LaNotInitException>([&] { mac.init(); }, "LaNotInitException", "Nie wprowadzono klucza.",
                                   "LaEMac::init", kEmacFile);
    // An odd length cannot be split into two equal halves, so it is refused before any cipher sees
    // a key.
    expectSite<LaBadKeyLengthException>([&] { mac.setKey(key.data(), 15); }, "LaBadKeyLengthException",
                                        "Długość klucza dla tego schematu musi być parzysta.", "LaEMac::setKey",
                                        kEmacFile);
    // 24 octets: DES refuses its half of 12.
    std::string details;
    // thrownText hands back only the text, so the inner handler copies the details first. The bare
    // throw then passes on the same exception.
    const std::string refused = thrownText<LaBadKeyLengthException>([&] {
        try {
            const Bytes longKey(24, 0x0e);
            mac.setKey(longKey.data(), 24);
        } catch (const LaBadKeyLengthException &e) {
            details = e.getDetails();
            throw;
        }
    });
    // The place named is LaBc::setKey, not LaEMac::setKey: 24 is even and passes the MAC's own
    // check, and the cipher is what refuses.
    EXPECT_TRUE(isSiteText(refused.c_str(), "LaBadKeyLengthException", "",
                           "void LaBc::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets, "
                           "LaKeyExpansionOption expOption)",
                           "libalispp/lasym/labc.cpp"));
    EXPECT_EQ(details, "OCTETS: 0x0000000c\nMIN_OCTETS: 0x00000008\nMAX_OCTETS: 0x00000008\nSTEP_OCTETS: 0x00000000\n");
    // No key was in force before, and the refused ones must not make the MAC count as keyed.
    EXPECT_FALSE(mac.isKeySet());

    // With a key in place, the failures below can only concern the session or the padding.
    mac.setKey(key.data(), 16);
    expectSite<LaFsmException>([&] { mac.finish(); }, "LaFsmException", "Nierozpoczęta sesja.", "LaAnsiMac::finish",
                               kAnsiFile);
    expectSite<LaFsmException>([&] { mac.step(data.data(), 13); }, "LaFsmException", "Nie rozpoczęta sesja.",
                               "LaCbcMac::step", "libalispp/lasym/lacbcmac.cpp");
    // The padding is still LA_MAC_PAD_ZERO, so the init that takes a length is the wrong one.
    expectSite<LaFsmException>([&] { mac.init(13); }, "LaFsmException",
                               "Przy dopełnieniu innym niż LA_MAC_PAD_LENGTH_MSG_ZERO należy korzystać z innej "
                               "instancji funkcji init.",
                               "LaEMac::init", kEmacFile);
    mac.setPadding(LA_MAC_PAD_LENGTH_MSG_ZERO);
    expectSite<LaFsmException>([&] { mac.init(); }, "LaFsmException",
                               "Przy dopełnieniu LA_MAC_PAD_LENGTH_MSG_ZERO należy korzystać z innej instancji "
                               "funkcji init.",
                               "LaEMac::init", kEmacFile);
    // The key set above outlasts both changes of padding, so init succeeds without another setKey.
    // The 13 octets are accepted by step and refused only by finish, when the total is known.
    mac.setPadding(LA_MAC_PAD_NONE);
    mac.init();
    mac.step(data.data(), 13);
    expectSite<LaEncryptionDecryptionException>([&] { mac.finish(); }, "LaEncryptionDecryptionException",
                                                "Niewłaściwa długość danych przy braku dopełnienia.",
                                                "LaAnsiMac::finish", kAnsiFile);
}

// A class outside the library that overrides only the destructor.
class CardRetailMac : public LaAnsiMac {
public:
    // In destroyed(destroyed) the outer name is the member and the inner one the parameter.
    explicit CardRetailMac(bool *destroyed) : LaAnsiMac(LA_BC_DES, LA_MAC_PAD_ONE_ZERO), destroyed(destroyed) {}
    // Writes through the pointer, so the flag must outlive the object.
    ~CardRetailMac() override { *destroyed = true; }

private:
    // Not owned.
    bool *destroyed;
};

TEST(RetailMac, ServesDerivedClassesAndClones) {
    const Bytes key = keyOf(kK1, kK2);
    const Bytes msg = text("Now is the time for all ");
    // Declared before the smart pointers, so it is destroyed after them.
    bool destroyed = false;
    std::unique_ptr<LaMac> mac(new CardRetailMac(&destroyed));
    mac->setKey(key.data(), 16);
    mac->compute(msg.data(), static_cast<unsigned int>(msg.size()));
    EXPECT_EQ(toHex(macOf(*mac)), "e9086230ca3be796");
    // Cloned after a finished message; the copy must still be able to start a new one.
    std::unique_ptr<LaMac> copy(mac->clone());
    // Deletes through LaMac, which reaches the derived destructor only because the base destructor
    // is virtual. With the original gone, the copy has to manage with its own key and state.
    mac.reset();
    EXPECT_TRUE(destroyed);
    copy->compute(msg.data(), static_cast<unsigned int>(msg.size()));
    EXPECT_EQ(toHex(macOf(*copy)), "e9086230ca3be796");
}

TEST(RetailMac, DescribesItself) {
    LaAnsiMac mac(LA_BC_DES, LA_MAC_PAD_ZERO);
    EXPECT_EQ(mac.getId(), 4u);
    EXPECT_STREQ(mac.getName(), "ANSI MAC");
    // The leading 6 counts the arcs after it.
    const std::uint32_t arcs[] = {6, 1, 0, 9797, 1, 3, 3};
    EXPECT_TRUE(std::equal(arcs, arcs + 7, mac.getOidArcs()));
    // Tag 06, length 06, then 28 for 1 * 40 + 0 and cc 45 for 9797 (76 * 128 + 69).
    EXPECT_EQ(toHex(mac.getOidDer(), 8), "060628cc45010303");
    EXPECT_EQ(mac.getMacOctets(), 8u);
    // Two DES keys of 8 octets each, so minimum and maximum coincide.
    EXPECT_EQ(mac.getMinKeyOctets(), 16u);
    EXPECT_EQ(mac.getMaxKeyOctets(), 16u);
    EXPECT_EQ(mac.getStepKeyOctets(), 0u);
}

}  // namespace
