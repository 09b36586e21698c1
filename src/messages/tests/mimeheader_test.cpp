// MIME header blocks: the fields kept, syntax errors and limits, reading in
// pieces, and finding and replacing a Content-Type parameter in place.

#include "src/messages/mimeheader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_harness.h"
#include "src/messages/mimecodes.h"
#include "testsupport/random_data.h"

namespace {

// Feeds MIME header blocks to the reader and compares what it kept with expected values. Fields is
// a plain copy of the header's public results, so a whole header can be compared and printed at
// once. The tables of good and bad blocks run through readInPieces, which keeps one header object
// over all pieces and records each result and the bytes consumed. A second group of tests works on
// a stream in memory: a Content-Type parameter is located, read, replaced in place and, in the
// table cases, parsed again from the changed text.
struct Fields {
    int contentType = 0, contentSubtype = 0, smimeType = 0, protocolIsSignature = 0;
    std::vector<int> micalg;
    std::string boundary, name;
    int transferEncoding = 0, disposition = 0;
    std::string filename;
    int versionMajor = -1, versionMinor = -1;
};

// The values are matched to Fields by position, so this list, the member order of Fields and the
// rows in goodCases have to change together.
Fields fieldsOf(const MIMEHeader &h) {
    return {h.contentType,      h.contentSubtype, h.smimeType,   h.protocolIsSignature,
            h.micalg,           h.boundary,       h.name,        h.transferEncoding,
            h.disposition,      h.filename,       h.versionMajor, h.versionMinor};
}

// A member added to Fields must be added here too, or a difference in it would go unnoticed.
// micalg is compared as a vector, so the order of the hashes counts as well.
bool operator==(const Fields &a, const Fields &b) {
    return a.contentType == b.contentType && a.contentSubtype == b.contentSubtype && a.smimeType == b.smimeType &&
           a.protocolIsSignature == b.protocolIsSignature && a.micalg == b.micalg && a.boundary == b.boundary &&
           a.name == b.name && a.transferEncoding == b.transferEncoding && a.disposition == b.disposition &&
           a.filename == b.filename && a.versionMajor == b.versionMajor && a.versionMinor == b.versionMinor;
}

// GoogleTest prints a value through this operator when an EXPECT_EQ on Fields fails; without it
// the message would show raw bytes.
std::ostream &operator<<(std::ostream &os, const Fields &f) {
    os << "type " << f.contentType << '/' << f.contentSubtype << " smime " << f.smimeType << " protocol "
       << f.protocolIsSignature << " micalg";
    for (int h : f.micalg) os << ' ' << h;
    return os << " boundary '" << f.boundary << "' name '" << f.name << "' encoding " << f.transferEncoding
              << " disposition " << f.disposition << " filename '" << f.filename << "' version " << f.versionMajor
              << '.' << f.versionMinor;
}

// Reads the block from `text` in pieces cut at `cuts`; the result of the
// last call, and where the last piece was left.
struct Outcome {
    // Equals the last entry of results; kept apart so that callers interested in the end alone
    // need not look at the list.
    int result;
    std::vector<int> results;
    std::size_t consumed;  // bytes of the whole text consumed
};

// The same header object sees all the pieces, so it has to remember a half-read line between
// calls. Cuts that don't ascend or lie outside the text are dropped, and empty text still gives
// one read of an empty stream. Reading goes on only while the header asks for more input.
Outcome readInPieces(MIMEHeader &header, const std::string &text, const std::vector<std::size_t> &cuts) {
    Outcome outcome{MIME_MORE_INPUT, {}, 0};
    std::vector<std::size_t> bounds{0};
    for (std::size_t cut : cuts)
        if (cut > bounds.back() && cut < text.size()) bounds.push_back(cut);
    bounds.push_back(text.size());
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        std::string piece = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
        MemFile in(piece.data(), static_cast<std::int32_t>(piece.size()), false);
        outcome.result = header.read(&in);
        outcome.results.push_back(outcome.result);
        // Tell counts within the current piece, so the start of the piece is added: a piece that
        // begins at 40 and is left at 5 gives 45. This works only if read leaves the stream right
        // behind the last byte it used.
        outcome.consumed = bounds[i] + static_cast<std::size_t>(in.Tell());
        if (outcome.result != MIME_MORE_INPUT) break;
    }
    return outcome;
}

// Gives the text in one piece, so a block without its closing empty line comes back as
// MIME_MORE_INPUT and not as an error.
int readWhole(const std::string &text, MIMEHeader &header) { return readInPieces(header, text, {}).result; }

struct GoodCase {
    const char *what;
    std::string text;
    Fields fields;
};

// The table is built on the first call and shared by the tests for whole and for cut input, so
// both expect the same fields.
const std::vector<GoodCase> &goodCases() {
    // Each row ends with the values in Fields order: the first one reads as type 5, subtype 4,
    // smime-type 1, no signature protocol, no hashes, and so on. A version of -1 means that the
    // block has no MIME-Version field. Hash numbers stand with the last name of the list first:
    // sha1 alone gives {1}, and "SHA-256,sha1" gives {1, 3}. An open comment in the Subject line
    // does no harm, while the same in Content-Type is a syntax error in the table further down.
    static const std::vector<GoodCase> cases = {
        {"enveloped, folded with blanks",
         "MIME-Version: 1.0\r\n"
         "Content-Type: application/x-pkcs7-mime; \r\n"
         "\tsmime-type=enveloped-data; \r\n"
         "\tname=\"smime.p7m\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment;\r\n"
         "\tfilename=\"smime.p7m\"\r\n\r\n",
         {5, 4, 1, 0, {}, "", "smime.p7m", 7, 1, "smime.p7m", 1, 0}},
        {"multipart/signed, protocol on a tab-folded line",
         "Content-Type: multipart/signed; micalg=\"SHA-256,sha1\";\r\n"
         "\tprotocol=\"application/pkcs7-signature\"; boundary=\"----=_Part_1\"\r\n"
         "Subject: anything (at all\r\n\r\n",
         {7, 6, 0, 1, {1, 3}, "----=_Part_1", "", 0, 0, "", -1, -1}},
        {"any case, comments and blanks",
         "content-TYPE: (c) Application (x) / (y) PKCS7-MIME ; SMIME-Type = signed-data ; Name = p.p7m\r\n"
         "mime-version: 1 . 0 (generated)\r\n"
         "CONTENT-TRANSFER-ENCODING: Quoted-Printable\r\n"
         "content-disposition: INLINE; size=10; FileName=\"a b.txt\"\r\n\r\n",
         {5, 4, 2, 0, {}, "", "p.p7m", 4, 2, "a b.txt", 1, 0}},
        {"text of another subtype, other disposition",
         "Content-Type: text/enriched; charset=us-ascii\r\n"
         "Content-Disposition: form-data; name=x; ; ;\r\n\r\n",
         {1, 0, 0, 0, {}, "", "", 0, 0, "", -1, -1}},
        {"micalg lists, sha3 and ripemd",
         "Content-Type: multipart/signed; micalg=sha3_256,RIPEMD160 , md5, sha3_512; protocol=other/x\r\n\r\n",
         {7, 6, 0, 0, {8, 11, 13, 7}, "", "", 0, 0, "", -1, -1}},
        {"no content type, lines without colon ignored",
         "From someone\r\nX-Mailer: test\r\n\r\n",
         {0, 0, 0, 0, {}, "", "", 0, 0, "", -1, -1}},
        {"message and mixed",
         "Content-Type: multipart/mixed; boundary=abc\r\n\r\n",
         {7, 7, 0, 0, {}, "abc", "", 0, 0, "", -1, -1}},
        {"a long quoted name",
         "Content-Type: application/octet-stream; name=\"" + std::string(150, 'n') + "\"\r\n"
         "Content-Disposition: attachment; filename=\"" + std::string(256, 'f') + "\"\r\n\r\n",
         {5, 3, 0, 0, {}, "", std::string(150, 'n'), 0, 1, std::string(256, 'f'), -1, -1}},
    };
    return cases;
}

TEST(MIMEHeader, KeepsTheFieldsItKnows) {
    for (const auto &c : goodCases()) {
        SCOPED_TRACE(c.what);
        MIMEHeader header;
        // Bytes after the block show that the reader stops at the empty line and doesn't run on
        // into the body.
        const std::string body = "body bytes";
        const Outcome outcome = readInPieces(header, c.text + body, {});
        EXPECT_EQ(outcome.result, MIME_OK);
        EXPECT_EQ(fieldsOf(header), c.fields);
        // The block ends with its empty line; the body is left.
        EXPECT_EQ(outcome.consumed, c.text.size());
        EXPECT_EQ(header.bytesRead, static_cast<int>(c.text.size()));
    }
}

TEST(MIMEHeader, ReadsInPiecesOfAnySize) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const auto &c : goodCases()) {
        SCOPED_TRACE(c.what);
        const std::string text = c.text + "tail";
        for (int round = 0; round < 4; ++round) {
            std::vector<std::size_t> cuts;
            if (round == 0) {
                // The first round cuts after each byte, so CR and LF, the blank of a folded line
                // and the closing empty line all arrive in separate calls.
                for (std::size_t i = 1; i < text.size(); ++i) cuts.push_back(i);
            } else {
                // The outer two split points are dropped because readInPieces supplies the start
                // and the end of the text itself.
                const auto points = rng.splitPoints(text.size(), 12);
                cuts.assign(points.begin() + 1, points.end() - 1);
            }
            MIMEHeader header;
            const Outcome outcome = readInPieces(header, text, cuts);
            EXPECT_EQ(outcome.result, MIME_OK);
            for (std::size_t i = 0; i + 1 < outcome.results.size(); ++i) EXPECT_EQ(outcome.results[i], MIME_MORE_INPUT);
            EXPECT_EQ(fieldsOf(header), c.fields);
            // The count must not depend on the cuts: the four bytes of "tail" stay unread whether
            // they share a piece with the end of the block or not.
            EXPECT_EQ(outcome.consumed, c.text.size());
        }
    }
}

TEST(MIMEHeader, SyntaxErrors) {
    // The limit rows lie just above what is allowed. The joined micalg list has 50 + 1 + 50 = 101
    // characters, so the comma counts and the limit of 100 applies to the list as a whole. Names
    // fail at 257 characters, while goodCases has a filename of 256 that passes. In the folded row
    // neither part reaches 50,000 bytes alone; only the two together do.
    const struct {
        const char *what;
        std::string text;
        int result;
    } cases[] = {
        {"bare LF", "Content-Type: text/plain\n\r\n", MIME_SYNTAX},
        {"CR without LF", "Content-Type: text/plain\rX\r\n\r\n", MIME_SYNTAX},
        {"two CRs", "A: b\r\r\n\r\n", MIME_SYNTAX},
        {"empty first line", "\r\nContent-Type: text/plain\r\n\r\n", MIME_SYNTAX},
        {"only an empty line", "\r\n\r\n", MIME_SYNTAX},
        {"second content type", "Content-Type: text/plain\r\nContent-Type: text/html\r\n\r\n", MIME_SYNTAX},
        {"second version", "MIME-Version: 1.0\r\nMIME-Version: 1.0\r\n\r\n", MIME_SYNTAX},
        {"second encoding", "Content-Transfer-Encoding: 7bit\r\nContent-Transfer-Encoding: 7bit\r\n\r\n",
         MIME_SYNTAX},
        {"second disposition", "Content-Disposition: inline\r\nContent-Disposition: inline\r\n\r\n", MIME_SYNTAX},
        {"application subtype outside the list", "Content-Type: application/pdf\r\n\r\n", MIME_SYNTAX},
        {"unknown type", "Content-Type: model/vrml\r\n\r\n", MIME_SYNTAX},
        {"no subtype", "Content-Type: text\r\n\r\n", MIME_SYNTAX},
        {"no slash", "Content-Type: text plain\r\n\r\n", MIME_SYNTAX},
        {"junk before parameters", "Content-Type: text/plain x=y\r\n\r\n", MIME_SYNTAX},
        {"parameter without =", "Content-Type: text/plain; charset\r\n\r\n", MIME_SYNTAX},
        {"parameter without value", "Content-Type: text/plain; charset=\r\n\r\n", MIME_SYNTAX},
        {"unclosed quote", "Content-Type: text/plain; name=\"abc\r\n\r\n", MIME_SYNTAX},
        {"unclosed comment", "Content-Type: text/plain (abc\r\n\r\n", MIME_SYNTAX},
        {"bad smime-type", "Content-Type: application/pkcs7-mime; smime-type=certs-only\r\n\r\n", MIME_SYNTAX},
        {"bad version", "MIME-Version: 1.x\r\n\r\n", MIME_SYNTAX},
        {"two-digit version", "MIME-Version: 10.0\r\n\r\n", MIME_SYNTAX},
        {"unknown encoding", "Content-Transfer-Encoding: uuencode\r\n\r\n", MIME_SYNTAX},
        {"disposition parameter without =", "Content-Disposition: attachment; filename\r\n\r\n", MIME_SYNTAX},
        {"disposition junk", "Content-Disposition: attachment filename=a\r\n\r\n", MIME_SYNTAX},
        {"token over 100", "Content-Type: text/plain; charset=" + std::string(101, 'c') + "\r\n\r\n", MIME_SYNTAX},
        {"joined list over 100",
         "Content-Type: multipart/signed; micalg=" + std::string(50, 'a') + "," + std::string(50, 'b') + "\r\n\r\n",
         MIME_SYNTAX},
        {"boundary over 100", "Content-Type: multipart/mixed; boundary=\"" + std::string(101, 'b') + "\"\r\n\r\n",
         MIME_BOUNDARY_TOO_LONG},
        {"name over 256", "Content-Type: text/plain; name=\"" + std::string(257, 'n') + "\"\r\n\r\n",
         MIME_NAME_TOO_LONG},
        {"filename over 256", "Content-Disposition: inline; filename=\"" + std::string(257, 'f') + "\"\r\n\r\n",
         MIME_NAME_TOO_LONG},
        {"logical line over 50000", "X: " + std::string(50000, 'x') + "\r\n\r\n", MIME_LINE_TOO_LONG},
        {"folded line over 50000", "X: " + std::string(30000, 'x') + "\r\n " + std::string(30000, 'y') + "\r\n\r\n",
         MIME_LINE_TOO_LONG},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new header for each row is needed, since fields seen earlier are remembered and a
        // second Content-Type in the same object is an error.
        MIMEHeader header;
        EXPECT_EQ(readWhole(c.text, header), c.result);
    }
}

TEST(MIMEHeader, BlockAndInputLimits) {
    // Many short lines: the block stops at 100,000 bytes.
    std::string block;
    while (block.size() < 100010) block += "X-Filler: abcdefghij\r\n";
    MIMEHeader header;
    // One filler line has 22 bytes, so the loop ends after 4546 of them with 100,012 bytes. The
    // limit is thus met before the closing empty line, and as the lines are short, the limit for a
    // single line plays no part.
    EXPECT_EQ(readWhole(block + "\r\n", header), MIME_HEADER_TOO_LONG);
    // Reading stops exactly at the limit, with the rest of the block left in the stream.
    EXPECT_EQ(header.bytesRead, 100000);

    // The input ends inside the block: more is needed, and the rest completes it.
    MIMEHeader partial;
    // The cut falls right after a line end, where the reader can't tell yet whether the field is
    // complete. Only the tab at the start of the second part shows that the line goes on, so the
    // field must be held back until then.
    std::string first = "Content-Type: multipart/signed; micalg=sha1;\r\n", second = "\tboundary=b1\r\n\r\n";
    MemFile in1(first.data(), static_cast<std::int32_t>(first.size()), false);
    EXPECT_EQ(partial.read(&in1), MIME_MORE_INPUT);
    MemFile in2(second.data(), static_cast<std::int32_t>(second.size()), false);
    EXPECT_EQ(partial.read(&in2), MIME_OK);
    EXPECT_EQ(std::string(partial.boundary), "b1");
    EXPECT_EQ(partial.micalg, std::vector<int>{1});

    mimetest::UnreadableFile unreadable;
    MIMEHeader failing;
    EXPECT_EQ(failing.read(&unreadable), MIME_READ_ERROR);

    // clear gives a reusable object; a repeated field is then no error.
    partial.clear();
    // Fields{} carries the defaults, so this also checks that the version is back at -1 and the
    // hash list is empty. Without the clear, the Content-Type read below would be the second one
    // for this object and give MIME_SYNTAX.
    EXPECT_EQ(fieldsOf(partial), Fields{});
    EXPECT_EQ(partial.bytesRead, 0);
    std::string again = "Content-Type: text/html\r\n\r\n";
    MemFile in3(again.data(), static_cast<std::int32_t>(again.size()), false);
    EXPECT_EQ(partial.read(&in3), MIME_OK);
    EXPECT_EQ(partial.contentSubtype, MIMEHeader::SUBTYPE_HTML);
}

std::string streamText(MemFile &file) { return mimetest::contents(file); }

// The caller owns the stream and puts it into a unique_ptr. The check on Write is an EXPECT
// because the ASSERT macros return without a value and can't be used in a function that returns
// one.
MemFile *streamOf(const std::string &text) {
    auto *file = new MemFile;
    EXPECT_EQ(file->Write(static_cast<std::int32_t>(text.size()), text.data()), 0);
    return file;
}

TEST(MIMEHeader, FindsAndReplacesAParameter) {
    const struct {
        const char *what;
        std::string text;
        std::string oldValue;
        std::string replaced;  // the text after setting micalg to "sha256,sha1"
        std::string at;        // what stands at the offset found
    } cases[] = {
        {"the writer's layout",
         "MIME-Version: 1.0\r\nContent-Type: multipart/signed; micalg=sha1;\r\n\tprotocol=\"p\"\r\n\r\nbody",
         "sha1",
         "MIME-Version: 1.0\r\nContent-Type: multipart/signed; micalg=sha256,sha1;\r\n\tprotocol=\"p\"\r\n\r\nbody", "sha1;"},
        {"quoted, the quotes stay",
         "Content-Type: multipart/signed; micalg=\"sha-1\"; boundary=x\r\n\r\n",
         "sha-1",
         "Content-Type: multipart/signed; micalg=\"sha256,sha1\"; boundary=x\r\n\r\n", "sha-1\""},
        {"a list is replaced whole",
         "Content-Type: multipart/signed; micalg=sha1, md5 ;boundary=x\r\n\r\n",
         "sha1,md5",
         "Content-Type: multipart/signed; micalg=sha256,sha1 ;boundary=x\r\n\r\n", "sha1,"},
        {"on a folded line",
         "Content-Type: multipart/signed;\r\n protocol=\"a/b\";\r\n\t micalg=md5;\r\n boundary=x\r\n\r\n",
         "md5",
         "Content-Type: multipart/signed;\r\n protocol=\"a/b\";\r\n\t micalg=sha256,sha1;\r\n boundary=x\r\n\r\n", "md5;"},
        {"a list with a quoted token is replaced whole",
         "Content-Type: multipart/signed; micalg=\"x y\",md5\r\n\r\n",
         "x y,md5",
         "Content-Type: multipart/signed; micalg=sha256,sha1\r\n\r\n", "\"x y"},
        {"after other fields, any case",
         "Subject: x\r\nX-Other: micalg=no\r\ncontent-type: multipart/signed; MICALG=sha512\r\n\r\n",
         "sha512",
         "Subject: x\r\nX-Other: micalg=no\r\ncontent-type: multipart/signed; MICALG=sha256,sha1\r\n\r\n", "sha512\r"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<MemFile> stream(streamOf(c.text));
        MIMEHeader header;
        // Neither a valid offset nor the -1 for an absent parameter, so a call that left it
        // untouched would be noticed.
        int offset = -2;
        EXPECT_EQ(findHeaderParameter(header, stream.get(), "micalg", offset), MIME_OK);
        // Has to stop the test: a negative offset cast to size_t would become a huge position, and
        // substr would throw.
        ASSERT_GE(offset, 0);
        // The offset is where the replaced text begins: inside the quotes of
        // a quoted value, at the first token of a list.
        EXPECT_EQ(c.text.substr(static_cast<std::size_t>(offset), c.at.size()), c.at);
        std::string value;
        // The value comes back without quotes and without the blanks around the items, so "sha1,
        // md5 " is read as "sha1,md5" and a quoted "x y" followed by md5 as "x y,md5".
        EXPECT_TRUE(getHeaderParameter(stream.get(), "micalg", value));
        EXPECT_EQ(value, c.oldValue);
        // The new value has 11 characters and is longer than the old text in each row, so what
        // follows it has to move back. In the first row "sha1" grows by 7, and the protocol line
        // and the body must come through unchanged.
        EXPECT_TRUE(setHeaderParameter(stream.get(), "micalg", "sha256,sha1"));
        EXPECT_EQ(streamText(*stream), c.replaced);
        // What was written reads back.
        MIMEHeader again;
        // The reader starts at the current position, so the stream is rewound to parse the block
        // from its beginning.
        stream->Seek(0);
        EXPECT_EQ(again.read(stream.get()), MIME_OK);
        // sha1 is 1 and sha256 is 3; the last name of the list comes first here as well.
        EXPECT_EQ(again.micalg, (std::vector<int>{1, 3}));
    }
}

TEST(MIMEHeader, ParameterAbsentOrHeaderBroken) {
    std::unique_ptr<MemFile> plain(streamOf("Content-Type: text/plain; charset=x\r\n\r\n"));
    MIMEHeader header;
    // Starts at 0, which would pass for a valid offset, so the -1 checked below must come from the
    // call.
    int offset = 0;
    // An absent parameter is no error for the search: the block is sound, and only the offset
    // tells that nothing was found. The get and set functions report the same case as false, and
    // set leaves the stream as it was.
    EXPECT_EQ(findHeaderParameter(header, plain.get(), "micalg", offset), MIME_OK);
    EXPECT_EQ(offset, -1);
    std::string value;
    EXPECT_FALSE(getHeaderParameter(plain.get(), "micalg", value));
    EXPECT_FALSE(setHeaderParameter(plain.get(), "micalg", "sha1"));
    EXPECT_EQ(streamText(*plain), "Content-Type: text/plain; charset=x\r\n\r\n");

    // Only the Content-Type field counts.
    std::unique_ptr<MemFile> disposition(streamOf("Content-Disposition: inline; micalg=sha1\r\n\r\n"));
    EXPECT_FALSE(getHeaderParameter(disposition.get(), "micalg", value));

    std::unique_ptr<MemFile> broken(streamOf("Content-Type: multipart/signed; micalg=sha1\n\r\n"));
    // The bare LF breaks the block although micalg stands before it, so a parameter in a malformed
    // header is neither reported as found nor replaced.
    EXPECT_EQ(findHeaderParameter(header, broken.get(), "micalg", offset), MIME_SYNTAX);
    EXPECT_FALSE(setHeaderParameter(broken.get(), "micalg", "sha256,sha1"));

    // A shorter value leaves the old length.
    std::unique_ptr<MemFile> longer(streamOf("Content-Type: multipart/signed; micalg=sha512\r\n\r\n"));
    EXPECT_TRUE(setHeaderParameter(longer.get(), "micalg", "md5"));
    // The last three bytes of the old text stay behind.
    EXPECT_EQ(streamText(*longer), "Content-Type: multipart/signed; micalg=md5\r\n\r\n\n\r\n");

    // A value that is no token list is written quoted and reads back.
    std::unique_ptr<MemFile> spaced(streamOf("Content-Type: multipart/signed; micalg=sha1, md5\r\n\r\n"));
    EXPECT_TRUE(setHeaderParameter(spaced.get(), "micalg", "sha256, sha1,md5"));
    // The old list, with the blank after its comma, is replaced as one unit, and the quotes are
    // added because the new value contains a blank.
    EXPECT_EQ(streamText(*spaced), "Content-Type: multipart/signed; micalg=\"sha256, sha1,md5\"\r\n\r\n");
    EXPECT_TRUE(getHeaderParameter(spaced.get(), "micalg", value));
    // Inside quotes the blank belongs to the value and is kept, unlike the blanks between the
    // items of an unquoted list.
    EXPECT_EQ(value, "sha256, sha1,md5");
    std::unique_ptr<MemFile> bare(streamOf("Content-Type: multipart/signed; micalg=sha1\r\n\r\n"));
    EXPECT_TRUE(setHeaderParameter(bare.get(), "micalg", "a,,b"));  // an empty item needs quotes too
    EXPECT_EQ(streamText(*bare), "Content-Type: multipart/signed; micalg=\"a,,b\"\r\n\r\n");
    // A quote within the value is refused, as it would end the quoted form early.
    EXPECT_FALSE(setHeaderParameter(spaced.get(), "micalg", "a\"b"));
}

TEST(MIMEHeader, CopyStream) {
    std::unique_ptr<MemFile> source(streamOf("abcdef"));
    MemFile destination;
    EXPECT_TRUE(copyStream(&destination, source.get()));  // rewinds first
    // streamOf leaves the stream behind the bytes it wrote, so a copy from the current position
    // would be empty.
    EXPECT_EQ(streamText(destination), "abcdef");
    mimetest::UnwritableFile unwritable;
    // The source was read to its end by the copy before; it can be used again because each copy
    // starts from the beginning.
    EXPECT_FALSE(copyStream(&unwritable, source.get()));
    EXPECT_FALSE(copyStream(nullptr, source.get()));
}

}  // namespace
