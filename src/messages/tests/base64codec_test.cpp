// The streaming Base64 filters against coreutils' base64, openssl base64 and
// python3's base64 module, fed in every kind of piece.

#include "src/messages/base64codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter_harness.h"
#include "src/messages/mimecodes.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"

using mimetest::everyN;
using mimetest::FilterRun;
using mimetest::runPieces;
using orvalis::test::runChecked;

namespace {

// Checks the Base64 encoder, the decoder and the text probe against the output of external tools
// and against fixed strings. Most input goes through encodeInPieces or decodeInPieces, which build
// one filter object per run and hand it to runPieces, so bytes held back between calls must
// survive the cuts. The encoder ends lines with CR LF while the tools write LF, so expected text
// is converted before it is compared. Some tests drive a filter object directly to reach pending
// bytes, reset and failing streams. The external commands must be present on the machine that runs
// the tests.
std::string crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string randomText(orvalis::test::TestRandom &rng, std::size_t n) {
    const auto bytes = rng.bytes(n);
    return std::string(bytes.begin(), bytes.end());
}

// One encoder serves the whole run, because bytes that don't yet make up a group, and the position
// in the line, carry over from piece to piece.
FilterRun encodeInPieces(const std::string &data, const std::vector<std::size_t> &cuts, bool separateFinal) {
    EncodeBase64 encoder;
    return runPieces([&](GenericFile *in, bool final, GenericFile *out) { return encoder.encode(in, final, out); },
                     data, cuts, separateFinal);
}

FilterRun decodeInPieces(const std::string &text, const std::vector<std::size_t> &cuts, bool separateFinal) {
    DecodeBase64 decoder;
    return runPieces([&](GenericFile *in, bool final, GenericFile *out) { return decoder.decode(in, final, out); },
                     text, cuts, separateFinal);
}

// Results from 1 to 4 don't stop runPieces but still fail here. The list is not empty after a run,
// since runPieces makes at least one call even for empty input.
bool allZero(const std::vector<int> &results) {
    for (int r : results)
        if (r != 0) return false;
    return true;
}

TEST(EncodeBase64, MatchesCoreutilsInEveryChunking) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // 48 bytes fill one line of 64 characters, so 47, 48 and 49 end just before, on and just after
    // a line end.
    for (std::size_t size : {1, 2, 3, 47, 48, 49, 96, 128, 129, 130, 258, 1000, 4097}) {
        const std::string data = randomText(rng, size);
        const std::string expected = crlf(runChecked({"base64", "-w", "64"}, data));
        for (std::size_t step : {1, 2, 7, 128, 129, 130, 4096}) {
            for (bool separateFinal : {false, true}) {
                SCOPED_TRACE(testing::Message() << size << " bytes, pieces of " << step << ", separate final "
                                                << separateFinal);
                const FilterRun run = encodeInPieces(data, everyN(size, step), separateFinal);
                EXPECT_TRUE(allZero(run.results));
                EXPECT_EQ(run.output, expected);
            }
        }
        // Random pieces, empty ones included.
        const auto points = rng.splitPoints(size, 20);
        // runPieces adds 0 and the text size as outer bounds itself, so the first and last split
        // points are left out here.
        const FilterRun run = encodeInPieces(data, std::vector<std::size_t>(points.begin() + 1, points.end() - 1), true);
        EXPECT_EQ(run.output, expected) << size;
    }
}

TEST(EncodeBase64, LineEndsAndPendingBytes) {
    const std::string b48(48, 'x');
    const FilterRun line = encodeInPieces(b48, {}, false);
    // 48 bytes are 16 groups of 3 and give 64 characters; CR LF makes 66. A line that is exactly
    // full gets its line end once, with no empty line after it.
    EXPECT_EQ(line.output.size(), 66u);
    EXPECT_EQ(line.output.substr(64), "\r\n");
    const FilterRun longer = encodeInPieces(b48 + "y", {}, false);
    EXPECT_EQ(longer.output.substr(64), "\r\neQ==\r\n");

    // Nothing with final writes nothing.
    EXPECT_EQ(encodeInPieces("", {}, true).output, "");

    // 100 bytes without final stay pending; a final call without input writes them.
    EncodeBase64 encoder;
    std::string data(100, 'z');
    MemFile in(data.data(), 100, false), out, empty;
    EXPECT_EQ(encoder.encode(&in, false, &out), 0);
    // 100 bytes would fill two lines, yet nothing has been written: a caller can't count on output
    // before the final call.
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_EQ(encoder.encode(&empty, true, &out), 0);
    EXPECT_EQ(mimetest::contents(out), crlf(runChecked({"base64", "-w", "64"}, data)));

    // After reset nothing of the previous text remains.
    std::string again = "abc";
    MemFile in2(again.data(), 3, false), out2;
    MemFile half(data.data(), 50, false);
    // These 50 bytes stay inside the encoder; without the reset they would come out in front of
    // "YWJj".
    EXPECT_EQ(encoder.encode(&half, false, &out2), 0);
    encoder.reset();
    EXPECT_EQ(encoder.encode(&in2, true, &out2), 0);
    EXPECT_EQ(mimetest::contents(out2), "YWJj\r\n");
}

TEST(DecodeBase64, SmallCases) {
    const struct {
        const char *text;
        int result;
        const char *output;
    } cases[] = {
        {"QUJD", 0, "ABC"},
        {"QQ==", 0, "A"},
        {"QUI=", 0, "AB"},
        {"QU JD", MIME_BAD_ENCODING, ""},
        {"QUJ", MIME_BAD_ENCODING, ""},
        {"QUJD\r\nQUJD\n\tQUJD\r", 0, "ABCABCABC"},
        {"QQ==QUJD", 0, "AABC"},   // padding does not end the text
        {"QQ=A", MIME_BAD_ENCODING, ""},  // "=" third needs "=" fourth
        {"Q===", MIME_BAD_ENCODING, ""},
        {"=QUJ", MIME_BAD_ENCODING, ""},
        {"QU-D", MIME_BAD_ENCODING, ""},
        {"QUJD\x80QUJD", MIME_BAD_ENCODING, ""},
        {"", 0, ""},
        {"\r\n", 0, ""},
    };
    for (const auto &c : cases) {
        for (std::size_t step : {1, 2, 3, 100}) {
            SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in pieces of " << step);
            const FilterRun run = decodeInPieces(c.text, everyN(std::strlen(c.text), step), step == 2);
            // An error may come up in an early piece. runPieces stops at the first result above 4,
            // so the last entry is the one that ended the run.
            EXPECT_EQ(run.results.back(), c.result);
            // After an error the output is not compared, as groups ahead of the bad one may
            // already have been written, depending on the piece size.
            if (c.result == 0) {
                EXPECT_EQ(run.output, c.output);
            }
        }
    }
}

TEST(DecodeBase64, DecodesWhatOtherEncodersWrite) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const char *python = "import sys,base64; sys.stdout.buffer.write(base64.encodebytes(sys.stdin.buffer.read()))";
    // 159 bytes make 53 groups, or 212 characters, so sizes 158 to 160 and steps 211 to 213 put
    // text ends and cuts around the same point.
    for (std::size_t size : {1, 2, 3, 158, 159, 160, 1000, 6145}) {
        const std::string data = randomText(rng, size);
        // Lines of 5 characters break inside groups of 4, so a line end within a group has to be
        // skipped, unlike the blank of "QU JD" in SmallCases.
        const std::string texts[] = {
            runChecked({"/usr/bin/python3", "-c", python}, data),  // 76 columns, LF
            crlf(runChecked({"/usr/bin/python3", "-c", python}, data)),
            runChecked({"openssl", "base64"}, data),  // 64 columns, LF
            runChecked({"base64", "-w", "0"}, data),  // one line
            crlf(runChecked({"base64", "-w", "5"}, data)),
        };
        for (const std::string &text : texts) {
            for (std::size_t step : {1, 5, 211, 212, 213, 100000}) {
                for (bool separateFinal : {false, true}) {
                    SCOPED_TRACE(testing::Message() << size << " bytes, pieces of " << step);
                    const FilterRun run = decodeInPieces(text, everyN(text.size(), step), separateFinal);
                    EXPECT_TRUE(allZero(run.results));
                    EXPECT_EQ(run.output, data);
                }
            }
        }
    }
}

TEST(DecodeBase64, GarbageAfterManyGroupsAndIncompleteTail) {
    const std::string good = crlf(runChecked({"base64", "-w", "64"}, std::string(600, 'q')));
    // A bad character deep in the text, past the first blocks.
    std::string bad = good;
    // A full line takes 66 bytes with its CR LF, so offset 500 is 7 lines and 38 bytes in: a data
    // character, not part of a line end.
    bad[500] = '*';
    EXPECT_EQ(decodeInPieces(bad, everyN(bad.size(), 7), false).results.back(), MIME_BAD_ENCODING);
    // A text cut inside a group is good until the final call.
    const std::string cut = good.substr(0, 67);
    // Without cuts and without a separate final call, this single call carries the final flag, and
    // the one character after the first line becomes an error.
    const FilterRun waiting = decodeInPieces(cut, {}, false);
    EXPECT_EQ(waiting.results.back(), MIME_BAD_ENCODING);
    DecodeBase64 decoder;
    MemFile in(const_cast<char *>(cut.data()), static_cast<std::int32_t>(cut.size()), false), out;
    EXPECT_EQ(decoder.decode(&in, false, &out), 0);
}

TEST(Base64Filters, StreamFailures) {
    mimetest::UnreadableFile unreadable;
    mimetest::UnwritableFile unwritable;
    MemFile out;
    std::string text = "QUJD";
    MemFile in(text.data(), 4, false);
    EncodeBase64 encoder;
    EXPECT_EQ(encoder.encode(&unreadable, true, &out), MIME_READ_ERROR);
    EXPECT_EQ(encoder.encode(&in, true, &unwritable), MIME_WRITE_ERROR);

    DecodeBase64 decoder;
    EXPECT_EQ(decoder.decode(&unreadable, true, &out), MIME_READ_ERROR);
    unreadable.size = 0;  // an empty final input that cannot be read is its end
    EXPECT_EQ(decoder.decode(&unreadable, true, &out), 0);
    EXPECT_EQ(decoder.decode(&unreadable, false, &out), MIME_READ_ERROR);
    // The encoder has already used this stream, so it is rewound, and reset clears the decoder
    // after the failed calls.
    in.Seek(0);
    decoder.reset();
    EXPECT_EQ(decoder.decode(&in, true, &unwritable), MIME_WRITE_ERROR);
}

TEST(IsBase64Text, ProbesBlocks) {
    const std::string text = crlf(runChecked({"base64", "-w", "64"}, std::string(400, 'r')));
    EXPECT_TRUE(isBase64Text(text.data(), static_cast<int>(text.size()), true));
    // 509 bytes are 7 lines of 66 and 47 more characters, 495 without line ends. That is 123
    // groups of 4 with 3 characters left over.
    EXPECT_TRUE(isBase64Text(text.data(), 509, false));  // cut inside a group, more to come
    EXPECT_FALSE(isBase64Text(text.data(), 509, true));
    // The length is passed because the bytes contain a zero, where a plain C string would end.
    // 0x30 is the digit "0" and a valid Base64 character; 0x82 is not.
    const std::string der("\x30\x82\x01\x00\x06\x09", 6);
    EXPECT_FALSE(isBase64Text(der.data(), 6, true));
    EXPECT_TRUE(isBase64Text("", 0, true));
    EXPECT_FALSE(isBase64Text(nullptr, 4, true));
    EXPECT_FALSE(isBase64Text("QUJD", -1, true));
}

}  // namespace
