// Incremental decoding and encoding: the same result as a whole read for
// every split of the input, truncated input incomplete, malformed input
// refused, values passed through to a sink, SET OF kept as received.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "libasn/asnany.h"
#include "libasn/asnbitst.h"
#include "libasn/asnbool.h"
#include "libasn/asnchoice.h"
#include "libasn/asnexpl.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libasn/asnstreamctx.h"
#include "libasn/asnu8str.h"
#include "libutils/src/vidid.h"
#include "stream_feed.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

namespace {

using asntest::Bytes;
using asntest::encoded;
using asntest::feed;
using asntest::inOnePiece;
using asntest::octetByOctet;
using orvalis::test::fromHex;
using orvalis::test::TestRandom;
using orvalis::test::toHex;

// CHOICE { number INTEGER, octets [0] IMPLICIT OCTET STRING }
class NumberOrOctets : public ASNchoice {
public:
    // The alternatives are told apart by their tags: 02 for the number, 80 or constructed A0 for
    // the octets.
    NumberOrOctets() : ASNchoice(0) {}
    ASNobject **objectList() override { return alternatives; }

    ASNinteger number;
    ASNoctstr octets{0x80};
    // Ends with a null pointer in place of a count. It holds the addresses of this object's own
    // members, so a memberwise copy would point back into the source object; the tests create the
    // object in place with new.
    ASNobject *alternatives[3] = {&number, &octets, nullptr};
};

using Factory = std::function<std::unique_ptr<ASNobject>()>;

// Octets of a hex text with blanks for readability.
Bytes hex(const std::string &text) {
    // The blanks let a text be grouped by field, and a group may even split a value; they go
    // before fromHex sees the digits.
    std::string digits;
    for (char ch : text)
        if (ch != ' ') digits += ch;
    return fromHex(digits);
}

// The constructor arguments are template parameters, so the lambda captures nothing.
// make<ASNoctstr, std::uint8_t(0x80)>() gives a factory whose calls each run new ASNoctstr(0x80);
// the cast keeps the argument's type.
template <class T, auto... Args>
Factory make() {
    return [] { return std::unique_ptr<ASNobject>(new T(Args...)); };
}

struct Case {
    const char *name;
    const char *hex;
    // A factory rather than an object, because a streamed object carries its progress with it and
    // each read has to start with a new one.
    Factory type;
};

// DER and BER encodings, valid and not: the incremental read must agree with the whole read.
const Case kCases[] = {
    {"empty octet string", "0400", make<ASNoctstr>()},
    {"octet string", "04056162636465", make<ASNoctstr>()},
    {"non-minimal length", "0481036162 63", make<ASNoctstr>()},
    {"constructed definite", "240904026162040363 6465", make<ASNoctstr>()},
    {"constructed indefinite", "2480040261620401630000", make<ASNoctstr>()},
    {"nested constructed", "248024800401610000040162 0000", make<ASNoctstr>()},
    {"empty segment kept", "24800400040261620000", make<ASNoctstr>()},
    {"context tag", "8003616263", make<ASNoctstr, std::uint8_t(0x80)>()},
    {"wrong tag", "0201 05", make<ASNoctstr>()},
    {"segment of another type", "2480 0201 05 0000", make<ASNoctstr>()},
    {"segment longer than its string", "2404 0405 6162636465", make<ASNoctstr>()},
    {"segments short of the length", "2405 0401 61", make<ASNoctstr>()},
    {"zero octet before a segment", "2480 0401 61 00 0401 62 0000", make<ASNoctstr>()},
    {"primitive indefinite", "0480 61 0000", make<ASNoctstr>()},
    {"five length octets", "0485 0000000001 61", make<ASNoctstr>()},
    {"length of 2^31", "0484 80000000", make<ASNoctstr>()},
    {"high tag number", "1F0100", make<ASNany>()},
    {"integer", "020105", make<ASNinteger>()},
    {"integer 128", "02020080", make<ASNinteger>()},
    {"constructed integer", "2203 020101", make<ASNinteger>()},
    {"constructed indefinite integer", "2280 020101 0000", make<ASNinteger>()},
    {"utf8 constructed", "2C80 0402C3A9 040141 0000", make<ASNUtf8String>()},
    {"printable", "1303414243", make<ASNprintableString>()},
    {"printable invalid", "13012A", make<ASNprintableString>()},
    {"printable constructed", "3380 040141 040142 0000", make<ASNprintableString>()},
    {"printable constructed invalid", "3380 04012A 0000", make<ASNprintableString>()},
    {"boolean", "010101", make<ASNbool>()},
    {"boolean too long", "0102FFFF", make<ASNbool>()},
    {"null", "0500", make<ASNnull>()},
    {"null with contents", "050100", make<ASNnull>()},
    {"bit string", "03020780", make<ASNbitstr>()},
    {"bit string unused 8", "030208FF", make<ASNbitstr>()},
    {"object identifier", "06092A864886F70D010701", make<ASNobjectId>()},
    {"generalized time", "180F32303234303232393233353935395A", make<ASNgenTime>()},
    {"any sequence", "3006020105 0500 00", make<ASNany>()},
    {"any context", "A003020105", make<ASNany>()},
    {"sequence of", "3006020101020102", make<ASNsequenceList<ASNinteger>>()},
    {"empty sequence of", "3000", make<ASNsequenceList<ASNinteger>>()},
    {"sequence of with a bad element", "3006 020101 040102", make<ASNsequenceList<ASNinteger>>()},
    {"set of as received", "3106040102040101", make<ASNsetList<ASNoctstr>>()},
    {"empty set of", "3100", make<ASNsetList<ASNoctstr>>()},
    {"set of element past the set", "3103 040501020304 05", make<ASNsetList<ASNoctstr>>()},
    {"explicit", "A003020105", make<ASNexpl<ASNinteger>, std::uint8_t(0xA0)>()},
    {"explicit indefinite", "A080020105 0000", make<ASNexpl<ASNinteger>, std::uint8_t(0xA0)>()},
    {"explicit not filled", "A004020105 00", make<ASNexpl<ASNinteger>, std::uint8_t(0xA0)>()},
    {"explicit inner too long", "A003 020205 06", make<ASNexpl<ASNinteger>, std::uint8_t(0xA0)>()},
    {"explicit string", "A080 2480 040161 0000 0000", make<ASNexpl<ASNoctstr>, std::uint8_t(0xA0)>()},
    {"choice number", "020105", make<NumberOrOctets>()},
    {"choice octets", "80026162", make<NumberOrOctets>()},
    {"choice constructed octets", "A006 040161 040162", make<NumberOrOctets>()},
    {"choice without alternative", "0101FF", make<NumberOrOctets>()},
};

struct Whole {
    // Positive is the number of octets the element takes; zero or less means it was not accepted,
    // and encoding then stays empty.
    int result;
    Bytes encoding;
};

// Gives the reference that the streamed reads are compared with. It keeps the encoding the object
// writes, not the input, so that two decoded objects are compared even where the input is BER that
// is not in its shortest form.
Whole readWhole(const Case &c, const Bytes &input) {
    auto object = c.type();
    // The cast is needed because MemFile takes a pointer to non-const octets; here the stream is
    // used for reading.
    MemFile in(const_cast<std::uint8_t *>(input.data()), static_cast<std::int32_t>(input.size()), false);
    Whole w{object->read(in, static_cast<int>(input.size()), 0), {}};
    if (w.result > 0) w.encoding = encoded(*object);
    return w;
}

// With the integer 020105 followed by AB CD, the whole read gives 3, so the streamed read must
// also give 3 and take 3 of the 5 octets, however they are cut. Where the whole read fails, the
// streamed one must answer 0 and not wait for more.
TEST(IncrementalRead, AgreesWithTheWholeReadForEverySplit) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const Bytes input = hex(c.hex);
        const Whole whole = readWhole(c, input);
        // Octets after the element stay unread.
        Bytes followed = input;
        // The extra octets also bring short input to a decision. 2405 040161 announces 5 octets of
        // contents and has 3; alone it would be merely incomplete. With AB CD the 5 are there, AB
        // does not start an OCTET STRING segment, and the answer must be 0.
        followed.insert(followed.end(), {0xAB, 0xCD});
        // The two extremes, single octets and everything at once, are run in each case; the random
        // cuts added next fall in between.
        std::vector<std::vector<std::size_t>> splits = {octetByOctet(followed.size()), inOnePiece(followed.size())};
        for (int i = 0; i < 4; ++i) splits.push_back(rng.splitPoints(followed.size(), 6));
        for (const auto &points : splits) {
            auto object = c.type();
            const asntest::Streamed s = feed(*object, followed, points);
            if (whole.result > 0) {
                ASSERT_EQ(s.result, whole.result);
                EXPECT_EQ(s.taken, static_cast<std::size_t>(whole.result));
                EXPECT_EQ(toHex(encoded(*object)), toHex(whole.encoding));
            } else {
                EXPECT_EQ(s.result, 0);
            }
        }
    }
}

// For 020105 the prefixes are the empty one, 02 and 0201. Each must ask for more, neither refused
// nor taken as complete.
TEST(IncrementalRead, TruncatedInputNeedsMore) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Case &c : kCases) {
        const Bytes input = hex(c.hex);
        // Malformed cases are left out because a prefix of them may already hold enough to be
        // refused.
        if (readWhole(c, input).result <= 0) continue;
        SCOPED_TRACE(c.name);
        for (std::size_t cut = 0; cut < input.size(); ++cut) {
            const Bytes prefix(input.begin(), input.begin() + cut);
            auto object = c.type();
            EXPECT_EQ(feed(*object, prefix, rng.splitPoints(cut, 4)).result, EASN_INCOMPLETE) << "cut " << cut;
        }
    }
}

// Reads the same element in pieces of 1, 2 and 4 octets, first through the overload for a pointer
// and a size, then through the one for a stream.
TEST(IncrementalRead, HeldAndDeliveredOctetString) {
    const Bytes input = hex("04 05 6162636465");

    ASNoctstr held;
    EXPECT_EQ(held.streamRead(input.data(), 1, 0, nullptr), EASN_INCOMPLETE);
    EXPECT_EQ(held.streamRead(input.data() + 1, 2, 0, nullptr), EASN_INCOMPLETE);
    // The final answer is the length of the whole element, 1 + 2 + 4 = 7, not that of the last
    // piece.
    EXPECT_EQ(held.streamRead(input.data() + 3, 4, 0, nullptr), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(held.valueData()), held.length), "abcde");

    ASNoctstr passed;
    // Set before the first octet is read, so that no part of the value is collected in the object.
    passed.setStreamDelivery(true, -1);
    MemFile sink;
    MemFile first(const_cast<std::uint8_t *>(input.data()), 1, false);
    EXPECT_EQ(passed.streamRead(first, 0, &sink), EASN_INCOMPLETE);
    MemFile second(const_cast<std::uint8_t *>(input.data()) + 1, 2, false);
    EXPECT_EQ(passed.streamRead(second, 0, &sink), EASN_INCOMPLETE);
    // The second piece held the length octet and the first value octet. That octet must reach the
    // sink at once, while the element is still incomplete.
    EXPECT_EQ(toHex(asntest::contents(sink)), "61");
    MemFile third(const_cast<std::uint8_t *>(input.data()) + 3, 4, false);
    EXPECT_EQ(passed.streamRead(third, 0, &sink), 7);
    EXPECT_EQ(toHex(asntest::contents(sink)), "6162636465");
    // The length is still counted although data stays null. This combination is what the write and
    // the digest below have to refuse.
    EXPECT_EQ(passed.length, 5);
    EXPECT_EQ(passed.data, nullptr);
    EXPECT_TRUE(passed.streamDelivery());
    // The delivered value is not held: neither written nor hashed.
    MemFile out;
    EXPECT_EQ(passed.write(out), EASN_FILE);
    const std::string refused = orvalis::test::thrownText<VididException>([&] {
        std::vector<std::uint8_t> digest;
        passed.digest(3, digest);
    });
    // rfind from position 0 compares the front of the text; the line number after the colon is
    // left out, so that edits to that source do not break the test.
    EXPECT_EQ(refused.rfind("Assertion length == 0 || valueData() != NULL failed in radodevov/libasn/asnocstr.cpp:", 0), 0u)
        << refused;

    // A sink that fails is a stream failure.
    std::uint8_t room[2];
    // Two octets of room cannot take the five of the value, so passing it on fails part way. The
    // result must be EASN_FILE, which sets it apart from the 0 for malformed input.
    MemFile small(room, sizeof room, false);
    ASNoctstr failing;
    failing.setStreamDelivery(true, -1);
    EXPECT_EQ(feed(failing, input, inOnePiece(input.size()), &small).result, EASN_FILE);
}

// The element takes 2 octets for its header, 4 and 3 for the segments and 2 for the end marker, 11
// in all. Not until the second zero octet arrives may the answer change from EASN_INCOMPLETE.
TEST(IncrementalRead, ConstructedIndefiniteOctetByOctet) {
    const Bytes input = hex("2480 04026162 040163 0000");
    ASNoctstr octets;
    const asntest::Streamed s = feed(octets, input, octetByOctet(input.size()));
    ASSERT_EQ(s.answers.size(), input.size());
    for (std::size_t i = 0; i + 1 < input.size(); ++i) EXPECT_EQ(s.answers[i], EASN_INCOMPLETE);
    EXPECT_EQ(s.result, 11);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(octets.valueData()), octets.length), "abc");
    // After completion an indefinite element answers 0, a definite one its length again.
    MemFile none(nullptr, 0, false);
    EXPECT_EQ(octets.streamRead(none, 0, nullptr), 0);
    ASNinteger number;
    const Bytes five = hex("020105");
    EXPECT_EQ(feed(number, five, inOnePiece(3)).result, 3);
    EXPECT_EQ(number.streamRead(none, 0, nullptr), 3);
}

TEST(IncrementalRead, LongFormLengthSplitAfterItsFirstOctet) {
    Bytes input = hex("0482 0100");
    input.resize(4 + 256, 0x5A);
    ASNoctstr octets;
    // The pieces are 04 82, then 01 00, then the value. The length 0x0100 is 256, so the total is
    // 4 + 256 = 260. The first cut leaves the count of length octets known but none of them
    // present. Both -3 stand where the other tests name EASN_INCOMPLETE.
    EXPECT_EQ(feed(octets, input, {0, 2, 4, input.size()}).answers, (std::vector<int>{-3, -3, 260}));
    EXPECT_EQ(octets.length, 256);
}

// BER allows the indefinite length for constructed encodings alone, so 04 80 is refused even
// though an end marker follows. ASNany must refuse it too, although it is not bound to one tag.
TEST(IncrementalRead, PrimitiveIndefiniteIsNoMatch) {
    const Bytes input = hex("0480 61 0000");
    ASNany any;
    EXPECT_EQ(feed(any, input, inOnePiece(input.size())).result, 0);
    ASNoctstr octets;
    EXPECT_EQ(feed(octets, input, inOnePiece(input.size())).result, 0);
}

TEST(IncrementalRead, LargeValuePassesThroughWithoutBeingHeld) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes value = rng.bytes(3'000'000);
    // 0x2DC6C0 is 3000000, the size of the value, so the input is 5 octets longer than the value.
    Bytes input = hex("0483 2DC6C0");
    input.insert(input.end(), value.begin(), value.end());
    ASNoctstr octets;
    octets.setStreamDelivery(true, -1);
    MemFile sink;
    const asntest::Streamed s = feed(octets, input, rng.splitPoints(input.size(), 200), &sink);
    ASSERT_EQ(s.result, static_cast<int>(input.size()));
    EXPECT_TRUE(asntest::contents(sink) == value);
    EXPECT_EQ(octets.data, nullptr);
    // The context's buffer must be empty as well; otherwise the value could have been collected
    // there while data stays null.
    EXPECT_EQ(octets.streamCtx->buffer.GetSize(), 0);
}

TEST(IncrementalRead, HugeLengthHeaderAllocatesOnlyWhatArrived) {
    // 2^31 - 16 announced, 100 octets given: more is needed, and only the
    // arrived octets are kept.
    Bytes input = hex("0484 7FFFFFF0");
    input.resize(6 + 100, 0x11);
    ASNoctstr held;
    // The cut at 3 falls within the four length octets. The total of 2^31 - 16 plus 6 header
    // octets still fits in an int, so the header is accepted and the read waits for more.
    EXPECT_EQ(feed(held, input, {0, 3, input.size()}).result, EASN_INCOMPLETE);
    // Until the value is complete the octets that came are kept in the context's buffer, and data
    // is not yet set. Memory thus follows the input and not the announced length.
    EXPECT_EQ(held.streamCtx->buffer.GetSize(), 100);
    EXPECT_EQ(held.data, nullptr);

    ASNoctstr passed;
    passed.setStreamDelivery(true, -1);
    MemFile sink;
    EXPECT_EQ(feed(passed, input, inOnePiece(input.size()), &sink).result, EASN_INCOMPLETE);
    EXPECT_EQ(sink.GetSize(), 100);

    // Inside a parent of known length the same header is refused at once,
    // and nothing is passed on.
    Bytes nested = hex("2410 0484 7FFFFFF0");
    // The outer string has 16 octets. The inner header takes 6 and leaves 10, far fewer than it
    // announces, so more input could not help and the answer is 0 instead of EASN_INCOMPLETE.
    nested.resize(2 + 16, 0x11);
    ASNoctstr outer;
    outer.setStreamDelivery(true, -1);
    MemFile nestedSink;
    EXPECT_EQ(feed(outer, nested, inOnePiece(nested.size()), &nestedSink).result, 0);
    EXPECT_EQ(nestedSink.GetSize(), 0);
}

// The string has 4 octets; the segment header takes 2 and leaves 2 for a segment of 5. The refusal
// has to come from the header: were it to wait for the end of the string, 61 and 62 would already
// be in the sink, from where they cannot be taken back.
TEST(IncrementalRead, SegmentLongerThanItsStringPassesNothingOn) {
    const Bytes input = hex("2404 0405 6162636465");
    ASNoctstr octets;
    octets.setStreamDelivery(true, -1);
    MemFile sink;
    EXPECT_EQ(feed(octets, input, octetByOctet(input.size()), &sink).result, 0);
    EXPECT_EQ(sink.GetSize(), 0);
}

// Each level puts 24 80 in front and 00 00 behind the innermost 040161. Depths 99 and 100 lie on
// either side of the limit, and 5000 lies far beyond it.
TEST(IncrementalRead, NestingDepthIsBoundedLikeTheWholeRead) {
    for (int depth : {40, 99, 100, 101, 5000}) {
        SCOPED_TRACE(depth);
        Bytes input;
        for (int i = 0; i < depth; ++i) input.insert(input.end(), {0x24, 0x80});
        input.insert(input.end(), {0x04, 0x01, 0x61});
        for (int i = 0; i < depth; ++i) input.insert(input.end(), {0x00, 0x00});
        ASNoctstr whole;
        MemFile in(input.data(), static_cast<std::int32_t>(input.size()), false);
        const int expected = whole.read(in, static_cast<int>(input.size()), 0);
        // Fixes the limit of the whole read itself; the loop below then holds the streamed read to
        // the same result, with the value held and with it delivered.
        EXPECT_EQ(expected > 0, depth < 100);
        for (bool deliver : {false, true}) {
            ASNoctstr octets;
            octets.setStreamDelivery(deliver, -1);
            MemFile sink;
            EXPECT_EQ(feed(octets, input, inOnePiece(input.size()), &sink).result, expected);
        }
    }
}

// SET OF with the indefinite length; its elements in the order received.
const char kIndefiniteSet[] = "3180 040102 040101 0000";

TEST(IncrementalSetOf, EndOfContentsInASeparatePiece) {
    const Bytes input = hex(kIndefiniteSet);
    // The input has 10 octets. A cut at 8 leaves both zeros for the second piece, a cut at 9 falls
    // between them. The elements are complete in both cases, yet the set may not finish before the
    // marker does.
    for (std::size_t split : {input.size() - 2, input.size() - 1}) {
        SCOPED_TRACE(split);
        ASNsetList<ASNoctstr> set;
        EXPECT_EQ(feed(set, input, {0, split, input.size()}).answers,
                  (std::vector<int>{EASN_INCOMPLETE, static_cast<int>(input.size())}));
        ASSERT_EQ(set.GetCount(), 2);
        // DER order would put 040101 first; the element with value 2 must stay at the head, as it
        // came.
        EXPECT_EQ(set.GetHead()->valueData()[0], 2);
        EXPECT_TRUE(set.asRead);
        // Equality with the input covers the indefinite header and the end marker as well as the
        // order of the elements.
        EXPECT_EQ(toHex(encoded(set)), toHex(input));
    }
}

TEST(IncrementalSetOf, IndefiniteInRandomPieces) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // Element headers of every form, the long form split anywhere.
    const Bytes input = hex("3180 0500 3003 020102 3084 00000003 020103 0000");
    for (int round = 0; round < 20; ++round) {
        ASNsetList<ASNany> set;
        ASSERT_EQ(feed(set, input, rng.splitPoints(input.size(), 10)).result, static_cast<int>(input.size()));
        ASSERT_EQ(set.GetCount(), 3);
        EXPECT_EQ(set.GetHead()->tag, 0x05);
        // The last element's header takes 6 octets, its length 3 being written in the long form
        // with four length octets. contentLen must be the 3 of the contents.
        EXPECT_EQ(set.GetTail()->contentLen, 3);
    }
}

// In turn: a zero octet followed by 01 where an end marker needs 00, a length with five length
// octets, and a tag in the high-tag-number form.
TEST(IncrementalSetOf, MalformedIndefiniteSets) {
    for (const char *text : {"3180 0401 02 00 01", "3180 0485 0000000001 61 0000", "3180 1F01 00 0000"}) {
        SCOPED_TRACE(text);
        const Bytes input = hex(text);
        ASNsetList<ASNoctstr> set;
        EXPECT_EQ(feed(set, input, octetByOctet(input.size())).result, 0);
        // A refused set must not claim to hold an order as received.
        EXPECT_FALSE(set.asRead);
    }
}

// Two attributes out of DER order: messageDigest before contentType.
const char kUnsortedAttributes[] =
    "A04B"
    "302F 06092A864886F70D010904 3122 0420 000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"
    "3018 06092A864886F70D010903 310B 06092A864886F70D010701";

// Takes one set through three states: written back as A0 in the order received, hashed under the
// tag 31, and sorted once an element is added.
TEST(IncrementalSetOf, KeepsTheOrderReceivedForTheDigest) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes input = hex(kUnsortedAttributes);
    Bytes asSet = input;
    asSet[0] = 0x31;
    for (int round = 0; round < 10; ++round) {
        ASNsetList<ASNany> attributes(0xA0);
        ASSERT_EQ(feed(attributes, input, rng.splitPoints(input.size(), 8)).result, static_cast<int>(input.size()));
        EXPECT_EQ(toHex(encoded(attributes)), toHex(input));
        // The signed-attributes digest: the same elements under the SET tag.
        attributes.tag = 0x31;
        std::vector<std::uint8_t> digest;
        attributes.digest(3, digest);
        // The expected digest is computed over the input octets with the first one changed, so a
        // sorted or otherwise rewritten set would not match.
        EXPECT_EQ(toHex(digest), toHex(orvalis::test::digest("SHA256", asSet)));
        // A change puts the set in DER order.
        auto *extra = new ASNany();
        // An empty SEQUENCE, encoded as 3000. By its second octet it sorts before 3018 and 302F,
        // so its place shows whether the whole set was sorted.
        extra->set(0x30, nullptr, 0);
        ASSERT_EQ(attributes.addItem(extra), 1);
        const Bytes sorted = encoded(attributes);
        // The contents grow from 75 to 77 octets, which still fits a one-octet length, so the
        // first element starts at index 2.
        EXPECT_EQ(toHex(Bytes(sorted.begin() + 2, sorted.begin() + 4)), "3000");
        // Index 4 starts the second element and index 5 is its length. 0x18 belongs to the shorter
        // attribute, which came last in the input and now stands before the 302F one.
        EXPECT_EQ(sorted[4 + 1], 0x18);
    }
}

TEST(IncrementalSetOf, ElementWithTheAnyTagIsRefused) {
    // The element type's tag is taken over from the input, so only a type
    // that keeps 255 after a complete read breaks the rule.
    class Stubborn : public ASNnull {
    public:
        // Lets the base class read the element and then puts TAG_ANY back, so the set meets a
        // complete element without a real tag. The answer r is passed on unchanged, which leaves
        // the tag as the one thing out of order.
        int streamRead(GenericFile &in, std::uint8_t f, GenericFile *sink) override {
            const int r = ASNnull::streamRead(in, f, sink);
            tag = TAG_ANY;
            return r;
        }
    };
    // A set with one NULL, well formed in itself, so the exception can come from the tag alone.
    const Bytes input = hex("3102 0500");
    ASNsetList<Stubborn> set;
    EXPECT_THROW(feed(set, input, inOnePiece(input.size())), VididException);
}

// Writing.

Bytes written(MemFile &out) { return asntest::contents(out); }

// The tag 0x24 is 04 with the constructed bit, which the indefinite length needs. The result
// counts the octets of all three calls: 2 for the header, 5 and 4 for the segments, 2 for the end
// marker, 13 together.
TEST(IncrementalWrite, IndefiniteOctetStringOneSegmentPerPiece) {
    ASNoctstr octets;
    octets.tag = 0x24;
    octets.flags |= ASN_FLAG_INDEFINITE;
    octets.setStreamDelivery(true, -1);
    MemFile out;
    // The empty piece in the middle must leave no 0400 segment in the output.
    const Bytes pieces[] = {hex("616263"), {}, hex("6465")};
    int r = 0;
    for (int i = 0; i < 3; ++i) {
        MemFile source(const_cast<std::uint8_t *>(pieces[i].data()), static_cast<std::int32_t>(pieces[i].size()), false);
        // The second argument is true for the last piece, and that call writes the end marker.
        r = octets.streamWrite(source, i == 2, out);
        if (i < 2) {
            EXPECT_EQ(r, EASN_INCOMPLETE);
        }
    }
    EXPECT_EQ(toHex(written(out)), toHex(hex("2480 0403616263 04026465 0000")));
    EXPECT_EQ(r, 13);

    // Read back whole and incrementally.
    ASNoctstr back;
    // written(out) is a temporary that ends with this statement, while the value is used in the
    // next; flags of 0 therefore matter here.
    EXPECT_EQ(back.readFrom(written(out), 0), 13);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(back.valueData()), back.length), "abcde");
}

// The length 5 goes out in the header before the value is seen, so the pieces must add up to it.
// In the third run they end at 3 and in the fourth they reach 6; both give 0. Octets written until
// then remain in the output, which a caller has to discard after a 0.
TEST(IncrementalWrite, DefiniteOctetStringMustMatchItsHeader) {
    struct Run {
        std::vector<const char *> pieces;
        int result;
        const char *output;
    };
    const Run runs[] = {
        {{"616263", "6465"}, 7, "04056162636465"},
        {{"", "6162636465"}, 7, "04056162636465"},
        {{"616263"}, 0, "0405616263"},          // short of the length
        {{"616263", "646566"}, 0, "04056162636465"},  // longer than the length
    };
    for (const Run &run : runs) {
        ASNoctstr octets;
        octets.setStreamDelivery(true, 5);
        MemFile out;
        int r = 0;
        for (std::size_t i = 0; i < run.pieces.size(); ++i) {
            const Bytes piece = hex(run.pieces[i]);
            MemFile source(const_cast<std::uint8_t *>(piece.data()), static_cast<std::int32_t>(piece.size()), false);
            r = octets.streamWrite(source, i + 1 == run.pieces.size(), out);
            // Any answer but EASN_INCOMPLETE is final, be it the length or a refusal, so no
            // further piece is offered.
            if (r != EASN_INCOMPLETE) break;
        }
        EXPECT_EQ(r, run.result) << run.output;
        EXPECT_EQ(toHex(written(out)), toHex(hex(run.output)));
    }
}

// 300 is 0x012C, two content octets after 02 02, so 4 in all. The value comes from the object,
// which is why an empty source is enough.
TEST(IncrementalWrite, HeldValuesWriteAsWriteDoes) {
    ASNinteger number;
    number.setUint64(300);
    MemFile out;
    MemFile none(nullptr, 0, false);
    EXPECT_EQ(number.streamWrite(none, true, out), 4);
    EXPECT_EQ(toHex(written(out)), toHex(hex("0202012C")));
}

// Pieces go to the outer object, which hands them to the inner string. The output is A0 80, 24 80,
// the segments, and one end marker for each of the two levels.
TEST(IncrementalWrite, ExplicitIndefiniteAroundPassedContent) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes value = rng.bytes(50'000);
    ASNexpl<ASNoctstr> content(0xA0);
    content.flags |= ASN_FLAG_INDEFINITE;
    content.inner.tag = 0x24;
    content.inner.flags |= ASN_FLAG_INDEFINITE;
    content.inner.setStreamDelivery(true, -1);
    MemFile out;
    const std::vector<std::size_t> points = rng.splitPoints(value.size(), 12);
    int r = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        MemFile source(const_cast<std::uint8_t *>(value.data()) + points[i],
                       static_cast<std::int32_t>(points[i + 1] - points[i]), false);
        // n points bound n - 1 pieces, so the last one has i + 2 == n. Marking it late or not at
        // all would leave both elements without their end markers.
        r = content.streamWrite(source, i + 2 == points.size(), out);
        if (i + 2 < points.size()) {
            ASSERT_EQ(r, EASN_INCOMPLETE);
        }
    }
    const Bytes encoding = written(out);
    // The last answer covers the octets of all calls, headers and end markers included, not just
    // those of the last piece.
    EXPECT_EQ(r, static_cast<int>(encoding.size()));

    // Read back whole, and incrementally with the value passed on.
    ASNexpl<ASNoctstr> whole(0xA0);
    ASSERT_EQ(whole.readFrom(encoding, 0), static_cast<int>(encoding.size()));
    EXPECT_TRUE(Bytes(whole.inner.valueData(), whole.inner.valueData() + whole.inner.length) == value);
    ASNexpl<ASNoctstr> streamed(0xA0);
    streamed.inner.setStreamDelivery(true, -1);
    MemFile sink;
    // The new split points have nothing to do with the segments written above, so cuts may fall
    // inside segment headers.
    EXPECT_EQ(feed(streamed, encoding, rng.splitPoints(encoding.size(), 30), &sink).result,
              static_cast<int>(encoding.size()));
    EXPECT_TRUE(asntest::contents(sink) == value);
}

// The contents operations go on from the state that streamRead or streamWrite keeps in the
// context. Called on a new object they must throw instead of using a null context.
TEST(IncrementalStream, OperationsThatNeedTheirContextAssert) {
    MemFile none(nullptr, 0, false);
    ASNoctstr octets;
    EXPECT_THROW(octets.streamReadContents(none, 1, nullptr), VididException);
    EXPECT_THROW(octets.streamWriteContents(none, true, none), VididException);
    ASNsetList<ASNoctstr> set;
    EXPECT_THROW(set.streamReadContents(none, 1, nullptr), VididException);
    ASNexpl<ASNinteger> tagged(0xA1);
    EXPECT_THROW(tagged.streamReadContents(none, 1, nullptr), VididException);
}

TEST(IncrementalStream, ResetStartsTheElementAgain) {
    const Bytes input = hex("3106 040102 040101");
    ASNsetList<ASNoctstr> set;
    // The first 4 octets end after the header of the first element. Without the reset, the next
    // feed would go on from there and take the leading 31 as that element's value.
    EXPECT_EQ(feed(set, input, {0, 4}).result, EASN_INCOMPLETE);
    set.resetStream();
    EXPECT_EQ(feed(set, input, inOnePiece(input.size())).result, 8);
    // Two elements, so nothing from the abandoned first attempt is left in the set.
    EXPECT_EQ(set.GetCount(), 2);
    set.deleteStreamContext();
    EXPECT_EQ(set.streamCtx, nullptr);
}

}  // namespace
