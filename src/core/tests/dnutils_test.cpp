/*
 * Checks the display text of names, wildcard matching, the adding of attributes and the search for
 * e-mail addresses. Names come from addRaw or from generated certificates, with openssl's own text
 * as a reference for display. `fetched` drives the buffer-and-length functions through two calls,
 * one for the size and one for the text, and `text` does this for dnToText. DN_HEX_USED and
 * DN_UNKNOWN_TYPE are hints that come with a usable text, whereas DN_BUFFER_SMALL means a cut text
 * and DN_ERROR none.
 */
#include "src/core/dnutils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "libasn/asnint.h"
#include "libasn/asnoids.h"
#include "libutils/src/tlists.h"
#include "libx509/attrvalue.h"
#include "src/base/dnattrtable.h"
#include "src/engine/tests/dn_fixture.h"

using dnfixture::addRaw;
using orvalis::test::TempDir;

namespace {

// The comma, the plus, the hash mark and the blanks around the CN value must show up in display
// text as they are, without escapes.
const char kSubject[] =
    "/C=PL/ST=Mazowieckie/L=Łódź/O=Firma, S.A./OU=Dział\\+IT/CN= Jan #Kowalski /emailAddress=Jan@Example.PL"
    "/serialNumber=123/title=Dr";

// Matches inside values are replaced too, so `from` should be a keyword with its equals sign that
// no value contains.
std::string replaceKeyword(std::string text, const std::string &from, const std::string &to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// The text a buffer-and-length function gives: its size asked first, then
// written; "<error>" for DN_ERROR.
template <typename Call>
std::string fetched(Call call, int *result) {
    int size = 0;
    // A null buffer asks for the size alone, which counts the terminating zero: 14 for "C=PL;
    // O=Firma".
    int r = call(nullptr, &size);
    // Holds at least one byte, so the second call gets a real buffer even if no size was reported.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 1));
    int length = size;
    // After an error there is no size to rely on, so the second call is left out. Otherwise its
    // result replaces the first one.
    if (r != DN_ERROR) r = call(buffer.data(), &length);
    if (result) *result = r;
    // `length` now excludes the terminating zero, 13 in the example above, so the string is built
    // from it and not by searching for a zero.
    return r == DN_ERROR ? std::string("<error>") : std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string text(DistinguishedName &name, int *result = nullptr, bool shortNames = true) {
    return fetched([&](char *out, int *length) { return dnToText(name, out, length, false, shortNames, ';'); },
                   result);
}

// Builds the content of a SEQUENCE, a tag, a length and the bytes for each line; the outer tag is
// passed to addRaw. The length takes a single byte, so a line must stay below 128 bytes. A
// UTF8String "a" gives 0C 01 61.
std::string postalAddress(const std::vector<std::pair<std::uint8_t, std::string>> &lines) {
    std::string body;
    for (const auto &[tag, line] : lines) {
        body += static_cast<char>(tag);
        body += static_cast<char>(line.size());
        body += line;
    }
    return body;
}

}  // namespace

TEST(DnUtils, DisplayTextMatchesOpensslInSequenceOrder) {
    TempDir dir;
    const auto made = dnfixture::makeCertificate(dir, kSubject);
    SignedCertificate cert;
    ASSERT_TRUE(dnfixture::readCertificate(made.der, cert));
    DistinguishedName &subject = cert.tbsCertificate.subject;

    // These options give short names separated by a semicolon and a blank, with no escapes and in
    // certificate order, unlike the reversed RFC2253 text.
    std::string expected = dnfixture::opensslSubject(made.pem, "sep_semi_plus_space,-esc_msb,sname,utf8");
    expected = replaceKeyword(expected, "emailAddress=", "Email=");
    expected = replaceKeyword(expected, "serialNumber=", "SER_NUM=");
    expected = replaceKeyword(expected, "title=", "T=");
    int result = -1;
    EXPECT_EQ(text(subject, &result), expected);
    EXPECT_EQ(result, DN_OK);

    // rfind from position 0 can match just at the start, which makes it a test of the prefix.
    EXPECT_EQ(dnToString(subject, false, false, ';').rfind("Kraj=PL; Województwo=Mazowieckie; Miejscowość=Łódź", 0), 0u);
    // The first flag puts each attribute on a line of its own in place of the separator; the
    // second picks short names over the Polish ones.
    const std::string lines = dnToString(subject, true, true, ';');
    EXPECT_EQ(lines.substr(0, 20), "C=PL\r\nST=Mazowieckie");
    EXPECT_EQ(lines.size(), expected.size());  // "\r\n" in place of "; "
}

TEST(DnUtils, BufferSizesAndShortBuffers) {
    DistinguishedName empty;
    int size = 0;
    EXPECT_EQ(dnToText(empty, nullptr, &size, false, true, ';'), DN_OK);
    // The terminating zero alone.
    EXPECT_EQ(size, 1);

    DistinguishedName name;
    addRaw(name, "2.5.4.6", TAG_PRINTABLE_STRING, "PL");
    addRaw(name, "2.5.4.10", TAG_UTF8_STRING, "Firma");
    const std::string full = "C=PL; O=Firma";
    EXPECT_EQ(dnToText(name, nullptr, &size, false, true, ';'), DN_OK);
    EXPECT_EQ(size, static_cast<int>(full.size()) + 1);

    char buffer[32];
    int length = size;
    EXPECT_EQ(dnToText(name, buffer, &length, false, true, ';'), DN_OK);
    EXPECT_EQ(length, static_cast<int>(full.size()));
    EXPECT_EQ(std::string(buffer), full);

    // Room for "C=PL;" but not for the whole separator: no half separator.
    for (int room : {1, 5, 6, 7, static_cast<int>(full.size())}) {
        // Removes the zeros of the previous pass, so a terminator found below was written in this
        // one.
        std::memset(buffer, 'X', sizeof buffer);
        length = room;
        EXPECT_EQ(dnToText(name, buffer, &length, false, true, ';'), DN_BUFFER_SMALL) << room;
        // A short buffer still gets the full size back, 14 here, so a caller can allocate and
        // retry. It also means that `length` must be set again before each call.
        EXPECT_EQ(length, static_cast<int>(full.size()) + 1);
        const std::string written(buffer);
        EXPECT_LT(written.size(), static_cast<std::size_t>(room));
        EXPECT_EQ(full.compare(0, written.size(), written), 0);
        // The cut text stays a terminated prefix. Room for 6 bytes would take "C=PL;" with its
        // zero, yet the semicolon has to be left out.
        EXPECT_TRUE(written.empty() || written.back() != ';') << written;
    }
}

TEST(DnUtils, ValueKindsAndHints) {
    struct Case {
        const char *oid;
        std::uint8_t tag;
        std::string content;
        const char *expected;
        int result;
    };
    const Case cases[] = {
        {"2.5.4.3", TAG_UTF8_STRING, "Zażółć", "CN=Zażółć", DN_OK},
        {"2.5.4.3", TAG_T61_STRING, "\xA3\xF3" "d\x9F", "CN=Łódź", DN_OK},
        {"2.5.4.3", TAG_BMP_STRING, std::string("\x01\x41\x00\xF3", 4), "CN=Łó", DN_OK},
        {"2.5.4.3", TAG_OCTET_STRING, std::string("\x01\xFE", 2), "CN=\x01\xFE", DN_OK},
        {"2.5.4.45", TAG_BIT_STRING, std::string("\x00\xAB\xCD", 3), "UID=ABCD", DN_OK},
        {"2.5.4.5", 2, std::string("\x01\x02", 2), "SER_NUM=0102", DN_HEX_USED},
        {"1.2.3.4", TAG_UTF8_STRING, "x", "1.2.3.4=x", DN_UNKNOWN_TYPE},
        {"2.5.4.97", TAG_UTF8_STRING, "VATPL-1", "2.5.4.97=VATPL-1", DN_OK},
        {"2.5.4.16", 0x30,
         postalAddress({{TAG_UTF8_STRING, "ul. Polna 1"}, {TAG_UTF8_STRING, "00-001"}, {TAG_PRINTABLE_STRING, "W"}}),
         "A=ul. Polna 1,00-001,W", DN_OK},
        {"2.5.4.16", 0x30, "", "A=", DN_OK},
        {"2.5.4.16", 0x30, postalAddress({{TAG_UTF8_STRING, "a"}, {2, "\x07"}}), "A=a,07", DN_HEX_USED},
    };
    for (const Case &c : cases) {
        DistinguishedName name;
        addRaw(name, c.oid, c.tag, c.content);
        int result = -1;
        EXPECT_EQ(text(name, &result), c.expected) << c.oid;
        EXPECT_EQ(result, c.result) << c.oid;
    }

    // A later hint replaces an earlier one.
    DistinguishedName mixed;
    addRaw(mixed, "1.2.3.4", TAG_UTF8_STRING, "x");
    addRaw(mixed, "2.5.4.5", 2, "\x01");
    int result = -1;
    text(mixed, &result);
    EXPECT_EQ(result, DN_HEX_USED);

    // A postal address that is no SEQUENCE fails the whole name.
    DistinguishedName bad;
    addRaw(bad, "2.5.4.3", TAG_UTF8_STRING, "ok");
    addRaw(bad, "2.5.4.16", TAG_UTF8_STRING, "not a sequence");
    EXPECT_EQ(text(bad, &result), "<error>");
    // dnToString returns no result code, so the failure shows as an empty text; the good CN in
    // front is lost as well.
    EXPECT_EQ(dnToString(bad, false, true, ';'), "");
}

TEST(DnUtils, ValueFlagsAndCodes) {
    DistinguishedName name;
    addRaw(name, "2.5.4.16", 0x30, postalAddress({{2, "\x07"}}));
    addRaw(name, "1.2.3.4", TAG_UTF8_STRING, "x");
    addRaw(name, "2.5.4.3", TAG_UTF8_STRING, "Jan");
    const struct {
        // `code` is the letter of the attribute type, or 0 for a type that has none. `flags` tells
        // the reason for a hint, here a hex line within an address or an unknown type.
        int index, code, flags, result;
        const char *text;
    } expected[] = {{0, 'a', DN_FLAG_ADDRESS_HEX, DN_HEX_USED, "07"},
                    {1, 0, DN_FLAG_UNKNOWN_TYPE, DN_UNKNOWN_TYPE, "x"},
                    {2, 'n', 0, DN_OK, "Jan"}};
    for (const auto &e : expected) {
        int code = -1, flags = 0, size = 0;
        char buffer[16];
        AttributeValue *ava = name.getAttribute(e.index);
        // The size query must already give the same result as the call that writes the text.
        EXPECT_EQ(avaValueToText(*ava, &code, nullptr, &size, &flags), e.result);
        EXPECT_EQ(size, static_cast<int>(std::strlen(e.text)) + 1);
        // Cleared so that the check below sees what the second call sets, not what the first one
        // left.
        flags = 0;
        size = sizeof buffer;
        EXPECT_EQ(avaValueToText(*ava, &code, buffer, &size, &flags), e.result);
        EXPECT_STREQ(buffer, e.text);
        EXPECT_EQ(code, e.code);
        EXPECT_EQ(flags, e.flags);
    }
}

TEST(DnUtils, MultiValuedRdnInSetOrder) {
    TempDir dir;
    // With -multivalue-rdn openssl takes the plus as joining CN and OU into one RDN.
    const auto made = dnfixture::makeCertificate(dir, "/C=PL/CN=Jan+OU=Kadry", {"-multivalue-rdn"});
    SignedCertificate cert;
    ASSERT_TRUE(dnfixture::readCertificate(made.der, cert));
    DistinguishedName &subject = cert.tbsCertificate.subject;
    // GetCount counts RDNs, not attributes: C is one, CN with OU the other.
    ASSERT_EQ(subject.GetCount(), 2);
    // The set is in DER order: CN (2.5.4.3) before OU (2.5.4.11).
    EXPECT_EQ(text(subject), "C=PL; CN=Jan; OU=Kadry");
    ListPosition pos = subject.GetHeadPosition();
    // GetNext returns the entry at `pos` and moves on, so this call skips C and the next one gives
    // the joint RDN.
    subject.GetNext(pos);
    RDname *second = subject.GetNext(pos);
    int size = 64;
    char buffer[64];
    EXPECT_EQ(rdnToText(*second, buffer, &size, true, false), DN_OK);
    EXPECT_STREQ(buffer, "Nazwa powszechna=Jan\r\nJednostka organizacyjna=Kadry");
}

TEST(DnUtils, IntegerToHex) {
    const struct {
        std::string content;
        // One leading zero byte is dropped if more bytes follow, so 00 FF gives FF. Just one goes:
        // 00 00 01 gives 0001. A single zero byte stays, and an integer without content also
        // prints as 00.
        const char *hex;
    } cases[] = {{std::string("\x00\xFF", 2), "FF"}, {std::string("\x00", 1), "00"}, {"", "00"},
                 {std::string("\x00\x00\x01", 3), "0001"}, {"\x7F\x01", "7F01"}};
    for (const auto &c : cases) {
        ASNinteger integer;
        // The empty row leaves the integer as constructed, to test one that was given no value.
        if (!c.content.empty())
            integer.setValue(reinterpret_cast<const std::uint8_t *>(c.content.data()),
                             static_cast<int>(c.content.size()));
        char out[16];
        integerToHex(integer, out);
        EXPECT_STREQ(out, c.hex);
    }
}

TEST(DnUtils, WildcardMatching) {
    const struct {
        const char *pattern, *text;
        // 1 is a match, 2 means text left over after the pattern, 3 that the text ended first, 4 a
        // character refused by a set, 5 a differing literal and 6 a malformed pattern. A fault
        // counts only once it is reached: a pattern ending in a backslash gives 3 for "abc", where
        // the text ends before it, but 6 for "abcd".
        int result;
    } cases[] = {
        {"a*z", "abcz", 1},      {"a*z", "abcy", 3},      {"[!a-c]x", "dx", 1}, {"[!a-c]x", "bx", 4},
        {"[c-a]x", "bx", 1},     {"[^a]", "a", 4},        {"abc\\", "abc", 3},  {"abc\\", "abcd", 6},
        {"a\\*", "a*", 1},       {"a\\*", "ab", 5},       {"*", "", 1},         {"a*", "a", 1},
        {"ab", "abc", 2},        {"abc", "ab", 3},        {"?", "", 3},         {"*?", "", 3},
        {"[]a]", "a", 6},        {"[a-]", "a", 6},        {"[ab", "a", 6},      {"*\\", "x", 6},
        {"*[xy]z", "abyz", 1},   {"*@example.pl", "jan@example.pl", 1},        {"x*a?", "xbbab", 1},
        {"a[\\]]b", "a]b", 1},   {"J*", "jan", 5},
    };
    // A range may run backwards, so [c-a] takes b, and ^ negates a set as ! does. A closing
    // bracket right after the opening one makes the pattern malformed; inside a set it needs a
    // backslash. Case counts: J* does not match jan.
    for (const auto &c : cases) {
        EXPECT_EQ(wildcardMatchEx(c.pattern, c.text), c.result) << c.pattern << " / " << c.text;
        // The short form folds codes 2 to 6 into false, so a malformed pattern looks like a plain
        // mismatch.
        EXPECT_EQ(wildcardMatch(c.pattern, c.text), c.result == 1);
    }
}

TEST(DnUtils, AddAttributeChoosesTheValueType) {
    const struct {
        // The attribute letter decides the string type: c is stored as PrintableString, e as
        // IA5String, m as NumericString and n as UTF8String. For k the bytes become a BIT STRING,
        // with a zero count of unused bits put in front, so AB is stored as 00 AB.
        int code;
        std::string value;
        bool utf8;
        std::uint8_t tag;
        std::string content;
    } cases[] = {
        {'c', "PL", true, TAG_PRINTABLE_STRING, "PL"},
        {'e', "a@b.pl", true, TAG_IA5_STRING, "a@b.pl"},
        {'m', "123", true, TAG_NUMERIC_STRING, "123"},
        {'k', "\xAB", true, TAG_BIT_STRING, std::string("\x00\xAB", 2)},
        {'n', "Łódź", true, TAG_UTF8_STRING, "Łódź"},
        {'n', "\xA3\xF3" "d\x9F", false, TAG_UTF8_STRING, "Łódź"},  // the ANSI code page (windows-1250)
    };
    for (const auto &c : cases) {
        DistinguishedName name;
        ASSERT_EQ(addAttributeToDN(name, c.code, reinterpret_cast<const unsigned char *>(c.value.data()),
                                   static_cast<int>(c.value.size()), c.utf8, false),
                  0)
            << static_cast<char>(c.code);
        // getAttribute(0) below needs exactly this one entry.
        ASSERT_EQ(name.GetCount(), 1);
        AttributeValue *ava = name.getAttribute(0);
        EXPECT_EQ(ava->value.tag, c.tag);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(ava->value.contentData()), ava->value.contentLen), c.content);
        EXPECT_EQ(dnAttrLetterFromOid(ava->type), c.code);
    }

    DistinguishedName name;
    // With the last argument true the bytes are one whole DER element, here a UTF8String of three
    // bytes, and not plain text.
    const unsigned char der[] = {0x0C, 0x03, 'a', 'b', 'c'};
    EXPECT_EQ(addAttributeToDN(name, 'o', der, sizeof der, true, true), 0);
    EXPECT_EQ(text(name), "O=abc");
    // Announces five content bytes and holds one. The array below is a complete element followed
    // by one byte too many; both are refused with 2.
    const unsigned char broken[] = {0x0C, 0x05, 'a'};
    const unsigned char trailing[] = {0x0C, 0x01, 'a', 0x00};
    EXPECT_EQ(addAttributeToDN(name, 'o', broken, sizeof broken, true, true), 2);
    EXPECT_EQ(addAttributeToDN(name, 'o', trailing, sizeof trailing, true, true), 2);
    EXPECT_EQ(addAttributeToDN(name, 'v', der, sizeof der, true, false), 2);
    // Letters are case-sensitive: c was accepted above, C is not.
    EXPECT_EQ(addAttributeToDN(name, 'C', der, sizeof der, true, false), 2);
    EXPECT_EQ(addAttributeToDN(name, 'o', nullptr, 3, true, false), 2);
    EXPECT_EQ(addAttributeToDN(name, 'o', der, 0, true, false), 2);
    // The refused calls left nothing behind; the one entry is the O added first.
    EXPECT_EQ(name.GetCount(), 1);
}

TEST(DnUtils, CertificateEmails) {
    TempDir dir;
    // The address in the subject and those in the extension are both collected. The DNS entry is
    // there to show that other kinds of alternative name are left out.
    const auto made = dnfixture::makeCertificate(
        dir, "/CN=Jan/emailAddress=Jan@Example.PL",
        {"-addext", "subjectAltName=email:second@example.pl,DNS:x.pl,email:THIRD@Example.pl"});
    SignedCertificate cert;
    ASSERT_TRUE(dnfixture::readCertificate(made.der, cert));

    const auto collect = [&](bool lower) {
        TextStringList list;
        getCertificateEmails(cert, list, lower);
        std::vector<std::string> out;
        // GetNext moves `pos` on and the loop ends once it is null. The texts are copied because
        // the list dies with this call.
        for (ListPosition pos = list.GetHeadPosition(); pos;) out.emplace_back(list.GetNext(pos));
        return out;
    };
    // The subject's address comes first, then the alternative names in their own order.
    EXPECT_EQ(collect(false),
              (std::vector<std::string>{"Jan@Example.PL", "second@example.pl", "THIRD@Example.pl"}));
    EXPECT_EQ(collect(true), (std::vector<std::string>{"jan@example.pl", "second@example.pl", "third@example.pl"}));

    EXPECT_TRUE(certificateHasEmail(cert, "third@EXAMPLE.PL", false));
    EXPECT_FALSE(certificateHasEmail(cert, "x.pl", false));
    // For a wildcard search the address is compared in lower case, so a pattern has to be written
    // in lower case to match.
    EXPECT_TRUE(certificateHasEmail(cert, "third@*", true));
    EXPECT_FALSE(certificateHasEmail(cert, "THIRD@*", true));  // the pattern keeps its case
    EXPECT_TRUE(certificateHasEmail(cert, "*@example.pl", true));
    EXPECT_FALSE(certificateHasEmail(cert, "*@example.com", true));
}

TEST(DnUtils, AllValuesOfOneAttributeJoined) {
    TempDir dir;
    const auto made = dnfixture::makeCertificate(dir, "/O=Firma/OU=Dział A/CN=Jan/OU=Dział B");
    SignedCertificate cert;
    ASSERT_TRUE(dnfixture::readCertificate(made.der, cert));
    // Covers the overload that takes a certificate, where `issuer` picks which of its two names is
    // read.
    const auto values = [&](int type, bool issuer, int *result = nullptr) {
        return fetched(
            [&](char *out, int *length) { return dnAttributeValuesText(cert, out, length, type, issuer, ';'); },
            result);
    };
    // This function numbers the attribute types; it does not take the letters used by
    // addAttributeToDN.
    constexpr int kOrganizationalUnit = 4;
    constexpr int kCommonName = 5;
    constexpr int kTitle = 6;
    int result = -1;
    EXPECT_EQ(values(kOrganizationalUnit, false, &result), "Dział A;Dział B");
    EXPECT_EQ(result, DN_OK);
    EXPECT_EQ(values(kOrganizationalUnit, true), "Dział A;Dział B");  // self-signed
    EXPECT_EQ(values(kCommonName, false), "Jan");
    // An attribute that does not occur gives an empty text.
    EXPECT_EQ(values(kTitle, false), "");

    // Too small even for the first value: "Dział A" takes 8 bytes in UTF-8, and the terminating
    // zero would be the ninth.
    char small[8];
    int length = sizeof small;
    EXPECT_EQ(dnAttributeValuesText(cert.tbsCertificate.subject, small, &length, kOrganizationalUnit, '|'),
              DN_BUFFER_SMALL);
    // Sizes count bytes, not letters. The joined text has 15 letters but 17 bytes, so 18 are asked
    // for.
    EXPECT_EQ(length, static_cast<int>(std::strlen("Dział A|Dział B")) + 1);
}
