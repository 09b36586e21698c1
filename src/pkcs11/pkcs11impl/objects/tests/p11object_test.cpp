/*
 * Checks how PKCS#11 objects store, expose, match and validate attributes. Most tests build an
 * object from one of two small class layouts, fill it through SetAttributes and read it back
 * through lookups, templates or boolean queries. The erasure tests arm WatchRelease first, run one
 * action that frees the block, and then expect the recorded bytes to be zero. The last test needs
 * no object and drives the two template check functions through a table of class, operation and
 * version.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "p11_test_template.h"
#include "p11classcheck.h"
#include "p11object.h"
#include "release_watch.h"

namespace {

// The order of the tables sets the attribute indexes: the root's CKA_CLASS comes first at index 0
// and the storage attributes follow from index 1.
const P11AttrTable storageLayout[] = {P11_ROOT_ATTRS, P11_STORAGE_ATTRS};
const P11ClassInfo storageInfo{storageLayout};
const P11AttrTable rootLayout[] = {P11_ROOT_ATTRS};
const P11ClassInfo rootInfo{rootLayout};

constexpr CK_OBJECT_CLASS TEST_CLASS = CKO_VENDOR_DEFINED | 1;

// A storage object whose label is sensitive.
class SecretLabelObject : public CPkcs11ObjectStorage {
public:
    SecretLabelObject() : CPkcs11ObjectStorage(storageInfo, TEST_CLASS) {}
    // Hides the label from GetAttributeValue while SetAttributes can still store it, which gives
    // the tests a sensitive attribute without a key object.
    bool IsReadable(CK_ATTRIBUTE_TYPE type) const override { return type != CKA_LABEL; }
};

CPkcs11Attribute *recordOf(CPkcs11Object &object, CK_ATTRIBUTE_TYPE type) {
    CPkcs11Attribute *record = nullptr;
    // A failed lookup is recorded but does not stop the test, so the result may be null, and
    // callers dereference it.
    EXPECT_EQ(object.FindAttribute(type, &record), CKR_OK);
    return record;
}

TEST(P11ObjectTest, AttributesInIndexOrderByVersion) {
    CPkcs11ObjectStorage object(storageInfo, TEST_CLASS);
    // At the default version the sixth storage attribute, CKA_COPYABLE, is not counted, so valid
    // indexes run from 0 to 4 and index 5 yields null.
    ASSERT_EQ(object.GetAttributeCount(), 5u);
    const CK_ATTRIBUTE_TYPE order[] = {CKA_CLASS, CKA_TOKEN, CKA_PRIVATE, CKA_MODIFIABLE, CKA_LABEL};
    for (CK_ULONG i = 0; i < 5; ++i)
        EXPECT_EQ(object.GetAttributeByIndex(i)->type, order[i]);
    EXPECT_EQ(object.GetAttributeByIndex(5), nullptr);
    EXPECT_FALSE(object.IsValidAttribute(CKA_COPYABLE));
    EXPECT_EQ(object.FindAttribute(CKA_COPYABLE, nullptr), CKR_ATTRIBUTE_TYPE_INVALID);
    // The object has no CKA_COPYABLE at this version, yet it still answers that it may be copied.
    EXPECT_TRUE(object.IsCopyable());
    EXPECT_TRUE(object.IsModifiable());
    EXPECT_FALSE(object.IsReadOnly());
    EXPECT_NE(object.GetObjectHandle(), 0u);

    // Raising the version reveals CKA_COPYABLE at the end, so the indexes of the five older
    // attributes stay as they were.
    object.SetVersion(P11_VERSION_2_30);
    EXPECT_EQ(object.GetAttributeCount(), 6u);
    EXPECT_EQ(object.GetAttributeByIndex(5)->type, CKA_COPYABLE);
    // Version 0 does not stick; it selects the default, 0x20C.
    object.SetVersion(0);
    EXPECT_EQ(object.GetVersion(), 0x20Cu);
}

TEST(P11ObjectTest, ReplacedAndReleasedValuesAreZeroedFirst) {
    // Allocated on the heap so that the test can delete the object itself and then inspect what
    // the destructor released.
    auto *object = new CPkcs11ObjectStorage(storageInfo, TEST_CLASS);
    TestTemplate five, three;
    five.bytes(CKA_LABEL, "ABCDE");
    three.bytes(CKA_LABEL, "xyz");
    ASSERT_EQ(object->SetAttributes(five.data(), five.count()), CKR_OK);
    CPkcs11Attribute *label = recordOf(*object, CKA_LABEL);
    ASSERT_TRUE(label->owned);
    // Must come before the replacement, since the block's bytes can be captured only at the moment
    // it is freed. The length 5 matches "ABCDE".
    WatchRelease(label->pValue, 5);
    ASSERT_EQ(object->SetAttributes(three.data(), three.count()), CKR_OK);
    ASSERT_TRUE(WatchedBlockReleased());
    EXPECT_EQ(WatchedBytes(), std::vector<unsigned char>(5, 0));
    // The record pointer stays usable across the replacement: its length and value change, not its
    // address.
    EXPECT_EQ(label->ulValueLen, 3u);
    EXPECT_EQ(std::memcmp(label->pValue, "xyz", 3), 0);

    // Same length: copied in place.
    void *buffer = label->pValue;
    TestTemplate other;
    other.bytes(CKA_LABEL, "uvw");
    ASSERT_EQ(object->SetAttributes(other.data(), other.count()), CKR_OK);
    // An unchanged address shows that "uvw" overwrote "xyz" without a new allocation, so nothing
    // is released here and the next watch can use the same block.
    EXPECT_EQ(label->pValue, buffer);

    WatchRelease(label->pValue, 3);
    object->Reset();
    ASSERT_TRUE(WatchedBlockReleased());
    EXPECT_EQ(WatchedBytes(), std::vector<unsigned char>(3, 0));
    // Reset keeps the record itself and clears its length and pointer, so it can be read here and
    // filled again below.
    EXPECT_EQ(label->ulValueLen, 0u);
    EXPECT_EQ(label->pValue, nullptr);

    ASSERT_EQ(object->SetAttributes(five.data(), five.count()), CKR_OK);
    // The watch keeps its own copy of the bytes, so they can be checked after the delete, when
    // neither the object nor its records may be touched.
    WatchRelease(recordOf(*object, CKA_LABEL)->pValue, 5);
    delete object;
    ASSERT_TRUE(WatchedBlockReleased());
    EXPECT_EQ(WatchedBytes(), std::vector<unsigned char>(5, 0));
}

TEST(P11ObjectTest, TemplateCacheIsZeroedOnRelease) {
    CPkcs11ObjectStorage object(storageInfo, TEST_CLASS);
    TestTemplate label;
    label.bytes(CKA_LABEL, "secret");
    ASSERT_EQ(object.SetAttributes(label.data(), label.count()), CKR_OK);
    CK_ATTRIBUTE *cache = nullptr;
    CK_ULONG count = 0;
    // The array belongs to the object: the test never frees it, and the next GetTemplate call
    // releases its values. Pointers from one call must not be used after another.
    ASSERT_EQ(object.GetTemplate(&cache, &count, false, true), CKR_OK);
    // The cache follows index order, so the label is entry 4 and CKA_MODIFIABLE is entry 3.
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(cache[4].type, CKA_LABEL);
    ASSERT_EQ(cache[4].ulValueLen, 6u);
    EXPECT_EQ(std::memcmp(cache[4].pValue, "secret", 6), 0);
    WatchRelease(cache[4].pValue, 6);
    // Asking again with the third argument true rebuilds the cache, which forces the release of
    // the old six-byte copy of "secret".
    ASSERT_EQ(object.GetTemplate(&cache, &count, true, true), CKR_OK);
    ASSERT_TRUE(WatchedBlockReleased());
    EXPECT_EQ(WatchedBytes(), std::vector<unsigned char>(6, 0));
    // Lengths only: the owned label is left out, scalars are copied.
    EXPECT_EQ(cache[4].pValue, nullptr);
    EXPECT_EQ(cache[4].ulValueLen, 6u);
    ASSERT_NE(cache[3].pValue, nullptr);
    EXPECT_EQ(*static_cast<CK_BBOOL *>(cache[3].pValue), CK_TRUE);
    EXPECT_EQ(object.GetTemplate(nullptr, &count, false, false), CKR_ARGUMENTS_BAD);
}

TEST(P11ObjectTest, GetAttributeValueProcessesEveryEntry) {
    SecretLabelObject object;
    TestTemplate label;
    label.bytes(CKA_LABEL, "hidden");
    ASSERT_EQ(object.SetAttributes(label.data(), label.count()), CKR_OK);

    // The value 7 is neither CK_TRUE nor CK_FALSE, so any write to the variable would show.
    CK_BBOOL token = 7;
    TestTemplate t;
    // Three different failures in one call: a type the object lacks, a sensitive value and a
    // buffer of length 0 for a one-byte value. The last one decides the return code although it
    // comes third.
    t.entry(CKA_ID, nullptr, 0).entry(CKA_LABEL, nullptr, 0).entry(CKA_TOKEN, &token, 0);
    EXPECT_EQ(object.GetAttributeValue(t.data(), t.count()), CKR_BUFFER_TOO_SMALL);
    for (CK_ULONG i = 0; i < 3; ++i)
        EXPECT_EQ(t[i].ulValueLen, CK_UNAVAILABLE_INFORMATION) << i;
    EXPECT_EQ(token, 7);

    // The first error stays unless a buffer is too small.
    CK_ULONG cls = 0;
    char big[8];
    TestTemplate u;
    // The sensitive label comes before the unknown CKA_ID, so CKR_ATTRIBUTE_SENSITIVE is returned.
    // The failures do not stop the loop: the class is still copied, and the null pointer for
    // CKA_PRIVATE still yields its length, 1.
    u.entry(CKA_LABEL, big, sizeof big).entry(CKA_ID, nullptr, 0).entry(CKA_CLASS, &cls, sizeof cls);
    u.entry(CKA_PRIVATE, nullptr, 0);
    EXPECT_EQ(object.GetAttributeValue(u.data(), u.count()), CKR_ATTRIBUTE_SENSITIVE);
    EXPECT_EQ(u[0].ulValueLen, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(u[1].ulValueLen, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(u[2].ulValueLen, sizeof(CK_ULONG));
    EXPECT_EQ(cls, TEST_CLASS);
    EXPECT_EQ(u[3].ulValueLen, 1u);
}

TEST(P11ObjectTest, UnavailableValue) {
    CPkcs11ObjectStorage object(storageInfo, TEST_CLASS);
    TestTemplate set;
    // The second entry replaces "abc" within the same call. A null pointer is accepted here
    // because the length is the unavailable marker; with a length of 3 it would be refused.
    set.bytes(CKA_LABEL, "abc").entry(CKA_LABEL, nullptr, CK_UNAVAILABLE_INFORMATION);
    ASSERT_EQ(object.SetAttributes(set.data(), set.count()), CKR_OK);
    TestTemplate probe;
    probe.entry(CKA_LABEL, nullptr, 0);
    // A length query succeeds and passes the marker on as the length, so callers must test for it
    // before allocating a buffer of that size.
    EXPECT_EQ(object.GetAttributeValue(probe.data(), probe.count()), CKR_OK);
    EXPECT_EQ(probe[0].ulValueLen, CK_UNAVAILABLE_INFORMATION);
    char buffer[4];
    TestTemplate read;
    read.entry(CKA_LABEL, buffer, sizeof buffer);
    EXPECT_EQ(object.GetAttributeValue(read.data(), read.count()), CKR_BUFFER_TOO_SMALL);
    EXPECT_EQ(read[0].ulValueLen, CK_UNAVAILABLE_INFORMATION);
    TestTemplate huge;
    // The claimed length equals the stored marker, so the size check passes. The real buffer has
    // four bytes, so the marker must not be taken as a number of bytes to copy.
    huge.entry(CKA_LABEL, buffer, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(object.GetAttributeValue(huge.data(), huge.count()), CKR_OK);
    EXPECT_EQ(object.GetLabel(buffer, sizeof buffer), 0u);
}

TEST(P11ObjectTest, SetAttributesStopsAtTheFirstError) {
    CPkcs11ObjectStorage object(storageInfo, TEST_CLASS);
    TestTemplate t;
    // The order matters: the label precedes the unknown CKA_ID and is stored, while CKA_TOKEN
    // follows it and is never reached. There is no rollback, so a failed call can leave the object
    // partly changed.
    t.bytes(CKA_LABEL, "kept").bytes(CKA_ID, "x").boolean(CKA_TOKEN, true);
    EXPECT_EQ(object.SetAttributes(t.data(), t.count()), CKR_ATTRIBUTE_TYPE_INVALID);
    // Zero filled so that the four copied characters are followed by a terminator for the string
    // comparison.
    char label[8] = {};
    EXPECT_EQ(object.GetLabel(label, sizeof label), 4u);
    EXPECT_STREQ(label, "kept");
    EXPECT_FALSE(object.IsTokenObject());

    TestTemplate nullValue;
    nullValue.entry(CKA_LABEL, nullptr, 3);
    EXPECT_EQ(object.SetAttributes(nullValue.data(), nullValue.count()), CKR_ATTRIBUTE_VALUE_INVALID);
    unsigned char four[4] = {0, 0, 0, 1};
    TestTemplate shortClass;
    // Four bytes are the wrong length for a CK_ULONG of eight bytes; the refused value must leave
    // the class untouched.
    shortClass.raw(CKA_CLASS, four, 4);
    EXPECT_EQ(object.SetAttributes(shortClass.data(), shortClass.count()), CKR_ATTRIBUTE_VALUE_INVALID);
    EXPECT_EQ(object.GetClass(), TEST_CLASS);
}

TEST(P11ObjectTest, BooleanReadingRule) {
    // A boolean is true when any of its bytes is nonzero. {0, 0, 1, 0} is true although its first
    // byte is 0, and an empty value is false.
    struct Case {
        std::vector<unsigned char> value;
        bool expected;
    } cases[] = {{{}, false}, {{0}, false}, {{2}, true}, {{0, 0, 1, 0}, true}, {{0, 0, 0, 0}, false}};
    for (const Case &c : cases) {
        CPkcs11ObjectStorage object(storageInfo, TEST_CLASS);
        TestTemplate t;
        // The same bytes go into both attributes, so IsReadOnly, the inverse of CKA_MODIFIABLE,
        // must be the opposite of IsTokenObject in each row.
        t.raw(CKA_TOKEN, c.value.data(), c.value.size()).raw(CKA_MODIFIABLE, c.value.data(), c.value.size());
        ASSERT_EQ(object.SetAttributes(t.data(), t.count()), CKR_OK);
        EXPECT_EQ(object.IsTokenObject(), c.expected);
        EXPECT_EQ(object.IsReadOnly(), !c.expected);
        // The qualified call bypasses virtual dispatch and checks that the base version reads the
        // record by the same rule.
        EXPECT_EQ(object.CPkcs11Object::IsTokenObject(), c.expected);
        TestTemplate probe;
        probe.entry(CKA_TOKEN, nullptr, 0);
        ASSERT_EQ(object.GetAttributeValue(probe.data(), probe.count()), CKR_OK);
        // Odd lengths are stored as given, not normalised to one byte: the rows report 0, 1, 1, 4
        // and 4.
        EXPECT_EQ(probe[0].ulValueLen, c.value.size());
    }
    // The root reads records it does not have as false.
    CPkcs11Object root(rootInfo, CKO_HW_FEATURE);
    EXPECT_FALSE(root.IsTokenObject());
    // A missing CKA_MODIFIABLE does not make the root read-only, whereas a storage object that
    // holds it as false is read-only.
    EXPECT_FALSE(root.IsReadOnly());
    EXPECT_EQ(root.GetAttributeCount(), 1u);
    // Validity is wider than presence: the root accepts the type though its single record is
    // CKA_CLASS.
    EXPECT_TRUE(root.IsValidAttribute(CKA_TOKEN));
}

TEST(P11ObjectTest, MatchTable) {
    CPkcs11ObjectStorage object(storageInfo, TEST_CLASS);
    TestTemplate label;
    label.bytes(CKA_LABEL, "abc");
    ASSERT_EQ(object.SetAttributes(label.data(), label.count()), CKR_OK);
    struct Case {
        TestTemplate t;
        CK_RV expected = CKR_OK;
    } cases[7];
    // An empty template matches. The later rows show that length and bytes must both agree, and
    // that a type the object lacks is an error here, not a mere difference.
    cases[0].expected = CKR_OK;
    cases[1].t.bytes(CKA_LABEL, "abc").boolean(CKA_TOKEN, false);
    cases[1].expected = CKR_OK;
    cases[2].t.bytes(CKA_LABEL, "abcd");
    cases[2].expected = CKR_ATTRIBUTE_DIFFERENT;
    cases[3].t.bytes(CKA_LABEL, "abd");
    cases[3].expected = CKR_ATTRIBUTE_DIFFERENT;
    cases[4].t.entry(CKA_LABEL, nullptr, 3);
    cases[4].expected = CKR_ATTRIBUTE_VALUE_INVALID;
    cases[5].t.bytes(CKA_ID, "abc");
    cases[5].expected = CKR_ATTRIBUTE_TYPE_INVALID;
    cases[6].t.boolean(CKA_TOKEN, true);
    cases[6].expected = CKR_ATTRIBUTE_DIFFERENT;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(object.Match(cases[i].t.data(), cases[i].t.count()), cases[i].expected) << i;
}

// The class groups: no class yet and any class, root and storage variants.
TEST(P11ObjectTest, GroupClassCheckTable) {
    unsigned char four[4] = {};
    struct Case {
        CK_OBJECT_CLASS cls;
        CK_ULONG op, version;
        bool storage;
        TestTemplate t;
        CK_RV expected;
    } cases[17];
    // Counts the rows filled so far. The array has room for exactly the 17 calls below, so a new
    // row needs a larger array.
    int n = 0;
    // Stores the row with an empty template and returns a reference to that template, so the
    // entries chained onto the call land in the array and not in a copy.
    auto add = [&](CK_OBJECT_CLASS cls, CK_ULONG op, CK_ULONG version, bool storage, CK_RV expected) -> TestTemplate & {
        cases[n] = {cls, op, version, storage, {}, expected};
        return cases[n++].t;
    };
    // This row and the next three show the variants differ: for operation 1 the storage check
    // refuses CKA_TOKEN as read-only, while the root check lets it pass but refuses CKA_CLASS.
    add(CKO_NONE_YET, 1, 0x20C, true, CKR_ATTRIBUTE_READ_ONLY).boolean(CKA_TOKEN, true);
    add(CKO_NONE_YET, 1, 0x20C, true, CKR_OK).bytes(CKA_LABEL, "l");
    add(CKO_NONE_YET, 1, 0x20C, false, CKR_OK).boolean(CKA_TOKEN, true);
    add(CKO_NONE_YET, 1, 0x20C, false, CKR_ATTRIBUTE_READ_ONLY).ulong(CKA_CLASS, CKO_DATA);
    // The same entry is unknown at 0x20C and accepted at 0x21E, the version rule the object test
    // above also relies on.
    add(CKO_NONE_YET, 0, 0x20C, true, CKR_ATTRIBUTE_TYPE_INVALID).boolean(CKA_COPYABLE, true);
    add(CKO_NONE_YET, 0, 0x21E, true, CKR_OK).boolean(CKA_COPYABLE, true);
    add(CKO_NONE_YET, 3, 0x21E, true, CKR_ATTRIBUTE_TYPE_INVALID).bytes(CKA_ID, "i");
    add(CKO_ANY, 3, 0x20C, true, CKR_OK).bytes(CKA_ID, "i");
    add(CKO_ANY, 1, 0x21E, true, CKR_ATTRIBUTE_READ_ONLY).boolean(CKA_MODIFIABLE, true);
    add(CKO_ANY, 1, 0x21E, true, CKR_OK).boolean(CKA_COPYABLE, true);
    add(CKO_NONE_YET, 2, 0x20C, true, CKR_TEMPLATE_INCOMPLETE).bytes(CKA_LABEL, "l");
    add(CKO_DATA, 2, 0x20C, true, CKR_TEMPLATE_INCOMPLETE).bytes(CKA_LABEL, "l");
    add(CKO_SECRET_KEY, 2, 0x21E, false, CKR_TEMPLATE_INCONSISTENT).ulong(CKA_CLASS, CKO_DATA);
    add(CKO_ANY_KEY_PAIR, 2, 0x20C, false, CKR_TEMPLATE_INCONSISTENT).ulong(CKA_CLASS, CKO_SECRET_KEY);
    // The class fits the CKO_ANY_KEY pattern, so the answer is incomplete and not inconsistent as
    // in the two rows before.
    add(CKO_ANY_KEY, 2, 0x20C, false, CKR_TEMPLATE_INCOMPLETE).ulong(CKA_CLASS, CKO_SECRET_KEY);
    add(CKO_NONE_YET, 2, 0x20C, true, CKR_ATTRIBUTE_VALUE_INVALID).raw(CKA_CLASS, four, 4);
    // The template stays empty: the class 0x99 alone is enough to be refused.
    add(0x99, 0, 0x20C, false, CKR_ATTRIBUTE_TYPE_INVALID);
    for (int i = 0; i < n; ++i) {
        Case &c = cases[i];
        CK_RV rv = c.storage
                       ? CheckStorageClassTemplate(c.t.data(), c.t.count(), c.op, c.cls, P11_NO_SUBTYPE, c.version)
                       : CheckClassTemplate(c.t.data(), c.t.count(), c.op, c.cls, P11_NO_SUBTYPE, c.version);
        EXPECT_EQ(rv, c.expected) << "case " << i;
    }
}

} // namespace
