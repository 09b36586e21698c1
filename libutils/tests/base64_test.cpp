#include "libutils/src/base64.h"
#include "libutils/src/base64stream.h"

#include <openssl/evp.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/random_data.h"
#include "testsupport/run_command.h"

namespace {

using orvalis::test::Bytes;

std::string encoded(const Bytes &data) {
    std::string out(static_cast<std::size_t>(base64Encode(data.data(), static_cast<std::int32_t>(data.size()), nullptr)), '\0');
    base64Encode(data.data(), static_cast<std::int32_t>(data.size()), out.data());
    return out;
}

std::string textOf(MemFile &file) {
    return file.GetSize() > 0 ? std::string(reinterpret_cast<char *>(file.GetPointer(0)), file.GetSize()) : "";
}

Bytes bytesOf(MemFile &file) {
    return file.GetSize() > 0 ? Bytes(file.GetPointer(0), file.GetPointer(0) + file.GetSize()) : Bytes();
}

// The text with CR LF made LF and a final LF, as the base64 tool writes it.
std::string asToolOutput(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

TEST(Base64Memory, KnownTexts) {
    EXPECT_EQ(encoded({'a', 'b', 'c'}), "YWJj");
    EXPECT_EQ(encoded({'a', 'b'}), "YWI=");
    EXPECT_EQ(encoded({'a'}), "YQ==");
    EXPECT_EQ(encoded({}), "");
    char out[8];
    EXPECT_EQ(base64Encode("abcd", -1, out), 8);
    EXPECT_EQ(std::string(out, 8), "YWJjZA==");

    struct Case {
        const char *text;
        std::string bytes;
        std::int32_t result;
    };
    const Case cases[] = {
        {"YWJj", "abc", 3},       {"YWI=", "ab", 2},     {"YQ==", "a", 1},     {"YQ==YWJj", "aabc", 4},
        {"YWI", "", 0},           {"YW=j", "", 0},       {"=WJj", "", 0},      {"YW J", "", 0},
        {"YWJ\n", "", 0},         {"YW*j", "", 0},       {"", "", 0},          {"Y===", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        char bytes[16];
        const std::int32_t r = base64Decode(c.text, -1, bytes);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(r > 0 ? r : 0)), c.bytes);
        EXPECT_EQ(base64Decode(c.text, -1, nullptr), c.result);
    }
}

TEST(Base64Memory, AgreesWithOpenSslOnRandomData) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t n = 0; n < 200; n += 1 + n / 8) {
        const Bytes data = rng.bytes(n);
        std::string expected(4 * ((n + 2) / 3) + 1, '\0');
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(expected.data()), data.data(), static_cast<int>(n));
        expected.resize(static_cast<std::size_t>(written));
        const std::string ours = encoded(data);
        EXPECT_EQ(ours, expected) << n;
        Bytes back(n + 3);
        EXPECT_EQ(base64Decode(ours.data(), static_cast<std::int32_t>(ours.size()), back.data()), static_cast<std::int32_t>(n));
        back.resize(n);
        EXPECT_EQ(back, data);
    }
}

TEST(Base64Stream, LineBreaksFollowTheGroups) {
    const Bytes data48(48, 0x41), data49(49, 0x41);
    MemFile out48, out49, outUnbroken, out3;
    EXPECT_EQ(base64EncodeToStream(data48.data(), 48, out48, 64), 64);
    EXPECT_EQ(textOf(out48), encoded(data48) + "\r\n");
    EXPECT_EQ(base64EncodeToStream(data49.data(), 49, out49, 64), 68);
    EXPECT_EQ(textOf(out49), encoded(data48) + "\r\n" + encoded({0x41}));
    EXPECT_EQ(base64EncodeToStream(data49.data(), 49, outUnbroken, 0), 68);
    EXPECT_EQ(textOf(outUnbroken), encoded(data49));
    // A line length of 3 becomes 4.
    EXPECT_EQ(base64EncodeToStream("abcdef", -1, out3, 3), 8);
    EXPECT_EQ(textOf(out3), "YWJj\r\nZGVm\r\n");
}

TEST(Base64Stream, EncodingMatchesTheBase64ToolForManyLengths) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t n : {0, 1, 2, 3, 56, 57, 58, 2399, 2400, 2401, 4800, 7203, 10000}) {
        const Bytes data = rng.bytes(n);
        const std::string input(data.begin(), data.end());
        const std::string tool = orvalis::test::runChecked({"base64", "-w", "76"}, input);

        MemFile direct;
        EXPECT_EQ(base64EncodeToStream(data.data(), static_cast<std::int32_t>(n), direct, 76),
                  static_cast<std::int32_t>(4 * ((n + 2) / 3)));
        EXPECT_EQ(asToolOutput(textOf(direct)), tool) << n;

        MemFile source(const_cast<std::uint8_t *>(data.data()), static_cast<std::int32_t>(n), false);
        MemFile streamed;
        EXPECT_EQ(base64EncodeStream(source, streamed, 0, 76), static_cast<std::int32_t>(4 * ((n + 2) / 3)));
        EXPECT_EQ(textOf(streamed), textOf(direct)) << n;

        source.Seek(0);
        MemFile exact;
        EXPECT_EQ(base64EncodeStream(source, exact, static_cast<std::int32_t>(n), 76),
                  static_cast<std::int32_t>(4 * ((n + 2) / 3)));
        EXPECT_EQ(textOf(exact), textOf(direct)) << n;
    }
}

TEST(Base64Stream, DecodesOpenSslArmouredText) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t n : {1, 47, 48, 49, 2396, 2397, 2400, 5000, 9001}) {
        const Bytes data = rng.bytes(n);
        // OpenSSL writes lines of 64 characters ended by LF.
        const std::string text = orvalis::test::runChecked({"openssl", "base64", "-e"}, std::string(data.begin(), data.end()));
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        for (const std::string &t : {text, crlf}) {
            MemFile out;
            EXPECT_EQ(base64DecodeToStream(t.data(), static_cast<std::int32_t>(t.size()), out, 0),
                      static_cast<std::int32_t>(n));
            EXPECT_EQ(bytesOf(out), data) << n;

            MemFile source(const_cast<char *>(t.data()), static_cast<std::int32_t>(t.size()), false);
            MemFile streamed;
            std::int32_t count = 0;
            EXPECT_EQ(base64DecodeStream(source, streamed, 0, 0, &count), static_cast<std::int32_t>(n));
            EXPECT_EQ(count, static_cast<std::int32_t>(t.size()));
            EXPECT_EQ(bytesOf(streamed), data) << n;
        }
    }
}

TEST(Base64Stream, DecodeFailures) {
    for (const char *invalid : {"YWJj\tYWJj" /* tab is not skipped */, "YWJjYW" /* ends inside a group */, "YW=j"}) {
        MemFile sink;
        EXPECT_EQ(base64DecodeToStream(invalid, -1, sink, 0), 0) << invalid;
    }
    MemFile out;
    EXPECT_EQ(base64DecodeToStream("YW Jj\r\n", -1, out, 0), 3);
    EXPECT_EQ(textOf(out), "abc");

    std::uint8_t room[2];
    MemFile full(room, 2, false);
    EXPECT_EQ(base64DecodeToStream("YWJj", -1, full, 0), -2);

    const std::string text = "YWJjZGVm";
    MemFile source(const_cast<char *>(text.data()), 8, false);
    MemFile sink;
    EXPECT_EQ(base64DecodeStream(source, sink, 12, 0, nullptr), -1);  // short read with a given length
    source.Seek(0);
    MemFile exact;
    EXPECT_EQ(base64DecodeStream(source, exact, 4, 0, nullptr), 3);
    EXPECT_EQ(textOf(exact), "abc");
}

TEST(Base64Stream, MaxOutStopsDecoding) {
    const Bytes data(9000, 0x33);
    MemFile armoured;
    base64EncodeToStream(data.data(), 9000, armoured, 64);
    const std::string text = textOf(armoured);

    MemFile first;
    EXPECT_EQ(base64DecodeToStream(text.data(), static_cast<std::int32_t>(text.size()), first, 10), 12);
    EXPECT_EQ(first.GetSize(), 12);

    // Whole chunks: the chunk of 3200 characters in which the limit is reached.
    MemFile source(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
    MemFile chunked;
    std::int32_t count = 0;
    const std::int32_t r = base64DecodeStream(source, chunked, 0, 10, &count);
    EXPECT_EQ(count, 3200);
    EXPECT_EQ(r, chunked.GetSize());
    EXPECT_GT(r, 2300);
    EXPECT_LE(r, 2400);
}

}  // namespace
