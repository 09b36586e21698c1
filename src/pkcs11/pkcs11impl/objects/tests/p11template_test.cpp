/*
 * Checks the free functions that work on raw attribute arrays: typed getters, key type and class
 * patterns, template matching, value copying, buffer allocation and the repair of text fields. The
 * tests share no state; each builds its arrays with TestTemplate or runs a table of inputs and
 * expected results. Buffer handling is the one place where calls depend on order, because the
 * release step needs a snapshot taken before the allocation.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "p11_test_template.h"
#include "p11template.h"

namespace {

TEST(P11TemplateTest, TypedGettersTakeTheFirstEntryAndCheckLengths) {
    unsigned char eight[8] = {};
    TestTemplate t;
    // CKA_CLASS appears twice with different values; the getter must return the first,
    // CKO_PRIVATE_KEY, without reporting the conflict.
    t.ulong(CKA_CLASS, CKO_PRIVATE_KEY).ulong(CKA_CLASS, CKO_DATA).boolean(CKA_TOKEN, true);
    // Malformed entries: four bytes for a CK_ULONG, a null pointer with a correct length, and two
    // bytes for a boolean.
    t.raw(CKA_KEY_TYPE, eight, 4).entry(CKA_PRIVATE, nullptr, 1).raw(CKA_SENSITIVE, eight, 2);
    t.entry(CKA_CERTIFICATE_TYPE, nullptr, sizeof(CK_ULONG));

    CK_ULONG value = 7;
    EXPECT_EQ(GetTemplateClass(t.data(), t.count(), &value), CKR_OK);
    EXPECT_EQ(value, CKO_PRIVATE_KEY);
    EXPECT_EQ(GetTemplateKeyType(t.data(), t.count(), &value), CKR_ATTRIBUTE_VALUE_INVALID);
    // The output is written on failure too: a malformed entry gives the unavailable marker and a
    // missing one gives 0. Callers must check the return code, since 0 can also be a real value.
    EXPECT_EQ(value, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(GetTemplateCertificateType(t.data(), t.count(), &value), CKR_ATTRIBUTE_VALUE_INVALID);
    EXPECT_EQ(GetTemplateUlong(t.data(), t.count(), CKA_VALUE_LEN, &value), CKR_ATTRIBUTE_NOT_FOUND);
    EXPECT_EQ(value, 0u);

    CK_BBOOL b = 5;
    EXPECT_EQ(GetTemplateBool(t.data(), t.count(), CKA_TOKEN, &b), CKR_OK);
    EXPECT_EQ(b, CK_TRUE);
    EXPECT_EQ(GetTemplateBool(t.data(), t.count(), CKA_PRIVATE, &b), CKR_ATTRIBUTE_VALUE_INVALID);
    // Stricter than the boolean rule of stored objects: two bytes are refused here, and the output
    // becomes CK_FALSE.
    EXPECT_EQ(GetTemplateBool(t.data(), t.count(), CKA_SENSITIVE, &b), CKR_ATTRIBUTE_VALUE_INVALID);
    EXPECT_EQ(b, CK_FALSE);
    EXPECT_EQ(GetTemplateBool(t.data(), t.count(), CKA_SIGN, &b), CKR_ATTRIBUTE_NOT_FOUND);
    EXPECT_EQ(GetTemplateClass(nullptr, 0, &value), CKR_ATTRIBUTE_NOT_FOUND);

    CK_ULONG index = 0;
    EXPECT_TRUE(FindTemplateAttribute(t.data(), t.count(), CKA_TOKEN, &index));
    // The two class entries take positions 0 and 1, so the token entry is at 2.
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(HasTemplateAttribute(t.data(), t.count(), CKA_LABEL));
}

// Being private takes a first CKA_PRIVATE entry whose byte is exactly 1. The value 2 does not
// count, although a stored object would read it as true, and a null pointer counts as not private.
TEST(P11TemplateTest, PrivateTemplateNeedsFirstByteOne) {
    unsigned char two = 2;
    struct Case {
        TestTemplate t;
        bool expected = false;
    } cases[3];
    cases[0].t.boolean(CKA_PRIVATE, true).boolean(CKA_PRIVATE, false);
    cases[0].expected = true;
    cases[1].t.raw(CKA_PRIVATE, &two, 1);
    cases[2].t.entry(CKA_PRIVATE, nullptr, 1);
    for (auto &c : cases)
        EXPECT_EQ(IsPrivateTemplate(c.t.data(), c.t.count()), c.expected);
}

TEST(P11TemplateTest, KeyTypeMatchTable) {
    // The first column may be a pattern such as CKK_ANY_SECRET. The relation is not symmetric:
    // CKK_ANY accepts CKK_RSA but not the unavailable marker, which matches only itself in these
    // rows. The found side can be a pattern too, as CKK_DES3 against CKK_ANY_3DES shows.
    struct Case {
        CK_KEY_TYPE wanted, found;
        bool expected;
    } cases[] = {
        {CKK_ANY_SECRET, CKK_AES, true},
        {CKK_ANY_SECRET, CKK_SEED, false},
        {CKK_ANY_SECRET, CKK_ACTI, true},
        {CKK_ANY_SECRET, CKK_CAMELLIA, true},
        {CKK_ANY_SECRET, CKK_SECURID, false},
        {CKK_DES3, CKK_ANY_3DES, true},
        {CKK_DES, CKK_ANY_3DES, false},
        {CKK_ANY_DES, CKK_DES, true},
        {CKK_ANY, CKK_RSA, true},
        {CKK_ANY, CK_UNAVAILABLE_INFORMATION, false},
        {CK_UNAVAILABLE_INFORMATION, CK_UNAVAILABLE_INFORMATION, true},
        {CK_UNAVAILABLE_INFORMATION, CKK_RSA, false},
        {CKK_RSA, CK_UNAVAILABLE_INFORMATION, false},
        {CKK_ANY_ASSYMETRIC, 0xCE534351UL, true},
        {CKK_ANY_ASSYMETRIC, CKK_KEA, true},
        {CKK_ANY_ASSYMETRIC, CKK_GENERIC_SECRET, false},
        {CKK_ANY_OTP, CKK_HOTP, true},
        {CKK_ANY_DSA_OR_KEA, CKK_KEA, true},
        {CKK_ANY_DSA_OR_KEA, CKK_RSA, false},
        {CKK_ANY_SKIPJACK_BATON_JUNIPER, CKK_BATON, true},
        {CKK_GENERIC_OR_GOST28147, CKK_GOST28147, true},
        {CKK_GENERIC_OR_GOST28147, CKK_AES, false},
        {CKK_RSA, CKK_RSA, true},
        {CKK_RSA, CKK_DSA, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyTypeMatches(c.wanted, c.found), c.expected) << std::hex << c.wanted << " " << c.found;
}

TEST(P11TemplateTest, ClassMatchTable) {
    // Patterns can meet patterns: CKO_ANY_KEY accepts CKO_ANY_KEY_PAIR. A pair covers public keys
    // but not secret keys, and CKO_NONE_YET is an ordinary value here, not a wildcard.
    struct Case {
        CK_OBJECT_CLASS wanted, found;
        bool expected;
    } cases[] = {
        {CKO_ANY, CKO_MECHANISM, true},
        {CKO_ANY_KEY, CKO_DATA, false},
        {CKO_ANY_KEY, CKO_OTP_KEY, true},
        {CKO_ANY_KEY, CKO_DOMAIN_PARAMETERS, true},
        {CKO_ANY_KEY, CKO_ANY_KEY_PAIR, true},
        {CKO_ANY_KEY_PAIR, CKO_SECRET_KEY, false},
        {CKO_ANY_KEY_PAIR, CKO_PUBLIC_KEY, true},
        {CKO_NONE_YET, CKO_NONE_YET, true},
        {CKO_NONE_YET, CKO_DATA, false},
        {CKO_DATA, CKO_DATA, true},
        {CKO_DATA, CKO_CERTIFICATE, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClassMatches(c.wanted, c.found), c.expected) << std::hex << c.wanted << " " << c.found;
}

TEST(P11TemplateTest, CommonAttributesByVersion) {
    EXPECT_TRUE(IsCommonAttribute(CKA_LABEL, DefaultObjectVersion()));
    EXPECT_FALSE(IsCommonAttribute(CKA_COPYABLE, DefaultObjectVersion()));
    // One below 0x21E, to pin the exact version at which CKA_COPYABLE becomes common.
    EXPECT_FALSE(IsCommonAttribute(CKA_COPYABLE, 0x21D));
    EXPECT_TRUE(IsCommonAttribute(CKA_COPYABLE, P11_VERSION_2_30));
    EXPECT_FALSE(IsCommonAttribute(CKA_ID, P11_VERSION_NEWEST));
    EXPECT_EQ(DefaultObjectVersion(), 0x20Cu);
}

TEST(P11TemplateTest, MatchIgnoresAttributesTheObjectLacks) {
    TestTemplate object;
    object.ulong(CKA_CLASS, CKO_DATA).bytes(CKA_LABEL, "abc");
    TestTemplate hit, miss, shorter;
    // The object has no CKA_ID, so that entry is skipped and the label alone decides. This differs
    // from the Match method of an object, which reports an unknown type as an error.
    hit.bytes(CKA_LABEL, "abc").bytes(CKA_ID, "zz");
    miss.bytes(CKA_LABEL, "abd");
    // A prefix is not a match: "ab" against "abc" fails on the length.
    shorter.bytes(CKA_LABEL, "ab");
    EXPECT_TRUE(MatchTemplate(hit.data(), hit.count(), object.data(), object.count()));
    EXPECT_FALSE(MatchTemplate(miss.data(), miss.count(), object.data(), object.count()));
    EXPECT_FALSE(MatchTemplate(shorter.data(), shorter.count(), object.data(), object.count()));
    EXPECT_TRUE(MatchTemplate(nullptr, 0, object.data(), object.count()));
}

TEST(P11TemplateTest, CopyValuesRefusesShortBuffers) {
    TestTemplate object;
    object.bytes(CKA_LABEL, "label").bytes(CKA_ID, "id");
    char big[16] = {}, exact[2] = {}, small[3] = {};
    TestTemplate caller;
    // Covers a roomy buffer, an exact fit and an entry the object lacks. The last keeps its length
    // of 77, so callers can't take an unchanged length as proof of a copy.
    caller.entry(CKA_LABEL, big, sizeof big).entry(CKA_ID, exact, 2).entry(CKA_VALUE, nullptr, 77);
    ASSERT_TRUE(CopyTemplateValues(caller.data(), caller.count(), object.data(), object.count()));
    EXPECT_EQ(caller[0].ulValueLen, 5u);
    EXPECT_EQ(std::string(big, 5), "label");
    EXPECT_EQ(std::string(exact, 2), "id");
    EXPECT_EQ(caller[2].ulValueLen, 77u);

    TestTemplate tooSmall;
    // The null pointer is a length query and is answered with 2. The label needs five bytes but
    // has three, so the call fails, and that entry keeps its length and its buffer stays
    // untouched.
    tooSmall.entry(CKA_ID, nullptr, 0).entry(CKA_LABEL, small, sizeof small);
    EXPECT_FALSE(CopyTemplateValues(tooSmall.data(), tooSmall.count(), object.data(), object.count()));
    EXPECT_EQ(tooSmall[0].ulValueLen, 2u);
    EXPECT_EQ(tooSmall[1].ulValueLen, 3u);
    EXPECT_EQ(std::string(small, 3), std::string(3, '\0'));
}

TEST(P11TemplateTest, AllocateBuffersForUnsetEntries) {
    char given[4];
    TestTemplate t;
    // Four cases: an unset entry with a length, one with the caller's buffer, one of length 0 and
    // one of 0xFFFFFFFF. Only the first gets a new buffer.
    t.entry(CKA_MODULUS, nullptr, 256).entry(CKA_ID, given, 4).entry(CKA_LABEL, nullptr, 0);
    t.entry(CKA_VALUE, nullptr, 0xFFFFFFFFUL);
    // Must be taken before the allocation: comparing against it is how the release can tell new
    // buffers from the caller's own, so that `given` is left in place.
    const std::vector<CK_ATTRIBUTE> before(t.data(), t.data() + t.count());
    ASSERT_TRUE(AllocateTemplateBuffers(t.data(), t.count()));
    ASSERT_NE(t[0].pValue, nullptr);
    EXPECT_EQ(std::memcmp(t[0].pValue, std::string(256, '\0').data(), 256), 0);
    EXPECT_EQ(t[1].pValue, given);
    EXPECT_EQ(t[2].pValue, nullptr);
    EXPECT_EQ(t[3].pValue, nullptr);
    // The first three lengths add up: 256 + 4 + 0 = 260. The fourth entry is left out because its
    // length is no real size.
    EXPECT_EQ(TemplateSize(t.data(), 3), 260u);
    ReleaseTemplateBuffers(t.data(), before.data(), t.count());
    EXPECT_EQ(t[0].pValue, nullptr);
    EXPECT_EQ(t[1].pValue, given);
}

TEST(P11TemplateTest, RepairTextFieldTable) {
    // Fields keep their length; a broken UTF-8 sequence near the end is overwritten with the fill
    // byte up to the end. A lead byte five from the end is repaired, one seven from the end is
    // left, and a complete sequence stays. "\xC5" and "bcde" are separate literals because b to e
    // are hex digits and would be read as part of the escape.
    struct Case {
        std::string field;
        bool repaired;
        std::string result;
    } cases[] = {
        {std::string(31, 'a') + "\xC5", true, std::string(31, 'a') + " "},
        {std::string(30, 'a') + "\xE2\x82", true, std::string(30, 'a') + "  "},
        {"abc\xC5\x82", false, "abc\xC5\x82"},
        {"ab\xFF" + std::string(10, 'x'), false, "ab\xFF" + std::string(10, 'x')},
        {std::string(27, 'a') + "\xC5" + "bcde", true, std::string(27, 'a') + "     "},
        {std::string(25, 'a') + "\xC5" + "bcdefg", false, std::string(25, 'a') + "\xC5" + "bcdefg"},
        {"\xF0\x9F", true, "  "},
    };
    for (const Case &c : cases) {
        std::string field = c.field;
        EXPECT_EQ(RepairTextField(reinterpret_cast<unsigned char *>(field.data()), field.size(), ' '), c.repaired)
            << c.field;
        EXPECT_EQ(field, c.result);
    }
}

} // namespace
