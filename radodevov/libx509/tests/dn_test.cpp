/*
 * Drives DistinguishedName through its text parser, text writer, DER codec, comparison and list
 * operations. Most cases parse a text under a flag word and then compare the hex of the encoding,
 * or the text written under a second flag word, with the expected result. One test takes its
 * expectations from certificates made by the openssl command, using both the subject's DER and the
 * text printed for it. The refusal cases feed broken, deeply nested and very long input and check
 * the result code or the exception.
 */
#include <gtest/gtest.h>

#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "libasn/asnu8str.h"
#include "libutils/src/vidid.h"
#include "libx509/dn.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::runChecked;
using orvalis::test::TempDir;
using orvalis::test::toHex;

namespace {

constexpr int XML_NAME_FLAGS = static_cast<int>(0xA042182Fu);
constexpr int SLASH_NAME_FLAGS = 0x20010001;  // "/" between RDNs, escapes, UTF-8 strings
constexpr int SLASH_MULTI_FLAGS = SLASH_NAME_FLAGS | 0x20000;

// A failed encode is reported without ending the helper, so the caller still gets the hex of
// whatever was written.
std::string der(ASNobject &object) {
    std::vector<std::uint8_t> out;
    EXPECT_GT(object.encode(out), 0);
    return toHex(out.data(), out.size());
}

// A certificate with the subject `subj` made by openssl req; its subject's
// DER (by the OpenSSL library) and its text under `nameopt`.
struct OpensslSubject {
    Bytes der;
    std::string text(const std::string &nameopt) const {
        std::string out = runChecked({"openssl", "x509", "-in", cert, "-inform", "DER", "-noout", "-subject",
                                      "-nameopt", nameopt});
        // Drops the eight characters of "subject=" when the output starts with them; with the
        // trailing newlines gone too, the bare name is left for comparison.
        if (out.rfind("subject=", 0) == 0) out.erase(0, 8);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // Path of the DER file. text() runs openssl on it at every call, so the TempDir must still
    // exist then.
    std::string cert;
};

// Each call writes cert.der and key.pem under the same names. With one directory reused, an
// earlier result keeps its own der, but its text() would then describe the newer certificate.
OpensslSubject makeCertificate(const TempDir &dir, const std::string &subj) {
    OpensslSubject s;
    s.cert = dir.file("cert.der").string();
    runChecked({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-keyout", dir.file("key.pem").string(), "-out", s.cert, "-outform", "DER", "-days", "1", "-utf8",
                "-subj", subj});
    std::ifstream in(s.cert, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // d2i_X509 moves this pointer past what it parsed, so it gets a separate variable while bytes
    // keeps owning the memory.
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    X509 *x = d2i_X509(nullptr, &p, static_cast<long>(bytes.size()));
    if (!x) throw std::runtime_error("certificate not readable");
    unsigned char *out = nullptr;
    // With out null, i2d_X509_NAME allocates the buffer, which has to go back through
    // OPENSSL_free. The subject name belongs to x, so x is freed after the encoding is done.
    const int n = i2d_X509_NAME(X509_get_subject_name(x), &out);
    s.der.assign(out, out + n);
    OPENSSL_free(out);
    X509_free(x);
    return s;
}

TEST(DistinguishedNameOpenssl, TextFormsAndDerOfChosenSubjects) {
    const std::string subjects[] = {
        "/C=PL/ST=Mazowieckie/L=Warszawa/O=Firma/OU=Dział/CN=Zażółć gęślą jaźń",
        "/C=PL/O=A\\, B \\+ C; D/CN=Jan Kowalski+UID=jk",
        "/DC=pl/DC=firma/CN=#hash <lt> \"q\" back\\\\slash",
        "/C=PL/CN=Łódź/OU=ul. Żółta 1",
    };
    TempDir dir;
    for (const std::string &subj : subjects) {
        SCOPED_TRACE(subj);
        const OpensslSubject peer = makeCertificate(dir, subj);
        DistinguishedName parsed;
        ASSERT_TRUE(parsed.parseText(subj.c_str(), -1, SLASH_MULTI_FLAGS));
        // Comparing the hex covers the order of the RDNs, the grouping of CN and UID into one SET
        // and the string type of each value. A comparison of texts would not show a different
        // string type.
        EXPECT_EQ(der(parsed), toHex(peer.der));

        DistinguishedName name;
        // The return value is the number of octets consumed, so equality with the size also
        // excludes unread octets at the end.
        ASSERT_EQ(name.readFrom(peer.der, 0), static_cast<int>(peer.der.size()));
        EXPECT_EQ(der(name), toHex(peer.der));
        // The text member is read directly below, so it is refreshed from the decoded attributes
        // first.
        name.updateText();
        EXPECT_EQ(name.text, peer.text("RFC2253"));
        // RFC2253 output of openssl writes octets above 127 as \XX. With -esc_msb switched off,
        // letters such as "ł" stay as they are, so the two comparisons differ for the Polish
        // subjects.
        EXPECT_EQ(name.toString(static_cast<int>(0x9C500C35u)), peer.text("RFC2253,-esc_msb"));
        EXPECT_EQ(name.toString(0x550D70), peer.text("oneline"));
        EXPECT_TRUE(parsed == name);
    }
}

TEST(DistinguishedNameParse, NameTexts) {
    struct Case {
        const char *text;
        int flags;
        const char *rfc4514;  // nullptr: the parse fails
    };
    // RFC 4514 text starts with the last RDN, so "/C=PL/O=Firma" comes out as "O=Firma,C=PL".
    // Under 0x800 a comma starts a new RDN when a type and "=" follow: "CN=a,b,O=c" has the values
    // "a,b" and "c", while XML_NAME_FLAGS refuses that text. In #0C0361626301 the element ends
    // after 61 62 63 and the 01 is left over, which fails the parse; with 0x40 all six octets
    // become the value instead.
    const Case cases[] = {
        {"CN=Jan Kowalski,O=Firma,C=PL", XML_NAME_FLAGS, "CN=Jan Kowalski,O=Firma,C=PL"},
        {"CN=a,b,O=c", 0x800, "O=c,CN=a\\,b"},
        {"CN=a,b,O=c", XML_NAME_FLAGS, nullptr},
        {"CN=a\\,b", 0x801, "CN=a\\,b"},
        {"CN=\"a,b\"", 0x809, "CN=a\\,b"},
        {"CN=\\ a\\ ", 0x1, "CN=\\ a\\ "},
        {"CN=\\C3\\B3", 0x2, "CN=\\C3\\B3"},
        {"CN=\\c3\\b3", 0x2, "CN=\\C3\\B3"},
        {"/C=PL/O=Firma", 0x10000, "O=Firma,C=PL"},
        {"/", 0x10000, nullptr},
        {"", 0x800, ""},
        {"CN=a", 0x800, "CN=a"},
        {"CN=a,", 0x800, "CN=a\\,"},  // no "=" follows: the comma is part of the value
        {"CN", 0x800, nullptr},
        {"CN=a+O=b,C=PL", 0x800 | 0x20000, "C=PL,O=b+CN=a"},
        {"CN=a;O=b", 0x1000, "O=b,CN=a"},
        {"CN=#0C03616263", XML_NAME_FLAGS, "CN=abc"},
        {"CN=#0C0361626301", XML_NAME_FLAGS, nullptr},
        {"CN=#0C0361626301", XML_NAME_FLAGS | 0x40, "CN=\\0C\\03abc\\01"},
        {"CN=#0C 03 61 62 63", XML_NAME_FLAGS, "CN=abc"},
        {"CN=#0C 03 61 62 63", XML_NAME_FLAGS | 0x100, nullptr},
        {"2.5.4.3=a", 0x40000000, "CN=a"},
        {"commonName=a", 0x40000000, nullptr},
        {"Nazwa powszechna=a", 0x800, "CN=a"},
        {"1.2.3.4=#0403616263", 0x20, "1.2.3.4=#0403616263"},
        {"postalAddress=a$b", 0x400000 | 0x800, "2.5.4.16=#3006130161130162"},
    };
    for (const Case &c : cases) {
        DistinguishedName name;
        const bool ok = name.parseText(c.text, -1, c.flags);
        // A null expectation means that the parse has to fail. EXPECT lets the remaining rows run
        // after a mismatch.
        EXPECT_EQ(ok, c.rfc4514 != nullptr) << c.text << " " << std::hex << c.flags;
        if (ok && c.rfc4514) {
            // The writer has its own fixed flags here, so rows parsed under different flag words
            // are compared in one common form.
            EXPECT_EQ(name.toString(DistinguishedName::RFC4514_TEXT), c.rfc4514) << c.text;
        }
    }
}

TEST(DistinguishedNameParse, StringTypesAndOrder) {
    DistinguishedName name;
    ASSERT_TRUE(name.parseText("CN=Jan Kowalski,O=Firma,C=PL", -1, XML_NAME_FLAGS));
    ASSERT_EQ(name.GetCount(), 3);
    // XML_NAME_FLAGS takes the last RDN of the text as the first of the name, so index 0 is the
    // country and index 2 the common name.
    EXPECT_TRUE(name.getAttribute(0)->type == attributeTypeOid(0));
    EXPECT_EQ(name.getAttribute(0)->value.tag, TAG_PRINTABLE_STRING);
    EXPECT_EQ(name.getAttribute(1)->value.tag, TAG_UTF8_STRING);
    EXPECT_EQ(name.getAttribute(2)->value.tag, TAG_UTF8_STRING);
    // Clearing 0x20000000 turns the common name from UTF8String into PrintableString, which its
    // letters and blank allow.
    ASSERT_TRUE(name.parseText("CN=Jan Kowalski,O=Firma,C=PL", -1, XML_NAME_FLAGS & ~0x20000000));
    EXPECT_EQ(name.getAttribute(2)->value.tag, TAG_PRINTABLE_STRING);

    // A failing part leaves what was parsed, the failing RDN included.
    EXPECT_FALSE(name.parseText("C=PL,C=Zażółć", -1, 0x800));
    // The object held three RDNs before this call, so a count of 2 also shows that parsing starts
    // by dropping the old content. There is one attribute for two RDNs because the refused country
    // value left its RDN empty.
    EXPECT_EQ(name.GetCount(), 2);
    EXPECT_EQ(name.getAttributeCount(), 1);

    // This constructor takes no flag word. The comma staying inside the value and the UTF8String
    // tag below pin down the defaults it parses with.
    DistinguishedName fromConstructor(0x30, "CN=a,b");
    EXPECT_EQ(fromConstructor.toString(DistinguishedName::RFC4514_TEXT), "CN=a\\,b");
    EXPECT_EQ(fromConstructor.getAttribute(0)->value.tag, TAG_UTF8_STRING);
    try {
        DistinguishedName bad(0x30, "no equals sign");
        // Reached when the constructor accepted the text. FAIL records the failure and returns
        // from the test, so the handler below is not involved.
        FAIL();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "DistinguishedName( tag, dnText ): Unconvertable DN text: no equals sign");
    }
}

TEST(DistinguishedNameText, FlagWordsAndBuffers) {
    DistinguishedName name;
    ASSERT_TRUE(name.parseText("C=PL,O=Firma,CN=Jan Kowalski", -1, 0x800));
    // The high bit 0x80000000 writes the RDNs from last to first; the rows without it keep the
    // parsed order.
    EXPECT_EQ(name.toString(static_cast<int>(0x8C540120u)), "CN=Jan Kowalski, O=Firma, C=PL");
    EXPECT_EQ(name.toString(static_cast<int>(0x9C500C75u)), "CN=Jan Kowalski,O=Firma,C=PL");
    EXPECT_EQ(name.toString(0x300001), "/countryName=PL/organizationName=Firma/commonName=Jan Kowalski");
    EXPECT_EQ(name.toString(0x80000002 | 0x80000 | 0x10000), "Nazwa powszechna = Jan Kowalski\nOrganizacja = Firma\nKraj = PL");
    EXPECT_EQ(name.toString(0x4000000F), "PL,Firma,Jan Kowalski");
    // The one-letter keywords are padded to the width of "CN", which lines up the "=" signs.
    EXPECT_EQ(name.toString(0x40000000 | 0x80000), "C =PL\nO =Firma\nCN=Jan Kowalski");

    char buffer[64];
    const int length = static_cast<int>(std::strlen("C=PL,O=Firma,CN=Jan Kowalski"));
    // The text has 28 characters. A null buffer asks for the length, and so does a size of 0 with
    // false as the third argument; with true, a real buffer that is too small gives -28.
    EXPECT_EQ(name.toText(nullptr, 0, true, 0), length);
    EXPECT_EQ(name.toText(buffer, 0, false, 0), length);
    EXPECT_EQ(name.toText(buffer, 0, true, 0), -length);
    // A size of 28 is still too small, because the terminating zero needs a 29th character.
    EXPECT_EQ(name.toText(buffer, length, true, 0), -length);
    EXPECT_EQ(name.toText(buffer, length + 1, true, 0), length);
    EXPECT_STREQ(buffer, "C=PL,O=Firma,CN=Jan Kowalski");

    DistinguishedName space;
    ASSERT_TRUE(space.parseText("CN=\\ a", -1, 0x801));
    EXPECT_EQ(space.toString(0x10), "CN=\\ a");
    // Adding 0x100 protects the leading blank by quotes instead of a backslash.
    EXPECT_EQ(space.toString(0x110), "CN=\" a\"");

    DistinguishedName multi;
    ASSERT_TRUE(multi.parseText("CN=a+O=b,C=PL", -1, 0x800 | 0x20000));
    EXPECT_EQ(multi.toString(0x540000), "CN=a + O=b, C=PL");
    // The reversal also applies inside an RDN: "CN=a + O=b" becomes "O=b + CN=a".
    EXPECT_EQ(multi.toString(0x80000000 | 0x540000), "C=PL, O=b + CN=a");
}

// CryptoAPI's X.500 form: quotes around a value with a special character or
// an outer blank, and around an empty value (so that it differs from a
// missing one), quotes doubled inside, no backslash escapes, its keywords.
TEST(DistinguishedNameText, CryptoApiX500Form) {
    const struct {
        const char *text, *written;
        // The default lets a row use backslash escapes, including hex pairs such as \0A for a
        // newline. The row with #0C00, an empty UTF8String, adds 0x20 to give its value as an
        // encoded element.
        int parseFlags = 0x803;
    } cases[] = {
        {"CN=plain text", "CN=plain text"},
        {"CN=Pusta wartość,O=#0C00", "CN=Pusta wartość,O=\"\"", 0x823},
        {"CN=\\ a", "CN=\" a\""},
        {"CN=a\\ ", "CN=\"a \""},
        {"CN=a\\0Ab", "CN=\"a\nb\""},
        {"CN=a\\<b\\>c", "CN=\"a<b>c\""},
        {"CN=1\\#", "CN=\"1#\""},
        {"CN=x\\=y", "CN=\"x=y\""},
        {"CN=back\\\\slash", "CN=back\\slash"},
        {"CN=say \\\"hi\\\"", "CN=\"say \"\"hi\"\"\""},
        {"stateOrProvinceName=Maz", "S=Maz"},
        {"givenName=Jan", "G=Jan"},
        {"description=Opis", "Description=Opis"},
        {"pseudonym=Ps", "OID.2.5.4.65=Ps"},
        {"1.2.3.4=x", "OID.1.2.3.4=x"},
    };
    for (const auto &c : cases) {
        DistinguishedName name;
        ASSERT_TRUE(name.parseText(c.text, -1, c.parseFlags)) << c.text;
        // A quote inside a value is doubled and the whole value quoted, so say "hi" is written as
        // "say ""hi""". A lone backslash does not cause quoting and is written once.
        EXPECT_EQ(name.toString(ATTR_STYLE_X500 | ATTR_TEXT_QUOTE_DOUBLED), c.written) << c.text;
    }
}

TEST(DistinguishedName, ComparisonRules) {
    // A failed parse is reported here, but the name is returned all the same and the comparison
    // still runs on what it holds.
    auto parse = [](const char *text, int flags) {
        auto name = std::make_unique<DistinguishedName>();
        EXPECT_TRUE(name->parseText(text, -1, flags));
        return name;
    };
    const int multi = 0x800 | 0x20000;
    struct Case {
        const char *a;
        int aFlags;
        const char *b;
        int bFlags;
        bool equal;
    };
    // Types are brought to one form before values are compared: the BMPString 0061 0062, the
    // UniversalString with four octets a letter and the IA5String 61 62 all equal "ab". A
    // NumericString is left out of this, so its "12" differs from a PrintableString "12".
    const Case cases[] = {
        {"CN=Jan,O=Firma", 0x800, "CN=Jan,O=Firma", 0x800 | 0x20000000, true},        // Printable vs UTF-8
        {"CN=Jan", 0x800, "CN=jan", 0x800, false},                                     // case counts
        {"CN=Jan", 0x800, "CN=Jan\\ ", 0x801, false},                                    // blanks count
        {"CN=a+O=b", multi, "O=b+CN=a", multi, true},                                   // order inside an RDN
        {"CN=a+O=b", multi, "CN=a+O=b", multi, true},                                   // the same encoding
        {"CN=a,O=b", 0x800, "O=b,CN=a", 0x800, false},                                  // order of RDNs
        {"CN=a,O=b", 0x800, "CN=a", 0x800, false},
        {"CN=#1E0400610062", 0x20, "CN=ab", 0x800, true},                               // BMPString
        {"CN=#1C080000006100000062", 0x20, "CN=ab", 0x800, true},                       // UniversalString
        {"CN=#16026162", 0x20, "CN=ab", 0x800, true},                                   // IA5String
        {"CN=#12023132", 0x20, "CN=12", 0x800, false},                                  // NumericString stays
        {"CN=Zażółć", 0x800, "CN=#1E0C 005A 0061 017C 00F3 0142 0107", 0x20, true},
    };
    for (const Case &c : cases) {
        auto a = parse(c.a, c.aFlags);
        auto b = parse(c.b, c.bFlags);
        // Taken before both comparisons, so a conversion or sort that reached the operand itself
        // would change the encoding checked at the end.
        const std::string before = der(*a);
        EXPECT_EQ(*a == *b, c.equal) << c.a << " / " << c.b;
        // The swapped operands must give the same answer, since either side may be the one that
        // needs converting or sorting.
        EXPECT_EQ(*b == *a, c.equal) << c.b << " / " << c.a;
        EXPECT_EQ(der(*a), before);  // the comparison works on copies
    }
}

TEST(DistinguishedName, NormalizeSortsMultiValuedRdn) {
    DistinguishedName name;
    ASSERT_TRUE(name.parseText("OU=bb+CN=a+O=Zażółć", -1, 0x20000));
    // This pointer is used again after normalize(), so the sort has to reorder the attributes
    // within the same RDname and not replace it.
    RDname *rdn = name.GetHead();
    ASSERT_EQ(rdn->GetCount(), 3);
    EXPECT_TRUE(rdn->getAt(0)->type == attributeTypeOid(4));  // as parsed
    ASSERT_TRUE(name.normalize());
    // DER SET OF order of the whole encodings, whose length octets come
    // first: CN=a (30 08), OU=bb (30 09), O=Zażółć (30 11).
    EXPECT_TRUE(rdn->getAt(0)->type == attributeTypeOid(5));
    EXPECT_TRUE(rdn->getAt(1)->type == attributeTypeOid(4));
    // The type takes 5 octets. The six letters take 10 octets in UTF-8 and 12 with their header,
    // which makes 17, or 0x11, the largest length of the three.
    EXPECT_TRUE(rdn->getAt(2)->type == attributeTypeOid(3));
    EXPECT_EQ(rdn->getAt(2)->value.tag, TAG_UTF8_STRING);
    // An index past the end gives null, which callers can use to stop a loop.
    EXPECT_EQ(rdn->getAt(3), nullptr);
}

TEST(DistinguishedName, ListOperations) {
    DistinguishedName name;
    ASSERT_TRUE(name.parseText("C=PL,O=Firma,CN=a+CN=b", -1, 0x800 | 0x20000));
    EXPECT_EQ(name.getAttributeCount(), 4);
    AttributeValue *first = name.findAttribute(5);
    ASSERT_NE(first, nullptr);
    // Passing the previous hit continues the search behind it, so repeated attributes of one type
    // can be walked until null comes back.
    AttributeValue *second = name.findAttribute(5, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(name.findAttribute(5, second), nullptr);
    EXPECT_EQ(name.findAttribute(25), nullptr);
    EXPECT_EQ(name.getAttribute(4), nullptr);
    // The starting attribute lies in the first RDN and not in the one searched, so nothing is
    // found although this RDN holds two common names.
    EXPECT_EQ(name.GetTail()->findAttribute(attributeTypeOid(5), name.getAttribute(0)), nullptr);

    ASNUtf8String value;
    value.setString("x");
    EXPECT_TRUE(name.addAttribute(attributeTypeOid(3), value));
    // The added attribute gets an RDN of its own instead of joining the last one, so the count
    // goes from 3 to 4.
    EXPECT_EQ(name.GetCount(), 4);
    name.reverse();
    // The list was reversed and 0x80000000 writes it backwards, so the RDNs appear in their old
    // order. Inside the multi-valued RDN just the writing turns the order, which puts CN=b before
    // CN=a.
    EXPECT_EQ(name.toString(0x80000000u | 5), "C=PL,O=Firma,CN=b,CN=a,O=x");

    DistinguishedName copy;
    copy = name;
    EXPECT_EQ(der(copy), der(name));
    EXPECT_TRUE(copy == name);

    RDname rdn(0x31);
    AttributeValue *any = new AttributeValue();
    any->tag = TAG_ANY;
    EXPECT_THROW(rdn.addItem(any), VididException);
    // addItem threw before taking the item over, so it still belongs to the test.
    delete any;
}

TEST(DistinguishedName, HostileEncodingsRefused) {
    // The last entry announces 0x7fffffff octets of content with a single one following. Adding
    // the header to that length would overflow a 32-bit int, so it has to be compared with the
    // remaining size first.
    const char *bad[] = {
        "3003310130",                              // RDN holding a broken value
        "30083106300406035504",                    // value without its element
        "3080318030800603550403130161000000000000",  // indefinite lengths: accepted BER below
        "30ff",
        "30847fffffff31",
    };
    for (int i = 0; i < 5; ++i) {
        if (i == 2) continue;
        const Bytes input = fromHex(bad[i]);
        DistinguishedName name;
        EXPECT_LE(name.readFrom(input.data(), static_cast<int>(input.size()), 0), 0) << bad[i];
    }
    // A type identifier whose first subidentifier is not minimal (80 04 06)
    // is read as it is, and has no text: the error is the std::runtime_error
    // the callers of the name functions catch.
    const Bytes nonMinimal = fromHex("300d310b300906038004061302504c");
    DistinguishedName odd;
    ASSERT_EQ(odd.readFrom(nonMinimal.data(), static_cast<int>(nonMinimal.size()), 0), 15);
    // Writing gives back the same 15 octets, so the padded identifier is kept raw and not
    // re-encoded in minimal form.
    EXPECT_EQ(der(odd), toHex(nonMinimal));
    for (int flags : {DistinguishedName::RFC4514_TEXT, 0x300001}) {
        try {
            odd.toString(flags);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error &e) {
            // The identifier's raw octets end the message, so what() need not be valid UTF-8.
            EXPECT_EQ(std::string(e.what()), "Niepoprawny OID \x80\x04\x06");
        }
    }

    // Deep nesting inside a value is no match and does not exhaust the stack.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "3080";
    Bytes nested = fromHex("3080318030800603550403" + deep);
    // Each 3080 opens an indefinite length that two zero octets close. The 5000 levels and the
    // three outer ones need 10006 of them and 20006 are added, so the input is not refused for
    // being cut short.
    nested.resize(nested.size() + 4 * 5000 + 6, 0);
    DistinguishedName name;
    EXPECT_LE(name.readFrom(nested.data(), static_cast<int>(nested.size()), 0), 0);

    // A long text with many "=" and no separator parses in one pass.
    const std::string manyEquals = "CN=" + std::string(200000, '=');
    DistinguishedName flat;
    EXPECT_TRUE(flat.parseText(manyEquals.c_str(), -1, 0x800));
    EXPECT_EQ(flat.getAttributeCount(), 1);

    // A value of nested SEQUENCEs written as text and normalized stays bounded too.
    std::string element = "130161";
    for (int i = 0; i < 200; ++i) {
        // Two hex digits stand for one octet, so half the string length is the content length of
        // the next SEQUENCE.
        const std::size_t n = element.size() / 2;
        char header[16];
        // Wraps the element in one more header with the shortest length form. The first round
        // turns 130161 into 3003130161; from 128 octets the length takes 81 xx, and from 256 it
        // takes 82 xxxx.
        std::snprintf(header, sizeof header, n < 128 ? "30%02zx" : n < 256 ? "3081%02zx" : "3082%04zx", n);
        element = header + element;
    }
    const Bytes value = fromHex(element);
    ASNany any(TAG_ANY);
    ASSERT_GT(any.readFrom(value.data(), static_cast<int>(value.size()), 0), 0);
    std::string text;
    // The result code is what counts here; the text itself is not compared.
    EXPECT_TRUE(AttributeValue::valueToString(any, text, 0x40000));
}

}  // namespace
