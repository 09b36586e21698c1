/*
 * Checks ASNobjectId against fixed byte strings, refusal cases and OpenSSL run on the same input.
 * Text goes in through the constructor or set, is encoded to DER and printed back; bytes go in
 * through readFrom and are printed, compared or encoded again. The helpers der, dotted and
 * contents give the three views used in the comparisons: full encoding, dotted text and bare
 * content octets. Other tests cover what a failed call leaves behind, when octets are borrowed or
 * owned, how tags survive assignment, and the order used by containers. Random tests put their
 * seed and current input in the failure trace.
 */
#include "libasn/asnobjid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "testsupport/asn1_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// The positive result is expected for an empty identifier too, since that one still encodes to the
// two octets 0600.
Bytes der(ASNobjectId &oid) {
    Bytes out;
    EXPECT_GT(oid.encode(out), 0);
    return out;
}

std::string dotted(const ASNobjectId &oid) {
    std::string text;
    oid.toText(text);
    return text;
}

// Copies the content octets without tag and length. A null pointer from getContents gives an empty
// result, so no arithmetic is done on it.
Bytes contents(const ASNobjectId &oid) {
    const std::uint8_t *p = oid.getContents();
    return p ? Bytes(p, p + oid.getLength()) : Bytes();
}

// A decimal number of `digits` digits (no leading zero).
std::string randomDecimal(orvalis::test::TestRandom &rng, std::size_t digits) {
    // The first digit is drawn from 1 to 9 because toText drops leading zeros: a text with an arc
    // 007 would come back as 7 and fail the comparison with its source.
    std::string text(1, static_cast<char>('1' + rng.uniform(0, 8)));
    while (text.size() < digits) text += static_cast<char>('0' + rng.uniform(0, 9));
    return text;
}

}  // namespace

// Texts and their DER: our encoding, OpenSSL's, and the text printed back.
TEST(ObjectIdText, EncodesLikeOpenSslAndPrintsBack) {
    // The first two arcs share one subidentifier, 40 * first + second, so the list sits on its
    // edges: 1.39 gives 79 and 2.0 gives 80, while 2.47 gives 127 (one octet, 7f) and 2.48 gives
    // 128 (two octets, 81 00). The long arcs reach 2^64, 2^128 and 2^256, which no built-in
    // integer type of 64 bits can hold.
    const char *const texts[] = {
        "1.2.840.113549",
        "1.2.840.113549.1.1.11",
        "2.999",
        "0.0",
        "0.39",
        "1.0",
        "1.39",
        "2.0",
        "2.39",
        "2.40",
        "2.47",
        "2.48",
        "2.100",
        "2.16383",
        "2.16384",
        "1.3.6.1.4.1.32473",
        "1.2.127.128.16383.16384.2097151.2097152",
        "1.2.4294967295.4294967296",
        "2.999.18446744073709551615.18446744073709551616",
        "2.25.329800735698586629295641978511506172918",
        "2.999.340282366920938463463374607431768211456.115792089237316195423570985008687907853269984665640564039457584007913129639936",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        ASNobjectId oid(text);
        EXPECT_EQ(toHex(der(oid)), toHex(orvalis::test::opensslOidDer(text)));
        EXPECT_EQ(dotted(oid), text);
        EXPECT_EQ(orvalis::test::opensslOidText(der(oid)), text);
    }
    // Worked by hand: 1.2 is 42 = 2a; 840 = 6 * 128 + 72 gives 86 48; 113549 gives 86 f7 0d. The
    // high bit is set on every octet of an arc but its last.
    EXPECT_EQ(toHex(contents(ASNobjectId("1.2.840.113549"))), "2a864886f70d");
    // 2 * 40 + 999 = 1079 = 8 * 128 + 55, hence 88 37: the joined first subidentifier may itself
    // need several octets.
    EXPECT_EQ(toHex(contents(ASNobjectId("2.999"))), "8837");
    EXPECT_EQ(toHex(contents(ASNobjectId("1.3.6.1.4.1.32473"))), "2b0601040181fd59");
}

TEST(ObjectIdText, MatchesTheOpenSslCommandLine) {
    for (const char *text : {"1.2.840.113549.1.1.11", "2.999.18446744073709551616", "0.39", "1.39", "2.40"}) {
        SCOPED_TRACE(text);
        ASNobjectId oid(text);
        EXPECT_EQ(toHex(der(oid)), toHex(orvalis::test::opensslGenStr(std::string("OID:") + text)));
    }
}

// Random identifiers with arcs from one digit to well beyond 64 bits.
TEST(ObjectIdText, RandomArcsAgreeWithOpenSsl) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int round = 0; round < 300; ++round) {
        const std::size_t first = rng.uniform(0, 2);
        std::string text = std::to_string(first) + ".";
        // Under first arcs 0 and 1 the second arc stops at 39, as larger values are refused. Under
        // 2 it has no such limit, so up to 30 digits are tried.
        text += first < 2 ? std::to_string(rng.uniform(0, 39)) : randomDecimal(rng, rng.uniform(1, 30));
        const std::size_t arcs = rng.uniform(0, 8);
        for (std::size_t i = 0; i < arcs; ++i) text += "." + randomDecimal(rng, rng.uniform(1, 45));
        SCOPED_TRACE(text);
        ASNobjectId oid(text.c_str());
        const Bytes encoded = der(oid);
        // A fatal check, so the first differing encoding ends the run instead of repeating similar
        // failures over 300 rounds.
        ASSERT_EQ(toHex(encoded), toHex(orvalis::test::opensslOidDer(text)));
        EXPECT_EQ(dotted(oid), text);

        ASNobjectId decoded;
        ASSERT_GT(decoded.readFrom(encoded, 0), 0);
        EXPECT_EQ(decoded, oid);
        EXPECT_EQ(dotted(decoded), text);
    }
}

// Each text must be refused by every entry point, and each reports it in its own way: parseOidText
// returns nothing, set returns 0, comparison is false and the constructor throws. Texts such as
// 1.40 are refused because 40 + 40 = 80 is already the subidentifier of 2.0. Separators may not be
// mixed, so 1,2.3 fails although 1,2,3 is valid.
TEST(ObjectIdText, RefusesInvalidTexts) {
    const char *const invalid[] = {
        "",       "1",      "12",     "1.",     ".1.2",   "1..2",   "1.2.",   "+1.2",  " 1.2",   "1.2 ",
        "-1.2",   "1.-2",   "1.40",   "0.40",   "3.1",    "10.1",   "1.2a",   "a.1",   "1.2.3 4", "1,2.3",
        "1.2,3",  "1;2",    "1.2\n",  "99999999999999999999.1",
    };
    for (const char *text : invalid) {
        SCOPED_TRACE(std::string("[") + text + "]");
        EXPECT_TRUE(ASNobjectId::parseOidText(text, nullptr).empty());
        ASNobjectId oid("1.2.3");
        // A failed set does not keep the old value: the identifier that held 1.2.3 is empty
        // afterwards.
        EXPECT_EQ(oid.set(text), 0);
        EXPECT_EQ(oid.getLength(), 0);
        EXPECT_EQ(oid, ASNobjectId());
        EXPECT_FALSE(ASNobjectId("1.2.3") == text);
        // Braces are needed here: with parentheses the statement would declare a new variable
        // called text instead of building an object from it.
        EXPECT_THROW(ASNobjectId{text}, std::bad_alloc);
    }
    ASNobjectId oid("1.2.3");
    EXPECT_EQ(oid.set(nullptr), 0);
    EXPECT_EQ(oid.getLength(), 0);
    // The identifier is empty at this point, yet a null text still does not equal it. The cast
    // selects the comparison with a C string.
    EXPECT_FALSE(oid == static_cast<const char *>(nullptr));
}

TEST(ObjectIdText, LeadingZerosAndSeparators) {
    EXPECT_EQ(dotted(ASNobjectId("01.002.3")), "1.2.3");
    EXPECT_EQ(dotted(ASNobjectId("2.0999")), "2.999");
    EXPECT_EQ(dotted(ASNobjectId("1 2 3")), "1.2.3");
    EXPECT_EQ(dotted(ASNobjectId("1,2,3")), "1.2.3");
    EXPECT_TRUE(ASNobjectId("1.2.3") == "1 2 3");

    ASNobjectId oid;
    // A caller's separator set replaces the default one, so with "-" the dotted form is refused
    // two lines below.
    EXPECT_EQ(oid.set("1-2-3", "-"), 1);
    EXPECT_EQ(dotted(oid), "1.2.3");
    EXPECT_EQ(oid.set("1.2.3", "-"), 0);
    EXPECT_EQ(oid.set("1-2-3", ""), 0);  // an empty set is the default set
    EXPECT_EQ(oid.set("1.2.3", ""), 1);

    std::string text;
    // Parsing accepts one of the characters in the set, but printing uses its first, here '-'.
    EXPECT_TRUE(oid.toText(text, "-."));
    EXPECT_EQ(text, "1-2-3");
    EXPECT_TRUE(oid.toText(text, ""));
    EXPECT_EQ(text, "1.2.3");
    EXPECT_EQ(ASNobjectId::formatOidText(oid.getContents(), oid.getLength(), " "), "1 2 3");
}

TEST(ObjectIdText, ToTextIntoBuffer) {
    ASNobjectId oid("1.2.840");  // 7 characters
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // A buffer that is too small gives the needed size negated, 7 characters plus the terminator =
    // -8, and nothing is written.
    EXPECT_EQ(oid.toText(buffer, 7, true), -8);
    EXPECT_EQ(buffer[0], 'x');
    // Without a terminator 7 octets are enough. The x checked in the eighth place shows that
    // nothing is written past them.
    EXPECT_EQ(oid.toText(buffer, 7, false), 7);
    EXPECT_EQ(std::string(buffer, 8), "1.2.840x");
    EXPECT_EQ(oid.toText(buffer, 8, true), 8);
    EXPECT_STREQ(buffer, "1.2.840");
    // A null buffer gives the same -8 whatever size is passed, so a caller can ask for the needed
    // size this way.
    EXPECT_EQ(oid.toText(nullptr, 100, true), -8);
    EXPECT_EQ(oid.toText(buffer, 16, true, "-"), 8);
    EXPECT_STREQ(buffer, "1-2-840");

    ASNobjectId empty;
    std::string text = "stale";
    // False means there is no text, but the output string is still cleared, so stale content
    // cannot be taken for a result.
    EXPECT_FALSE(empty.toText(text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(empty.toText(buffer, 0, false), 0);
    // Even an empty text needs one octet for its terminator, hence -1 for a buffer of size 0.
    EXPECT_EQ(empty.toText(buffer, 0, true), -1);
    EXPECT_EQ(empty.toText(buffer, 1, true), 1);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(ObjectIdText, FormattingUnterminatedOrNonMinimalFirstArc) {
    // 86 has its high bit set, so another octet should follow and none does. The exception message
    // carries the raw content octets after its prefix, not their hex form.
    const Bytes unterminated = {0x2A, 0x86};
    try {
        ASNobjectId::formatOidText(unterminated.data(), 2, nullptr);
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(std::string(e.what()), "Niepoprawny OID \x2A\x86");
    }
    // A non-minimal first subidentifier (80 01, 80 04 06) is read under first
    // arc 2, and a value below 80 has no text: the same error as above.
    for (const Bytes &nonMinimal : {Bytes{0x80, 0x01}, Bytes{0x80, 0x04, 0x06}, Bytes{0x80, 0x80, 0x4F, 0x01}}) {
        try {
            ASNobjectId::formatOidText(nonMinimal.data(), static_cast<int>(nonMinimal.size()), nullptr);
            FAIL() << toHex(nonMinimal);
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Niepoprawny OID " + std::string(nonMinimal.begin(), nonMinimal.end()));
        }
    }
    // From 80 on the non-minimal form prints as the minimal one does.
    const Bytes eighty = {0x80, 0x50, 0x01};
    // 80 50 holds the value 80, and 80 - 80 = 0 gives 2.0; the last octet adds the arc 1.
    EXPECT_EQ(ASNobjectId::formatOidText(eighty.data(), 3, nullptr), "2.0.1");
    EXPECT_EQ(ASNobjectId::formatOidText(nullptr, 0, nullptr), "");
}

TEST(ObjectIdRead, EmptyUnterminatedAndNonMinimalContents) {
    ASNobjectId oid;
    // Empty contents are refused on reading, although an empty identifier is itself written as
    // 0600.
    EXPECT_EQ(oid.readFrom(fromHex("0600"), 0), 0);
    EXPECT_EQ(oid.readFrom(fromHex("06022a86"), 0), 0);
    EXPECT_EQ(oid.getLength(), 0);
    // The result is the number of octets consumed, header included. This success comes first so
    // that the next, failing read has a value to clear.
    EXPECT_EQ(oid.readFrom(fromHex("06012a"), ASN_FLAG_CONST | ASN_FLAG_COPY), 3);
    EXPECT_EQ(oid.readFrom(fromHex("06022a86"), ASN_FLAG_CONST | ASN_FLAG_COPY), 0);
    EXPECT_EQ(oid.getLength(), 0);

    // A non-minimal later subidentifier is kept as read.
    EXPECT_EQ(oid.readFrom(fromHex("06032a8001"), 0), 5);
    EXPECT_EQ(dotted(oid), "1.2.1");
    EXPECT_EQ(toHex(der(oid)), "06032a8001");
    // Equality looks at octets, not at arcs: 2a 80 01 and 2a 01 both print as 1.2.1 but differ.
    EXPECT_NE(oid, ASNobjectId("1.2.1"));

    oid.updateText();
    EXPECT_EQ(oid.text, "1.2.1");
}

// Random contents: accepted exactly when the last octet ends a
// subidentifier; minimal ones print as OpenSSL prints them and parse back.
TEST(ObjectIdRead, RandomContentsAgreeWithOpenSsl) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // Values around the decoding edges: 27/28 hex (39/40) separate first arcs 0 and 1, 4F/50
    // (79/80) separate 1 and 2, and 7F/80 differ in the continuation bit. Plain random octets
    // would seldom hit them.
    const std::uint8_t interesting[] = {0x00, 0x01, 0x27, 0x28, 0x4F, 0x50, 0x7F, 0x80, 0x81, 0xFF};
    for (int round = 0; round < 3000; ++round) {
        // At most 12 octets, so the single length octet written below is enough.
        Bytes value(rng.uniform(1, 12));
        for (auto &octet : value)
            octet = rng.uniform(0, 1) ? interesting[rng.uniform(0, 9)] : static_cast<std::uint8_t>(rng.uniform(0, 255));
        Bytes encoding = {0x06, static_cast<std::uint8_t>(value.size())};
        encoding.insert(encoding.end(), value.begin(), value.end());
        SCOPED_TRACE(toHex(encoding));

        ASNobjectId oid;
        const int result = oid.readFrom(encoding, 0);
        ASSERT_EQ(result > 0, (value.back() & 0x80) == 0);
        if (result <= 0) continue;
        bool minimal = value[0] != 0x80;
        // An 80 is padding only where it starts a subidentifier, that is, after an octet with a
        // clear high bit. In 2a 80 01 it is padding; in 2a 81 80 01 it follows 81 and is an
        // ordinary middle octet.
        for (std::size_t i = 1; i < value.size(); ++i) minimal = minimal && !(value[i] == 0x80 && !(value[i - 1] & 0x80));
        // Non-minimal contents are left out because formatting may throw on them, and parsing
        // their text would give the shorter octets, which do not compare equal.
        if (!minimal) continue;
        const std::string text = dotted(oid);
        EXPECT_EQ(text, orvalis::test::opensslOidText(encoding));
        EXPECT_EQ(ASNobjectId(text.c_str()), oid);
    }
}

TEST(ObjectIdRead, TruncatedAndOversizedLengths) {
    ASNobjectId oid;
    EXPECT_EQ(oid.readFrom(fromHex("06052a864886"), 0), 0);
    // The length claims 2^31 - 1 octets with only one present. Adding the 6 header octets to it
    // would overflow a 32-bit int, so the bound has to be checked without that sum.
    EXPECT_EQ(oid.readFrom(fromHex("06847fffffff2a"), 0), 0);
    EXPECT_EQ(oid.readFrom(fromHex("06847fffffff2a"), ASN_FLAG_CONST), 0);
    EXPECT_EQ(oid.readFrom(fromHex("06847fffffff2a"), ASN_FLAG_CONST | ASN_FLAG_COPY), 0);
    EXPECT_EQ(oid.readFrom(fromHex("06"), 0), 0);
    EXPECT_EQ(oid.readFrom(fromHex("0400"), 0), 0);
    EXPECT_EQ(oid.readFrom(fromHex("2603" "2a0304"), 0), 0);  // constructed
    EXPECT_EQ(oid.getLength(), 0);
}

// A single arc of 40000 octets (280000 bits) is read, printed and parsed back.
TEST(ObjectIdRead, HugeArcRoundTrips) {
    // 2A gives 1.2. The 39999 FF octets and the closing 7F form one arc of 40000 * 7 one-bits,
    // 2^280000 - 1. Contents are 40001 octets, 9c41 hex, which takes the two-octet length form 82.
    Bytes content = {0x2A};
    content.insert(content.end(), 39999, 0xFF);
    content.push_back(0x7F);
    Bytes encoding = fromHex("06829c41");
    encoding.insert(encoding.end(), content.begin(), content.end());
    ASSERT_EQ(content.size(), 0x9c41u);

    ASNobjectId oid;
    ASSERT_EQ(oid.readFrom(encoding, 0), static_cast<int>(encoding.size()));
    const std::string text = dotted(oid);
    EXPECT_EQ(text.substr(0, 4), "1.2.");
    EXPECT_GT(text.size(), 84000u);  // 2^280000 has 84289 digits

    ASNobjectId parsed(text.c_str());
    EXPECT_EQ(parsed, oid);
    EXPECT_EQ(toHex(der(parsed)), toHex(encoding));
}

TEST(ObjectIdRead, KeptEncodingIsReadInPlaceAndReadOnly) {
    const Bytes encoding = fromHex("3007" "06052b0e03021a");
    ASNobjectId oid;
    // Skips the outer 30 07 header, leaving 7 octets. With ASN_FLAG_CONST alone the identifier
    // points into the caller's buffer, so encoding must outlive this use of oid.
    ASSERT_EQ(oid.readFrom(encoding.data() + 2, 7, ASN_FLAG_CONST), 7);
    EXPECT_EQ(oid.getContents(), encoding.data() + 4);
    EXPECT_EQ(dotted(oid), "1.3.14.3.2.26");
    EXPECT_EQ(oid, ASNobjectId("1.3.14.3.2.26"));
    EXPECT_EQ(toHex(der(oid)), "06052b0e03021a");

    try {
        oid = ASNobjectId("1.2");
        FAIL() << "no exception";
    } catch (const VididException &e) {
        const std::string what = e.what();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and whatever follows the colon in the message is not fixed.
        EXPECT_EQ(what.rfind("Assertion ! ( flags & ASN_FLAG_CONST ) failed in radodevov/libasn/asnobjid.cpp:", 0), 0u)
            << what;
    }
    EXPECT_THROW(oid.set("1.2"), VididException);
    // The refused assignment and set leave the value as it was, unlike a set that fails on an
    // invalid text.
    EXPECT_EQ(dotted(oid), "1.3.14.3.2.26");

    // A copy owns its octets and can be changed.
    ASNobjectId copy(oid);
    EXPECT_EQ(copy.flags & ASN_FLAG_CONST, 0u);
    EXPECT_NE(copy.getContents(), oid.getContents());
    EXPECT_EQ(copy, oid);
    EXPECT_EQ(copy.set("1.2"), 1);

    // Over a buffer of unknown length the octets are found in place too (or
    // refused, never read from outside it).
    ASNobjectId unbounded;
    if (unbounded.readFrom(encoding.data() + 2, -1, ASN_FLAG_CONST) > 0) {
        EXPECT_EQ(dotted(unbounded), "1.3.14.3.2.26");
    }

    // Read again without the flag: changeable, octets owned.
    ASSERT_EQ(oid.readFrom(encoding.data() + 2, 7, 0), 7);
    EXPECT_NE(oid.getContents(), encoding.data() + 4);
    EXPECT_EQ(oid.set("2.5.4.3"), 1);
}

TEST(ObjectIdTags, ImplicitTagsAndAssignment) {
    EXPECT_EQ(ASNobjectId().tag, TAG_OBJECT_ID);
    // Tag values 0, 0x1F and 0x3F are not taken over; the identifier falls back to the universal
    // tag.
    EXPECT_EQ(ASNobjectId(0u).tag, TAG_OBJECT_ID);
    EXPECT_EQ(ASNobjectId(0x1Fu).tag, TAG_OBJECT_ID);
    EXPECT_EQ(ASNobjectId(0x3Fu).tag, TAG_OBJECT_ID);
    EXPECT_EQ(ASNobjectId(TAG_ANY).tag, TAG_ANY);
    EXPECT_EQ(ASNobjectId(0x88).defaultTag(), TAG_OBJECT_ID);

    ASNobjectId registered(0x88);  // [8] IMPLICIT OBJECT IDENTIFIER
    EXPECT_EQ(registered.tag, 0x88);
    ASSERT_EQ(registered.readFrom(fromHex("88032a0304"), 0), 5);
    EXPECT_EQ(dotted(registered), "1.2.3.4");
    // Assignment brings over the value but leaves the target's tag, so the encoding below starts
    // with 88, not 06.
    registered = ASNobjectId("2.5.4.3");
    EXPECT_EQ(registered.tag, 0x88);
    EXPECT_EQ(toHex(der(registered)), "8803550403");
    // A copy keeps the tag and no flags: it no longer takes a context tag.
    const ASNobjectId copied(registered);
    EXPECT_EQ(copied.tag, 0x88);
    EXPECT_EQ(copied.flags, 0u);
    EXPECT_EQ(registered, ASNobjectId("2.5.4.3"));  // tags do not take part

    ASNobjectId any(TAG_ANY);
    ASSERT_EQ(any.readFrom(fromHex("0603550403"), 0), 5);
    EXPECT_EQ(any, ASNobjectId("2.5.4.3"));

    ASNobjectId universal;
    EXPECT_EQ(universal.readFrom(fromHex("8803550403"), 0), 0);
}

// The order is by content length first, then by octets, with the empty identifier lowest. It suits
// map keys but is not the numeric order of arcs: 2.5 (55) comes before 1.3.6 (2b 06).
TEST(ObjectIdCompare, EqualityAndContainerOrder) {
    EXPECT_EQ(ASNobjectId(), ASNobjectId());
    EXPECT_FALSE(ASNobjectId() < ASNobjectId());
    EXPECT_NE(ASNobjectId(), ASNobjectId("1.2"));
    EXPECT_TRUE(ASNobjectId() < ASNobjectId("1.2"));
    // Shorter encodings first: 2.5 (one octet) before 1.3.6 (two).
    EXPECT_TRUE(ASNobjectId("2.5") < ASNobjectId("1.3.6"));
    EXPECT_FALSE(ASNobjectId("1.3.6") < ASNobjectId("2.5"));
    EXPECT_TRUE(ASNobjectId("1.3.6") < ASNobjectId("1.3.7"));
    EXPECT_FALSE(ASNobjectId("1.3.6") < ASNobjectId("1.3.6"));

    std::map<ASNobjectId, int> table;
    table.emplace(ASNobjectId("1.2.840.113549.1.1.11"), 11);
    table.emplace(ASNobjectId("1.2.840.113549.1.1.1"), 1);
    table.emplace(ASNobjectId("2.5.4.3"), 3);
    // Read under tag 80, the key still finds the entry stored under the universal tag, because
    // ordering ignores tags just as equality does.
    ASNobjectId decoded(0x80);
    ASSERT_GT(decoded.readFrom(fromHex("80092a864886f70d01010b"), 0), 0);
    ASSERT_EQ(table.count(decoded), 1u);
    EXPECT_EQ(table.at(decoded), 11);
}

TEST(ObjectIdEncoding, LengthDigestAndEmptyIdentifier) {
    ASNobjectId oid("1.2.840.10045.4.3.2");
    const Bytes encoding = der(oid);
    // 2a, 86 48, ce 3d, 04, 03, 02 make 8 content octets; encodedLength adds the tag and length
    // octets for 10.
    EXPECT_EQ(oid.lenOfBody(), 8);
    EXPECT_EQ(oid.encodedLength(), static_cast<int>(encoding.size()));
    std::vector<std::uint8_t> digest;
    oid.digest(3, digest);
    // The digest covers the whole encoding, tag and length included, not just the contents.
    EXPECT_EQ(toHex(digest), toHex(orvalis::test::digest("SHA256", encoding)));

    ASNobjectId empty;
    EXPECT_EQ(toHex(der(empty)), "0600");
    empty.updateText();
    EXPECT_EQ(empty.text, "");
}
