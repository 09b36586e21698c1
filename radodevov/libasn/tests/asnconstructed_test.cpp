// Constructed types: ASNany, CHOICE, SEQUENCE OF, SET OF in DER order,
// explicit tags, DEFAULT components and a SEQUENCE class built from them.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asntest.h"
#include "libasn/asnany.h"
#include "libasn/asnbool.h"
#include "libasn/asnchoice.h"
#include "libasn/asnexpl.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libasn/asnu8str.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using namespace asntest;

namespace {

// CHOICE { number INTEGER, data [0] IMPLICIT OCTET STRING }
class NumberOrData : public ASNchoice {
public:
    explicit NumberOrData(std::uint8_t t = 0) : ASNchoice(t) {}
    // The base class works through this null-terminated list; a position in it is the index that
    // chosenIndex and chooseByIndex use.
    ASNobject **objectList() override { return list; }

    ASNinteger number;
    ASNoctstr data{0x80};
    // The pointers refer to members of this very object. A memberwise copy would carry pointers
    // into the source, so values are copied with assign().
    ASNobject *list[3] = {&number, &data, nullptr};
};

// [1] CHOICE { number INTEGER, wrapped [2] EXPLICIT INTEGER, inner NumberOrData }
class TaggedChoice : public ASNchoice {
public:
    // The tag A1 makes the choice itself explicit. wrapped, built with 0x82, becomes explicit in
    // its own right, with A2 outside and the INTEGER tag 02 inside.
    TaggedChoice() : ASNchoice(0xA1) { wrapped.setExplicit(); }
    ASNobject **objectList() override { return list; }

    ASNinteger number;
    ASNinteger wrapped{0x82};
    // The nested choice has no tag of its own and also offers an INTEGER. Since number stands
    // earlier in the list, 020105 selects index 0, and inner is reached through its data
    // alternative, 80.
    NumberOrData inner;
    ASNobject *list[4] = {&number, &wrapped, &inner, nullptr};
};

// Record ::= SEQUENCE {
//   serial   INTEGER,
//   items    SET OF OCTET STRING,
//   critical BOOLEAN DEFAULT FALSE,
//   version  [0] EXPLICIT INTEGER DEFAULT 0,
//   label    [1] IMPLICIT UTF8String OPTIONAL }
class Record : public ASNsequenceF {
public:
    // The defaults set here must match those in clear() and the comparison in present(); a new
    // default has to be changed in all three.
    Record() {
        label.tag = 0x81;
        version.inner.setUint64(0);
    }

    // Reads a body of n octets: the two mandatory components in order, then the optional BOOLEAN,
    // then the tagged components by number. Gives 1 when n is used up exactly, and passes on the 0
    // or error code of a component read in the loops.
    int read_contents(GenericFile &in, int n) override {
        // Components that are absent from the input are not touched below, so values of an earlier
        // read would survive without this.
        clear();
        // The record's own flags go to the components, so that a record that is to keep its
        // encoding has components that do the same.
        const auto own = static_cast<std::uint8_t>(flags);
        int consumed = 0;
        for (ASNobject *mandatory : {static_cast<ASNobject *>(&serial), static_cast<ASNobject *>(&items)}) {
            const int r = mandatory->read(in, n - consumed, own);
            if (r <= 0) return r;
            consumed += r;
        }
        if (consumed < n) {
            // The position is remembered because the BOOLEAN can be recognised only by trying.
            // When A0 or 81 comes instead, the stream goes back so that the loop below sees that
            // element from its identifier.
            const int start = in.Tell();
            const int r = critical.value.read(in, n - consumed, own);
            if (r > 0)
                consumed += r;
            else if (in.Seek(start) != 0)
                return EASN_FILE;
        }
        bool seen[2] = {false, false};
        while (consumed < n) {
            ASNany any(TAG_ANY);
            const int r = any.read(in, n - consumed, own);
            if (r <= 0) return r;
            consumed += r;
            // The low five bits are the tag number: A0 gives 0 and 81 gives 1, whether or not the
            // constructed bit is set.
            const int number = any.tag & 0x1F;
            // A universal tag has both class bits clear and is refused. The range test has to
            // stand before seen[number], which has two entries.
            if (!(any.tag & 0xC0) || number > 1 || seen[number]) return 0;
            seen[number] = true;
            ASNobject &member = number == 0 ? static_cast<ASNobject &>(version) : label;
            // decodeFromAny takes over the number it finds, so picking the member by number above
            // is what keeps a component from landing in the wrong place.
            if (member.decodeFromAny(any) != 1) return 0;
        }
        // Only the label needs a presence flag: for critical and version, absence means the
        // default value.
        hasLabel = seen[1];
        return consumed == n ? 1 : 0;
    }

    // Writing, measuring and hashing go through present(), so the three agree on which components
    // exist. If one of them differed, the length in the header or the digest would no longer fit
    // the octets written.
    int write_contents(GenericFile &out) override {
        for (ASNobject *component : present()) {
            const int r = component->write(out);
            if (r <= 0) return r;
        }
        return 1;
    }

    int lenOfBody() override {
        int total = 0;
        for (ASNobject *component : present()) total += component->encodedLength();
        return total;
    }

    void hashContents(LaHash *hash) override {
        for (ASNobject *component : present()) component->hashEncoding(hash);
    }

    void clear() override {
        serial.clear();
        items.clear();
        // Clearing restores the defaults rather than emptying the members, since present() decides
        // by comparing with them.
        critical.value.set(false);
        version.inner.setUint64(0);
        label.clear();
        hasLabel = false;
    }

    ASNinteger serial;
    ASNsetList<ASNoctstr> items;
    ASNdefaultBase<ASNbool, bool, false> critical;
    ASNexpl<ASNinteger> version{0xA0};
    ASNUtf8String label;
    bool hasLabel = false;

private:
    // Lists the components to encode, in the order of the SEQUENCE, leaving out those equal to
    // their default as DER requires. The pointers refer to members and hold as long as the record
    // does.
    std::vector<ASNobject *> present() {
        std::vector<ASNobject *> components = {&serial, &items};
        if (critical.value.notEquals(critical.defaultValue.value())) components.push_back(&critical.value);
        if (!version.inner.equalsUint64(0)) components.push_back(&version);
        if (hasLabel) components.push_back(&label);
        return components;
    }
};

Bytes octetString(const char *hex) { return fromHex(hex); }

}  // namespace

// ---------------------------------------------------------------- ASNany

TEST(AsnAny, TakesAnyElementAndWritesItBack) {
    for (const char *hex : {"020105", "3006020101040161", "a303020101", "06062a864886f70d", "0400", "1f"}) {
        SCOPED_TRACE(hex);
        const Bytes input = fromHex(hex);
        ASNany any(TAG_ANY);
        // A lone 1f announces a high tag number and has no length, so it is the one row that must
        // be refused.
        const bool valid = std::strcmp(hex, "1f") != 0;
        if (!valid) {
            EXPECT_EQ(any.readFrom(input, 0), 0);
            continue;
        }
        ASSERT_EQ(any.readFrom(input, 0), static_cast<int>(input.size()));
        EXPECT_EQ(encodedHex(any), hex);
    }
    // A context tag given to the constructor accepts another context number, A3 for A0, but no
    // universal tag. A universal one, 30 below, accepts no context tag.
    ASNany context(0xA0);
    ASSERT_EQ(context.readFrom(fromHex("a303020101"), 0), 5);
    EXPECT_EQ(context.tag, 0xA3);
    EXPECT_EQ(context.readFrom(fromHex("3003020101"), 0), 0);
    ASNany universal(0x30);
    EXPECT_EQ(universal.readFrom(fromHex("3003020101"), 0), 5);
    EXPECT_EQ(universal.readFrom(fromHex("a303020101"), 0), 0);
}

TEST(AsnAny, IdentifierZeroIsReservedForEndOfContents) {
    // 00 81 00 would be an element of tag 0 whose DER (00 00) reads back as
    // an end-of-contents: it is no element at all.
    for (const char *hex : {"008100", "0000", "000100"}) {
        SCOPED_TRACE(hex);
        ASNany any(TAG_ANY);
        EXPECT_EQ(any.readFrom(fromHex(hex), 0), 0);
    }
}

TEST(AsnAny, IndefiniteElementsHoldTheirNestedElementsInDer) {
    // The outer SEQUENCE holds 020105, then 04810161 with an overlong length, then the indefinite
    // string 2480 040161 0000. Without CONST the nested elements are rewritten, to 040161 and
    // 2403040161, while the outer element stays indefinite.
    const Bytes clean = fromHex("30800201050481016124800401610000" "0000");
    ASNany any(TAG_ANY);
    ASSERT_EQ(any.readFrom(clean, 0), static_cast<int>(clean.size()));
    EXPECT_EQ(toHex(any.contentData(), any.contentLen), "020105" "040161" "2403040161");
    EXPECT_EQ(encodedHex(any), "3080" "020105" "040161" "2403040161" "0000");

    ASNany kept(TAG_ANY);
    ASSERT_EQ(kept.readFrom(clean, ASN_FLAG_CONST), static_cast<int>(clean.size()));
    // The 18 input octets less 2 for the header and 2 for the end-of-contents.
    EXPECT_EQ(kept.contentLen, static_cast<int>(clean.size()) - 4);
    // The same address, not just equal octets: a kept element points into the input, which
    // therefore has to outlive it.
    EXPECT_EQ(kept.contentData(), clean.data() + 2);
    EXPECT_EQ(encodedHex(kept), toHex(clean));
}

TEST(AsnAny, ValueOperations) {
    ASNany any(TAG_ANY);
    // The constructed flag follows from bit 20 in A2. The temporary buffer is gone after this
    // line, so the value written next has to be held by the object.
    ASSERT_EQ(any.set(0xA2, fromHex("020101").data(), 3), 1);
    EXPECT_TRUE(any.flags & ASN_FLAG_CONSTRUCTED);
    EXPECT_EQ(encodedHex(any), "a203020101");
    ASNany copy(TAG_ANY);
    copy.copyFrom(any);
    EXPECT_TRUE(copy.equals(any));
    ASSERT_EQ(copy.setContent(fromHex("020102").data(), 3), 1);
    EXPECT_FALSE(copy.equals(any));

    ASNinteger integer(0x85);
    integer.setUint64(300);
    ASNany holder(0x30);
    holder.setFromObject(integer);
    EXPECT_EQ(holder.tag, 0x85);
    // tag describes the element now held, expectedTag what the object was built to accept; taking
    // a value from another object changes the first and leaves the second.
    EXPECT_EQ(holder.expectedTag, 0x30);
    EXPECT_EQ(encodedHex(holder), "8502012c");

    ASNany kept(TAG_ANY);
    const Bytes input = fromHex("020101");
    ASSERT_EQ(kept.readFrom(input, ASN_FLAG_CONST), 3);
    EXPECT_EQ(kept.contentData(), input.data() + 2);
    EXPECT_EQ(assertionText([&] { kept.setContent(input.data(), 1); })
                  .rfind(assertionPrefix("!(flags & ASN_FLAG_CONST)", "radodevov/libasn/asnany.cpp"), 0),
              0u);
}

// ---------------------------------------------------------------- CHOICE

TEST(AsnChoice, ChoosesByTheFirstOctet) {
    NumberOrData choice;
    EXPECT_EQ(choice.chosenIndex(), -1);
    EXPECT_EQ(choice.defaultTag(), TAG_ANY);
    // Without a chosen alternative there is nothing to encode, and writing asserts instead of
    // producing an empty element.
    EXPECT_EQ(assertionText([&] { MemFile out; choice.write(out); })
                  .rfind(assertionPrefix("m_chosenObject != NULL", "radodevov/libasn/asnchoice.cpp"), 0),
              0u);

    ASSERT_EQ(choice.readFrom(fromHex("020105"), 0), 3);
    EXPECT_EQ(choice.chosenIndex(), 0);
    EXPECT_EQ(choice.chosenTag(), 0x02);
    EXPECT_EQ(choice.defaultTag(), 2);
    EXPECT_EQ(encodedHex(choice), "020105");

    // The input has a name because the choice keeps pointing into it; a temporary, as used above
    // without CONST, would be gone before the encoding is compared.
    const Bytes implicitData = fromHex("80026162");
    ASSERT_EQ(choice.readFrom(implicitData, ASN_FLAG_CONST), 4);
    EXPECT_EQ(choice.chosenIndex(), 1);
    EXPECT_TRUE(choice.flags & ASN_FLAG_CONST);
    EXPECT_EQ(encodedHex(choice), "80026162");

    EXPECT_EQ(choice.readFrom(fromHex("0c026162"), 0), 0);  // no alternative takes it
    // A failed read also drops the selection made by the previous one, which was index 1.
    EXPECT_EQ(choice.chosenIndex(), -1);
}

TEST(AsnChoice, SelectionAndCopies) {
    NumberOrData choice;
    choice.chooseByIndex(1);
    choice.data.setValue(std::string("x"));
    EXPECT_EQ(encodedHex(choice), "800178");
    // Choosing again replaces the selection; the value already set in data does not block it.
    choice.chooseByTag(0x02);
    EXPECT_EQ(choice.chosenIndex(), 0);
    EXPECT_EQ(assertionText([&] { choice.chooseByTag(0x03); })
                  .rfind(assertionPrefix("0", "radodevov/libasn/asnchoice.cpp"), 0),
              0u);
    // Index 2 is the null entry that ends the list.
    EXPECT_EQ(assertionText([&] { choice.chooseByIndex(2); })
                  .rfind(assertionPrefix("0", "radodevov/libasn/asnchoice.cpp"), 0),
              0u);

    NumberOrData source;
    ASSERT_EQ(source.readFrom(fromHex("80026162"), 0), 4);
    NumberOrData copy;
    copy.number.setUint64(9);
    copy.assign(source);
    EXPECT_EQ(copy.chosenIndex(), 1);
    EXPECT_EQ(copy.number.length, 0);  // the other alternatives are cleared
    EXPECT_EQ(encodedHex(copy), "80026162");
    EXPECT_TRUE(copy.equals(source));
    source.data.setValue(std::string("ac"));
    EXPECT_FALSE(copy.equals(source));
}

TEST(AsnChoice, TaggedChoiceIsExplicit) {
    TaggedChoice choice;
    EXPECT_TRUE(choice.flags & ASN_FLAG_EXPLICIT);
    // The index shows which level matched. In a105a203020105 the A1 wrapper holds 5 octets, the A2
    // wrapper 3, then the INTEGER; in a10480026162 the 80 belongs to the nested choice, so index 2
    // is reported.
    const struct {
        const char *hex;
        int index;
    } cases[] = {{"a103020105", 0},
                 {"a105a203020105", 1},
                 {"a10480026162", 2},
                 {"a180020105" "0000", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hex);
        const Bytes input = fromHex(c.hex);
        for (std::uint8_t flags : {std::uint8_t(0), std::uint8_t(ASN_FLAG_CONST)}) {
            // One object serves all rows and both flag values, so a read must fully replace the
            // previous selection, also after a kept one.
            ASSERT_EQ(choice.readFrom(input, flags), static_cast<int>(input.size()));
            EXPECT_EQ(choice.chosenIndex(), c.index);
            EXPECT_EQ(encodedHex(choice), c.hex);
            std::vector<std::uint8_t> digest;
            choice.digest(3, digest);
            EXPECT_EQ(toHex(digest), toHex(orvalis::test::digest("SHA256", input)));
        }
    }
    EXPECT_EQ(choice.readFrom(fromHex("a104020105"), 0), 0);    // wrapper longer than the alternative
    EXPECT_EQ(choice.readFrom(fromHex("8103020105"), 0), 0);    // primitive wrapper
    EXPECT_EQ(choice.readFrom(fromHex("a180020105ff00"), 0), 0);  // no end-of-contents
    // The wrapper is [1] and nothing else.
    for (const char *other : {"a503020105", "a003020105", "6103020105", "e103020105", "2103020105"}) {
        EXPECT_EQ(choice.readFrom(fromHex(other), 0), 0) << other;
        // A refused wrapper must not leave its tag behind, or the object would expect that tag
        // from then on.
        EXPECT_EQ(choice.explTag, 0xA1) << other;
    }

    choice.clear();
    EXPECT_EQ(choice.chosenIndex(), -1);
    // Clearing removes the selection and leaves the tagging, which belongs to the type and not to
    // the value.
    EXPECT_TRUE(choice.flags & ASN_FLAG_EXPLICIT);
    EXPECT_EQ(choice.tag, 0xA1);
    TaggedChoice built;
    built.chooseByIndex(0);
    built.number.setUint64(7);
    EXPECT_EQ(encodedHex(built), "a103020107");

    // From an ASNany, as a SEQUENCE dispatches a context-tagged component.
    ASNany any(TAG_ANY);
    ASSERT_EQ(any.readFrom(fromHex("a105a203020109"), 0), 7);
    TaggedChoice fromAny;
    // The ASNany holds the whole A1 element, so decoding passes the choice's wrapper first and
    // then finds A2 among the alternatives.
    ASSERT_EQ(fromAny.decodeFromAny(any), 1);
    EXPECT_EQ(fromAny.chosenIndex(), 1);
    EXPECT_EQ(fromAny.wrapped.toUint64(), 9u);
}

TEST(AsnChoice, UntaggedChoiceFromAnyReachesExplicitAlternatives) {
    class Alternatives : public ASNchoice {
    public:
        Alternatives() { wrapped.setExplicit(); }
        ASNobject **objectList() override { return list; }
        ASNinteger number;
        ASNinteger wrapped{0x82};
        ASNobject *list[3] = {&number, &wrapped, nullptr};
    } choice;
    ASNany any(TAG_ANY);
    ASSERT_EQ(any.readFrom(fromHex("a203020104"), 0), 5);
    // The choice has no tag, so the A2 of the ASNany is the wrapper of the alternative itself and
    // must not be taken for one around the choice.
    ASSERT_EQ(choice.decodeFromAny(any), 1);
    EXPECT_EQ(choice.chosenIndex(), 1);
    EXPECT_EQ(encodedHex(choice), "a203020104");
}

// ---------------------------------------------------------------- SEQUENCE OF, SET OF

TEST(AsnSequenceOf, ReadsAndWritesInListOrder) {
    ASNsequenceList<ASNinteger> list;
    ASSERT_EQ(list.readFrom(fromHex("3000"), 0), 2);
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(encodedHex(list), "3000");

    ASSERT_EQ(list.readFrom(fromHex("30800201020201010000"), 0), 10);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(encodedHex(list), "30800201020201010000");
    // The length form is remembered from reading. Clearing the flag changes the header to 3006 and
    // drops the end-of-contents; the order 2, 1 stays, as a SEQUENCE OF is not sorted.
    list.flags &= ~ASN_FLAG_INDEFINITE;
    EXPECT_EQ(encodedHex(list), "3006020102020101");

    EXPECT_EQ(list.readFrom(fromHex("3006020101040102"), 0), 0);
    // The element read before the failure is still in the list, so after a result of 0 the
    // contents are partial and must not be used.
    EXPECT_EQ(list.GetCount(), 1);  // the failed element is gone
    EXPECT_EQ(list.readFrom(fromHex("30050201010201"), 0), 0);
    EXPECT_EQ(list.readFrom(fromHex("3080020101"), 0), 0);
}

TEST(AsnSetOf, ReceivedOrderIsKeptUntilChanged) {
    ASNsetList<ASNoctstr> set;
    // 040102 stands before 040101, which is not DER order. Writing it back unchanged keeps the
    // encoding, and the digest over it, equal to what was received.
    const Bytes clean = fromHex("3106040102040101");
    ASSERT_EQ(set.readFrom(clean, 0), 8);
    EXPECT_TRUE(set.asRead);
    EXPECT_EQ(encodedHex(set), "3106040102040101");
    std::vector<std::uint8_t> digest;
    set.digest(3, digest);
    EXPECT_EQ(toHex(digest), toHex(orvalis::test::digest("SHA256", clean)));

    ASNsetList<ASNoctstr> copy;
    // The copy carries asRead along with the elements; without it the copy would be sorted and
    // would differ from its source.
    copy.copyFrom(set);
    EXPECT_TRUE(copy.asRead);
    EXPECT_EQ(encodedHex(copy), "3106040102040101");

    auto *third = new ASNoctstr;
    third->setValue(fromHex("0000").data(), 2);
    ASSERT_EQ(set.addItem(third), 1);
    EXPECT_FALSE(set.asRead);
    // Adding an element gives up the received order. 040101 and 040102 differ in the last octet,
    // and 04020000 comes last because its length octet 02 is larger than 01. The body is 3 + 3 + 4
    // = 10 octets, 0a.
    EXPECT_EQ(encodedHex(set), "310a" "040101" "040102" "04020000");
    set.digest(3, digest);
    EXPECT_EQ(toHex(digest), toHex(orvalis::test::digest("SHA256", fromHex("310a04010104010204020000"))));

    ASNoctstr anyTag(0);
    anyTag.tag = TAG_ANY;
    EXPECT_EQ(assertionText([&] { set.addItem(&anyTag); })
                  .rfind(assertionPrefix("i->tag != TAG_ANY", "radodevov/libasn/asnsetl.cpp"), 0),
              0u);
    ASNsetList<ASNoctstr> empty;
    EXPECT_EQ(encodedHex(empty), "3100");
}

TEST(AsnSetOf, DerOrderComparison) {
    // The encodings are compared octet by octet, the shorter one as if filled up with zeros:
    // 040100 equals 04010000 but comes before 04010001. The row with ff needs unsigned octets; as
    // a signed value ff would sort before 00.
    const struct {
        const char *a;
        const char *b;
        int sign;
    } cases[] = {{"040100", "04020000", -1}, {"040100", "04010000", 0}, {"040100", "04010001", -1},
                 {"0401ff", "040100", 1},    {"", "00", 0},             {"", "01", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const Bytes a = fromHex(c.a), b = fromHex(c.b);
        const int r = asnDerOrder(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
        // Just the sign of the result counts, so it is reduced to -1, 0 or 1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        // Swapping the arguments has to swap the sign, as sorting needs a consistent order.
        const int back = asnDerOrder(b.data(), static_cast<int>(b.size()), a.data(), static_cast<int>(a.size()));
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(AsnSetOf, SortedLikeOpenSsl) {
    orvalis::test::TestRandom rng;
    // The seed goes into the failure message, so that a failing round can be repeated.
    SCOPED_TRACE(rng.seedText());
    for (int round = 0; round < 5; ++round) {
        ASNsetList<ASNoctstr> set;
        std::string conf = "asn1=SET:s\n[s]\n";
        const std::size_t count = rng.uniform(2, 12);
        for (std::size_t i = 0; i < count; ++i) {
            Bytes value = rng.bytes(rng.uniform(0, 4));
            // Forces a leading zero now and then, which makes values that share their first octets
            // more frequent.
            if (!value.empty() && rng.uniform(0, 2) == 0) value[0] = 0;
            auto *element = new ASNoctstr;
            element->setValue(value.data(), static_cast<int>(value.size()));
            ASSERT_EQ(set.addItem(element), 1);
            conf.append("e").append(std::to_string(i));
            // The hex format is named just for values that have octets; an empty one is given as
            // an empty plain string.
            conf.append(value.empty() ? "=OCTETSTRING:" : "=FORMAT:HEX,OCTETSTRING:").append(toHex(value)).append("\n");
        }
        // Both sides receive the elements in the same random order, so equal output means that
        // both sorted them alike.
        EXPECT_EQ(encodedHex(set), toHex(opensslGenconf(conf)));
    }
}

// ---------------------------------------------------------------- explicit tags, DEFAULT

TEST(AsnDefault, ValueStartsAsTheDefault) {
    ASNdefaultBase<ASNinteger, int, 3> number;
    EXPECT_EQ(number.defaultValue.toUint64(), 3u);
    EXPECT_TRUE(number.value.equals(number.defaultValue));
    // The default is a separate object and does not follow a change of value.
    number.value.setUint64(4);
    EXPECT_FALSE(number.value.equals(number.defaultValue));
    ASNdefaultBase<ASNbool, bool, true> flag;
    EXPECT_TRUE(flag.value.equals(flag.defaultValue.value()));
    EXPECT_EQ(encodedHex(flag.defaultValue), "0101ff");
}

TEST(AsnExplicitTemplate, WrapperMustHoldTheInnerElementExactly) {
    ASNexpl<ASNinteger> value(0xA0);
    EXPECT_EQ(value.tag, 0xA0);
    ASSERT_EQ(value.readFrom(fromHex("a003020105"), 0), 5);
    EXPECT_EQ(value.inner.toUint64(), 5u);
    EXPECT_EQ(encodedHex(value), "a003020105");
    // The wrapper holds 4 octets and the INTEGER 3, so one is left over and the whole element is
    // refused.
    EXPECT_EQ(value.readFrom(fromHex("a00402010500"), 0), 0);

    const Bytes indefinite = fromHex("a0800201050000");
    ASSERT_EQ(value.readFrom(indefinite, 0), 7);
    EXPECT_EQ(encodedHex(value), "a0800201050000");
    // Half of the end-of-contents is not enough to close the wrapper.
    EXPECT_EQ(value.readFrom(fromHex("a08002010500"), 0), 0);

    ASNany any(TAG_ANY);
    ASSERT_EQ(any.readFrom(fromHex("a203020106"), 0), 5);
    ASNexpl<ASNinteger> fromAny(0xA2);
    ASSERT_EQ(fromAny.decodeFromAny(any), 1);
    EXPECT_EQ(fromAny.inner.toUint64(), 6u);

    ASNexpl<ASNinteger> kept(0xA0);
    ASSERT_EQ(kept.readFrom(indefinite, ASN_FLAG_CONST), 7);
    // The kept object also refuses to be filled from an ASNany, which would replace the value
    // behind its kept encoding.
    EXPECT_EQ(assertionText([&] { kept.readFromAny(any); })
                  .rfind(assertionPrefix("!( flags & ASN_FLAG_CONST )", "radodevov/libasn/asnexpl.cpp"), 0),
              0u);

    ASNexpl<ASNinteger> built(0xA3);
    built.inner.setUint64(1);
    // 3C means number 3 in the context class, so the expected wrapper is A3.
    EXPECT_EQ(encodedHex(built), toHex(opensslGenstr("EXPLICIT:3C,INTEGER:1")));
}

TEST(AsnRecord, DefaultsOptionalsAndOpenSslDer) {
    Record record;
    record.serial.setUint64(5);
    // Added out of order on purpose. The encodings sort as 0401aa, 0401bb, 0402aa00: the length
    // octet is compared before the contents.
    for (const char *value : {"bb", "aa00", "aa"}) {
        auto *item = new ASNoctstr;
        const Bytes octets = octetString(value);
        item->setValue(octets.data(), static_cast<int>(octets.size()));
        record.items.addItem(item);
    }
    const std::string base =
        "asn1=SEQUENCE:r\n[r]\nserial=INTEGER:5\nitems=SET:i\n";
    const std::string items = "[i]\na=FORMAT:HEX,OCTETSTRING:BB\nb=FORMAT:HEX,OCTETSTRING:AA00\n"
                              "c=FORMAT:HEX,OCTETSTRING:AA\n";
    // critical is false, version is 0 and the label is not set, so the encoding consists of the
    // serial and the items.
    EXPECT_EQ(encodedHex(record), toHex(opensslGenconf(base + items)));  // defaults left out

    record.critical.value.set(true);
    record.version.inner.setUint64(2);
    record.label.setString("ok");
    record.hasLabel = true;
    // The new lines must come before the items text: that text opens the section [i], and lines
    // after it would no longer belong to the record.
    const Bytes full = opensslGenconf(base + "critical=BOOLEAN:TRUE\nversion=EXPLICIT:0C,INTEGER:2\n"
                                             "label=IMPLICIT:1C,UTF8:ok\n" + items);
    EXPECT_EQ(encodedHex(record), toHex(full));

    for (std::uint8_t flags : {std::uint8_t(0), std::uint8_t(ASN_FLAG_CONST)}) {
        Record back;
        ASSERT_EQ(back.readFrom(full, flags), static_cast<int>(full.size()));
        EXPECT_EQ(back.serial.toUint64(), 5u);
        // TRUE reads back as -1, not 1, so a comparison with 1 would fail.
        EXPECT_EQ(back.critical.value.value(), -1);
        EXPECT_EQ(back.version.inner.toUint64(), 2u);
        EXPECT_TRUE(back.hasLabel);
        EXPECT_EQ(back.items.GetCount(), 3);
        EXPECT_EQ(encodedHex(back), toHex(full));
        std::vector<std::uint8_t> digest;
        back.digest(3, digest);
        EXPECT_EQ(toHex(digest), toHex(orvalis::test::digest("SHA256", full)));
    }

    Record minimal;
    // The 5 body octets are 020101 and the empty SET 3100. The read ends with the mandatory
    // components, and the other members keep what clear() gave them.
    const Bytes shortest = fromHex("3005020101" "3100");
    ASSERT_EQ(minimal.readFrom(shortest, 0), 7);
    EXPECT_EQ(minimal.version.inner.toUint64(), 0u);  // absent: the default
    EXPECT_FALSE(minimal.hasLabel);
    EXPECT_EQ(encodedHex(minimal), toHex(shortest));
    EXPECT_EQ(minimal.readFrom(fromHex("300c0201013100810161810162"), 0), 0);  // [1] twice
}
