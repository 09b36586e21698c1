/*
 * Checks X509time against independent sources: DER made by OpenSSL, the seconds printed by the
 * date command, and gmtime_r of the C library. Most tests build a time through readTime, fromText
 * or fromGeneralized, which expect the whole encoding to be consumed, and then look at it through
 * content, expectFields or toTimeT. The time zone is state of the whole process, so tests that
 * depend on local time hold a ZoneGuard while they run. Later tests cover direct setting of
 * fields, calendar arithmetic, validity rules and the daylight-saving switches of one zone.
 */
#include "libx509/x509time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "libasn/asngent.h"
#include "libutils/src/vidid.h"
#include "testsupport/asn1_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// Sets TZ for the lifetime of the object.
class ZoneGuard {
public:
    explicit ZoneGuard(const char *zone) {
        // The old value is copied into a string first, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char *old = std::getenv("TZ")) previous = old;
        setenv("TZ", zone, 1);
        // localtime_r is not required to look at TZ again by itself, so the C library is told here
        // and once more when the old value is back.
        tzset();
    }
    ~ZoneGuard() {
        if (previous) setenv("TZ", previous->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // A copy would restore TZ a second time, possibly after another guard has set it.
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    // Empty when TZ was not set at all, in which case the destructor removes the variable instead
    // of setting it.
    std::optional<std::string> previous;
};

constexpr const char *kWarsaw = "Europe/Warsaw";

// Seconds since 1970 of a `date -d` text, in `zone`.
std::int64_t dateSeconds(const std::string &text, const char *zone = "UTC") {
    // The command runs in a child process with its own TZ, so a ZoneGuard in the test has no
    // influence. A zone inside the text, such as -0530, takes precedence over `zone`. stoll
    // ignores the newline after the number.
    return std::stoll(orvalis::test::runChecked({"env", std::string("TZ=") + zone, "date", "-d", text, "+%s"}));
}

// Gives the complete element with tag and length, whereas content gives only the characters of the
// time.
Bytes der(X509time &t) {
    Bytes out;
    EXPECT_GT(t.encode(out), 0);
    return out;
}

std::string content(const X509time &t) {
    char buffer[64];
    // encode writes no terminating null, so the string is built from the returned length. A result
    // of zero or less becomes an empty string, which then fails the comparison in the calling
    // test.
    const int n = t.encode(buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, n) : std::string();
}

// The time read from DER (expected to be accepted).
X509time readTime(const Bytes &encoding, std::uint8_t tag = 0) {
    // Tag 0 leaves the choice open, so the same helper reads UTCTime and GeneralizedTime.
    X509time t(tag);
    // ASSERT macros need a function returning void, so after a refused reading the test continues
    // with whatever t holds and reports further mismatches.
    EXPECT_EQ(t.readFrom(encoding, 0), static_cast<int>(encoding.size()));
    return t;
}

// The time of an `openssl asn1parse -genstr` text ("UTCTIME:...", "GENTIME:...").
X509time fromText(const std::string &genstr) { return readTime(orvalis::test::opensslGenStr(genstr)); }

// An element of tag `tag` with the octets of `text`.
Bytes tlv(std::uint8_t tag, const std::string &text) {
    // The length is a single short-form octet, so the text must stay below 128 characters. A
    // 15-character GeneralizedTime becomes 18 0f and then the text.
    Bytes out = {tag, static_cast<std::uint8_t>(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// For texts that OpenSSL does not produce (local times, decimal commas).
X509time fromGeneralized(const std::string &text) { return readTime(tlv(TAG_GENERAL_TIME, text)); }

// The year is the full one, also for UTCTime, and months count from 1. Zone and fraction are not
// compared, so tests that need them look at content or at the fields themselves.
void expectFields(const X509time &t, int year, int month, int day, int hour, int minute, int second) {
    EXPECT_EQ(t.year, year);
    EXPECT_EQ(t.month, month);
    EXPECT_EQ(t.day, day);
    EXPECT_EQ(t.hour, hour);
    EXPECT_EQ(t.minute, minute);
    EXPECT_EQ(t.second, second);
}

}  // namespace

// DER from OpenSSL is read, written back byte for byte, and converts to the
// seconds that `date` gives.
TEST(X509timeRead, OpenSslEncodingsRoundTripAndConvertLikeDate) {
    struct Case {
        const char *genstr;
        const char *date;
    };
    // The offset cases fix the direction of the sign: 12:00 at -0530 is 17:30 UTC, while 12:00 at
    // +0845 is 03:15 UTC.
    const Case cases[] = {
        {"UTCTIME:491231235959Z", "2049-12-31 23:59:59 UTC"},
        {"UTCTIME:700101000000Z", "1970-01-01 00:00:00 UTC"},
        {"UTCTIME:240229235959Z", "2024-02-29 23:59:59 UTC"},
        {"UTCTIME:4912312359Z", "2049-12-31 23:59:00 UTC"},
        {"UTCTIME:2403311200-0530", "2024-03-31 12:00:00 -0530"},
        {"UTCTIME:240331120000+0845", "2024-03-31 12:00:00 +0845"},
        {"GENTIME:20500101000000Z", "2050-01-01 00:00:00 UTC"},
        {"GENTIME:99991231235959Z", "9999-12-31 23:59:59 UTC"},
        {"GENTIME:20240229120000.5Z", "2024-02-29 12:00:00 UTC"},
        {"GENTIME:20240229120000.123456789+0130", "2024-02-29 12:00:00 +0130"},
        {"GENTIME:21000228235959-1200", "2100-02-28 23:59:59 -1200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.genstr);
        const Bytes encoding = orvalis::test::opensslGenStr(c.genstr);
        X509time t = readTime(encoding);
        EXPECT_EQ(toHex(der(t)), toHex(encoding));
        EXPECT_TRUE(t.isValid(true));
        // toTimeT drops the fraction, so 12:00:00.5 gives the same seconds as 12:00:00, although
        // the text written back keeps the .5.
        EXPECT_EQ(t.toTimeT(false), dateSeconds(c.date));
        // The flag allows fields to be normalised first. On a valid time it changes nothing; the
        // difference shows only when a field is out of range.
        EXPECT_EQ(t.toTimeT(true), dateSeconds(c.date));
    }
}

TEST(X509timeRead, UtcTimePivotAndMissingSeconds) {
    X509time late = fromText("UTCTIME:491231235959Z");
    expectFields(late, 2049, 12, 31, 23, 59, 59);
    EXPECT_EQ(late.isGeneralized(), 0);
    EXPECT_TRUE(late.isUtc);
    // Two-digit years 00 to 49 belong to 20xx and 50 to 99 to 19xx, so 49 and 50 lie a century
    // apart.
    expectFields(fromText("UTCTIME:500101000000Z"), 1950, 1, 1, 0, 0, 0);

    X509time noSeconds = fromText("UTCTIME:4912312359Z");
    EXPECT_FALSE(noSeconds.hasSeconds);
    EXPECT_EQ(content(noSeconds), "4912312359Z");
    // Missing seconds count as zero in the conversion, but are not added to the text when it is
    // written.
    EXPECT_EQ(noSeconds.toTimeT(false) % 60, 0);
}

TEST(X509timeRead, NegativeOffsetWhateverTheHour) {
    // Midnight, noon and the last minute of the day: neither the sign of the offset nor its size
    // may depend on the hour beside it. Both parts carry the sign, hence -5 and -30.
    for (const char *text : {"2403310000-0530", "2403311200-0530", "2403312359-0530"}) {
        SCOPED_TRACE(text);
        X509time t = fromText(std::string("UTCTIME:") + text);
        EXPECT_EQ(t.offsetHours, -5);
        EXPECT_EQ(t.offsetMinutes, -30);
        EXPECT_TRUE(t.hasOffset);
        EXPECT_EQ(content(t), text);
    }
    X509time noon = fromText("UTCTIME:2403311200-0530");
    X509time utc = fromText("UTCTIME:240331173000Z");
    EXPECT_EQ(noon.compare(utc), 0);
    // The offset is local time minus UTC in seconds, here -19800, so UTC is the local time minus
    // this value: 12:00 + 5:30 = 17:30.
    EXPECT_EQ(noon.zoneOffset(), -(5 * 3600 + 30 * 60));
    noon.toUTC();
    expectFields(noon, 2024, 3, 31, 17, 30, 0);
    EXPECT_EQ(content(noon), "240331173000Z");
}

// An offset of minus zero hours keeps its sign when written.
TEST(X509timeRead, MinusZeroHoursOffsetKeepsItsSign) {
    X509time t = fromText("GENTIME:20240101120000-0030");
    EXPECT_EQ(t.offsetHours, 0);
    // Zero hours cannot hold a sign, so the minutes alone make this offset negative. 12:00 at
    // -0030 is therefore 12:30 UTC.
    EXPECT_EQ(t.offsetMinutes, -30);
    EXPECT_EQ(content(t), "20240101120000-0030");
    EXPECT_EQ(t.compare(fromText("GENTIME:20240101123000Z")), 0);
}

TEST(X509timeRead, FractionsOfASecond) {
    // Ten digits are the most that can be read. Such a time is written back unchanged, yet isValid
    // refuses it, while the nine digits in the round-trip test above pass. Being readable and
    // being valid are separate questions.
    X509time ten = fromText("GENTIME:20240101120000.1234567890Z");
    EXPECT_EQ(ten.fraction, 1234567890);
    EXPECT_EQ(ten.fractionDigits, 10);
    EXPECT_FALSE(ten.isValid(false));
    EXPECT_EQ(content(ten), "20240101120000.1234567890Z");

    X509time t;
    EXPECT_EQ(t.readFrom(orvalis::test::opensslGenStr("GENTIME:20240101120000.12345678901Z"), 0), 0);
    EXPECT_EQ(X509time::parseGeneralizedTime("20240101120000.12345678901Z", -1, nullptr), 0);
    EXPECT_EQ(X509time::parseGeneralizedTime("20240101120000.Z", -1, nullptr), 0);

    // A decimal comma is accepted but written as a point, so the text written can differ from the
    // text read.
    X509time comma = fromGeneralized("20240101120000,25Z");
    EXPECT_EQ(comma.fraction, 25);
    EXPECT_EQ(content(comma), "20240101120000.25Z");

    // The fraction is a plain number, and the digit count beside it is what preserves leading
    // zeros. toUTC also removes trailing zeros, so .0050 becomes .005.
    X509time lead = fromText("GENTIME:20240101120000.0050Z");
    EXPECT_EQ(content(lead), "20240101120000.0050Z");
    lead.toUTC();
    EXPECT_EQ(content(lead), "20240101120000.005Z");

    // Fractions must be scaled to the same number of digits before comparing: .5 equals .50 and is
    // greater than .49, although 5 is less than 49.
    X509time half = fromText("GENTIME:20240101120000.5Z");
    EXPECT_EQ(half.compare(fromText("GENTIME:20240101130000.50+0100")), 0);
    EXPECT_GT(half.compare(fromText("GENTIME:20240101120000.49Z")), 0);
    EXPECT_LT(half.compare(fromText("GENTIME:20240101120000.51Z")), 0);
    EXPECT_GT(half.compare(fromText("GENTIME:20240101120000Z")), 0);
    EXPECT_EQ(fromText("GENTIME:20240101120000.000Z").compare(fromText("GENTIME:20240101120000Z")), 0);
}

TEST(X509timeRead, FourteenCharactersIsLocalTime) {
    ZoneGuard zone(kWarsaw);
    // No Z and no offset means local time, and the text is written back just as bare. The offset
    // comes from the zone rules for that date: noon in January is 11:00 UTC, noon in July 10:00
    // UTC.
    X509time winter = fromGeneralized("20240115120000");
    EXPECT_FALSE(winter.isUtc);
    EXPECT_FALSE(winter.hasOffset);
    EXPECT_FALSE(winter.hasFraction);
    EXPECT_EQ(content(winter), "20240115120000");
    EXPECT_EQ(winter.zoneOffset(), 3600);
    EXPECT_EQ(winter.toTimeT(false), dateSeconds("2024-01-15 12:00:00", kWarsaw));
    EXPECT_EQ(winter.compare(fromText("GENTIME:20240115110000Z")), 0);

    X509time summer = fromGeneralized("20240715120000");
    EXPECT_EQ(summer.zoneOffset(), 7200);
    EXPECT_EQ(summer.toTimeT(false), dateSeconds("2024-07-15 12:00:00", kWarsaw));
    summer.toUTC();
    EXPECT_EQ(content(summer), "20240715100000Z");
}

TEST(X509timeRead, TagsOfTheChoice) {
    const Bytes utc = orvalis::test::opensslGenStr("UTCTIME:240101120000Z");
    const Bytes gen = orvalis::test::opensslGenStr("GENTIME:20240101120000Z");

    // A universal time takes either form and keeps the tag read.
    X509time either;
    ASSERT_EQ(either.readFrom(gen, 0), static_cast<int>(gen.size()));
    EXPECT_EQ(either.tag, TAG_GENERAL_TIME);
    EXPECT_EQ(either.isGeneralized(), 1);
    ASSERT_EQ(either.readFrom(utc, 0), static_cast<int>(utc.size()));
    EXPECT_EQ(either.tag, TAG_UTCT_TIME);

    // Another universal tag, a context tag or a constructed form is no
    // match and leaves the time as it was.
    const std::string text = "240101130000Z";
    // This text says 13:00 while the time already held says 12:00, so a refused reading that still
    // changed a field would be noticed.
    const Bytes inner = tlv(TAG_UTCT_TIME, text);
    // 0x37 is the UTCTime tag 0x17 with the constructed bit 0x20 set. It wraps a complete UTCTime
    // element, so the form of the outer tag alone must cause the refusal.
    for (const Bytes &other : {tlv(0x04, text), tlv(0x80, text), tlv(0x37, std::string(inner.begin(), inner.end()))}) {
        SCOPED_TRACE(toHex(other));
        X509time t = readTime(utc);
        EXPECT_EQ(t.readFrom(other, 0), 0);
        EXPECT_EQ(t.tag, TAG_UTCT_TIME);
        expectFields(t, 2024, 1, 1, 12, 0, 0);
    }

    // [0] IMPLICIT GeneralizedTime: exactly its own tag.
    X509time implicit(0x80);
    // A context tag does not tell which form the content has, so timeType has to be set before
    // reading.
    implicit.timeType = TAG_GENERAL_TIME;
    // 17 octets are consumed: tag, length and 15 characters.
    EXPECT_EQ(implicit.readFrom(tlv(0x80, "20240101120000Z"), 0), 17);
    EXPECT_EQ(implicit.tag, 0x80);
    EXPECT_EQ(content(implicit), "20240101120000Z");
    EXPECT_EQ(implicit.readFrom(tlv(0x81, "20240101130000Z"), 0), 0);
    EXPECT_EQ(implicit.tag, 0x80);

    X509time any(TAG_ANY);
    EXPECT_EQ(any.readFrom(gen, 0), static_cast<int>(gen.size()));
    EXPECT_EQ(any.tag, TAG_GENERAL_TIME);
}

TEST(X509timeRead, HostileLengthsAndTexts) {
    X509time t;
    // Length 129 in the long form 81 81, with all the octets present: refused although nothing is
    // missing from the element.
    Bytes longText = fromHex("1881");
    longText.push_back(129);
    longText.insert(longText.end(), 129, '0');
    EXPECT_EQ(t.readFrom(longText, 0), 0);
    // Announces 2147483647 octets of content and supplies two. Adding the header size to that
    // length would overflow a signed 32-bit integer.
    EXPECT_EQ(t.readFrom(fromHex("18847fffffff3230"), 0), 0);
    // The length octet still says 13 after the last octet has been removed.
    Bytes truncated = tlv(TAG_UTCT_TIME, "240101120000Z");
    truncated.pop_back();
    EXPECT_EQ(t.readFrom(truncated, 0), 0);
    EXPECT_EQ(t.readFrom(fromHex("1700"), 0), 0);
    // A UTCTime needs a zone, unlike GeneralizedTime, where 14 bare digits are local time. The
    // other texts have something after the Z, a field beyond its range, a zone or second with too
    // few digits, a blank, or a lower-case z.
    for (const char *text : {"2401011200", "240101120000", "2401011200Z0", "240101120060Z", "240230120000Z",
                             "241301120000Z", "240101240000Z", "2401011200+2400", "2401011200+0060",
                             "2401011200+010", "24010112000Z", "2401011200 Z", "240101120000z"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(X509time::parseUTCTime(text, -1, nullptr), 0);
    }
    EXPECT_EQ(X509time::parseGeneralizedTime("2024010112000", -1, nullptr), 0);
    EXPECT_EQ(X509time::parseGeneralizedTime("20240101120000X", -1, nullptr), 0);
    EXPECT_EQ(X509time::parseGeneralizedTime("20240101120000.5Z ", -1, nullptr), 0);
    EXPECT_EQ(X509time::parseGeneralizedTime("2024010112000a", -1, nullptr), 0);
    EXPECT_EQ(X509time::parseGeneralizedTime(nullptr, -1, nullptr), 0);
}

// Random texts: whatever is accepted writes back a text that reads as the
// same time, and reading agrees with the parser of the form.
TEST(X509timeText, RandomTextsReadBackConsistently) {
    // One of the seeds has no zone, so its comparisons depend on TZ.
    ZoneGuard zone(kWarsaw);
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // Digits make up 40 of the 45 characters, so that many edited texts still resemble a time.
    // uniform includes both bounds, and sizeof - 2 is the index of the last character before the
    // terminating null.
    const char alphabet[] = "0123456789012345678901234567890123456789Z+-.,";
    const std::string seeds[] = {"240229235959Z", "4912312359-0530", "20240229235959.5+0130", "20240101120000"};
    for (int round = 0; round < 3000; ++round) {
        std::string text = seeds[rng.uniform(0, 3)];
        for (std::size_t edits = rng.uniform(1, 3); edits > 0; --edits) {
            const std::size_t at = rng.uniform(0, text.size() - 1);
            switch (rng.uniform(0, 2)) {
                case 0: text[at] = alphabet[rng.uniform(0, sizeof alphabet - 2)]; break;
                case 1: text.erase(at, 1); break;
                default: text.insert(at, 1, alphabet[rng.uniform(0, sizeof alphabet - 2)]); break;
            }
            // Keeps size() - 1 from wrapping round to a huge index. Three edits cannot empty seeds
            // of 13 characters or more, but shorter seeds or more edits could.
            if (text.empty()) text = "0";
        }
        // The tag is drawn independently of the seed, so texts of one form are also offered under
        // the tag of the other.
        const std::uint8_t tag = rng.uniform(0, 1) ? TAG_UTCT_TIME : TAG_GENERAL_TIME;
        SCOPED_TRACE(text);
        X509time t;
        const int result = t.readFrom(tlv(tag, text), 0);
        const int parsed = tag == TAG_UTCT_TIME ? X509time::parseUTCTime(text.c_str(), -1, nullptr)
                                                : X509time::parseGeneralizedTime(text.c_str(), -1, nullptr);
        // Only acceptance is compared, because readFrom counts the header as well and the parser
        // counts characters alone.
        ASSERT_EQ(result > 0, parsed > 0);
        if (result <= 0) continue;
        EXPECT_EQ(t.tag, tag);
        const std::string written = content(t);
        X509time again;
        ASSERT_GT(again.readFrom(tlv(tag, written), 0), 0) << written;
        // The first writing may normalise the text, for instance a comma to a point, so stability
        // is expected from the second writing onwards.
        EXPECT_EQ(content(again), written);
        // An accepted text need not be a valid time: GeneralizedTime with second 61 is read, and
        // so are ten fraction digits.
        if (t.isValid(false)) {
            EXPECT_EQ(again.compare(t), 0);
        }
    }
}

TEST(X509timeText, ParsersClassifyAndEncode) {
    // The parsers return the number of characters used, or 0 for a refused text. Length -1 reads
    // up to the terminating null, while an explicit length ends the text earlier, so the word
    // after the Z below is not looked at.
    EXPECT_EQ(X509time::parseUTCTime("4912312359Z", -1, nullptr), 11);
    EXPECT_EQ(X509time::parseUTCTime("491231235959+1400", -1, nullptr), 17);
    EXPECT_EQ(X509time::parseUTCTime("491231235959Zjunk", 13, nullptr), 13);
    EXPECT_EQ(X509time::parseGeneralizedTime("20240101120000", -1, nullptr), 14);
    EXPECT_EQ(X509time::parseGeneralizedTime("20240101120061Z", -1, nullptr), 15);  // seconds unchecked
    EXPECT_EQ(X509time::classifyTimeText("240101120000Z", -1), 0);
    EXPECT_EQ(X509time::classifyTimeText("20240101120000Z", -1), 1);
    EXPECT_EQ(X509time::classifyTimeText("2024-01-01", -1), -1);

    X509time t;
    // The target is filled even though second 61 is out of range, so callers must ask isValid
    // before relying on it.
    EXPECT_EQ(X509time::parseGeneralizedTime("20240101120061Z", -1, &t), 15);
    EXPECT_FALSE(t.isValid(false));

    X509time utc = fromText("UTCTIME:240101120000Z");
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // A null buffer asks for the length needed. A buffer that is too small gives that length
    // negated and stays untouched. Exactly 13 characters suffice for this text, since no null is
    // added.
    EXPECT_EQ(utc.encode(nullptr, 0), 13);
    EXPECT_EQ(utc.encode(buffer, 12), -13);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(utc.encode(buffer, 13), 13);
    EXPECT_EQ(std::string(buffer, 14), "240101120000Zx");
    EXPECT_EQ(utc.lenOfBody(), 13);

    std::vector<std::uint8_t> digest;
    utc.digest(3, digest);
    // The digest covers the complete DER element, not just the characters of the time.
    EXPECT_EQ(toHex(digest), toHex(orvalis::test::digest("SHA256", der(utc))));

    // With a context tag and no timeType the form cannot be known: isGeneralized answers -1, and
    // encode throws instead of returning a length.
    X509time unknown(0x80);
    unknown.timeType = 0;
    EXPECT_EQ(unknown.isGeneralized(), -1);
    try {
        unknown.encode(buffer, sizeof buffer);
        FAIL() << "no exception";
    } catch (const VididException &e) {
        EXPECT_STREQ(e.what(), "X509time::encode(): invalid type of X509time!!!");
    }
}

TEST(X509timeConstruct, TagsAndForms) {
    EXPECT_EQ(X509time().tag, TAG_UTCT_TIME);
    EXPECT_EQ(X509time(24).isGeneralized(), 1);
    X509time implicit(0x81);
    EXPECT_EQ(implicit.tag, 0x81);
    EXPECT_EQ(implicit.isGeneralized(), 0);
    try {
        X509time bad(4);
        FAIL() << "no exception";
    } catch (const VididException &e) {
        const std::string what = e.what();
        // rfind from position 0 matches only at the start of the message, so whatever follows the
        // colon may change without failing the test.
        EXPECT_EQ(what.rfind("Assertion tag == TAG_UTCT_TIME || tag == TAG_GENERAL_TIME failed in "
                             "radodevov/libx509/x509time.cpp:",
                             0),
                  0u)
            << what;
    }

    // Copies take the other's form; a universal target tag follows it, an
    // implicit one stays.
    X509time gen = fromText("GENTIME:20500101000000Z");
    X509time universal;
    universal = gen;
    EXPECT_EQ(universal.tag, TAG_GENERAL_TIME);
    EXPECT_EQ(content(universal), "20500101000000Z");
    implicit = gen;
    EXPECT_EQ(implicit.tag, 0x81);
    EXPECT_EQ(implicit.timeType, TAG_GENERAL_TIME);
    EXPECT_EQ(content(implicit), "20500101000000Z");

    X509time unknown(0x80);
    unknown.timeType = 0;
    // Unlike assignment, where the target keeps its own implicit tag, this construction does not
    // take over 0x80, and the unknown form becomes UTCTime.
    X509time copy(unknown);
    EXPECT_EQ(copy.tag, TAG_ANY);
    EXPECT_EQ(copy.timeType, TAG_UTCT_TIME);
}

TEST(X509timeSet, FieldsAndTheFormRule) {
    X509time t;
    t.setFields(2049, 12, 31, 23, 59, 59, 0, true);
    EXPECT_EQ(t.isGeneralized(), 0);
    // Two year digits cover 1950 to 2049 only, so 2050 forces GeneralizedTime and changes the tag
    // with it.
    t.setFields(2050, 1, 1, 0, 0, 0, 0, true);
    EXPECT_EQ(t.isGeneralized(), 1);
    EXPECT_EQ(t.tag, TAG_GENERAL_TIME);
    EXPECT_EQ(toHex(der(t)), toHex(orvalis::test::opensslGenStr("GENTIME:20500101000000Z")));
    // Within 1950-2049 the form stays.
    t.setFields(2024, 1, 1, 0, 0, 0, 5, true);
    EXPECT_EQ(content(t), "20240101000000.5Z");

    X509time two;
    // A year below 100 goes through the same pivot as UTCTime text. The full year 1949 further
    // down is taken literally and needs GeneralizedTime.
    two.setFields(49, 6, 1, 8, 0, 0, 0, true);
    EXPECT_EQ(two.year, 2049);
    two.setFields(50, 6, 1, 8, 0, 0, 0, true);
    EXPECT_EQ(two.year, 1950);
    EXPECT_EQ(toHex(der(two)), toHex(orvalis::test::opensslGenStr("UTCTIME:500601080000Z")));
    two.setFields(1949, 6, 1, 8, 0, 0, 0, true);
    EXPECT_EQ(content(two), "19490601080000Z");

    ZoneGuard zone(kWarsaw);
    X509time local;
    local.setFields(2024, 7, 1, 12, 0, 0, 0, false);
    EXPECT_TRUE(local.hasOffset);
    // The zone offset is looked up when the fields are set and is stored explicitly, because
    // UTCTime text cannot leave the zone out.
    EXPECT_EQ(content(local), "240701120000+0200");
    EXPECT_EQ(local.toTimeT(false), dateSeconds("2024-07-01 12:00:00", kWarsaw));
}

TEST(X509timeSet, FromGeneralizedTime) {
    ASNgenTime g;
    ASSERT_GT(g.readFrom(tlv(TAG_GENERAL_TIME, "20240101120000.5+0100"), 0), 0);
    EXPECT_EQ(g.zoneHours, 1);
    EXPECT_EQ(g.zoneMinutes, 0);
    X509time t;
    t.setFromGeneralizedTime(g);
    EXPECT_EQ(t.tag, TAG_GENERAL_TIME);
    EXPECT_TRUE(t.hasOffset);
    EXPECT_EQ(t.offsetHours, 1);
    EXPECT_EQ(content(t), "20240101120000.5+0100");

    ASNgenTime z;
    z.setTime(2024, 2, 29, 23, 59, 59);
    // The same t is reused on purpose here: the offset and fraction from the first conversion must
    // be cleared by the second.
    t.setFromGeneralizedTime(z);
    EXPECT_TRUE(t.isUtc);
    EXPECT_FALSE(t.hasFraction);
    EXPECT_EQ(content(t), "20240229235959Z");
}

// Seconds to fields and back, against the C library's UTC conversion.
TEST(X509timeSeconds, RandomInstantsAgreeWithGmtime) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // The first constant is 0001-01-01 00:00:00 UTC. 36600 days later is March 101, so no year
    // below 100 occurs, which setFields would read as two digits.
    const std::int64_t first = -62135596800 + 100 * 366 * 86400ll;  // after year 100
    const std::int64_t last = 253402300799;                          // 9999-12-31 23:59:59
    for (int i = 0; i < 2000; ++i) {
        // The span is about 312 thousand million seconds and needs a 64-bit size_t.
        const auto seconds = first + static_cast<std::int64_t>(rng.uniform(0, static_cast<std::size_t>(last - first)));
        SCOPED_TRACE(seconds);
        X509time t;
        t.setSeconds(seconds, true);
        const std::time_t instant = seconds;
        std::tm tm{};
        ASSERT_TRUE(gmtime_r(&instant, &tm));
        expectFields(t, tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        EXPECT_EQ(t.isGeneralized(), t.year < 1950 || t.year >= 2050 ? 1 : 0);
        int weekday = -1, dayOfYear = -1;
        X509time::daysSinceEpoch(t.year, t.month, t.day, &weekday, &dayOfYear, false);
        EXPECT_EQ(weekday, tm.tm_wday);
        // tm_yday starts at 0 and dayOfYear at 1, whereas both weekdays count from Sunday as 0.
        EXPECT_EQ(dayOfYear, tm.tm_yday + 1);
        if (seconds >= 0) {
            EXPECT_EQ(t.toTimeT(false), seconds);
            EXPECT_EQ(t.compareWithTimeT(seconds), 0);
            EXPECT_LT(t.compareWithTimeT(seconds + 1), 0);
            EXPECT_GT(t.compareWithTimeT(seconds - 1), 0);
        } else {
            // Instants before 1970 have no toTimeT result, but compareWithTimeT still puts them in
            // order.
            EXPECT_EQ(t.toTimeT(false), X509time::INVALID_TIME_T);
            EXPECT_LT(t.compareWithTimeT(0), 0);
        }
    }
}

TEST(X509timeSeconds, OutOfRangeAndBeforeTheEpoch) {
    X509time t;
    // When the year does not fit, the object becomes a recognisable invalid time in 2000 with
    // month 0. Nothing is thrown, so the caller has to check isValid.
    t.setSeconds(INT64_MAX, true);
    EXPECT_EQ(t.year, 2000);
    EXPECT_EQ(t.month, 0);
    EXPECT_EQ(t.second, 1);
    EXPECT_FALSE(t.isValid(false));
    EXPECT_EQ(t.toTimeT(false), X509time::INVALID_TIME_T);
    t.setSeconds(INT64_MIN, false);
    EXPECT_FALSE(t.isValid(false));
    // The last day whose year still fits 32 bits, and the day after it.
    const std::int64_t lastDay = 784351576776ll;  // 2147483647-12-31
    t.setSeconds(lastDay * 86400, true);
    expectFields(t, 2147483647, 12, 31, 0, 0, 0);
    t.setSeconds((lastDay + 1) * 86400, true);
    EXPECT_EQ(t.month, 0);

    // This instant is second -1. toTimeT reports it as invalid with either flag, while
    // compareWithTimeT finds it equal to -1.
    X509time old = fromText("GENTIME:19691231235959Z");
    EXPECT_EQ(old.toTimeT(false), X509time::INVALID_TIME_T);
    EXPECT_EQ(old.toTimeT(true), X509time::INVALID_TIME_T);
    EXPECT_LT(old.compareWithTimeT(0), 0);
    EXPECT_GT(old.compareWithTimeT(-86400), 0);
    EXPECT_EQ(old.compareWithTimeT(-1), 0);
    EXPECT_TRUE(old < std::time_t{0});
    EXPECT_FALSE(fromText("GENTIME:19700101000001Z") < std::time_t{1});
}

TEST(X509timeCalendar, LeapYearsAndDayCounts) {
    for (int year : {2024, 2000, 1600, 2400, 4}) EXPECT_TRUE(X509time::isLeapYear(year)) << year;
    for (int year : {2023, 1900, 2100, 1, 2025}) EXPECT_FALSE(X509time::isLeapYear(year)) << year;
    EXPECT_GT(X509time::parseUTCTime("240229120000Z", -1, nullptr), 0);
    // Year 00 means 2000, a leap year because it divides by 400. 1900 divides by 100 only and has
    // no 29 February.
    EXPECT_GT(X509time::parseUTCTime("000229120000Z", -1, nullptr), 0);
    EXPECT_EQ(X509time::parseUTCTime("230229120000Z", -1, nullptr), 0);
    EXPECT_EQ(X509time::parseGeneralizedTime("19000229120000Z", -1, nullptr), 0);

    int weekday = -1, dayOfYear = -1;
    EXPECT_EQ(X509time::daysSinceEpoch(1970, 1, 1, &weekday, &dayOfYear, false), 0);
    EXPECT_EQ(weekday, 4);  // Thursday
    EXPECT_EQ(dayOfYear, 1);
    // 2024-01-01 is day 19723, and 365 more days give 20088. Output pointers that are not needed
    // may be null.
    EXPECT_EQ(X509time::daysSinceEpoch(2024, 12, 31, nullptr, &dayOfYear, false), 20088);
    EXPECT_EQ(dayOfYear, 366);
    EXPECT_EQ(X509time::daysSinceEpoch(1969, 12, 31, &weekday, nullptr, false), -1);
    EXPECT_EQ(weekday, 3);
    EXPECT_EQ(X509time::daysSinceEpoch(2023, 2, 29, nullptr, nullptr, false), X509time::INVALID_DAYS);
    // With the last argument true, impossible dates are carried over instead of refused: 29
    // February 2023 becomes 1 March, month 13 the next January, and day 0 the last day of the
    // previous month.
    EXPECT_EQ(X509time::daysSinceEpoch(2023, 2, 29, nullptr, nullptr, true),
              X509time::daysSinceEpoch(2023, 3, 1, nullptr, nullptr, false));
    EXPECT_EQ(X509time::daysSinceEpoch(2024, 13, 1, nullptr, nullptr, true),
              X509time::daysSinceEpoch(2025, 1, 1, nullptr, nullptr, false));
    EXPECT_EQ(X509time::daysSinceEpoch(2024, 1, 0, nullptr, nullptr, true),
              X509time::daysSinceEpoch(2023, 12, 31, nullptr, nullptr, false));
    // Years from -5875200 to 5875200 are accepted inclusively. This is much narrower than the
    // years setSeconds can produce.
    EXPECT_NE(X509time::daysSinceEpoch(5875200, 12, 31, nullptr, nullptr, false), X509time::INVALID_DAYS);
    EXPECT_NE(X509time::daysSinceEpoch(-5875200, 1, 1, nullptr, nullptr, false), X509time::INVALID_DAYS);
    EXPECT_EQ(X509time::daysSinceEpoch(5875201, 1, 1, nullptr, nullptr, false), X509time::INVALID_DAYS);
    EXPECT_EQ(X509time::daysSinceEpoch(-5875201, 12, 31, nullptr, nullptr, false), X509time::INVALID_DAYS);
}

TEST(X509timeCalendar, NormalisationCarriesThroughMonthsAndYears) {
    X509time t;
    t.setFields(2023, 12, 31, 23, 59, 59, 0, true);
    // The fields are public and may be moved out of range directly. toUTC then carries the excess
    // upwards even though the time is already UTC; here one second changes every field.
    t.second += 1;
    t.toUTC();
    expectFields(t, 2024, 1, 1, 0, 0, 0);

    t.setFields(2024, 3, 1, 0, 30, 0, 0, true);
    // Minute -1 borrows an hour, then a day, and finally a month, which ends on the 29th in a leap
    // year.
    t.minute -= 31;
    t.toUTC();
    expectFields(t, 2024, 2, 29, 23, 59, 0);

    t.setFields(2024, 1, 31, 12, 0, 0, 0, true);
    // Day 397 of January 2024 is 366 days after the 31st. As 29 February lies in between, this is
    // exactly 31 January 2025.
    t.day += 366;
    EXPECT_FALSE(t.isValid(false));
    EXPECT_EQ(t.toTimeT(false), X509time::INVALID_TIME_T);
    EXPECT_EQ(t.toTimeT(true), dateSeconds("2025-01-31 12:00:00 UTC"));
    t.toUTC();
    expectFields(t, 2025, 1, 31, 12, 0, 0);

    X509time west = fromText("GENTIME:20241231233000-0100");
    west.toUTC();
    EXPECT_EQ(content(west), "20250101003000Z");
    X509time east = fromText("GENTIME:20240301003000+0100");
    east.toUTC();
    EXPECT_EQ(content(east), "20240229233000Z");
}

TEST(X509timeCalendar, ValidityRules) {
    X509time base = fromText("UTCTIME:240101120000Z");
    EXPECT_TRUE(base.isValid(true));

    X509time t = base;
    t.offsetHours = 15;
    t.hasOffset = true;
    t.isUtc = false;
    EXPECT_FALSE(t.isValid(false));
    // Hours and minutes of an offset must have the same sign, so -12 with +30 is refused and -12
    // with -30 accepted. The upper limit lies at +14:00.
    t.offsetHours = -12;
    t.offsetMinutes = 30;
    EXPECT_FALSE(t.isValid(false));
    t.offsetMinutes = -30;
    EXPECT_TRUE(t.isValid(false));
    t.offsetHours = 14;
    t.offsetMinutes = 0;
    EXPECT_TRUE(t.isValid(true));

    X509time utc = base;
    // The flag of isValid adds the question whether the form can express the year: UTCTime stops
    // at 2049, GeneralizedTime at four digits.
    utc.year = 2050;
    EXPECT_TRUE(utc.isValid(false));
    EXPECT_FALSE(utc.isValid(true));

    X509time gen = fromText("GENTIME:20240101120000Z");
    gen.year = 10000;
    EXPECT_TRUE(gen.isValid(false));
    EXPECT_FALSE(gen.isValid(true));
    gen.year = 2024;
    gen.second = 60;
    EXPECT_FALSE(gen.isValid(false));
    // Without seconds the second field is ignored, so the 60 left in it no longer matters.
    gen.hasSeconds = false;
    EXPECT_TRUE(gen.isValid(false));
    gen.fraction = -1;
    EXPECT_FALSE(gen.isValid(false));
}

// Local times of the zone around the daylight-saving switches of 2024.
TEST(X509timeZone, WarsawSwitchHoursAgreeWithDate) {
    ZoneGuard zone(kWarsaw);
    // From UTC: the switches happen at 01:00 UTC.
    EXPECT_EQ(X509time::localZoneOffset(2024, 3, 31, 59 * 60 + 59, true), 3600);
    EXPECT_EQ(X509time::localZoneOffset(2024, 3, 31, 3600, true), 7200);
    EXPECT_EQ(X509time::localZoneOffset(2024, 10, 27, 59 * 60 + 59, true), 7200);
    EXPECT_EQ(X509time::localZoneOffset(2024, 10, 27, 3600, true), 3600);
    // From wall times on either side of the switches.
    struct Wall {
        int month, day, secondsOfDay;
        const char *date;
    };
    for (const Wall &w : {Wall{3, 31, 3600 + 59 * 60 + 59, "2024-03-31 01:59:59"},
                          Wall{3, 31, 3 * 3600, "2024-03-31 03:00:00"},
                          Wall{10, 27, 3600 + 59 * 60 + 59, "2024-10-27 01:59:59"},
                          Wall{10, 27, 3 * 3600, "2024-10-27 03:00:00"}}) {
        SCOPED_TRACE(w.date);
        const int offset = X509time::localZoneOffset(2024, w.month, w.day, w.secondsOfDay, false);
        // Reading the wall time as if it were UTC and subtracting the true instant leaves the
        // offset: 03:00 on 31 March is really 01:00 UTC, so the result is 7200.
        const std::int64_t wall = dateSeconds(std::string(w.date) + " UTC");
        EXPECT_EQ(offset, wall - dateSeconds(w.date, kWarsaw));
    }
    // The skipped and the repeated hour have one of the two offsets.
    for (int month : {3, 10}) {
        const int offset = X509time::localZoneOffset(2024, month, month == 3 ? 31 : 27, 2 * 3600 + 1800, false);
        EXPECT_TRUE(offset == 3600 || offset == 7200) << offset;
    }
    // Arguments are normalised; dates outside 1970-2999 take the rules of 2000.
    EXPECT_EQ(X509time::localZoneOffset(2024, 3, 30, 86400 + 3600, true), 7200);
    EXPECT_EQ(X509time::localZoneOffset(1960, 7, 1, 12 * 3600, true), 7200);
    EXPECT_EQ(X509time::localZoneOffset(3000, 1, 1, 12 * 3600, false), 3600);
}

TEST(X509timeZone, SecondsToLocalTimeAndBack) {
    ZoneGuard zone(kWarsaw);
    const std::int64_t beforeSwitch = dateSeconds("2024-03-31 00:59:59 UTC");
    X509time t;
    t.setSeconds(beforeSwitch, false);
    EXPECT_EQ(content(t), "240331015959+0100");
    EXPECT_EQ(t.toTimeT(false), beforeSwitch);
    t.setSeconds(beforeSwitch + 1, false);
    // One second after 01:59:59+0100 comes 03:00:00+0200. The stored offset lets both texts
    // convert back to their exact seconds.
    EXPECT_EQ(content(t), "240331030000+0200");
    EXPECT_EQ(t.toTimeT(false), beforeSwitch + 1);
    EXPECT_EQ(t.compareWithTimeT(beforeSwitch + 1), 0);

    X509time now;
    now.setNow(false);
    X509time nowUtc;
    nowUtc.setNow(true);
    // The clock is read twice, so the results may differ slightly; five seconds leave room for a
    // slow machine.
    EXPECT_LE(std::abs(now.toTimeT(false) - nowUtc.toTimeT(false)), 5);
    EXPECT_TRUE(nowUtc.isUtc);
}

TEST(X509timeZone, UtcZoneAndComparisonsAcrossZones) {
    {
        // The inner block ends this guard before the Warsaw one is created, so the two do not
        // overlap.
        ZoneGuard zone("UTC");
        EXPECT_EQ(X509time::localZoneOffset(2024, 7, 1, 0, true), 0);
        EXPECT_EQ(X509time::localZoneOffset(2024, 7, 1, 0, false), 0);
        X509time local = fromGeneralized("20240701120000");
        EXPECT_EQ(local.compare(fromText("GENTIME:20240701120000Z")), 0);
        X509time t;
        t.setSeconds(0, false);
        // A local time with offset zero is written as +0000, because Z is kept for times marked as
        // UTC.
        EXPECT_EQ(content(t), "700101000000+0000");
    }
    ZoneGuard zone(kWarsaw);
    // Three notations of 11:00 UTC: with Z, with an explicit offset, and as bare local time that
    // gets its +0100 from the guard's zone.
    X509time utcForm = fromText("UTCTIME:240101110000Z");
    X509time genForm = fromText("GENTIME:20240101120000+0100");
    X509time local = fromGeneralized("20240101120000");
    EXPECT_TRUE(utcForm == genForm);
    EXPECT_TRUE(genForm == local);
    EXPECT_TRUE(utcForm <= local);
    EXPECT_TRUE(utcForm >= local);
    X509time later = fromText("UTCTIME:240101110001Z");
    EXPECT_TRUE(local < later);
    EXPECT_TRUE(later > local);
    EXPECT_FALSE(later <= local);
    // Neither operand changes.
    EXPECT_EQ(content(local), "20240101120000");
    EXPECT_EQ(content(genForm), "20240101120000+0100");
}
