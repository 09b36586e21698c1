/*
 * Checks the behaviour that ciphers share through LaBc: key length rules, lazy and eager schedule
 * expansion, refusal without a key, cloning, the factory, and the default multi-block loops. Real
 * ciphers are used where exact texts and table values matter, while CountingCipher exposes how
 * often its expansion hooks ran. Keys go in through setKey, which reaches the toy's _setKey only
 * after the length check, and single blocks go through encryptBlock and decryptBlock. The bulk
 * tests build their expected results from single-block calls and then compare the underscore loops
 * with them. Tests share no cipher objects, so counters start from zero for each new
 * CountingCipher.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lasym/labc.h"
#include "lasym/larijndael.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::isSiteText;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

// The error text is compared with this whole signature, so a change to setKey's parameters has to
// be repeated here. The sites in encryptBlock, decryptBlock and expandKey are matched by their
// short qualified names instead.
const char *const SET_KEY = "void LaBc::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets, "
                            "LaKeyExpansionOption expOption)";
const char *const LABC_FILE = "libalispp/lasym/labc.cpp";

// A toy cipher with 8-octet blocks (XOR with the key and a rotation) that
// counts its expansions. A key starting with 0xEE is refused by _setKey.
class CountingCipher : public LaBc {
public:
    // With separate true the encryption and decryption hooks are expected to run independently;
    // with false only _expandKey is. A step of 0 or 1 puts no restriction on lengths between 4 and
    // 16.
    CountingCipher(bool separate, unsigned int step) : separate(separate), step(step) {}

    // The copy carries over the key, the counters and the base state. It is a new heap object that
    // the caller must delete.
    LaBc *clone() const override { return new CountingCipher(*this); }
    unsigned int getId() const override { return 99; }
    const char *getName() const override { return "COUNTING"; }
    unsigned int getBlockOctets() const override { return 8; }
    unsigned int getMinKeyOctets() const override { return 4; }
    unsigned int getMaxKeyOctets() const override { return 16; }
    unsigned int getStepKeyOctets() const override { return step; }
    const std::uint32_t *getOidArcs() const override { return nullptr; }
    const LaOctet *getOidDer() const override { return nullptr; }
    bool hasSeparateDecryptionKey() const override { return separate; }

    void _encryptBlock(const LaOctet *in, LaOctet *out) override {
        LaOctet t[8];
        // Output octet i comes from input octet i + 1, with octet 7 taking input octet 0. A
        // 4-octet key is used twice per block, and of a 12-octet key only the first 8 octets take
        // part. The modulo needs a non-empty key, which the minimum of 4 ensures.
        for (int i = 0; i < 8; ++i) t[i] = in[(i + 1) % 8] ^ key.getBuffer()[i % key.getLength()];
        // Going through t lets in and out be the same buffer; writing directly would overwrite
        // in[0] before i = 7 reads it.
        std::memcpy(out, t, 8);
    }
    void _decryptBlock(const LaOctet *in, LaOctet *out) override {
        LaOctet t[8];
        // Mirrors the encryption index for index: in[i] was made from plaintext octet i + 1 and
        // key octet i, so the same XOR goes back to position i + 1.
        for (int i = 0; i < 8; ++i) t[(i + 1) % 8] = in[i] ^ key.getBuffer()[i % key.getLength()];
        std::memcpy(out, t, 8);
    }

    // Totals over the object's life; setting a new key does not reset them, so tests compare
    // running sums.
    int encExpansions = 0, decExpansions = 0, singleExpansions = 0;

protected:
    void _setKey(const LaOctet *k, unsigned int n) override {
        // The check comes before the assignment, so a refused key leaves the old one untouched.
        // Reading k[0] relies on setKey having already turned away lengths below 4.
        if (k[0] == 0xEE) LA_THROW(LaWeakKeyException, "Wykryto słaby lub półsłaby klucz.", "CountingCipher::_setKey");
        key = LaOctMem(k, n);
    }
    // The block functions read key directly, so these hooks have no schedule to build and only
    // record that they were called.
    void _expandEncryptionKey() override { ++encExpansions; }
    void _expandDecryptionKey() override { ++decExpansions; }
    void _expandKey() override { ++singleExpansions; }

private:
    bool separate;
    unsigned int step;
};

// Encrypts exactly one block, so the input must be as long as the cipher's block; the output
// buffer takes its size from it.
Bytes encryptWith(LaBc &cipher, const Bytes &in) {
    Bytes out(in.size());
    cipher.encryptBlock(in.data(), out.data());
    return out;
}

// Cuts out the tail from the last "LINE: " so that two throw sites can be told apart by line
// number. If the marker is absent, rfind gives npos and substr throws std::out_of_range.
std::string lineOf(const std::string &text) { return text.substr(text.rfind("LINE: ")); }

}  // namespace

TEST(LaBc, KeyLengthFailuresCarryTheFourLengths) {
    const Bytes key(64, 0x01);
    struct Case {
        unsigned int octets;
        const char *details;
    };
    // AES takes 16 to 32 octets in steps of 8. So 8 is too short, 40 is too long, and 20 lies in
    // range but leaves 4 when divided by 8.
    const Case cases[] = {
        {8, "OCTETS: 0x00000008\nMIN_OCTETS: 0x00000010\nMAX_OCTETS: 0x00000020\nSTEP_OCTETS: 0x00000008\n"},
        {40, "OCTETS: 0x00000028\nMIN_OCTETS: 0x00000010\nMAX_OCTETS: 0x00000020\nSTEP_OCTETS: 0x00000008\n"},
        {20, "OCTETS: 0x00000014\nMIN_OCTETS: 0x00000010\nMAX_OCTETS: 0x00000020\nSTEP_OCTETS: 0x00000008\n"},
    };
    std::string lines[3];
    for (int i = 0; i < 3; ++i) {
        LaAes aes;
        try {
            aes.setKey(key.data(), cases[i].octets, LA_EXPAND_BOTH);
            ADD_FAILURE() << "accepted " << cases[i].octets << " octets";
        } catch (const LaBadKeyLengthException &e) {
            EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "", SET_KEY, LABC_FILE));
            ASSERT_NE(e.getDetails(), nullptr);
            EXPECT_STREQ(e.getDetails(), cases[i].details);
            lines[i] = lineOf(e.what());
        }
    }
    // Shorter, longer and off-step keys are three distinct sites.
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_NE(lines[1], lines[2]);
    EXPECT_NE(lines[0], lines[2]);

    LaRijndael rijndael(4);
    // The same 20 octets that AES refused are fine here, because Rijndael's step is 4.
    EXPECT_NO_THROW(rijndael.setKey(key.data(), 20, LA_EXPAND_BOTH));
}

TEST(LaBc, StepZeroOrOneAcceptsEveryLengthInRange) {
    const Bytes key(16, 0x21);
    for (unsigned int step : {0u, 1u, 4u}) {
        // Runs from an empty key to one past the maximum. The buffer holds 16 octets, so n = 17
        // has to be refused on its length before the key is copied.
        for (unsigned int n = 0; n <= 17; ++n) {
            CountingCipher c(false, step);
            // The step <= 1 test comes first so that n % step is never evaluated with step 0. With
            // step 4 the accepted lengths are 4, 8, 12 and 16.
            const bool ok = n >= 4 && n <= 16 && (step <= 1 || n % step == 0);
            if (ok) EXPECT_NO_THROW(c.setKey(key.data(), n, LA_EXPAND_BOTH)) << step << " " << n;
            else EXPECT_THROW(c.setKey(key.data(), n, LA_EXPAND_BOTH), LaBadKeyLengthException) << step << " " << n;
        }
    }
}

TEST(LaBc, UseWithoutKeyThrowsNotInit) {
    LaAes aes;
    LaOctet block[16] = {};
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { aes.encryptBlock(block, block); }).c_str(),
                           "LaNotInitException", "Nie wprowadzony klucz.", "LaBc::encryptBlock", LABC_FILE));
    // The missing key must be reported even when the output pointer is null.
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { aes.decryptBlock(block, nullptr); }).c_str(),
                           "LaNotInitException", "Nie wprowadzony klucz.", "LaBc::decryptBlock", LABC_FILE));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { aes.expandKey(LA_EXPAND_BOTH); }).c_str(),
                           "LaNotInitException", "Nie wprowadzony klucz.", "LaBc::expandKey", LABC_FILE));
    // A refused first key leaves the object without a key.
    EXPECT_THROW(aes.setKey(block, 12, LA_EXPAND_BOTH), LaBadKeyLengthException);
    EXPECT_THROW(aes.encryptBlock(block, block), LaNotInitException);
}

TEST(LaBc, SeparateSchedulesAreExpandedOncePerKeyAndOnlyWhenUsed) {
    const Bytes key(8, 0x42);
    LaOctet block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CountingCipher c(true, 4);

    c.setKey(key.data(), 8, LA_EXPAND_BOTH);
    EXPECT_EQ(c.encExpansions, 1);
    EXPECT_EQ(c.decExpansions, 1);
    c.encryptBlock(block, nullptr);
    c.decryptBlock(block, nullptr);
    c.expandKey(LA_EXPAND_BOTH);
    EXPECT_EQ(c.encExpansions, 1);
    EXPECT_EQ(c.decExpansions, 1);

    c.setKey(key.data(), 8, LA_EXPAND_BOTH);  // a new key forces a new expansion
    EXPECT_EQ(c.encExpansions, 2);
    EXPECT_EQ(c.decExpansions, 2);

    // The new key outdates both schedules but only the encryption one is rebuilt: its count goes
    // from 2 to 3 while the decryption count stays at 2 until decryptBlock is called.
    c.setKey(key.data(), 8, LA_EXPAND_ENCRYPT);  // an encrypting user never builds the other
    c.encryptBlock(block, nullptr);
    EXPECT_EQ(c.encExpansions, 3);
    EXPECT_EQ(c.decExpansions, 2);
    c.decryptBlock(block, nullptr);  // built on first use
    EXPECT_EQ(c.decExpansions, 3);

    c.setKey(key.data(), 8, LA_EXPAND_DECRYPT);
    EXPECT_EQ(c.encExpansions, 3);
    EXPECT_EQ(c.decExpansions, 4);

    c.setKey(key.data(), 8, static_cast<LaKeyExpansionOption>(3));  // expands nothing
    EXPECT_EQ(c.encExpansions, 3);
    EXPECT_EQ(c.decExpansions, 4);
    // An unknown option is ignored here as well: the total remains 3 + 4 = 7, and both schedules
    // are still pending from the setKey above.
    c.expandKey(static_cast<LaKeyExpansionOption>(-1));
    EXPECT_EQ(c.encExpansions + c.decExpansions, 7);
    // First use builds each pending schedule, which shows that the unknown option did not leave
    // the old schedules marked as current.
    c.encryptBlock(block, nullptr);
    c.decryptBlock(block, nullptr);
    EXPECT_EQ(c.encExpansions, 4);
    EXPECT_EQ(c.decExpansions, 5);
    EXPECT_EQ(c.singleExpansions, 0);
}

TEST(LaBc, SingleScheduleIsExpandedWhateverTheOption) {
    const Bytes key(8, 0x42);
    LaOctet block[8] = {};
    // Options 3 and 77 name no known choice, yet the one shared schedule must still be built by
    // setKey itself, before any block is processed.
    for (int option : {0, 1, 2, 3, 77}) {
        CountingCipher c(false, 4);
        c.setKey(key.data(), 8, static_cast<LaKeyExpansionOption>(option));
        EXPECT_EQ(c.singleExpansions, 1) << option;
        c.encryptBlock(block, nullptr);
        c.decryptBlock(block, nullptr);
        c.expandKey(LA_EXPAND_BOTH);
        EXPECT_EQ(c.singleExpansions, 1) << option;
        EXPECT_EQ(c.encExpansions + c.decExpansions, 0);
        // A new key rebuilds the shared schedule exactly once, even when only encryption is asked
        // for.
        c.setKey(key.data(), 8, LA_EXPAND_ENCRYPT);
        EXPECT_EQ(c.singleExpansions, 2) << option;
    }
}

TEST(LaBc, RejectedKeyLeavesThePreviousKeyInForce) {
    TestRandom rng;
    // Attaches the seed text to any failure in this test, so that a failing random case can be
    // identified.
    SCOPED_TRACE(rng.seedText());
    const Bytes key = rng.bytes(16), block = rng.bytes(16), bad = rng.bytes(32);
    LaAes aes;
    aes.setKey(key.data(), 16, LA_EXPAND_BOTH);
    const Bytes before = encryptWith(aes, block);
    EXPECT_THROW(aes.setKey(bad.data(), 20, LA_EXPAND_BOTH), LaBadKeyLengthException);
    // bad holds only 32 octets, so this call depends on the length being refused before the key is
    // read.
    EXPECT_THROW(aes.setKey(bad.data(), 33, LA_EXPAND_BOTH), LaBadKeyLengthException);
    EXPECT_EQ(encryptWith(aes, block), before);
    Bytes back(16);
    // Decryption is checked too, since a half-applied key could damage just one of the two
    // directions.
    aes.decryptBlock(before.data(), back.data());
    EXPECT_EQ(back, block);

    // A refusal of the cipher's own check: flags and schedules stay.
    CountingCipher c(true, 4);
    // The weak key has a valid length of 8, so it passes the length check and is refused inside
    // _setKey.
    const Bytes good(8, 0x13), weak(8, 0xEE), b8(block.begin(), block.begin() + 8);
    c.setKey(good.data(), 8, LA_EXPAND_BOTH);
    const Bytes ct = encryptWith(c, b8);
    EXPECT_THROW(c.setKey(weak.data(), 8, LA_EXPAND_BOTH), LaWeakKeyException);
    EXPECT_EQ(encryptWith(c, b8), ct);
    // Still 1 after the second encryption: the refused key did not mark the existing schedules as
    // outdated.
    EXPECT_EQ(c.encExpansions, 1);
    EXPECT_EQ(c.decExpansions, 1);
}

TEST(LaBc, FactoryBuildsTheTabledCiphers) {
    struct Row {
        unsigned int id;
        const char *name;
        unsigned int block, minKey, maxKey, step;
        bool separate;
        const char *der;
    };
    const Row rows[] = {
        {LA_BC_AES, "AES", 16, 16, 32, 8, true, "060728818c71030201"},
        {LA_BC_RIJNDAEL, "RIJNDAEL", 16, 16, 32, 4, true, "0600"},
        {LA_BC_DES, "DES", 8, 8, 8, 0, false, "06052b0e030206"},
        {LA_BC_TDES, "TDES", 8, 24, 24, 0, false, "060728818c71030101"},
        {LA_BC_DES_EEE, "DES-EEE", 8, 24, 24, 0, false, "060a2b0601040181fd590401"},
        {LA_BC_DES_XEEEX, "DES-XEEEX", 8, 40, 40, 0, false, "060a2b0601040181fd590402"},
        {LA_BC_RC2, "RC2", 8, 1, 128, 0, false, "06082a864886f70d0303"},
    };
    for (const Row &row : rows) {
        // The factory hands over a raw pointer, and the unique_ptr takes ownership so that a
        // failed ASSERT does not leak it.
        std::unique_ptr<LaBc> c(laBcCreateObject(row.id));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getId(), row.id);
        EXPECT_STREQ(c->getName(), row.name);
        EXPECT_EQ(c->getBlockOctets(), row.block) << row.name;
        EXPECT_EQ(c->getMinKeyOctets(), row.minKey) << row.name;
        EXPECT_EQ(c->getMaxKeyOctets(), row.maxKey) << row.name;
        EXPECT_EQ(c->getStepKeyOctets(), row.step) << row.name;
        EXPECT_EQ(c->hasSeparateDecryptionKey(), row.separate) << row.name;
        const LaOctet *der = c->getOidDer();
        // DER stores the content length in its second octet, so tag, length and content take 2 +
        // der[1] octets. For "0600" that is 2 octets, and for the AES row 2 + 7 = 9.
        EXPECT_EQ(toHex(der, 2u + der[1]), row.der) << row.name;
        // The two forms of the identifier must agree on being empty: a first arc of 0 goes
        // together with a DER length of 0.
        EXPECT_EQ(c->getOidArcs()[0] == 0, der[1] == 0) << row.name;
        LaOctet block[32] = {};
        EXPECT_THROW(c->encryptBlock(block, nullptr), LaNotInitException) << row.name;
    }
}

TEST(LaBc, ClonesOfKeyedCiphers) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // Full copies encrypt at once; the triple forms need a new key.
    const struct {
        unsigned int id, keyOctets;
        bool keyed;
    } rows[] = {{LA_BC_AES, 32, true},      {LA_BC_RIJNDAEL, 20, true},  {LA_BC_DES, 8, true},
                {LA_BC_TDES, 24, false},    {LA_BC_DES_EEE, 24, false}, {LA_BC_DES_XEEEX, 40, false},
                {LA_BC_RC2, 16, true}};
    for (const auto &row : rows) {
        std::unique_ptr<LaBc> c(laBcCreateObject(row.id));
        Bytes key = rng.bytes(row.keyOctets);
        // Fixing the first octet of the random key also avoids a chance refusal by setKey, which
        // would make the test fail at random.
        key[0] = 0x5B;  // keeps DES clear of its weak keys
        c->setKey(key.data(), row.keyOctets, LA_EXPAND_BOTH);
        const Bytes block = rng.bytes(c->getBlockOctets());
        std::unique_ptr<LaBc> copy(c->clone());
        EXPECT_EQ(copy->getId(), row.id);
        if (row.keyed) {
            EXPECT_EQ(encryptWith(*copy, block), encryptWith(*c, block)) << c->getName();
        } else {
            // The triple forms lose their key on cloning and must say so, rather than encrypt with
            // an unset schedule.
            EXPECT_THROW(encryptWith(*copy, block), LaNotInitException) << c->getName();
            copy->setKey(key.data(), row.keyOctets, LA_EXPAND_BOTH);
            EXPECT_EQ(encryptWith(*copy, block), encryptWith(*c, block)) << c->getName();
        }
    }
}

TEST(LaBc, FactoryRefusesUnknownIdentifiers) {
    for (unsigned int id : {0u, 8u, 0xFFFFFFFFu}) {
        // The delete frees the object should the factory unexpectedly return one instead of
        // throwing.
        const std::string text = thrownText<LaLibNotImplementedException>([&] { delete laBcCreateObject(id); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException", "Nieznany identyfikator.",
                               "laBcCreateObject", LABC_FILE))
            << id;
    }
}

// ---- the default bulk loops (LaRijndael and the toy cipher do not override them) ----

namespace {

// Adds one to the last four octets, read as a big-endian number. The carry moves left only while
// an octet wraps to 0 and is dropped after the fourth, so FF FF FF FF becomes 00 00 00 00 and the
// octet before it stays as it was. The counter needs at least 4 octets.
void incrementLow32(Bytes &counter) {
    for (std::size_t i = counter.size(); i > counter.size() - 4; --i) {
        if (++counter[i - 1] != 0) break;
    }
}

// The cipher must already be keyed. Expected ECB, CBC and counter outputs are built block by block
// with encryptBlock, then compared with the underscore loops, partly in place and partly between
// separate buffers.
void expectDefaultLoops(LaBc &c, TestRandom &rng) {
    const unsigned int b = c.getBlockOctets();
    // Zero blocks must be a harmless call that leaves the IV and counter as they were.
    for (std::size_t blocks : {0u, 1u, 5u, 17u}) {
        SCOPED_TRACE(testing::Message() << c.getName() << " block " << b << ", blocks " << blocks);
        const Bytes data = rng.bytes(b * blocks);
        Bytes ecb(data.size()), ecbBack(data.size()), cbc(data.size()), ctr(data.size());
        Bytes iv = rng.bytes(b), counter = rng.bytes(b);
        counter[b - 5] = 0x7F;
        std::memset(&counter[b - 4], 0xFF, 3);
        // The low 32 bits start at FFFFFFFD, so the fourth block uses 00000000. After 5 blocks
        // they hold 00000002, and after 17 blocks 0000000E.
        counter[b - 1] = 0xFD;  // wraps within the run; octet b - 5 must not change

        Bytes chain = iv, ctrExpected = counter;
        Bytes cbcExpected(data.size()), ctrOut(data.size());
        for (std::size_t i = 0; i < blocks; ++i) {
            Bytes x(data.begin() + b * i, data.begin() + b * (i + 1));
            Bytes e(b);
            c.encryptBlock(x.data(), e.data());
            std::memcpy(&ecb[b * i], e.data(), b);
            // This must follow the ECB step, which needs x as plain data. chain holds the IV for
            // the first block and the previous ciphertext after that.
            for (unsigned int k = 0; k < b; ++k) x[k] ^= chain[k];
            c.encryptBlock(x.data(), chain.data());
            std::memcpy(&cbcExpected[b * i], chain.data(), b);
            // e can be reused for the keystream because its ECB content was already copied out.
            // The counter is encrypted first and incremented afterwards, so block 0 uses the
            // starting value.
            c.encryptBlock(ctrExpected.data(), e.data());
            for (unsigned int k = 0; k < b; ++k) ctrOut[b * i + k] = data[b * i + k] ^ e[k];
            incrementLow32(ctrExpected);
        }

        Bytes out(data.size());
        c._encryptBlocks(data.data(), out.data(), blocks);
        EXPECT_EQ(out, ecb);
        // Input and output are the same buffer, so this also checks in-place decryption.
        c._decryptBlocks(out.data(), out.data(), blocks);
        EXPECT_EQ(out, data);
        Bytes ivWork = iv;
        // out is refilled because the next call encrypts in place.
        out = data;
        c._cbcEncryptBlocks(ivWork.data(), out.data(), out.data(), blocks);
        EXPECT_EQ(out, cbcExpected);
        // The loop must leave the last ciphertext block in the IV buffer, so that a following call
        // can continue the chain.
        EXPECT_EQ(ivWork, blocks ? chain : iv);
        Bytes counterWork = counter;
        c._ctr32EncryptBlocks(counterWork.data(), data.data(), out.data(), blocks);
        EXPECT_EQ(out, ctrOut);
        // The counter must be left at the next unused value, so that a later call does not repeat
        // keystream.
        EXPECT_EQ(counterWork, ctrExpected);
        // Catches a carry running beyond the low 32 bits, which would turn 7F into 80.
        EXPECT_EQ(counterWork[b - 5], 0x7F);
    }
}

}  // namespace

TEST(LaBc, DefaultBulkLoopsFollowTheirContracts) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes key = rng.bytes(32);
    LaRijndael r4(4), r8(8);
    // Both schedules are built up front, because the helper goes on to call the underscore loops
    // directly instead of the checked single-block methods.
    r4.setKey(key.data(), 16, LA_EXPAND_BOTH);
    r8.setKey(key.data(), 24, LA_EXPAND_BOTH);
    CountingCipher toy(true, 4);
    toy.setKey(key.data(), 12, LA_EXPAND_BOTH);
    expectDefaultLoops(r4, rng);
    expectDefaultLoops(r8, rng);
    expectDefaultLoops(toy, rng);
}
