// The quoted-printable decoder: the fixed cases, text encoded by python3's
// email package, pieces of every size and "=XX" split between calls.

#include "src/messages/quotedprintable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_harness.h"
#include "src/messages/mimecodes.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"

using mimetest::everyN;
using mimetest::FilterRun;
using mimetest::runPieces;

namespace {

// Each run gets a new decoder, kept alive by the lambda's reference while runPieces makes its
// calls. The results hold one code per call, that of the final call last.
FilterRun decodeInPieces(const std::string &text, const std::vector<std::size_t> &cuts, bool separateFinal) {
    DecodeQuotedPrintable decoder;
    return runPieces([&](GenericFile *in, bool final, GenericFile *out) { return decoder.decode(in, final, out); },
                     text, cuts, separateFinal);
}

TEST(DecodeQuotedPrintable, Cases) {
    // The longest line allowed: 76 characters pass, and the case with one more is refused.
    const std::string line76(76, 'k');
    const struct {
        std::string text;
        int result;
        // Compared only where the result is 0. The case with =00 gives its length, 6, because a C
        // string would end at the zero byte.
        std::string output;
    } cases[] = {
        {"a=3D b  \r\n", 0, "a= b\r\n"},
        {"abc=\r\n", 0, "abc"},
        {"abc=\r\ndef\r\n", 0, "abcdef\r\n"},
        {"abc= \t\r\nd", 0, "abcd"},  // blanks after a soft break are trailing
        {"x=3d\r\n", MIME_BAD_ENCODING, ""},
        {"x=3\r\n", MIME_BAD_ENCODING, ""},
        {"x=G0\r\n", MIME_BAD_ENCODING, ""},
        {line76 + "\r\n", 0, line76 + "\r\n"},
        {line76 + "k\r\n", MIME_BAD_ENCODING, ""},
        {"\r\n\r\n", 0, "\r\n\r\n"},
        {"last", 0, "last"},
        {"last=", MIME_BAD_ENCODING, ""},  // no soft break on the last line
        {"last=41", 0, "lastA"},
        {"a\rb", MIME_BAD_ENCODING, ""},
        {"a\nb", MIME_BAD_ENCODING, ""},
        {"a\r", MIME_BAD_ENCODING, ""},
        {"\xc4\x85\r\n", MIME_BAD_ENCODING, ""},
        {"tab\there\r\n", 0, "tab\there\r\n"},
        {"=00=FF=0D=0A\r\n", 0, std::string("\x00\xff\r\n\r\n", 6)},
        {"", 0, ""},
    };
    for (const auto &c : cases) {
        // Single bytes split each CRLF and each =XX at all places, 2 and 3 shift the cuts, and
        // 1000 gives the whole text at once.
        for (std::size_t step : {1, 2, 3, 1000}) {
            for (bool separateFinal : {false, true}) {
                SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in pieces of " << step);
                const FilterRun run = decodeInPieces(c.text, everyN(c.text.size(), step), separateFinal);
                EXPECT_EQ(run.results.back(), c.result);
                // After a refusal only the code is fixed; how much was written before it may
                // depend on the pieces.
                if (c.result == 0) {
                    EXPECT_EQ(run.output, c.output);
                    // Every call before the final one waits for more.
                    for (std::size_t i = 0; i + 1 < run.results.size(); ++i) EXPECT_EQ(run.results[i], MIME_MORE_INPUT);
                }
            }
        }
    }
}

TEST(DecodeQuotedPrintable, OpenLineWaitsForTheNextCall) {
    DecodeQuotedPrintable decoder;
    // The cut falls inside =41, the code for A, so the decoder has to keep the equals sign and the
    // 4 for the next call.
    std::string first = "abc=4", second = "1def\r\nend";
    MemFile in1(first.data(), static_cast<std::int32_t>(first.size()), false), out;
    EXPECT_EQ(decoder.decode(&in1, false, &out), MIME_MORE_INPUT);
    // Even the finished "abc" is held back: a line is written once its end is known, since what
    // follows still decides on blanks, soft breaks and length.
    EXPECT_EQ(out.GetSize(), 0);
    MemFile in2(second.data(), static_cast<std::int32_t>(second.size()), false);
    EXPECT_EQ(decoder.decode(&in2, true, &out), 0);
    EXPECT_EQ(mimetest::contents(out), "abcAdef\r\nend");
}

TEST(DecodeQuotedPrintable, DecodesPythonsEncoder) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // Lines of printable text, blanks, "=" and bytes that need escaping.
    const std::string alphabet = "abcXYZ019 \t=.,;!~\xc4\x85\x01\x7f\xff";
    for (int round = 0; round < 12; ++round) {
        std::string data;
        const std::size_t lines = rng.uniform(1, 40);
        for (std::size_t l = 0; l < lines; ++l) {
            const std::size_t length = rng.uniform(0, 200);
            for (std::size_t i = 0; i < length; ++i) data += alphabet[rng.uniform(0, alphabet.size() - 1)];
            // In odd rounds the last line has no line end, so both ways of ending the data are
            // covered.
            if (l + 1 < lines || round % 2 == 0) data += "\n";
        }
        // Latin-1 maps each byte to one character and back, so any byte value passes through
        // Python's text functions unchanged.
        std::string encoded = orvalis::test::runChecked(
            {"/usr/bin/python3", "-c",
             "import sys,email.quoprimime as q; d=sys.stdin.buffer.read().decode('latin-1'); "
             "sys.stdout.buffer.write(q.body_encode(d, maxlinelen=76, eol='\\n').encode('latin-1'))"},
            data);
        std::string text, expected;
        // Python ends its lines with a bare LF, which the decoder refuses, so each one becomes a
        // CRLF first.
        for (char c : encoded) {
            if (c == '\n') text += '\r';
            text += c;
        }
        // The expected text needs the same change, because the decoder keeps the hard line ends as
        // CRLF. The alphabet has no CR, so none is doubled.
        for (char c : data) {
            if (c == '\n') expected += '\r';
            expected += c;
        }
        for (std::size_t step : {1, 2, 3, 75, 77, 5000}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", pieces of " << step);
            // One round in three asks for the separate final call.
            const FilterRun run = decodeInPieces(text, everyN(text.size(), step), round % 3 == 0);
            EXPECT_EQ(run.results.back(), 0);
            // Compared as a truth value so that a failure prints the two sizes and not pages of
            // binary text.
            EXPECT_TRUE(run.output == expected) << run.output.size() << " bytes for " << expected.size();
        }
    }
}

TEST(DecodeQuotedPrintable, StreamFailures) {
    mimetest::UnreadableFile unreadable;
    mimetest::UnwritableFile unwritable;
    MemFile out;
    DecodeQuotedPrintable decoder;
    EXPECT_EQ(decoder.decode(&unreadable, true, &out), MIME_READ_ERROR);
    std::string text = "x\r\n";
    MemFile in(text.data(), 3, false);
    // The decoder is used again after a failure, so it must first return to its starting state.
    decoder.reset();
    // The line is complete, so it is written at once and the write error shows without a final
    // call.
    EXPECT_EQ(decoder.decode(&in, false, &unwritable), MIME_WRITE_ERROR);
}

}  // namespace
