// The element model: headers, lengths, kept encodings, explicit tags,
// digests and the refusal of malformed input.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asntest.h"
#include "libasn/asnany.h"
#include "libasn/asnbase.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "lahash/lahash.h"
#include "testsupport/openssl_oracle.h"

using namespace asntest;

namespace {

// A stream that cannot tell its size and records the largest read asked for.
class UnsizedFile : public GenericFile {
public:
    explicit UnsizedFile(Bytes content) : data(std::move(content)) {}
    // The count is clamped to what is left, and a short or empty read still returns 0, so the
    // reader learns about the end from *got alone. largestRead takes the requested len, not the
    // delivered count, because the request shows how large a buffer the reader was ready to fill.
    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override {
        largestRead = std::max(largestRead, len);
        const std::int32_t n = std::min<std::int32_t>(len, static_cast<std::int32_t>(data.size()) - pos);
        if (n > 0) std::copy(data.begin() + pos, data.begin() + pos + n, static_cast<std::uint8_t *>(buf));
        pos += std::max(n, 0);
        if (got) *got = std::max(n, 0);
        return 0;
    }
    std::int16_t Write(std::int32_t, const void *) override { return -1; }
    std::int16_t Seek(std::int32_t p) override {
        if (p < 0 || p > static_cast<std::int32_t>(data.size())) return -1;
        pos = p;
        return 0;
    }
    std::int32_t Tell() override { return pos; }
    // With -1 the reader cannot compare an announced length with the octets that remain; it has to
    // find out by reading.
    std::int32_t GetSize() override { return -1; }

    Bytes data;
    std::int32_t pos = 0;
    std::int32_t largestRead = 0;
};

// A stream whose every operation fails.
class BrokenFile : public GenericFile {
public:
    std::int16_t Read(std::int32_t, void *, std::int32_t *) override { return -1; }
    std::int16_t Write(std::int32_t, const void *) override { return -1; }
    std::int16_t Seek(std::int32_t) override { return -1; }
    std::int32_t Tell() override { return 0; }
    // A size of 100 leaves room for an element, so a failure in the tests comes from the failing
    // operations and not from an empty stream.
    std::int32_t GetSize() override { return 100; }
};

struct ReadCase {
    const char *name;
    const char *hex;
    // The value readFrom has to return: 0 for no match, where a successful read gives the number
    // of octets taken.
    int expected;
};

}  // namespace

TEST(AsnHeader, MalformedAndMismatchedInputIsNoMatch) {
    // Some rows have a single fault. 0485000000000161 spells the length 1 in five octets and does
    // hold its one octet 61; 04806162 0000 has its end-of-contents but a primitive identifier.
    // 80000000 and FFFFFFFF would turn negative as signed 32-bit lengths, while 7FFFFFFF stays
    // positive and fails because just three octets follow.
    const ReadCase cases[] = {
        {"identifier only", "04", 0},
        {"truncated contents", "0405616263", 0},
        {"five length octets", "0485000000000161", 0},
        {"length of 2^32 - 1", "0484FFFFFFFF00", 0},
        {"length of 2^31", "048480000000", 0},
        {"length longer than the input", "04847FFFFFFF616263", 0},
        {"truncated long length", "048201", 0},
        {"high tag number", "1F0100", 0},
        {"reserved length octet FF", "04FF00", 0},
        {"indefinite primitive", "04806162 0000", 0},
        {"universal tag of another type", "0201 05", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string hex = c.hex;
        // The spaces in the table are for the reader of the test and are taken out before
        // decoding.
        hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
        const Bytes input = fromHex(hex);
        ASNoctstr octets;
        EXPECT_EQ(octets.readFrom(input, 0), c.expected);
        // The same input goes to a fresh object that is to keep the encoding, because keeping must
        // not relax the header checks.
        ASNoctstr kept;
        EXPECT_EQ(kept.readFrom(input, ASN_FLAG_CONST), c.expected);
    }
}

TEST(AsnHeader, TagClassesAndConstructedEncodings) {
    ASNinteger universal;
    EXPECT_EQ(universal.readFrom(fromHex("800105"), 0), 0);  // context tag into a universal object
    EXPECT_EQ(universal.readFrom(fromHex("2203020105"), 0), 0);  // constructed INTEGER
    EXPECT_EQ(universal.readFrom(fromHex("020105"), 0), 3);

    // 0x80 stands for a context tag with an open number. Reading stores the received number in
    // tag, so a second object is used below to test the unread state again.
    ASNinteger tagged(0x80);
    EXPECT_EQ(tagged.readFrom(fromHex("850105"), 0), 3);  // any context number is taken over
    EXPECT_EQ(tagged.tag, 0x85);
    ASNinteger tagged2(0x80);
    EXPECT_EQ(tagged2.readFrom(fromHex("020105"), 0), 0);  // a universal INTEGER is not [0]

    ASNoctstr octets;
    // 24 is 04 with the constructed bit 20 set, and the contents 04 01 41 are one segment. The
    // INTEGER above is refused in that form, but a string is accepted and its tag keeps the bit as
    // received.
    EXPECT_EQ(octets.readFrom(fromHex("2403040141"), 0), 5);
    EXPECT_EQ(octets.tag, 0x24);
}

TEST(AsnHeader, LimitsRefuseElementsThatDoNotFit) {
    // Two length octets give 0100, so 256 octets of contents follow and the element takes 1 + 1 +
    // 2 + 256 = 260 octets.
    Bytes input = fromHex("04820100");
    input.resize(input.size() + 256, 0x41);
    MemFile in(const_cast<std::uint8_t *>(input.data()), static_cast<int>(input.size()), false);
    ASNoctstr octets;
    EXPECT_EQ(octets.read(in, 1, 0), 0);
    // The test does not rely on where a refused read leaves the stream; each attempt starts at the
    // identifier again.
    in.Seek(0);
    EXPECT_EQ(octets.read(in, 2, 0), 0);  // two length octets need a limit of 3
    in.Seek(0);
    EXPECT_EQ(octets.read(in, 259, 0), 0);  // 4 + 256 octets
    in.Seek(0);
    EXPECT_EQ(octets.read(in, 260, 0), 260);
}

TEST(AsnHeader, UnsizedStreamGetsNoBufferFromTheLengthAlone) {
    // The header announces 7FFFFFF0 octets, almost 2 GiB, and 100 follow. Since the stream gives
    // no size, a reader that trusted the length would ask for the whole amount at once.
    Bytes huge = fromHex("04847FFFFFF0");
    huge.resize(huge.size() + 100, 0x41);
    UnsizedFile in(huge);
    ASNoctstr octets;
    EXPECT_EQ(octets.read(in, -1, 0), 0);
    // The bound is on a single request: contents have to be fetched in pieces of at most 64 KiB,
    // so memory grows with the data that really arrives.
    EXPECT_LE(in.largestRead, 64 * 1024);

    UnsizedFile copied(huge);
    ASNoctstr kept;
    // Running out of contents is reported differently here: a plain read gives 0, a read that
    // makes a private copy gives EASN_FILE. Callers have to handle both.
    EXPECT_EQ(kept.read(copied, -1, ASN_FLAG_CONST | ASN_FLAG_COPY), EASN_FILE);
    EXPECT_LE(copied.largestRead, 64 * 1024);

    // The counterpart with complete contents: C8 is 200, and 4 header octets make 204. It shows
    // that an unknown stream size alone is no reason to refuse.
    Bytes complete = fromHex("048200C8");
    complete.resize(complete.size() + 200, 0x42);
    UnsizedFile whole(complete);
    EXPECT_EQ(octets.read(whole, -1, 0), 204);
    EXPECT_EQ(Bytes(octets.valueData(), octets.valueData() + octets.length), Bytes(200, 0x42));
}

// Without a limit, header and contents together must still fit the signed
// 32-bit counts: such an element is no match before any contents are read.
TEST(AsnHeader, ElementsPastTheSignedLengthAreNoMatchWithoutALimit) {
    // The header of 04847ffffffa has 6 octets, and 6 + 7ffffffa is 2^31, one more than a signed
    // 32-bit count can hold. In the third row the inner element fits by itself, 6 + 7ffffff4 =
    // 7ffffffa, and fills the outer one exactly; the sum overflows when the 6 outer header octets
    // are added.
    const char *headers[] = {"04847fffffff", "04847ffffffa", "a084" "7ffffffa" "04847ffffff4"};
    for (const char *hex : headers) {
        for (std::uint8_t readFlags : {std::uint8_t{0}, std::uint8_t{ASN_FLAG_CONST},
                                       std::uint8_t{ASN_FLAG_CONST | ASN_FLAG_COPY}}) {
            SCOPED_TRACE(std::string(hex) + " flags " + std::to_string(readFlags));
            const Bytes input = fromHex(hex);
            ASNoctstr octets;
            // Just the third row starts with an outer tag, so the object is made explicit for it
            // and expects A0 around the string.
            if (hex[0] == 'a') {
                octets.setExplicit();
                octets.explTag = 0xA0;
            }
            // The buffer ends right after the headers and the reader is told no length, so the
            // refusal has to come from the header values. Reading contents first would run past
            // the vector.
            EXPECT_EQ(octets.readFrom(input.data(), -1, readFlags), 0);
            UnsizedFile unsized(input);
            // For the stream, CONST is passed together with COPY, so the second and third flag
            // values lead to the same read here.
            EXPECT_EQ(octets.read(unsized, -1, readFlags & ASN_FLAG_CONST ? ASN_FLAG_CONST | ASN_FLAG_COPY : 0), 0);
        }
    }
}

TEST(AsnHeader, StreamFailuresAreReported) {
    BrokenFile broken;
    ASNoctstr octets;
    // A failing stream must stay distinguishable from input that does not match, which would give
    // 0.
    EXPECT_EQ(octets.read(broken, -1, 0), EASN_FILE);
    octets.setValue(std::string("abc"));
    EXPECT_EQ(octets.write(broken), EASN_FILE);
}

TEST(AsnLength, LengthFieldSizes) {
    // The lengths sit on both sides of each change in field size: 127 is the last that fits one
    // octet, 128 needs 81 80, and 255/256, 65535/65536 and 16777215/16777216 add one octet each.
    // -1 stands for the indefinite length, 80.
    const struct {
        int length;
        const char *octets;
    } cases[] = {
        {0, "00"},          {127, "7f"},          {128, "8180"},           {255, "81ff"},
        {256, "820100"},    {65535, "82ffff"},    {65536, "83010000"},     {16777215, "83ffffff"},
        {16777216, "8401000000"}, {-1, "80"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        // Five octets are the largest field produced: one count octet, 84, and four octets of
        // length.
        std::uint8_t buffer[5];
        const int n = ASNobject::encodeLength(buffer, c.length);
        EXPECT_EQ(toHex(buffer, n), c.octets);
        // The size computed beforehand, the buffer form and the stream form must agree, because
        // the length of an enclosing element is built from sizes computed before anything is
        // written.
        EXPECT_EQ(ASNobject::lengthOfLengthField(c.length), n);
        MemFile out;
        EXPECT_EQ(ASNobject::writeLength(out, c.length), n);
        EXPECT_EQ(toHex(out.GetPointer(0), out.GetSize()), c.octets);
    }
}

TEST(AsnLength, EmptyBodyWritesOnlyTheHeader) {
    ASNoctstr empty;
    EXPECT_EQ(encodedHex(empty), "0400");
}

// write, encodedLength and hashEncoding agree for every form of an element.
TEST(AsnEncoding, WriteLengthAndDigestAgree) {
    // The digest is computed from the object, not from the written octets, so comparing it with
    // SHA-256 over those octets shows that the hashing path and the writing path produce the same
    // encoding. Hash identifier 3 is SHA-256.
    auto check = [](ASNobject &object, const std::string &expectedHex) {
        const Bytes written = encoded(object);
        EXPECT_EQ(toHex(written), expectedHex);
        std::vector<std::uint8_t> digest;
        object.digest(3, digest);
        EXPECT_EQ(toHex(digest), toHex(orvalis::test::digest("SHA256", written)));
    };
    ASNoctstr plain;
    plain.setValue(std::string("abc"));
    check(plain, "0403616263");

    plain.flags |= ASN_FLAG_INDEFINITE;  // a primitive with the flag: the writer obeys it
    plain.tag |= 0x20;
    // From here the contents come from the segments: the value abc set earlier does not show up in
    // the output, which is 2480, then 04026162 and 040163, then 0000.
    plain.addSegment()->setValue(std::string("ab"));
    plain.addSegment()->setValue(std::string("c"));
    check(plain, "2480040261620401630000");

    ASNinteger five;
    five.setUint64(5);
    five.setExplicit();
    five.explTag = 0xA1;
    check(five, "a103020105");
    // The flag changes the wrapper alone: a103 becomes a180 with 0000 at the end, and the inner
    // 020105 stays as it was.
    five.flags |= ASN_FLAG_EXPL_INDEFINITE;
    check(five, "a1800201050000");

    // The octets are 2 for the header, 6 for 048103616263, 3 for 040100 and 2 for the end, 13 in
    // total. The length 81 03 is longer than needed and would be lost if the object were encoded
    // anew.
    const Bytes kept = fromHex("24800481036162630401000000");
    ASNoctstr keeper;
    ASSERT_EQ(keeper.readFrom(kept, ASN_FLAG_CONST), 13);
    check(keeper, toHex(kept));
}

TEST(AsnEncoding, KeptEncodingIsWrittenBackUnchanged) {
    // Two elements follow each other, and a read takes just the first, 6 octets. Its length 3 is
    // written as 81 03, which tells a kept encoding apart from a new one: the first comes back
    // unchanged, the second shrinks to 0403616263.
    const Bytes nonMinimal = fromHex("0481036162630281010a");
    ASNany any;
    ASSERT_EQ(any.readFrom(nonMinimal, ASN_FLAG_CONST), 6);
    EXPECT_EQ(encodedHex(any), "048103616263");
    ASNany copied;
    ASSERT_EQ(copied.readFrom(nonMinimal, 0), 6);
    EXPECT_EQ(encodedHex(copied), "0403616263");
}

TEST(AsnEncoding, PrivateCopySurvivesTheInput) {
    Bytes input = fromHex("0481036162630000");
    ASNoctstr octets;
    ASSERT_EQ(octets.readFrom(input, ASN_FLAG_CONST | ASN_FLAG_COPY), 6);
    // COPY is a request for this read and is cleared once the copy exists; CONST stays and marks
    // the encoding as kept.
    EXPECT_EQ(octets.flags & (ASN_FLAG_CONST | ASN_FLAG_COPY), ASN_FLAG_CONST);
    // Overwriting the input would show up in both the encoding and the value if either still
    // pointed into it.
    std::fill(input.begin(), input.end(), 0xEE);
    EXPECT_EQ(encodedHex(octets), "048103616263");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(octets.valueData()), octets.length), "abc");

    ASNoctstr indefinite;
    // A private copy is refused for an indefinite length, with a code of its own, though the same
    // octets can be kept in place: 2 + 3 + 2 = 7.
    EXPECT_EQ(indefinite.readFrom(fromHex("24800401610000"), ASN_FLAG_CONST | ASN_FLAG_COPY), EASN_INDEFINITE);
    EXPECT_EQ(indefinite.readFrom(fromHex("24800401610000"), ASN_FLAG_CONST), 7);
}

TEST(AsnEncoding, KeptObjectsRefuseChanges) {
    const Bytes input = fromHex("0403616263");
    ASNoctstr octets;
    ASSERT_EQ(octets.readFrom(input, ASN_FLAG_CONST), 5);
    // Searching backwards from position 0 can match at the start of the text alone, so this is a
    // test for a prefix, and whatever follows the prefix is left open.
    EXPECT_EQ(assertionText([&] { octets.setValue(std::string("x")); })
                  .rfind(assertionPrefix("!( flags & ASN_FLAG_CONST )", "radodevov/libasn/asnocstr.cpp"), 0),
              0u);
    ASSERT_EQ(octets.readFrom(input, 0), 5);  // a new read without CONST makes it changeable
    EXPECT_EQ(octets.setValue(std::string("x")), 1);
}

TEST(AsnEncoding, UnknownLengthBufferIsReadAndKept) {
    const Bytes input = fromHex("0403616263ffff");
    ASNoctstr octets;
    // The length -1 means that the size is unknown, so the element's own header has to end the
    // read: 5 of the 7 octets are used and ffff is left alone.
    ASSERT_EQ(octets.readFrom(input.data(), -1, ASN_FLAG_CONST), 5);
    EXPECT_EQ(encodedHex(octets), "0403616263");
    // Input without a single octet is a file error, whereas a lone identifier 04 is no match.
    EXPECT_EQ(octets.readFrom(Bytes(), 0), EASN_FILE);
}

TEST(AsnExplicit, TaggingOperations) {
    ASNinteger value(0);
    value.setTag(0xA2);  // not explicit: the constructed bit is dropped
    EXPECT_EQ(value.tag, 0x82);
    EXPECT_TRUE(value.flags & ASN_FLAG_CONTEXT);
    // The context tag moves to the outside and gains the constructed bit, 82 to A2, while tag
    // falls back to the type's own 02.
    value.setExplicit();
    EXPECT_EQ(value.explTag, 0xA2);
    EXPECT_EQ(value.tag, 0x02);
    EXPECT_EQ(value.outerTag(), 0xA2);
    // On an explicit object setTag changes the outer tag, and the constructed bit is added: 83
    // becomes A3.
    value.setTag(0x83);
    EXPECT_EQ(value.explTag, 0xA3);
    // The way back drops that bit again, A3 to 83, and the result is an implicit tag that replaces
    // 02.
    value.clearExplicit();
    EXPECT_EQ(value.tag, 0xA3 & ~0x20);
    value.setTag(0x02);
    EXPECT_FALSE(value.flags & ASN_FLAG_CONTEXT);

    // TAG_ANY is a placeholder, so the constructed bit is neither added nor removed when it moves
    // between tag and explTag.
    ASNany any(TAG_ANY);
    any.setExplicit();
    EXPECT_EQ(any.explTag, TAG_ANY);
    any.clearExplicit();
    EXPECT_EQ(any.tag, TAG_ANY);
}

TEST(AsnExplicit, ExplicitElementsRead) {
    ASNinteger value(0x80);
    value.setExplicit();
    // An explicit object insists on its outer number, unlike the implicit 0x80 object, which takes
    // over whatever context number arrives.
    EXPECT_EQ(value.readFrom(fromHex("a103020105"), 0), 0);  // another outer tag
    ASSERT_EQ(value.readFrom(fromHex("a003020105"), 0), 5);
    value.explTag = TAG_ANY;  // any outer tag, taken over
    ASSERT_EQ(value.readFrom(fromHex("a103020105"), 0), 5);
    EXPECT_EQ(value.explTag, 0xA1);
    EXPECT_EQ(value.toUint64(), 5u);
    EXPECT_EQ(encodedHex(value), "a103020105");

    EXPECT_EQ(value.readFrom(fromHex("8103020105"), 0), 0);  // primitive outer tag
    EXPECT_EQ(value.readFrom(fromHex("3f03020105"), 0), 0);  // universal outer tag
    EXPECT_EQ(value.readFrom(fromHex("bf1f03020105"), 0), 0);  // high tag number
    // The outer length is 4 but the INTEGER takes 3. Here the fourth octet is missing from the
    // input; in the next case it is present as 00 and left over.
    EXPECT_EQ(value.readFrom(fromHex("a104020105"), 0), 0);  // the inner element must fill the outer
    EXPECT_EQ(value.readFrom(fromHex("a10402010500"), 0), 0);

    // An indefinite outer length: its end-of-contents belongs to the element.
    value.explTag = 0xA0;
    const Bytes indefinite = fromHex("a08002010500000401ff");
    MemFile in(const_cast<std::uint8_t *>(indefinite.data()), static_cast<int>(indefinite.size()), false);
    // 2 + 3 + 2 octets are used. If the end-of-contents stayed unread, the following read would
    // meet 0000 instead of 0401ff.
    ASSERT_EQ(value.read(in, -1, 0), 7);
    EXPECT_TRUE(value.flags & ASN_FLAG_EXPL_INDEFINITE);
    EXPECT_EQ(encodedHex(value), "a0800201050000");
    ASNoctstr next;
    EXPECT_EQ(next.read(in, -1, 0), 3);

    ASNinteger kept(0x80);
    kept.setExplicit();
    ASSERT_EQ(kept.readFrom(indefinite, ASN_FLAG_CONST), 7);
    EXPECT_EQ(encodedHex(kept), "a0800201050000");
    EXPECT_EQ(kept.readFrom(indefinite, ASN_FLAG_CONST | ASN_FLAG_COPY), EASN_INDEFINITE);
}

TEST(AsnExplicit, WritingAnExplicitAnyTagThrows) {
    ASNinteger value;
    value.setUint64(1);
    // An outer TAG_ANY is useful for reading, where the received tag replaces it, but gives the
    // writer no identifier to put out.
    value.setTag(TAG_ANY);
    value.setExplicit();
    EXPECT_EQ(assertionText([&] { MemFile out; value.write(out); })
                  .rfind(assertionPrefix("explTag != TAG_ANY", "radodevov/libasn/asnbase.cpp"), 0),
              0u);
}

TEST(AsnAny, ValuesComeFromAnElementHeldAsAny) {
    ASNany any(TAG_ANY);
    ASSERT_EQ(any.readFrom(fromHex("a203020107"), 0), 5);
    ASNinteger explicitValue(0x80);
    explicitValue.setExplicit();
    ASSERT_EQ(explicitValue.decodeFromAny(any), 1);
    // The object was built for A0, yet it takes over A2 from the ASNany, where readFrom would have
    // refused another number. Callers that care about the number must check it before decoding.
    EXPECT_EQ(explicitValue.explTag, 0xA2);
    EXPECT_EQ(explicitValue.toUint64(), 7u);
    EXPECT_EQ(encodedHex(explicitValue), "a203020107");

    ASNany implicitAny(TAG_ANY);
    ASSERT_EQ(implicitAny.readFrom(fromHex("830109"), 0), 3);
    ASNinteger implicitValue(0x80);
    ASSERT_EQ(implicitValue.decodeFromAny(implicitAny), 1);
    EXPECT_EQ(implicitValue.tag, 0x83);
    EXPECT_EQ(encodedHex(implicitValue), "830109");

    ASNany universalAny(TAG_ANY);
    ASSERT_EQ(universalAny.readFrom(fromHex("040109"), 0), 3);
    ASNinteger integer;
    EXPECT_EQ(integer.readFromAny(universalAny), 0);
    // readFromAny reports the mismatch as 0 and decodeFromAny turns the same mismatch into
    // EASN_FILE, so the two results must not be tested alike.
    EXPECT_EQ(integer.decodeFromAny(universalAny), EASN_FILE);
}

TEST(AsnAssign, CopiesByEncoding) {
    ASNinteger source;
    source.setUint64(0x1234);
    ASNinteger copy;
    ASSERT_EQ(copy.assign(source, 0), 1);
    EXPECT_EQ(encodedHex(copy), "02021234");

    // A kept copy owns its octets: the temporary encoding is gone.
    ASNinteger kept;
    ASSERT_EQ(kept.assign(source, ASN_FLAG_CONST), 1);
    EXPECT_EQ(kept.flags & ASN_FLAG_CONST, ASN_FLAG_CONST);
    EXPECT_EQ(encodedHex(kept), "02021234");
    EXPECT_EQ(kept.toUint64(), 0x1234u);
}

TEST(AsnDigest, EveryHashIdentifierMatchesOpenSsl) {
    ASNoctstr octets;
    // With its 4 header octets the encoding has 304 octets, longer than one block of each hash in
    // the table, so the chaining between blocks is tested too.
    octets.setValue(std::string(300, 'q'));
    const Bytes encoding = encoded(octets);
    const struct {
        int id;
        const char *name;
        // Output size in octets for the SHAKE functions, which have no fixed one; 0 for the
        // others.
        std::size_t xof;
    } hashes[] = {{1, "SHA1", 0},      {2, "SHA224", 0},    {3, "SHA256", 0},   {4, "SHA384", 0},
                  {5, "SHA512", 0},    {7, "RIPEMD160", 0}, {8, "MD5", 0},      {10, "SHA3-224", 0},
                  {11, "SHA3-256", 0}, {12, "SHA3-384", 0}, {13, "SHA3-512", 0}, {14, "SHAKE128", 16},
                  {15, "SHAKE256", 32}};
    for (const auto &h : hashes) {
        SCOPED_TRACE(h.name);
        if (!orvalis::test::opensslHas(h.name)) continue;
        const Bytes expected = orvalis::test::digest(h.name, encoding, h.xof);
        std::vector<std::uint8_t> digest;
        octets.digest(h.id, digest);
        EXPECT_EQ(toHex(digest), toHex(expected));
        // The buffer may be larger than the digest. The three extra octets are not compared.
        Bytes buffer(expected.size() + 3, 0);
        EXPECT_EQ(octets.digest(h.id, buffer.data(), static_cast<int>(buffer.size())), 1);
        EXPECT_EQ(toHex(buffer.data(), expected.size()), toHex(expected));
    }
    // RIPEMD-128 (not in OpenSSL): the published digest of "abc".
    auto ripemd128 = ASNobject::createHash(6);
    ripemd128->init();
    ripemd128->step(reinterpret_cast<const std::uint8_t *>("abc"), 3);
    ripemd128->finish();
    Bytes digest(16);
    ripemd128->getHash(16, digest.data());
    EXPECT_EQ(toHex(digest), "c14a12199c66e4ba84636b0f69144c77");
}

TEST(AsnDigest, BadArgumentsThrow) {
    ASNoctstr octets;
    // 9 is a gap inside the range of identifiers; 0, 16 and -1 lie outside it.
    for (int id : {0, 9, 16, -1}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(assertionText([&] { ASNobject::createHash(id); })
                      .rfind(assertionPrefix("false", "radodevov/libasn/asnbase.cpp"), 0),
                  0u);
    }
    std::uint8_t buffer[32];
    // One octet short of the 32 that SHA-256 needs.
    EXPECT_EQ(assertionText([&] { octets.digest(3, buffer, 31); })
                  .rfind(assertionPrefix("(unsigned int)digestBuffLen >= dhfCtx->getHashOctets()",
                                         "radodevov/libasn/asnbase.cpp"),
                         0),
              0u);
    EXPECT_EQ(assertionText([&] { octets.digest(3, nullptr, 32); })
                  .rfind(assertionPrefix("digestBuff != NULL && digestBuffLen > 0", "radodevov/libasn/asnbase.cpp"),
                         0),
              0u);
}

TEST(AsnNesting, DeepInputIsRefusedWithoutExhaustingTheStack) {
    const struct {
        const char *name;
        Bytes open;
        // 0 selects an ASNoctstr as the reader, any other value an ASNany, and the innermost
        // element is chosen to suit.
        std::uint8_t anyTag;
    } cases[] = {
        {"constructed strings", fromHex("2480"), 0},
        {"indefinite sequences", fromHex("3080"), TAG_ANY},
        {"explicit tags", fromHex("a080"), TAG_ANY},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Builds well-formed input: depth headers of indefinite length, the leaf, then one
        // end-of-contents per level. Depth 50 gives 100 + 2 + 100 = 202 octets.
        auto nested = [&](int depth) {
            Bytes input;
            for (int i = 0; i < depth; ++i) input.insert(input.end(), c.open.begin(), c.open.end());
            // A constructed string may hold nothing but strings, so its leaf is an empty OCTET
            // STRING; the others take a NULL.
            const Bytes leaf = c.anyTag ? fromHex("0500") : fromHex("0400");
            input.insert(input.end(), leaf.begin(), leaf.end());
            for (int i = 0; i < depth; ++i) input.insert(input.end(), {0, 0});
            return input;
        };
        for (std::uint8_t flags : {std::uint8_t(0), std::uint8_t(ASN_FLAG_CONST)}) {
            const Bytes shallow = nested(50);
            // The input is valid, so a result of 0 comes from a limit on nesting. The test fixes
            // no exact limit, just that 50 levels pass and 100000 do not.
            const Bytes deep = nested(100000);
            if (c.anyTag) {
                ASNany any(c.anyTag);
                EXPECT_EQ(any.readFrom(shallow, flags), static_cast<int>(shallow.size()));
                EXPECT_EQ(any.readFrom(deep, flags), 0);
            } else {
                ASNoctstr octets;
                EXPECT_EQ(octets.readFrom(shallow, flags), static_cast<int>(shallow.size()));
                EXPECT_EQ(octets.readFrom(deep, flags), 0);
            }
        }
    }
}
