/*
 * Checks single DES and the triple forms TDES, DES-EEE and DES-XEEEX through the LaBc interface,
 * together with the free functions for weak keys, parity and the key schedule. Known answers fix
 * single DES, and the triple forms are then compared with chains of single DES operations. OpenSSL
 * is a second reference for DES and TDES. The helpers work block by block with no chaining or
 * padding. Key checks are treated as rules about state: a refused key must leave the previous one
 * working, which the tests show by encrypting again after the refusal.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lasym/des_kernel.h"
#include "lasym/labc.h"
#include "lasym/lades.h"
#include "lasym/ladeseee.h"
#include "lasym/ladesxeeex.h"
#include "lasym/latdes.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

// The same reason text is expected from single DES and from the triple forms; only the function
// and source path differ between them.
const char *const WEAK_REASON = "Wykryto słaby lub półsłaby klucz.";

// The 4 weak and 12 semi-weak keys (semi-weak ones in their pairs).
const char *const WEAK_KEYS[16] = {
    "0101010101010101", "fefefefefefefefe", "e0e0e0e0f1f1f1f1", "1f1f1f1f0e0e0e0e",
    "011f011f010e010e", "1f011f010e010e01", "01e001e001f101f1", "e001e001f101f101",
    "01fe01fe01fe01fe", "fe01fe01fe01fe01", "1fe01fe00ef10ef1", "e01fe01ff10ef10e",
    "1ffe1ffe0efe0efe", "fe1ffe1ffe0efe0e", "e0fee0fef1fef1fe", "fee0fee0fef1fef1"};

// Treats every block on its own, as ECB without padding does. The input must be whole blocks,
// because the loop passes a full block at each offset. The cipher must already have a key.
Bytes encrypt(LaBc &cipher, const Bytes &in) {
    Bytes out(in.size());
    const unsigned int b = cipher.getBlockOctets();
    for (std::size_t i = 0; i < in.size(); i += b) cipher.encryptBlock(in.data() + i, out.data() + i);
    return out;
}

// The inverse walk, under the same whole-block condition. It runs on the object that encrypted,
// with no new key in between.
Bytes decrypt(LaBc &cipher, const Bytes &in) {
    Bytes out(in.size());
    const unsigned int b = cipher.getBlockOctets();
    for (std::size_t i = 0; i < in.size(); i += b) cipher.decryptBlock(in.data() + i, out.data() + i);
    return out;
}

// Asks for both directions at once, so that one keyed object can go through encrypt and decrypt in
// turn.
void setKey(LaBc &cipher, const Bytes &key) {
    cipher.setKey(key.data(), static_cast<unsigned int>(key.size()), LA_EXPAND_BOTH);
}

// Works on a copy, so both arguments stay as they were. Nested calls build the 40-octet DES-XEEEX
// key from its whitening blocks and DES keys.
Bytes concat(const Bytes &a, const Bytes &b) {
    Bytes r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

// Three copies of an 8-octet key give a 24-octet key whose three DES keys are equal.
Bytes repeat(const Bytes &k, int times) {
    Bytes r;
    for (int i = 0; i < times; ++i) r.insert(r.end(), k.begin(), k.end());
    return r;
}

// A random key whose 8-octet parts are not weak.
Bytes randomKey(TestRandom &rng, std::size_t octets) {
    // Draws again until no 8-octet part is weak, because the ciphers refuse such keys by default.
    // octets / 8 is the number of parts, so octets should be a multiple of 8. For a 40-octet key
    // this also filters the whitening blocks, which is stricter than DES-XEEEX itself.
    for (;;) {
        Bytes k = rng.bytes(octets);
        if (!laDesIsWeakKey(k.data(), static_cast<unsigned int>(octets / 8))) return k;
    }
}

}  // namespace

// Known answers: FIPS 81 (ECB of "Now is the time for all "), the textbook
// key 133457799BBCDFF1, and the SP 800-17 variable-plaintext and
// variable-key tables (their key 0101010101010101 is weak, so the check is off).
TEST(LaDes, KnownAnswers) {
    struct Case {
        const char *key, *plain, *cipher;
        bool weakKey;
    } const cases[] = {
        {"0123456789abcdef", "4e6f77206973207468652074696d6520666f7220616c6c20",
         "3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53", false},
        {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405", false},
        {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900", true},
        {"0101010101010101", "4000000000000000", "dd7f121ca5015619", true},
        {"0101010101010101", "2000000000000000", "2e8653104f3834ea", true},
        {"8001010101010101", "0000000000000000", "95a8d72813daa94d", false},
        {"4001010101010101", "0000000000000000", "0eec1487dd8c26d5", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // A new object per case keeps a switched-off check from reaching the next one.
        LaDes des;
        // Has to come before setKey, since that is where the key is tested.
        des.setCheckWeakKeys(!c.weakKey);
        setKey(des, fromHex(c.key));
        EXPECT_EQ(toHex(encrypt(des, fromHex(c.plain))), c.cipher);
        EXPECT_EQ(toHex(decrypt(des, fromHex(c.cipher))), c.plain);
    }
}

TEST(LaDes, InPlaceBlockOperations) {
    LaDes des;
    setKey(des, fromHex("133457799bbcdff1"));
    Bytes block = fromHex("0123456789abcdef");
    // A null output means in place: the result replaces the input. The decryption below does the
    // same by naming the buffer twice.
    des.encryptBlock(block.data(), nullptr);
    EXPECT_EQ(toHex(block), "85e813540f0ab405");
    des.decryptBlock(block.data(), block.data());
    EXPECT_EQ(toHex(block), "0123456789abcdef");
}

// The SP 800-67 example of triple DES with three keys.
TEST(LaTdes, KnownAnswer) {
    LaTdes tdes;
    // The key is the three DES keys in order, 8 octets each, and the plaintext is three blocks
    // that do not influence each other.
    setKey(tdes, fromHex("0123456789abcdef23456789abcdef01456789abcdef0123"));
    const Bytes p = fromHex("54686520717566636b2062726f776e20666f78206a756d70");
    EXPECT_EQ(toHex(encrypt(tdes, p)), "a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900");
    EXPECT_EQ(decrypt(tdes, fromHex("a826fd8ce53b855fcce21c8112256fe668d5c05dd9b6b900")), p);
}

// Each triple form against its definition built from single DES, on random
// keys and blocks; TDES also against OpenSSL's DES-EDE3.
TEST(LaDesTripleForms, MatchTheirDefinitionsOverSingleDes) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int iteration = 0; iteration < 50; ++iteration) {
        const Bytes x1 = rng.bytes(8), x2 = rng.bytes(8);
        const Bytes k = randomKey(rng, 24);
        // Splits the key in the order in which the triple forms apply its parts when encrypting.
        const Bytes k1(k.begin(), k.begin() + 8), k2(k.begin() + 8, k.begin() + 16), k3(k.begin() + 16, k.end());
        const Bytes p = rng.bytes(8);
        LaDes d1, d2, d3;
        setKey(d1, k1);
        setKey(d2, k2);
        setKey(d3, k3);

        LaTdes tdes;
        setKey(tdes, k);
        // Read from the inside out: encrypt under k1, decrypt under k2, encrypt under k3.
        const Bytes ede = encrypt(d3, decrypt(d2, encrypt(d1, p)));
        EXPECT_EQ(encrypt(tdes, p), ede);
        EXPECT_EQ(decrypt(tdes, ede), p);
        // Compares the chain itself with OpenSSL, so a mistake in single DES that appears on both
        // sides of the checks above would still be found. The last two arguments ask for
        // encryption without padding, so one block gives one block.
        EXPECT_EQ(ede, orvalis::test::cipher("DES-EDE3", k, {}, p, true, false));

        LaDesEee eee;
        setKey(eee, k);
        // Here all three stages encrypt, so decryption has to undo k3 first and k1 last.
        const Bytes e3 = encrypt(d3, encrypt(d2, encrypt(d1, p)));
        EXPECT_EQ(encrypt(eee, p), e3);
        EXPECT_EQ(decrypt(eee, e3), p);

        LaDesXeeex xeeex;
        // Octets 0 to 7 whiten the input, 8 to 31 are the three DES keys, and 32 to 39 whiten the
        // output.
        setKey(xeeex, concat(concat(x1, k), x2));
        Bytes whitened = p;
        for (int i = 0; i < 8; ++i) whitened[i] ^= x1[i];
        // The DES-EEE object already holds k and has just been matched with single DES, so only
        // the two XOR steps are new in this comparison.
        Bytes expected = encrypt(eee, whitened);
        for (int i = 0; i < 8; ++i) expected[i] ^= x2[i];
        EXPECT_EQ(encrypt(xeeex, p), expected);
        EXPECT_EQ(decrypt(xeeex, expected), p);
    }
}

// With equal keys, the decryption in the middle of TDES undoes the first encryption and one DES
// encryption remains. DES-EEE has nothing that cancels and stays a threefold encryption. Whitening
// with zero octets changes nothing, so DES-XEEEX then equals DES-EEE.
TEST(LaDesTripleForms, DegenerateKeys) {
    const Bytes k = fromHex("133457799bbcdff1");
    const Bytes p = fromHex("0123456789abcdef");
    LaDes des;
    setKey(des, k);
    LaTdes tdes;
    setKey(tdes, repeat(k, 3));
    EXPECT_EQ(encrypt(tdes, p), encrypt(des, p));
    LaDesEee eee;
    setKey(eee, repeat(k, 3));
    EXPECT_EQ(encrypt(eee, p), encrypt(des, encrypt(des, encrypt(des, p))));
    LaDesXeeex xeeex;
    setKey(xeeex, concat(concat(Bytes(8, 0), repeat(k, 3)), Bytes(8, 0)));
    EXPECT_EQ(encrypt(xeeex, p), encrypt(eee, p));
}

// The list itself: a weak key is its own inverse, and each semi-weak key
// undoes its partner.
TEST(LaDesWeakKeys, ListedKeysAreWeakOrSemiWeakPairs) {
    const Bytes p = fromHex("0123456789abcdef");
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(WEAK_KEYS[i]);
        // The first four entries are their own partners. After them the pairs stand side by side
        // with the even index first, so 4 goes with 5 and 5 with 4.
        const int partner = i < 4 ? i : (i % 2 == 0 ? i + 1 : i - 1);
        LaDes a, b;
        // With the check on, setKey would refuse every key of the list.
        a.setCheckWeakKeys(false);
        b.setCheckWeakKeys(false);
        setKey(a, fromHex(WEAK_KEYS[i]));
        setKey(b, fromHex(WEAK_KEYS[partner]));
        EXPECT_EQ(encrypt(a, encrypt(b, p)), p);
        // The second argument counts 8-octet keys, not octets.
        EXPECT_TRUE(laDesIsWeakKey(fromHex(WEAK_KEYS[i]).data(), 1));
    }
}

// Every listed key with every combination of flipped parity bits is refused
// and leaves the previous key in force.
TEST(LaDesWeakKeys, SingleDesRefusesThemWhateverTheParityBits) {
    const Bytes good = fromHex("133457799bbcdff1");
    const Bytes p = fromHex("0123456789abcdef");
    LaDes des;
    setKey(des, good);
    for (const char *hex : WEAK_KEYS) {
        for (unsigned int flips = 0; flips < 256; ++flips) {
            Bytes k = fromHex(hex);
            // Bit i of flips toggles the lowest bit of octet i, so flips = 5 changes octets 0 and
            // 2. The 256 values cover every combination.
            for (int i = 0; i < 8; ++i) k[i] ^= (flips >> i) & 1;
            const std::string text = thrownText<LaWeakKeyException>([&] { setKey(des, k); });
            ASSERT_TRUE(isSiteText(text.c_str(), "LaWeakKeyException", WEAK_REASON, "LaDes::_setKey",
                                   "libalispp/lasym/lades.cpp"))
                << hex << " flips " << flips;
        }
    }
    // The known answer of the first key must still come out after 16 * 256 = 4096 refusals.
    // Overwriting the schedule before testing the key would break this.
    EXPECT_EQ(toHex(encrypt(des, p)), "85e813540f0ab405");
}

TEST(LaDesWeakKeys, TripleFormsRefuseThemInEveryPosition) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    struct Form {
        std::unique_ptr<LaBc> cipher;
        // Offset of the first DES key within the whole key: 8 for DES-XEEEX, where a whitening
        // block comes first.
        unsigned int desKeysAt;
        const char *function, *file;
    };
    Form forms[] = {
        {std::make_unique<LaTdes>(), 0, "LaTdes::_setKey", "libalispp/lasym/latdes.cpp"},
        {std::make_unique<LaDesEee>(), 0, "LaDesEee::_setKey", "libalispp/lasym/ladeseee.cpp"},
        {std::make_unique<LaDesXeeex>(), 8, "LaDesXeeex::_setKey", "libalispp/lasym/ladesxeeex.cpp"},
    };
    for (Form &f : forms) {
        SCOPED_TRACE(f.function);
        // These ciphers have a single key length, so the minimum is also the full length: 24 or 40
        // octets.
        const unsigned int octets = f.cipher->getMinKeyOctets();
        const Bytes good = randomKey(rng, octets);
        setKey(*f.cipher, good);
        const Bytes p = rng.bytes(8);
        const Bytes c = encrypt(*f.cipher, p);
        for (const char *hex : WEAK_KEYS) {
            for (unsigned int position = 0; position < 3; ++position) {
                Bytes k = good;
                const Bytes weak = fromHex(hex);
                // Replaces just one DES key of a good key. For DES-XEEEX, position 2 starts at 8 +
                // 8 * 2 = 24 and ends at octet 31, right before the second whitening block.
                std::memcpy(k.data() + f.desKeysAt + 8 * position, weak.data(), 8);
                k[f.desKeysAt + 8 * position] ^= 1;  // a parity bit does not hide it
                const std::string text = thrownText<LaWeakKeyException>([&] { setKey(*f.cipher, k); });
                ASSERT_TRUE(isSiteText(text.c_str(), "LaWeakKeyException", WEAK_REASON, f.function, f.file))
                    << hex << " at " << position;
            }
        }
        // c was made before the refusals, so equality shows that none of them disturbed the key in
        // force.
        EXPECT_EQ(encrypt(*f.cipher, p), c);
    }
    // The whitening blocks of DES-XEEEX are not checked.
    LaDesXeeex xeeex;
    // The weak values fill octets 0 to 7 and 32 to 39 around three ordinary DES keys.
    Bytes k = concat(concat(fromHex(WEAK_KEYS[0]), randomKey(rng, 24)), fromHex(WEAK_KEYS[1]));
    EXPECT_NO_THROW(setKey(xeeex, k));
}

// Each part is tested for weakness by itself and the parts are not compared with each other, so a
// triple key that amounts to single DES is still taken.
TEST(LaDesWeakKeys, EqualPartsAreAccepted) {
    const Bytes k = fromHex("133457799bbcdff1");
    LaTdes tdes;
    EXPECT_NO_THROW(setKey(tdes, repeat(k, 3)));
    LaDesEee eee;
    EXPECT_NO_THROW(setKey(eee, repeat(k, 3)));
}

// The switch belongs to the object, so each cipher needs its own call. In the triple case all
// three parts are listed keys at once.
TEST(LaDesWeakKeys, CheckCanBeSwitchedOff) {
    LaDes des;
    des.setCheckWeakKeys(false);
    EXPECT_NO_THROW(setKey(des, fromHex(WEAK_KEYS[2])));
    LaTdes tdes;
    tdes.setCheckWeakKeys(false);
    EXPECT_NO_THROW(setKey(tdes, repeat(fromHex(WEAK_KEYS[5]), 3)));
}

TEST(LaDesParity, CheckedOnlyWhenSwitchedOn) {
    const Bytes even = fromHex("123456789abcdeff");  // every octet even
    LaDes des;
    EXPECT_NO_THROW(setKey(des, even));
    // Kept as the reference for the two comparisons below, one after the refused key and one after
    // the parity has been corrected.
    const Bytes c = encrypt(des, fromHex("0123456789abcdef"));

    des.setCheckParity(true);
    const std::string text = thrownText<LaInvalidKeyException>([&] { setKey(des, even); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaInvalidKeyException", "Wykryto klucz o niewłaściwej parzystości.",
                           "LaDes::_setKey", "libalispp/lasym/lades.cpp"));
    EXPECT_EQ(encrypt(des, fromHex("0123456789abcdef")), c);

    Bytes odd = even;
    // Touches only the lowest bit of an octet with even parity: 0x12 has two one bits and becomes
    // 0x13 with three. The other seven bits stay as they are.
    laDesSetOddParity(odd.data(), 1);
    EXPECT_NO_THROW(setKey(des, odd));
    // The parity bits do not take part in the cipher.
    EXPECT_EQ(encrypt(des, fromHex("0123456789abcdef")), c);

    // The weak-key test comes first.
    Bytes weakEven = fromHex(WEAK_KEYS[0]);
    // Turning 0x01 into 0x00 gives the octet even parity and leaves the key weak. Both tests would
    // refuse it, so the exception type tells which one ran first.
    weakEven[0] = 0;
    thrownText<LaWeakKeyException>([&] { setKey(des, weakEven); });

    // The triple forms do not check parity.
    LaTdes tdes;
    tdes.setCheckParity(true);
    // The first 8 octets are the even-parity key from above, which single DES has just refused.
    EXPECT_NO_THROW(setKey(tdes, fromHex("123456789abcdeff02468ace13579bdf2468ace013579bdf")));
}

TEST(LaDesParity, FreeFunctions) {
    Bytes k = fromHex("0100000000000000" "fffefdfcfbfaf9f8");
    // The count 2 covers both keys. 0x00 becomes 0x01 and 0xff becomes 0xfe, while 0xfe already
    // has odd parity and stays.
    laDesSetOddParity(k.data(), 2);
    EXPECT_EQ(toHex(k), "0101010101010101fefefdfdfbfbf8f8");
    EXPECT_TRUE(laDesHasOddParity(k.data(), 2));
    // Octet 15 belongs to the second key, so the first key alone still passes while the two
    // together do not.
    k[15] ^= 1;
    EXPECT_TRUE(laDesHasOddParity(k.data(), 1));
    EXPECT_FALSE(laDesHasOddParity(k.data(), 2));
    EXPECT_FALSE(laDesIsWeakKey(fromHex("133457799bbcdff1").data(), 1));
    // The second key is a listed weak key with its last parity bit changed. It is found only if
    // the count includes it.
    const Bytes twoKeys = fromHex("133457799bbcdff1" "1f1f1f1f0e0e0e0f");
    EXPECT_TRUE(laDesIsWeakKey(twoKeys.data(), 2));
    EXPECT_FALSE(laDesIsWeakKey(twoKeys.data(), 1));
}

TEST(LaDesFamily, Descriptions) {
    struct Case {
        std::unique_ptr<LaBc> cipher;
        unsigned int id;
        const char *name;
        unsigned int keyOctets;
        const char *der;
        std::vector<std::uint32_t> arcs;
    } cases[] = {
        {std::make_unique<LaDes>(), 3, "DES", 8, "06052b0e030206", {1, 3, 14, 3, 2, 6}},
        {std::make_unique<LaTdes>(), 4, "TDES", 24, "060728818c71030101", {1, 0, 18033, 3, 1, 1}},
        {std::make_unique<LaDesEee>(), 5, "DES-EEE", 24, "060a2b0601040181fd590401", {1, 3, 6, 1, 4, 1, 32473, 4, 1}},
        {std::make_unique<LaDesXeeex>(), 6, "DES-XEEEX", 40, "060a2b0601040181fd590402", {1, 3, 6, 1, 4, 1, 32473, 4, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.cipher->getId(), c.id);
        EXPECT_STREQ(c.cipher->getName(), c.name);
        EXPECT_EQ(c.cipher->getBlockOctets(), 8u);
        EXPECT_EQ(c.cipher->getMinKeyOctets(), c.keyOctets);
        EXPECT_EQ(c.cipher->getMaxKeyOctets(), c.keyOctets);
        // A step of 0 goes with equal minimum and maximum: there is one key length only.
        EXPECT_EQ(c.cipher->getStepKeyOctets(), 0u);
        EXPECT_FALSE(c.cipher->hasSeparateDecryptionKey());
        const LaOctet *der = c.cipher->getOidDer();
        // der[1] is the DER length octet, and 2 more stand for the tag and that octet itself. For
        // DES this is 5 + 2 = 7 octets.
        EXPECT_EQ(toHex(der, der[1] + 2u), c.der);
        const std::uint32_t *arcs = c.cipher->getOidArcs();
        // arcs[0] holds the number of arcs, which begin right behind it.
        EXPECT_EQ(std::vector<std::uint32_t>(arcs + 1, arcs + 1 + arcs[0]), c.arcs);
    }
}

TEST(LaDesFamily, WrongKeyLengthsFailInLaBc) {
    LaTdes tdes;
    // Two DES keys' worth of octets, whereas LaTdes takes 24 only. The refusal is reported by
    // LaBc::setKey, the common entry point, and not by the _setKey of the class.
    const Bytes k(16, 0x23);
    try {
        setKey(tdes, k);
        FAIL() << "16-octet key accepted";
    } catch (const LaBadKeyLengthException &e) {
        EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "",
                               "void LaBc::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets, "
                               "LaKeyExpansionOption expOption)",
                               "libalispp/lasym/labc.cpp"));
        // In hexadecimal: 0x10 is the 16 octets given, and 0x18 is 24 as both limits.
        EXPECT_STREQ(e.getDetails(),
                     "OCTETS: 0x00000010\nMIN_OCTETS: 0x00000018\nMAX_OCTETS: 0x00000018\nSTEP_OCTETS: 0x00000000\n");
    }
}

TEST(LaDesFamily, ClonesOfSingleDesKeepTheKeyTripleFormsDoNot) {
    const Bytes p = fromHex("0123456789abcdef");
    LaDes des;
    setKey(des, fromHex("133457799bbcdff1"));
    std::unique_ptr<LaBc> desClone(des.clone());
    EXPECT_EQ(toHex(encrypt(*desClone, p)), "85e813540f0ab405");

    LaTdes tdes;
    LaDesEee eee;
    LaDesXeeex xeeex;
    for (LaBc *c : {static_cast<LaBc *>(&tdes), static_cast<LaBc *>(&eee), static_cast<LaBc *>(&xeeex)}) {
        SCOPED_TRACE(c->getName());
        // 40 octets, enough for DES-XEEEX; the two 24-octet ciphers take the first three parts.
        const Bytes k = fromHex("133457799bbcdff10123456789abcdef23456789abcdef01456789abcdef012389abcdef01234567");
        setKey(*c, Bytes(k.begin(), k.begin() + c->getMinKeyOctets()));
        std::unique_ptr<LaBc> clone(c->clone());
        EXPECT_EQ(clone->getId(), c->getId());
        LaOctet block[8] = {};
        // The block must be writable, since a null output would put the result there. The clone
        // has no key, so the call must throw instead.
        const std::string text = thrownText<LaNotInitException>([&] { clone->encryptBlock(block, nullptr); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "Nie wprowadzony klucz.", "LaBc::encryptBlock",
                               "libalispp/lasym/labc.cpp"));
    }
}

TEST(LaDesKernel, ScheduleReversalTurnsEncryptionIntoDecryption) {
    std::uint32_t schedule[LA_DES_SCHEDULE_WORDS];
    const Bytes k = fromHex("133457799bbcdff1");
    laDesKeySchedule(k.data(), schedule);
    // DES decryption runs the same rounds with the round keys in reverse order, so the call below
    // recovers the plaintext from the reversed schedule.
    laDesReverseSchedule(schedule);
    LaOctet out[8];
    const Bytes c = fromHex("85e813540f0ab405");
    laDesCrypt(schedule, 1, false, c.data(), out);
    EXPECT_EQ(toHex(out, 8), "0123456789abcdef");
}

TEST(LaDes, AgreesWithOpenSsl) {
    // Single DES may be missing from an OpenSSL build or its loaded providers, so the test is
    // skipped then and does not fail.
    if (!orvalis::test::opensslHas("DES-ECB")) GTEST_SKIP() << "OpenSSL without single DES (legacy provider)";
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int i = 0; i < 200; ++i) {
        const Bytes k = randomKey(rng, 8);
        // Whole blocks only, since neither the helper nor this oracle call pads: a draw of 3 gives
        // 24 octets.
        const Bytes p = rng.bytes(8 * rng.uniform(1, 4));
        LaDes des;
        setKey(des, k);
        const Bytes c = encrypt(des, p);
        ASSERT_EQ(c, orvalis::test::cipher("DES-ECB", k, {}, p, true, false)) << toHex(k);
        ASSERT_EQ(decrypt(des, c), p);
    }
}
