#include "libutils/src/armor.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/pem.h>

#include <cstring>
#include <string>

#include "testsupport/hex.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::toHex;

namespace {

std::int32_t len32(const std::string &s) { return static_cast<std::int32_t>(s.size()); }

Bytes contentsOf(MemFile &file) {
    std::int32_t n = file.GetSize();
    return n > 0 ? Bytes(file.GetPointer(0), file.GetPointer(0) + n) : Bytes();
}

// OpenSSL's own armour of `data` under the label.
std::string opensslPem(const char *label, const Bytes &data, const char *headers = "") {
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio(bio, label, headers, data.data(), static_cast<long>(data.size()));
    char *text = nullptr;
    long n = BIO_get_mem_data(bio, &text);
    std::string pem(text, static_cast<std::size_t>(n));
    BIO_free(bio);
    return pem;
}

class FailingStream : public GenericFile {
public:
    std::int16_t Read(std::int32_t, void *, std::int32_t *) override { return -1; }
    std::int16_t Write(std::int32_t, const void *) override { return -1; }
    std::int16_t Seek(std::int32_t) override { return -1; }
    std::int32_t Tell() override { return 0; }
    std::int32_t GetSize() override { return 0; }
};

TEST(ArmorFormat, LinesOf64CharactersJoinedByCrLf) {
    orvalis::test::TestRandom random(3);
    Bytes data = random.bytes(100);
    char out[256];
    std::int32_t n = formatArmoredBlock(out, "H\r\n", data.data(), 100, "\r\nF");
    std::string text(out, static_cast<std::size_t>(n));
    EXPECT_EQ(out[n], '\0');
    ASSERT_EQ(text.size(), 3u + 64 + 2 + 64 + 2 + 8 + 3);
    EXPECT_EQ(text.substr(0, 3), "H\r\n");
    EXPECT_EQ(text.substr(67, 2), "\r\n");
    EXPECT_EQ(text.substr(133, 2), "\r\n");
    EXPECT_EQ(text.substr(143), "\r\nF");
    // OpenSSL's armour of the same bytes has the same lines.
    std::string pem = opensslPem("X", data);
    std::string body = text.substr(3, text.size() - 6);
    std::string expected = pem.substr(pem.find('\n') + 1);
    expected = expected.substr(0, expected.rfind("-----END") - 1);
    std::string bodyLf;
    for (char c : body)
        if (c != '\r') bodyLf += c;
    EXPECT_EQ(bodyLf, expected);

    EXPECT_EQ(formatArmoredBlock(out, nullptr, data.data(), 48, nullptr), 64);
    EXPECT_EQ(formatArmoredBlock(out, "A", nullptr, 0, "B"), 2);
    EXPECT_STREQ(out, "AB");
}

TEST(ArmorMarker, StrictAndLooseMatching) {
    struct Case {
        const char *data;
        const char *marker;
        int flags;
        std::int32_t start;
        std::int32_t after;
    };
    const Case cases[] = {
        {"xx-----BEGIN X-----\r\nAAAA", "-----BEGIN X-----", 0, 2, 19},
        {"xx---BEGIN X---\r\nAAAA", "-----BEGIN X-----", 0, -1, 0},
        {"xx---BEGIN X---\r\nAAAA", "-----BEGIN X-----", kArmorLooseMarkers, 2, 17},
        {"xx-----BEGIN X-----\r\nAAAA", "-----BEGIN X-----", kArmorLooseMarkers, 2, 21},
        {"\r\n -----BEGIN X-----", "-----BEGIN X-----", kArmorLooseMarkers, 0, 20},
        // Dashes widen only on the side where the marker had them.
        {"--BEGIN X--\n", "BEGIN X-----", kArmorLooseMarkers, 2, 12},
        {"xx BEGIN X  y", "BEGIN X", kArmorLooseMarkers, 2, 12},
        {"abc", "", 0, 0, 0},
        {"abc", nullptr, kArmorLooseMarkers, 0, 0},
        {"BEGIN", "BEGIN X", 0, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        std::int32_t after = 0;
        EXPECT_EQ(findArmorMarker(c.data, static_cast<std::int32_t>(std::strlen(c.data)), c.marker, c.flags, &after),
                  c.start);
        if (c.start >= 0) {
            EXPECT_EQ(after, c.after);
        }
    }
    // The match must lie within `len`.
    EXPECT_EQ(findArmorMarker("abcBEGIN", 7, "BEGIN", 0, nullptr), -1);
}

TEST(ArmorBody, DecodesOpenSslPemAndReportsPositions) {
    orvalis::test::TestRandom random(5);
    Bytes data = random.bytes(300);
    std::string text = "lead\n" + opensslPem("CERTIFICATE", data) + "tail";
    MemFile out;
    std::int32_t beginPos = -7, endPos = -7;
    EXPECT_EQ(decodeArmoredBody(text.data(), len32(text), out, "-----BEGIN CERTIFICATE-----",
                                "-----END CERTIFICATE-----", 0, &beginPos, &endPos),
              300);
    EXPECT_EQ(toHex(contentsOf(out)), toHex(data));
    EXPECT_EQ(beginPos, 5);
    EXPECT_EQ(text.substr(static_cast<std::size_t>(endPos)), "\ntail");

    // Loose markers find the same body spelled with three dashes.
    std::string threeDashes = text;
    for (std::size_t at; (at = threeDashes.find("-----")) != std::string::npos;) threeDashes.replace(at, 5, "---");
    MemFile loose;
    EXPECT_EQ(decodeArmoredBody(threeDashes.data(), len32(threeDashes), loose, "-----BEGIN CERTIFICATE-----",
                                "-----END CERTIFICATE-----", kArmorLooseMarkers, &beginPos, &endPos),
              300);
    EXPECT_EQ(toHex(contentsOf(loose)), toHex(data));
    EXPECT_EQ(beginPos, 4);  // widened back over the line break
    EXPECT_EQ(threeDashes.substr(static_cast<std::size_t>(endPos)), "tail");
}

TEST(ArmorBody, FailureCodes) {
    const char *begin = "-----BEGIN X-----";
    const char *end = "-----END X-----";
    struct Case {
        std::string text;
        std::int32_t result;
    };
    const Case cases[] = {
        {"-----BEGIN X-----\nAAEC\n", 0},              // no end marker
        {"AAEC\n-----END X-----\n", 0},                // no begin marker
        {"-----END X-----\n-----BEGIN X-----\nAAEC\n", 0},  // end only before begin
        {"-----BEGIN X-----\n\n-----END X-----\n", -1},      // empty body
        {"-----BEGIN X-----\nAA*C\n-----END X-----\n", -1},  // not Base64
        {"-----BEGIN X-----\nAAE\n-----END X-----\n", -1},   // ends inside a group
        {"-----BEGIN X-----\nAAEC\n-----END X-----\n", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        MemFile out;
        EXPECT_EQ(decodeArmoredBody(c.text.data(), len32(c.text), out, begin, end, 0, nullptr, nullptr), c.result);
    }
    FailingStream failing;
    std::string good = cases[6].text;
    EXPECT_EQ(decodeArmoredBody(good.data(), len32(good), failing, begin, end, 0, nullptr, nullptr), -2);
}

TEST(ArmorBody, ExtractDecodesInPlaceSkippingBadGroups) {
    orvalis::test::TestRandom random(9);
    Bytes data = random.bytes(200);
    std::string pem = opensslPem("X", data);
    std::string copy = pem;
    EXPECT_EQ(extractArmoredBody(copy.data(), len32(copy), "-----BEGIN X-----", "-----END X-----"), 200);
    EXPECT_EQ(toHex(reinterpret_cast<const std::uint8_t *>(copy.data()), 200), toHex(data));

    // The second line of 64 characters is damaged: its 48 bytes are left out.
    std::string damaged = pem;
    std::size_t second = damaged.find('\n', damaged.find('\n') + 1) + 1;
    damaged[second + 10] = '*';
    EXPECT_EQ(extractArmoredBody(damaged.data(), len32(damaged), "-----BEGIN X-----", "-----END X-----"), 152);
    Bytes expected(data.begin(), data.begin() + 48);
    expected.insert(expected.end(), data.begin() + 96, data.end());
    EXPECT_EQ(toHex(reinterpret_cast<const std::uint8_t *>(damaged.data()), 152), toHex(expected));

    std::string noEnd = "-----BEGIN X-----\nAAEC\n";
    EXPECT_EQ(extractArmoredBody(noEnd.data(), len32(noEnd), "-----BEGIN X-----", "-----END X-----"), 0);
}

TEST(ArmorHeaders, HeaderLinesBeforeTheBody) {
    Bytes data = {1, 2, 3, 4, 5, 6};
    std::string pem = opensslPem("RSA PRIVATE KEY", data,
                                 "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n");
    NameAndValueList list;
    MemFile out;
    std::int32_t beginPos = -1, endPos = -1;
    EXPECT_EQ(decodeArmoredBodyWithHeaders(pem.data(), len32(pem), list, out, "-----BEGIN RSA PRIVATE KEY-----",
                                           "-----END RSA PRIVATE KEY-----", 0, &beginPos, &endPos),
              6);
    EXPECT_EQ(toHex(contentsOf(out)), toHex(data));
    ASSERT_NE(list.getValue("Proc-Type"), nullptr);
    EXPECT_STREQ(list.getValue("Proc-Type"), "4,ENCRYPTED");
    ASSERT_NE(list.getValue("DEK-Info"), nullptr);
    EXPECT_STREQ(list.getValue("DEK-Info"), "AES-128-CBC,00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(beginPos, 0);
    EXPECT_EQ(endPos, len32(pem) - 1);

    // A folded header continues on the next line unless folding is off.
    std::string folded = "-----BEGIN X-----\nComment: one\n two\n\nAQID\n-----END X-----\n";
    NameAndValueList foldedList;
    MemFile foldedOut;
    EXPECT_EQ(decodeArmoredBodyWithHeaders(folded.data(), len32(folded), foldedList, foldedOut, "-----BEGIN X-----",
                                           "-----END X-----", 0, nullptr, nullptr),
              3);
    ASSERT_NE(foldedList.getValue("Comment"), nullptr);
    EXPECT_NE(std::string(foldedList.getValue("Comment")).find("two"), std::string::npos);
    NameAndValueList strictList;
    MemFile strictOut;
    EXPECT_EQ(decodeArmoredBodyWithHeaders(folded.data(), len32(folded), strictList, strictOut, "-----BEGIN X-----",
                                           "-----END X-----", kArmorNoFolding, nullptr, nullptr),
              -1);

    std::string bare = "Name: value\n\nAQID";
    NameAndValueList bareList;
    MemFile bareOut;
    EXPECT_EQ(decodeHeadersAndBody(bare.data(), len32(bare), bareList, bareOut), 3);
    EXPECT_STREQ(bareList.getValue("Name"), "value");
}

// A reader with the shape of an ASN.1 object: takes a fixed count of bytes.
struct ByteCountObject {
    int want;
    Bytes got;
    int read(GenericFile &in, int maxLength) {
        if (maxLength != want) return 0;
        got.assign(static_cast<std::size_t>(want), 0);
        std::int32_t n = 0;
        return in.Read(want, got.data(), &n) == 0 && n == want ? want : 0;
    }
};

TEST(ArmorObject, ObjectReadsTheDecodedBody) {
    std::string pem = "-----BEGIN X-----\nAQIDBA==\n-----END X-----\n";
    ByteCountObject four{4, {}};
    EXPECT_EQ(decodeArmoredObject(pem.data(), len32(pem), four, "-----BEGIN X-----", "-----END X-----", 0, nullptr,
                                  nullptr),
              4);
    EXPECT_EQ(toHex(four.got), "01020304");
    ByteCountObject five{5, {}};
    EXPECT_EQ(decodeArmoredObject(pem.data(), len32(pem), five, "-----BEGIN X-----", "-----END X-----", 0, nullptr,
                                  nullptr),
              -3);
    EXPECT_EQ(decodeArmoredObject(pem.data(), len32(pem), four, "-----BEGIN Y-----", "-----END X-----", 0, nullptr,
                                  nullptr),
              0);
    std::string withHeaders = "-----BEGIN X-----\nA: b\n\nAQIDBA==\n-----END X-----\n";
    NameAndValueList list;
    EXPECT_EQ(decodeArmoredObjectWithHeaders(withHeaders.data(), len32(withHeaders), list, four, "-----BEGIN X-----",
                                             "-----END X-----", 0, nullptr, nullptr),
              4);
    EXPECT_STREQ(list.getValue("A"), "b");
}

}  // namespace
