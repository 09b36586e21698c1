/*
 * Checks the conversions between XML text and ASN.1 objects, for names, times and decimal
 * integers, in both directions. Names are built with addRaw or taken from a generated certificate,
 * written by writeName and read by readName, and attributes turns a name into type=value strings
 * that can be compared. The openssl and date commands act as independent references for the name
 * escapes and the UTC arithmetic. Refused texts must throw OrvApiException with EORV_INV_ORV_MSG,
 * whereas a null name or integer must throw VididException.
 */
#include "src/core/conv_xml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ctime>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libx509/attrvalue.h"
#include "libx509/x509time.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/dnutils.h"
#include "src/engine/tests/dn_fixture.h"
#include "testsupport/run_command.h"

using dnfixture::addRaw;
using orvalis::test::TempDir;

namespace {

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: it would match at each position and the loop would not
// end.
std::string replaceAll(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string writeName(DistinguishedName &name) {
    std::string out;
    distinguishedNameToString(&name, out);
    return out;
}

// Returns a heap object that the caller must own; the tests put it into a unique_ptr at once.
DistinguishedName *readName(const std::string &text) {
    auto *name = new DistinguishedName();
    stringToDistinguishedName(text, *name);
    return name;
}

// Type letter and value text of each attribute, in order.
std::vector<std::string> attributes(DistinguishedName &name) {
    std::vector<std::string> out;
    for (int i = 0; i < name.getAttributeCount(); ++i) {
        // `size` carries the room in the buffer into avaValueToText and a length back out, so it
        // is set afresh for each attribute.
        int code = 0, size = 512;
        char buffer[512];
        AttributeValue *ava = name.getAttribute(i);
        avaValueToText(*ava, &code, buffer, &size, nullptr);
        std::string type;
        ava->type.toText(type);
        out.push_back(type + "=" + buffer);
    }
    return out;
}

// Gives 0 for an accepted text and the exception's code for a refused one, so a table row needs a
// single comparison. The name is declared outside the try block because the handler still has to
// count what it holds.
int errorCode(const std::string &text) {
    DistinguishedName name;
    try {
        stringToDistinguishedName(text, name);
    } catch (const OrvApiException &e) {
        EXPECT_EQ(name.GetCount(), 0) << text;  // nothing is appended from a bad text
        return e.code;
    }
    return 0;
}

// Uses the same layout as dateUtc, zero-padded and without a zone mark, so the two strings compare
// directly.
std::string utcOf(const std::string &xml) {
    int y, mo, d, h, mi, s;
    parseXmlDateTime(xml, y, mo, d, h, mi, s);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
    return buffer;
}

// Lets the date command convert the same input to UTC. Its output ends with a newline, which has
// to go before the comparison.
std::string dateUtc(const std::string &input) {
    std::string out = orvalis::test::runChecked({"date", "-u", "-d", input, "+%Y-%m-%dT%H:%M:%S"});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace

TEST(ConvXmlName, WritesWhatOpensslWritesInRfc2253Form) {
    TempDir dir;
    // The subject gathers the characters that need care in a name: a comma, a plus, a semicolon,
    // angle brackets, quotes, a hash mark, blanks at both ends of CN and Polish letters. The
    // backslash before the plus reaches openssl and keeps the plus inside the OU value instead of
    // starting another attribute of the same RDN.
    const auto made = dnfixture::makeCertificate(
        dir,
        "/C=PL/ST=Mazowieckie/L=Łódź/O=Firma, S.A./OU=Dział\\+IT/CN= Jan #Kowalski /emailAddress=jan@example.pl"
        "/serialNumber=123/title=Dr/street=Polna 1;2/O=<a>\"b\"");
    SignedCertificate cert;
    ASSERT_TRUE(dnfixture::readCertificate(made.der, cert));

    // With -esc_msb openssl leaves bytes above 127 alone, so Polish letters appear as UTF-8, as
    // the writer gives them. The RFC2253 option also lists the attributes from last to first.
    const std::string openssl = dnfixture::opensslSubject(made.pem, "RFC2253,-esc_msb");
    // The writer spells four keywords differently from openssl. Just these and the trailing blank
    // are rewritten, so the other escapes are still compared as openssl made them.
    std::string expected = replaceAll(openssl, "title=", "T=");
    expected = replaceAll(expected, "serialNumber=", "SERIALNUMBER=");
    expected = replaceAll(expected, "emailAddress=", "EMAILADDRESS=");
    expected = replaceAll(expected, "street=", "STREET=");
    // The pattern needs a comma after the blank, so it changes the end of the CN value. The
    // leading blank of the same value is also written as backslash and blank, but J follows it and
    // it stays.
    expected = replaceAll(expected, "\\ ,", "\\20,");  // a trailing space
    EXPECT_EQ(writeName(cert.tbsCertificate.subject), expected);

    // openssl's text read back: the attributes in text order, the same values.
    std::unique_ptr<DistinguishedName> parsed(readName(replaceAll(replaceAll(openssl, "title=", "Title="),
                                                                  "street=", "STREET=")));
    std::vector<std::string> original = attributes(cert.tbsCertificate.subject);
    const std::vector<std::string> read = attributes(*parsed);
    // The loop below indexes both lists by the size of one, so unequal sizes must stop the test
    // here.
    ASSERT_EQ(read.size(), original.size());
    // The text runs backwards and the reader appends in text order, so the lists mirror each
    // other. With 11 attributes, read[0] is the second O and matches original[10].
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], original[original.size() - 1 - i]);
}

TEST(ConvXmlName, WriterOrderEscapesAndHexForms) {
    DistinguishedName name;
    addRaw(name, "2.5.4.6", TAG_PRINTABLE_STRING, "PL");
    addRaw(name, "2.5.4.10", TAG_UTF8_STRING, "Firma");
    addRaw(name, "2.5.4.3", TAG_UTF8_STRING, "Serwer");
    // Added as C, O, CN and written as CN, O, C: the writer starts from the last attribute.
    EXPECT_EQ(writeName(name), "CN=Serwer,O=Firma,C=PL");

    // Special characters get a backslash, as do a leading blank and a leading hash mark, while a
    // hash mark further in stays bare. A trailing blank and control bytes become a backslash with
    // two hex digits, so a newline gives \0a.
    const struct {
        const char *oid;
        std::uint8_t tag;
        // A std::string, since some values hold zero bytes: 00 0F would end at its first byte as a
        // C string.
        std::string value;
        const char *expected;
    } cases[] = {
        {"2.5.4.3", TAG_UTF8_STRING, "a,b", "CN=a\\,b"},
        {"2.5.4.3", TAG_UTF8_STRING, " a", "CN=\\ a"},
        {"2.5.4.3", TAG_UTF8_STRING, "a ", "CN=a\\20"},
        {"2.5.4.3", TAG_UTF8_STRING, "#1", "CN=\\#1"},
        {"2.5.4.3", TAG_UTF8_STRING, "x#\"+;<>\\", "CN=x#\\\"\\+\\;\\<\\>\\\\"},
        {"2.5.4.3", TAG_UTF8_STRING, "a\nb\x1f", "CN=a\\0ab\\1f"},
        {"2.5.4.5", 2, "\x01\xAB", "SERIALNUMBER=01AB"},  // hexadecimal text, no hash mark
        {"2.5.4.46", TAG_PRINTABLE_STRING, "q", "2.5.4.46=q"},
        {"1.2.3.4", TAG_UTF8_STRING, "x", "1.2.3.4=x"},
        {"2.5.4.16", 0x30, std::string("\x0C\x01" "a\x0C\x01" "b", 6), "2.5.4.16=#30060C01610C0162"},
        {"2.5.4.45", TAG_BIT_STRING, std::string("\x00\x0F", 2), "2.5.4.45=#0302000F"},
        {"2.5.4.25", TAG_NUMERIC_STRING, "12", "2.5.4.25=#12023132"},
    };
    // A value after a hash mark is the whole DER element in hex, not just its content. The numeric
    // string 12 becomes 12 02 31 32: tag, length 2, then the codes of its two digits. Types
    // without a keyword are written under their dotted identifier.
    for (const auto &c : cases) {
        DistinguishedName one;
        addRaw(one, c.oid, c.tag, c.value);
        EXPECT_EQ(writeName(one), c.expected) << c.oid;
    }

    // The postal address is written from its DER, whatever its value holds.
    DistinguishedName odd;
    addRaw(odd, "2.5.4.16", TAG_UTF8_STRING, "no sequence");
    addRaw(odd, "2.5.4.3", TAG_UTF8_STRING, "x");
    // 0C is the UTF8String tag and 0B the length, the 11 bytes of the text. A value of the wrong
    // type thus neither throws nor keeps CN from being written.
    EXPECT_EQ(writeName(odd), "CN=x,2.5.4.16=#0C0B6E6F2073657175656E6365");
    std::string unused;
    EXPECT_THROW(distinguishedNameToString(nullptr, unused), VididException);
}

TEST(ConvXmlName, ReaderForms) {
    // The C++ literals double each backslash. The first text really holds four, which are two
    // escaped backslashes, so the comma after them separates. In the third a single backslash
    // makes the comma part of the value, and O=b is no attribute of its own.
    const struct {
        const char *text;
        std::vector<std::string> attributes;
    } cases[] = {
        {"CN=a\\\\\\\\,O=b", {"2.5.4.3=a\\\\", "2.5.4.10=b"}},
        {"CN=a\\\\,O=b", {"2.5.4.3=a\\", "2.5.4.10=b"}},
        {"CN=a\\,O=b", {"2.5.4.3=a,O=b"}},
        {"OID.2.5.4.3=abc", {"2.5.4.3=abc"}},
        {"oid.2.5.4.3=abc", {"2.5.4.3=abc"}},
        {"CN=\"a,b\"", {"2.5.4.3=a,b"}},
        {"CN=\"a\\b\"", {"2.5.4.3=a\\b"}},
        {"CN=a\\2Cb", {"2.5.4.3=a,b"}},
        {"CN=\\ a\\20", {"2.5.4.3= a "}},
        {"CN=#0C03616263", {"2.5.4.3=abc"}},
        {"CN=# 0C 03 61 62 63", {"2.5.4.3=abc"}},
        {"C=PL, O=Firma ,  CN=x", {"2.5.4.6=PL", "2.5.4.10=Firma ", "2.5.4.3=x"}},
        {"E=a@b.pl,S=Maz,SN=Nowak,G=Jan,OI=VATPL", {"1.2.840.113549.1.9.1=a@b.pl", "2.5.4.8=Maz", "2.5.4.4=Nowak",
                                                   "2.5.4.42=Jan", "2.5.4.97=VATPL"}},
        {"CN=a\\\"b", {"2.5.4.3=a\"b"}},
    };
    // Within quotes a comma and a backslash both stand for themselves. Blanks after a separating
    // comma are skipped, but those before it belong to the value, hence "Firma " with its blank.
    // Hex after a hash mark is read as DER and may contain blanks: 0C 03 61 62 63 is a UTF8String
    // of three bytes, abc.
    for (const auto &c : cases) {
        std::unique_ptr<DistinguishedName> name;
        try {
            name.reset(readName(c.text));
        } catch (const OrvApiException &e) {
            ADD_FAILURE() << c.text << " gives " << e.code << " " << e.what();
            // Goes on with the next row; `name` is still null here, so it must not reach
            // attributes.
            continue;
        }
        EXPECT_EQ(attributes(*name), c.attributes) << c.text;
    }
    // The DER of a hash-mark value is kept with its own tag.
    std::unique_ptr<DistinguishedName> der(readName("CN=#1303616263"));
    // 13 hex is the PrintableString tag. attributes shows type and text alone, so the tag has to
    // be checked on the value itself.
    EXPECT_EQ(der->getAttribute(0)->value.tag, TAG_PRINTABLE_STRING);
    // Appended after what the name holds, in text order.
    DistinguishedName name;
    addRaw(name, "2.5.4.6", TAG_PRINTABLE_STRING, "PL");
    stringToDistinguishedName("O=b,CN=c", name);
    // The writer reverses the order, so C=PL at the end of the text means that it is still the
    // first attribute.
    EXPECT_EQ(writeName(name), "CN=c,O=b,C=PL");
}

TEST(ConvXmlName, ReaderRefusesMalformedTexts) {
    const struct {
        const char *text;
        int code;
    } cases[] = {
        {"cn=abc", EORV_INV_ORV_MSG},        {"CN", EORV_INV_ORV_MSG},
        {"=abc", EORV_INV_ORV_MSG},          {" =abc", EORV_INV_ORV_MSG},
        {"XX=abc", EORV_INV_ORV_MSG},        {"CN=\"abc", EORV_INV_ORV_MSG},
        {"CN=\"a\"\"b\"", EORV_INV_ORV_MSG}, {"CN=a\\zz", EORV_INV_ORV_MSG},
        {"CN=a\\2", EORV_INV_ORV_MSG},       {"CN=a\\", EORV_INV_ORV_MSG},
        {"CN=#0C0G", EORV_INV_ORV_MSG},      {"CN=#0C05616263", EORV_INV_ORV_MSG},
        {"CN=", EORV_INV_ORV_MSG},           {"CN=\"\"", EORV_INV_ORV_MSG},
        {"CN=a,,O=b", EORV_INV_ORV_MSG},     {"C=PL,O=b,", EORV_INV_ORV_MSG},
        {"CN=#", EORV_INV_ORV_MSG},          {"CN=\"a,b\",O=#0C43612263", EORV_INV_ORV_MSG},
        {"C=PL,O=x,CN=#0C05616263", EORV_INV_ORV_MSG},
    };
    // 0C05616263 announces five content bytes and brings three. Where it follows C=PL and O=x, the
    // count check in errorCode shows that good attributes before the fault are not added either.
    // The lower-case keyword cn is refused, although the OID prefix is taken in both cases.
    for (const auto &c : cases) EXPECT_EQ(errorCode(c.text), c.code) << c.text;
}

TEST(ConvXmlTime, OffsetsAgreeWithDate) {
    const char *texts[] = {
        "2024-03-01T00:30:00+01:00", "2023-12-31T23:30:00-01:00", "2024-02-28T23:59:59-00:01",
        "2023-03-01T01:00:00+02:00", "2024-12-31T20:00:00-05:30", "2000-01-01T00:00:00+14:00",
        "2100-02-28T23:00:00-01:00", "2024-06-15T12:34:56Z",      "2024-06-15T12:34:56.789+02:00",
    };
    // The offset is subtracted, which can cross a day, month or year. 00:30 on 1 March 2024 at
    // +01:00 is 23:30 on 29 February, while 23:00 on 28 February 2100 at -01:00 is already 1
    // March, as 2100 is no leap year. The fraction .789 is dropped, not rounded up.
    for (const char *text : texts) EXPECT_EQ(utcOf(text), dateUtc(text)) << text;
    EXPECT_EQ(utcOf("2024-01-01T10:00:00.123Z"), "2024-01-01T10:00:00");
    // Second 60 is accepted for a leap second and is not carried into the next minute; 62 is among
    // the refused times below.
    EXPECT_EQ(utcOf("2024-01-01T10:00:60Z"), "2024-01-01T10:00:60");
}

TEST(ConvXmlTime, LocalTimeTakesTheSystemZone) {
    const char *old = std::getenv("TZ");
    // Copied before setenv, which may invalidate the text that getenv points to.
    const std::string saved = old ? old : "";
    setenv("TZ", "Europe/Warsaw", 1);
    // Makes the C library take up the changed TZ before a local time is converted.
    tzset();
    // A time without a zone is local. In Warsaw noon on 1 July is 10:00 UTC, 00:30 on 1 January is
    // 23:30 of the old year, and 03:30 on 31 March 2024, just after the clocks go forward, is
    // 01:30 UTC. The TZ prefix inside the argument makes date read its input in the same zone.
    for (const char *text : {"2024-07-01T12:00:00", "2024-01-01T00:30:00", "2024-03-31T03:30:00"})
        EXPECT_EQ(utcOf(text), dateUtc(std::string("TZ=\"Europe/Warsaw\" ") + text)) << text;
    // Later tests in this process share the environment, so TZ is put back, or removed if it was
    // not set; an empty TZ would not mean the same as none.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(ConvXmlTime, MalformedTimes) {
    // Most rows change one thing in a good time: a field out of range, a separator, the form of
    // the offset or what follows the end. A fraction without a zone is refused too, although a
    // local time without a fraction is accepted above.
    const char *texts[] = {
        "",
        "0000-01-01T00:00:00Z",
        "2024-13-01T00:00:00Z",
        "2024-00-01T00:00:00Z",
        "2024-01-32T00:00:00Z",
        "2024-01-01T24:00:00Z",
        "2024-01-01T00:60:00Z",
        "2024-01-01T00:00:62Z",
        "2024-01-01 00:00:00Z",
        "2024/01/01T00:00:00Z",
        "2024-01-01T00:00:00.Z",
        "2024-01-01T00:00:00.123",
        "2024-01-01T00:00:00X",
        "2024-01-01T00:00:00Zjunk",
        "2024-01-01T00:00:00+1:00",
        "2024-01-01T00:00:00+01:0",
        "2024-01-01T00:00:00+0100",
        "2024-01-01T00:00:00+01:60",
        "-2024-01-01T00:00:00Z",
        "99999999999-01-01T00:00:00Z",
        "2024-01-01T00:00",
    };
    for (const char *text : texts) {
        int y, mo, d, h, mi, s;
        try {
            parseXmlDateTime(text, y, mo, d, h, mi, s);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_INV_ORV_MSG) << text;
        }
    }
}

TEST(ConvXmlTime, TimeObjects) {
    ASNgenTime gen;
    gen.setTime(2024, 2, 29, 23, 30, 5);
    std::string text;
    x509TimeToXmlDateTime(gen, text);
    EXPECT_EQ(text, "2024-02-29T23:30:05Z");
    // Set directly to check the padding to four digits. The day stays 29 February although 999 is
    // no leap year, so the writer formats the fields without checking the date.
    gen.year = 999;
    x509TimeToXmlDateTime(gen, text);
    EXPECT_EQ(text, "0999-02-29T23:30:05Z");

    xmlDateTimeToGenTime("2024-03-01T00:30:00+01:00", gen);
    EXPECT_EQ(std::vector<int>({gen.year, gen.month, gen.day, gen.hour, gen.minute, gen.second}),
              std::vector<int>({2024, 2, 29, 23, 30, 0}));
    xmlDateTimeToGenTime("0050-06-01T00:00:00Z", gen);
    // A year of 0050 stays 50 and is not taken for a two-digit year such as 1950 or 2050.
    EXPECT_EQ(gen.year, 50);

    X509time t;
    xmlDateTimeToX509Time("2023-12-31T23:30:00-01:00", t);
    x509TimeToXmlDateTime(t, text);
    EXPECT_EQ(text, "2024-01-01T00:30:00Z");
    // The time was moved to UTC before it was stored, so no offset remains.
    EXPECT_EQ(t.zoneOffset(), 0);
    xmlDateTimeToX509Time("2051-01-01T00:00:00Z", t);
    // UTCTime covers 1950 to 2049, so 2051 needs the generalized form.
    EXPECT_EQ(t.isGeneralized(), 1);
    xmlDateTimeToX509Time("0050-01-01T00:00:00Z", t);
    EXPECT_EQ(t.year, 50);
}

TEST(ConvXmlNumber, DecimalIntegers) {
    const struct {
        const char *decimal;
        // The content bytes in two's complement, high byte first. 255 needs a zero byte in front,
        // because FF alone would be negative, while 127 fits in 7F.
        std::string content;
    } cases[] = {
        {"255", std::string("\x00\xFF", 2)},
        {"0255", std::string("\x00\xFF", 2)},  // no octal reading
        {"127", "\x7F"},
        {"0", std::string("\x00", 1)},
        {"000", std::string("\x00", 1)},
        {"5753854965885600108575829560559299546819203860",
         std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12\x13\x14", 20)},
    };
    for (const auto &c : cases) {
        ASNinteger integer;
        decimalToInteger(c.decimal, integer);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(integer.valueData()), integer.length), c.content) << c.decimal;
        std::string back;
        integerToDecimal(&integer, back);
        // Leading zeros do not come back: 0255 returns as 255. A text of zeros alone has no other
        // digit to start from, so it is handled apart and gives 0.
        const std::string stripped = std::string(c.decimal).find_first_not_of('0') == std::string::npos
                                         ? "0"
                                         : std::string(c.decimal).substr(std::string(c.decimal).find_first_not_of('0'));
        EXPECT_EQ(back, stripped);
    }
    // Just plain digits are accepted: no sign, blank, letter or hex prefix. 1001 digits are
    // refused as well, while the 46-digit number above passes.
    for (const std::string &bad : std::vector<std::string>{"", "-5", "12a", " 12", "0x10", "+1", std::string(1001, '9')}) {
        ASNinteger integer;
        try {
            decimalToInteger(bad, integer);
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const OrvApiException &e) {
            EXPECT_EQ(e.code, EORV_INV_ORV_MSG);
        }
    }
    ASNinteger empty;
    std::string out;
    // An integer that was given no content reads as 0, not as an error.
    integerToDecimal(&empty, out);
    EXPECT_EQ(out, "0");
    EXPECT_THROW(integerToDecimal(nullptr, out), VididException);
}
