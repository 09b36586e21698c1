// The S/MIME header texts byte for byte, read back by MIMEHeader and by
// python3's email package.

#include "src/messages/writesmimeheader.h"

#include <gtest/gtest.h>

#include <openssl/rand.h>

#include <algorithm>
#include <string>
#include <vector>

#include "filter_harness.h"
#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/messages/mimecodes.h"
#include "src/messages/mimeheader.h"
#include "testsupport/run_command.h"

namespace {

// RAND_bytes returns 1 on success, while the writer expects 0 for success, so the result is
// translated and anything else becomes an error code.
int systemRandom(std::uint8_t *buffer, int length) { return RAND_bytes(buffer, length) == 1 ? 0 : EORV_MEM; }

// Hands out 0, 1, 2, ... so that the letters can be predicted.
SMIMEHeaderWriter::RandomSource counting() {
    // The counter lives in the lambda and runs on from call to call: 4 bytes give 0 to 3 and the
    // next request starts at 4. The letters therefore do not depend on how the writer divides its
    // requests.
    return [next = 0](std::uint8_t *buffer, int length) mutable {
        for (int i = 0; i < length; ++i) buffer[i] = static_cast<std::uint8_t>(next++);
        return 0;
    };
}

// Runs one writer call on an empty file and returns what it wrote. A wrong code is reported
// without stopping, so the caller's comparison still shows the text.
std::string written(const std::function<int(GenericFile *)> &write, int expected = 0) {
    MemFile out;
    EXPECT_EQ(write(&out), expected);
    return mimetest::contents(out);
}

TEST(SMIMEHeaderWriter, OuterHeadersAreExact) {
    SMIMEHeaderWriter writer(systemRandom);
    // The blank before some line ends and the tab that continues a header line are part of the
    // expected bytes. The flag chooses the encoding line: true gives base64 here, false gives
    // binary in the next check.
    EXPECT_EQ(written([&](GenericFile *out) { return writer.writeEnvelopedHeader(out, true); }),
              "MIME-Version: 1.0\r\n"
              "Content-Type: application/x-pkcs7-mime; \r\n"
              "\tsmime-type=enveloped-data; \r\n"
              "\tname=\"smime.p7m\"\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "Content-Disposition: attachment;\r\n"
              "\tfilename=\"smime.p7m\"\r\n"
              "\r\n");
    EXPECT_EQ(written([&](GenericFile *out) { return writer.writeSignedHeader(out, false); }),
              "MIME-Version: 1.0\r\n"
              "Content-Type: application/x-pkcs7-mime; \r\n"
              "\tsmime-type=signed-data; \r\n"
              "\tname=\"smime.p7m\"\r\n"
              "Content-Transfer-Encoding: binary\r\n"
              "Content-Disposition: attachment;\r\n"
              "\tfilename=\"smime.p7m\"\r\n"
              "\r\n");
}

TEST(SMIMEHeaderWriter, MultipartSignedHeaderAndItsParts) {
    SMIMEHeaderWriter writer(counting());
    // The hash 3 is given twice but named once, and the names keep the order of the list: sha256
    // before sha1.
    const std::string header =
        written([&](GenericFile *out) { return writer.writeMultipartSignedHeader(out, {3, 3, 1}); });
    // Letter i comes from bytes 2i and 2i+1: (2i * 256 + 2i + 1) mod 26.
    std::string letters;
    // For i = 0 this is 1, the letter B; for i = 1 it is 515 mod 26 = 21, the letter V. The 38
    // letters use up 76 random bytes.
    for (int i = 0; i < 38; ++i) letters += static_cast<char>('A' + (2 * i * 256 + 2 * i + 1) % 26);
    // Two dashes and 38 letters make the length of 40 checked below. A delimiter line puts two
    // more dashes in front, so it starts with four.
    const std::string boundary = "--" + letters;
    EXPECT_EQ(header, "MIME-Version: 1.0\r\n"
                      "Content-Type: multipart/signed; micalg=sha256,sha1;\r\n"
                      "\tprotocol=\"application/x-pkcs7-signature\";\r\n"
                      "\tboundary=\"" + boundary + "\"\r\n"
                      "\r\n"
                      "--" + boundary + "\r\n");
    EXPECT_EQ(writer.boundaryLength, 40);
    // The writer keeps the boundary as a terminated string, because the two later calls must
    // repeat it; that is why the multipart header has to be written first.
    EXPECT_EQ(std::string(writer.boundary), boundary);
    // Begins with the CRLF that belongs to the delimiter, so the caller writes the signed content
    // without adding a line end after it.
    EXPECT_EQ(written([&](GenericFile *out) { return writer.writeSignaturePartHeader(out, true); }),
              "\r\n--" + boundary + "\r\n"
              "Content-Type: application/x-pkcs7-signature; name=\"smime.p7s\"\r\n"
              "Content-Disposition: attachment; filename=\"smime.p7s\"\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "\r\n");
    EXPECT_EQ(written([&](GenericFile *out) { return writer.writeCloseDelimiter(out); }),
              "\r\n--" + boundary + "--\r\n");
}

TEST(SMIMEHeaderWriter, EveryMicalgName) {
    SMIMEHeaderWriter writer(systemRandom);
    // The numbers 1 to 8 and 10 to 13 have names. 9 is left out here because it has none, as the
    // next check shows.
    const std::string header = written(
        [&](GenericFile *out) { return writer.writeMultipartSignedHeader(out, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}); });
    EXPECT_NE(header.find("micalg=sha1,sha224,sha256,sha384,sha512,ripemd128,ripemd160,md5,sha3_224,sha3_256,"
                          "sha3_384,sha3_512;\r\n"),
              std::string::npos);
    MemFile out;
    // Caught by hand because the text of the exception is checked as well as its type.
    try {
        writer.writeMultipartSignedHeader(&out, {3, 9});
        FAIL() << "hash 9 has no name";
    } catch (const VididException &e) {
        // Finding the text at position 0 tests how the message begins; what follows is left open.
        EXPECT_EQ(std::string(e.what()).rfind("Assertion false failed in", 0), 0u) << e.what();
    }
    // An empty list is refused the same way, by an exception and not by a result code.
    EXPECT_THROW(writer.writeMultipartSignedHeader(&out, {}), VididException);
}

TEST(SMIMEHeaderWriter, BoundariesComeFromTheRandomSource) {
    // Two messages in the same second get different boundaries.
    SMIMEHeaderWriter first(systemRandom), second(systemRandom);
    MemFile a, b;
    ASSERT_EQ(first.writeMultipartSignedHeader(&a, {3}), 0);
    ASSERT_EQ(second.writeMultipartSignedHeader(&b, {3}), 0);
    // With 38 random letters two equal boundaries are out of the question in practice, so equality
    // would mean that the random source is not used.
    EXPECT_NE(std::string(first.boundary), std::string(second.boundary));
    const std::string boundary(first.boundary);
    ASSERT_EQ(boundary.size(), 40u);
    EXPECT_EQ(boundary.substr(0, 2), "--");
    // Starts after the two dashes, which are fixed; each of the other characters must be a capital
    // letter.
    EXPECT_TRUE(std::all_of(boundary.begin() + 2, boundary.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));

    // A generator that fails stops the header; its code is the result.
    SMIMEHeaderWriter failing([](std::uint8_t *, int) { return EORV_SEED_NOT_PRES; });
    MemFile out;
    EXPECT_EQ(failing.writeMultipartSignedHeader(&out, {3}), EORV_SEED_NOT_PRES);
    // Nothing is in the output, so the random bytes are drawn before the first write and a failure
    // leaves no half header behind.
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_THROW(failing.writeCloseDelimiter(&out), VididException);  // no boundary yet
}

TEST(SMIMEHeaderWriter, WriteFailures) {
    SMIMEHeaderWriter writer(systemRandom);
    mimetest::UnwritableFile out;
    EXPECT_EQ(writer.writeEnvelopedHeader(&out, true), EORV_WR_OUTFILE);
    EXPECT_EQ(writer.writeSignedHeader(&out, true), EORV_WR_OUTFILE);
    // The write fails, but the boundary exists by then. The order matters for the close delimiter
    // below, which without a boundary would throw instead of returning a code.
    EXPECT_EQ(writer.writeMultipartSignedHeader(&out, {1}), EORV_WR_OUTFILE);
    EXPECT_EQ(writer.writeSignaturePartHeader(&out, false), EORV_WR_OUTFILE);
    EXPECT_EQ(writer.writeCloseDelimiter(&out), EORV_WR_OUTFILE);
}

TEST(SMIMEHeaderWriter, InnerHeaders) {
    const std::string fileHeader = "Content-Type: application/octet-stream;\r\n"
                                   "\tname=\"raport 2026.pdf\"\r\n"
                                   "Content-Transfer-Encoding: base64\r\n"
                                   "Content-Disposition: attachment;\r\n"
                                   "\tfilename=\"raport 2026.pdf\"\r\n"
                                   "\r\n";
    {
        SMIMEHeaderWriter writer(systemRandom);
        char buffer[4096];
        // The length goes in as the room in the buffer and comes back as the number of bytes used.
        int length = static_cast<int>(fileHeader.size()) - 1;  // one byte short
        EXPECT_EQ(writer.writeFileContentHeader(buffer, length, true, "raport 2026.pdf"), EORV_BUFF_TO_SHORT);
        // A failed attempt must leave the flag off, or the second attempt below would be skipped
        // as already done.
        EXPECT_FALSE(writer.innerHeaderWritten);
        // Room for exactly the header is enough, so no terminating zero is needed. The string in
        // the next check is therefore built from the pointer and the length.
        length = static_cast<int>(fileHeader.size());
        EXPECT_EQ(writer.writeFileContentHeader(buffer, length, true, "raport 2026.pdf"), 0);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), fileHeader);
        EXPECT_TRUE(writer.innerHeaderWritten);
        // Once written, neither writer touches buffer or length.
        char untouched[8] = "xxxxxxx";
        int size = 8;
        EXPECT_EQ(writer.writeFileContentHeader(untouched, size, false, "other"), 0);
        // Both writers share the one flag, so a file header also keeps a text header from being
        // written.
        EXPECT_EQ(writer.writeTextContentHeader(untouched, size), 0);
        EXPECT_EQ(size, 8);
        EXPECT_EQ(std::string(untouched), "xxxxxxx");
    }
    {
        // A new writer is needed, since the flag of the one above stays set.
        SMIMEHeaderWriter writer(systemRandom);
        char buffer[4096];
        int length = sizeof buffer;
        // A null name is allowed and leaves both quoted values empty.
        EXPECT_EQ(writer.writeFileContentHeader(buffer, length, false, nullptr), 0);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)),
                  "Content-Type: application/octet-stream;\r\n\tname=\"\"\r\n"
                  "Content-Transfer-Encoding: binary\r\n"
                  "Content-Disposition: attachment;\r\n\tfilename=\"\"\r\n\r\n");
    }
    {
        SMIMEHeaderWriter writer(systemRandom);
        char buffer[4096];
        int length = sizeof buffer;
        EXPECT_EQ(writer.writeTextContentHeader(buffer, length), 0);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)),
                  "Content-Type: text/plain; charset=\"us-ascii\"\r\nContent-Transfer-Encoding: binary\r\n\r\n");
    }
}

TEST(SMIMEHeaderWriter, NameCannotBreakTheHeader) {
    SMIMEHeaderWriter writer(systemRandom);
    char buffer[4096];
    int length = sizeof buffer;
    // The quote and each CR and LF become one underscore, so the name reads back as "a_b____X: y"
    // with the same number of characters. Left as they were, they would end the header early and
    // leave "X: y" outside it.
    ASSERT_EQ(writer.writeFileContentHeader(buffer, length, false, "a\"b\r\n\r\nX: y"), 0);
    MemFile in(buffer, length, false);
    MIMEHeader header;
    EXPECT_EQ(header.read(&in), MIME_OK);
    EXPECT_EQ(header.bytesRead, length);  // one block, to its end
    EXPECT_EQ(std::string(header.name), "a_b____X: y");
    EXPECT_EQ(std::string(header.filename), "a_b____X: y");
}

TEST(SMIMEHeaderWriter, HeadersReadBackByMimeHeader) {
    SMIMEHeaderWriter writer(systemRandom);
    MemFile out;
    ASSERT_EQ(writer.writeMultipartSignedHeader(&out, {4, 1}), 0);
    // Writing left the position at the end, and the header has to be read from the start.
    out.Seek(0);
    MIMEHeader header;
    ASSERT_EQ(header.read(&out), MIME_OK);
    EXPECT_EQ(header.contentType, MIMEHeader::TYPE_MULTIPART);
    EXPECT_EQ(header.contentSubtype, MIMEHeader::SUBTYPE_SIGNED);
    EXPECT_EQ(header.protocolIsSignature, 1);
    // The writer was given 4 and then 1, so the sorted result is the reader's order and not that
    // of the text.
    EXPECT_EQ(header.micalg, (std::vector<int>{1, 4}));  // search order
    EXPECT_EQ(std::string(header.boundary), std::string(writer.boundary));
    EXPECT_EQ(header.versionMajor, 1);
    EXPECT_EQ(header.versionMinor, 0);

    MemFile enveloped;
    ASSERT_EQ(writer.writeEnvelopedHeader(&enveloped, true), 0);
    enveloped.Seek(0);
    MIMEHeader outer;
    ASSERT_EQ(outer.read(&enveloped), MIME_OK);
    EXPECT_EQ(outer.contentSubtype, MIMEHeader::SUBTYPE_PKCS7_MIME);
    EXPECT_EQ(outer.smimeType, MIMEHeader::SMIME_ENVELOPED);
    EXPECT_EQ(outer.transferEncoding, MIMEHeader::TE_BASE64);
    EXPECT_EQ(outer.disposition, MIMEHeader::DISP_ATTACHMENT);
    EXPECT_EQ(std::string(outer.name), "smime.p7m");
    EXPECT_EQ(std::string(outer.filename), "smime.p7m");
}

TEST(SMIMEHeaderWriter, PythonEmailReadsAClearSignedMessage) {
    SMIMEHeaderWriter writer(systemRandom);
    MemFile out;
    ASSERT_EQ(writer.writeMultipartSignedHeader(&out, {3, 1}), 0);
    char inner[4096];
    int length = sizeof inner;
    // The inner header goes to a buffer, not to a file, so the next step must copy just the bytes
    // that length now reports.
    ASSERT_EQ(writer.writeFileContentHeader(inner, length, false, "umowa.txt"), 0);
    ASSERT_EQ(out.Write(length, inner), 0);
    // 11 is the length of the text without a line end. The signature part's header brings the
    // CRLF, and Python must read back exactly these characters.
    ASSERT_EQ(out.Write(11, "hello world"), 0);
    ASSERT_EQ(writer.writeSignaturePartHeader(&out, true), 0);
    ASSERT_EQ(out.Write(6, "MIIB\r\n"), 0);
    ASSERT_EQ(writer.writeCloseDelimiter(&out), 0);

    // The checks run inside Python. When one fails, the script ends before it prints the boundary,
    // so the comparison after it cannot succeed.
    const std::string script = R"(
import sys, email, email.policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.compat32)
assert m.get_content_type() == 'multipart/signed', m.get_content_type()
assert m.get_param('micalg') == 'sha256,sha1', m.get_param('micalg')
assert m.get_param('protocol') == 'application/x-pkcs7-signature'
parts = m.get_payload()
assert len(parts) == 2, len(parts)
assert parts[0].get_content_type() == 'application/octet-stream'
assert parts[0].get_filename() == 'umowa.txt'
assert parts[0].get_payload() == 'hello world', repr(parts[0].get_payload())
assert parts[1].get_content_type() == 'application/x-pkcs7-signature'
assert parts[1].get_filename() == 'smime.p7s'
assert parts[1]['Content-Transfer-Encoding'] == 'base64'
assert m.defects == [] and parts[0].defects == [] and parts[1].defects == [], m.defects
print(m.get_boundary())
)";
    const std::string boundary =
        orvalis::test::runChecked({"/usr/bin/python3", "-c", script}, mimetest::contents(out));
    // Python's print adds the line feed.
    EXPECT_EQ(boundary, std::string(writer.boundary) + "\n");
}

TEST(SMIMEHeaderWriter, PythonEmailReadsTheOuterHeaders) {
    SMIMEHeaderWriter writer(systemRandom);
    for (bool enveloped : {true, false}) {
        MemFile out;
        // The two outer headers differ only in smime-type, so one script serves both.
        ASSERT_EQ(enveloped ? writer.writeEnvelopedHeader(&out, true) : writer.writeSignedHeader(&out, true), 0);
        ASSERT_EQ(out.Write(6, "MIIB\r\n"), 0);
        const std::string script = R"(
import sys, email, email.policy
m = email.message_from_bytes(sys.stdin.buffer.read(), policy=email.policy.compat32)
assert m.defects == [], m.defects
print(m.get_content_type(), m.get_param('smime-type'), m.get_param('name'), m.get_filename(),
      m['Content-Transfer-Encoding'], m.get_payload().strip())
)";
        // Python prints the values on one line with blanks between them; strip removes the CRLF
        // after MIIB.
        EXPECT_EQ(orvalis::test::runChecked({"/usr/bin/python3", "-c", script}, mimetest::contents(out)),
                  std::string("application/x-pkcs7-mime ") + (enveloped ? "enveloped-data" : "signed-data") +
                      " smime.p7m smime.p7m base64 MIIB\n");
    }
}

}  // namespace
