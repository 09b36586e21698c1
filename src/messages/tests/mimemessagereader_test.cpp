// The MIME message reader with a subclass that records what it is handed:
// framing of single-part, multipart/signed and other multipart bodies, the
// digest of the signed content against `openssl dgst`, transfer encodings,
// and chunkings (1 byte, random, around 4096, 6144 and 65536) that agree.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/messages/mimemessagereader.h"
#include "src/messages/smimectx.h"
#include "testsupport/random_data.h"
#include "testsupport/run_command.h"

using namespace orvalis::test;

namespace {

// Rewinds before reading, so it returns the whole content whatever position the last write or read
// left. A failed read ends the loop just as the end of the file does, so the caller then gets a
// shorter text and no error.
std::string text(GenericFile &file) {
    std::string out;
    file.Seek(0);
    char buffer[4096];
    for (;;) {
        std::int32_t got = 0;
        if (file.Read(sizeof buffer, buffer, &got) != 0 || got <= 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

// Turns each group of three bytes into four letters and breaks the result into lines of 64. Each
// line gets a CRLF, the last one too, so "sig" gives "c2ln\r\n"; empty data gives an empty string
// without a line end.
std::string base64Lines(const std::string &data) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string flat;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, data.size() - i);
        std::uint32_t v = 0;
        // Bytes beyond the end count as zero, so a short last group still fills 24 bits and the
        // shifts 18, 12, 6 and 0 below stay right.
        for (std::size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<std::uint8_t>(data[i + k]) : 0);
        // A group of n bytes fills n + 1 letters and the rest is padding: the single byte "A"
        // gives v = 0x410000 and so "QQ==".
        for (std::size_t k = 0; k < 4; ++k) flat += k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
    std::string out;
    for (std::size_t i = 0; i < flat.size(); i += 64) out += flat.substr(i, 64) + "\r\n";
    return out;
}

// The reference value comes from a separate program. With -binary it is the raw 32 bytes, which
// compare directly with what stage2Digest returns.
std::string sha256(const std::string &data) {
    return runChecked({"openssl", "dgst", "-sha256", "-binary"}, data);
}

// Records the calls (starts, ends, headers) and the data of each kind.
class RecordingReader : public MimeMessageReader {
public:
    using MimeMessageReader::MimeMessageReader;

    int onHeader(MIMEHeader &) override { return log("header"); }
    int onMultipartSigned() override { return log("multipartSigned"); }
    int onBodyStart() override { return log("bodyStart"); }
    // Data calls are not logged: how many arrive depends on the chunking, and the expected event
    // lists must be the same for each chunk size.
    int onBodyData(GenericFile &data) override {
        body += text(data);
        return ORV_OK;
    }
    // The end call brings a file of its own, so it is appended like the data before it; without
    // this any bytes handed over only at the end would be lost.
    int onBodyEnd(GenericFile &data) override {
        body += text(data);
        return log("bodyEnd");
    }
    int onAttachmentStart(MIMEHeader &) override {
        // The inherited flag is set from within the start call, before any attachment data
        // arrives, so that all the data comes undecoded.
        if (passRaw) rawPassThrough = true;
        return log("attachmentStart");
    }
    int onAttachmentData(GenericFile &data) override {
        attachment += text(data);
        return ORV_OK;
    }
    int onAttachmentEnd(GenericFile &data) override {
        attachment += text(data);
        return log("attachmentEnd");
    }
    int onSignatureHeader(MIMEHeader &h) override {
        // The header object is the reader's, so the value needed later is copied out during the
        // call.
        signatureEncoding = h.transferEncoding;
        partHeader = text(partHeaderCopy);
        return log("signatureHeader");
    }
    // Collects the pieces and answers in `done` only on the final call. With completeSignature off
    // the answer is false, and finish must then refuse the message.
    int onSignatureData(GenericFile &data, bool final, bool &done) override {
        signature += text(data);
        if (final) {
            log("signatureFinal");
            done = completeSignature;
        }
        return ORV_OK;
    }

    std::vector<std::string> events;
    std::string body, attachment, signature, partHeader;
    // Stays -1 until a signature header arrives, so a test can tell that the call never came.
    int signatureEncoding = -1;
    // Both switches are read inside the callbacks, so a test sets them before it feeds the
    // message.
    bool passRaw = false;
    bool completeSignature = true;

private:
    // Returns ORV_OK so that a handler can log and succeed in one statement.
    int log(const char *event) {
        events.emplace_back(event);
        return ORV_OK;
    }
};

// A message context on a key-file profile whose reader output is `out`.
struct Harness {
    Harness() {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // profile is reported and the set-up goes on.
        EXPECT_EQ(orv.cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)), 0);
        orv.keyManager.setContext(&orv);
        smime = std::make_unique<SMIMEctx>(false, &orv.report);
        smime->orvCtx = &orv;
        // The output is a member of this object, and the context keeps pointers to it and to orv.
        // A Harness must therefore stay where it was built.
        smime->attachmentOut = &out;
        reader = std::make_unique<RecordingReader>(smime.get());
    }

    // The first result above 10 of the chunks, else that of finish.
    int feed(const std::string &message, const std::vector<std::size_t> &bounds) {
        // One start, one process call for each chunk, one finish: the reader carries its state
        // over from chunk to chunk within this sequence.
        reader->start();
        // Neighbouring bounds form a chunk: {0, 3, 5} gives bytes 0 to 2 and then 3 to 4. A list
        // with a single bound feeds nothing and goes straight to finish.
        for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
            // The chunk dies at the end of each round, so the reader must have kept for itself
            // whatever it still needs from it.
            std::string chunk = message.substr(bounds[i], bounds[i + 1] - bounds[i]);
            MemFile in(chunk.data(), static_cast<std::int32_t>(chunk.size()), false);
            const int rc = reader->process(&in);
            // Codes up to 10 do not stop the feeding and are dropped here; a test sees only a code
            // above 10 or the result of finish.
            if (rc > 10) return rc;
        }
        return reader->finish();
    }
    int feedInChunks(const std::string &message, std::size_t size) { return feed(message, cuts(message, size)); }

    // Ten bytes in steps of 4 give {0, 4, 8, 10}, the last chunk being the short one. The size
    // must be above zero, or the loop would not advance; an empty message gives just {0}.
    static std::vector<std::size_t> cuts(const std::string &message, std::size_t size) {
        std::vector<std::size_t> bounds{0};
        while (bounds.back() < message.size()) bounds.push_back(std::min(message.size(), bounds.back() + size));
        return bounds;
    }

    // The SHA-256 the second stage's message state computed, finished.
    std::string stage2Digest() {
        // 3 is the number for SHA-256, the same one that the header writer's tests see written as
        // sha256.
        MessageDigestCtx *digest = smime->stage2.msgCtx.digests.find(3);
        // Without such a digest the result is empty, so the comparison with the 32 reference bytes
        // fails instead of the test crashing.
        if (!digest) return {};
        // The digest has to be closed before its result can be read, so this is called after the
        // whole message has been fed.
        digest->finish();
        std::string value;
        EXPECT_TRUE(digest->result(value));
        return value;
    }

    // Members are destroyed in reverse order, so the reader goes before the context it was built
    // on, and orv, which the context points to, goes last.
    ORVctx orv;
    std::unique_ptr<SMIMEctx> smime;
    MemFile out;
    std::unique_ptr<RecordingReader> reader;
};

// The delimiter is the boundary with two more dashes in front, four dashes becoming six. The two
// constants must change together, and the near misses in bodyText with them.
const char kBoundary[] = "----B0UND";
const char kDelimiter[] = "------B0UND";

// The argument is the whole parameter with its leading tab and its semicolon. Passing an empty
// string drops it, and the line then starts with the blank before boundary=, so it is still a
// continuation of the Content-Type line.
std::string outerSignedHeader(const std::string &micalg = "\tmicalg=sha-256;") {
    return "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/signed; protocol=\"application/pkcs7-signature\";\r\n" +
           micalg + " boundary=\"" + kBoundary + "\"\r\n\r\n";
}

// Lines with near misses of the delimiter, dashes and blank lines, ending
// without a line end.
std::string bodyText(std::size_t lines) {
    std::string body;
    for (std::size_t i = 0; i < lines; ++i) {
        body += "line " + std::to_string(i) + " of the signed text\r\n";
        if (i % 97 == 0) body += "------B0UN!\r\n--- -B0UND\r\n-----\r\n\r\n";
        // A CR in front of a CRLF and a lone LF are content too, and must neither be dropped nor
        // be taken as the line end that belongs to a delimiter.
        if (i % 131 == 0) body += "\r\r\n\n";
    }
    // Since the body has no line end of its own, the CRLF before the next delimiter can only
    // belong to the delimiter.
    return body + "end";
}

// Holds the fed message next to what should come of it: the exact bytes to be digested, the body
// after decoding, and the signature before its base64 encoding.
struct SignedMessage {
    std::string message, signedContent, decodedBody, signature;
};

// A multipart/signed message whose signed content has `innerHeader` and
// `encodedBody`, and whose signature part carries `signature` in base64.
SignedMessage signedMessage(const std::string &innerHeader, const std::string &encodedBody,
                            const std::string &decodedBody, const std::string &signature) {
    SignedMessage m;
    // Header and body as transmitted, without the CRLF that follows, because this is exactly what
    // the digest covers.
    m.signedContent = innerHeader + encodedBody;
    m.decodedBody = decodedBody;
    m.signature = signature;
    // The text before the first delimiter must be skipped, reaching neither the body nor the
    // digest. Blanks after a delimiter and blank lines after the closing one are accepted, whereas
    // FramingFaults shows that other text in these places is refused.
    m.message = outerSignedHeader() + "This is an S/MIME signed message\r\n\r\n" + kDelimiter + " \t\r\n" +
                m.signedContent + "\r\n" + kDelimiter + "\r\n" +
                "Content-Type: application/pkcs7-signature; name=\"smime.p7s\"\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\n" +
                base64Lines(signature) + "\r\n" + kDelimiter + "--\r\n\r\n \r\n";
    return m;
}

std::string signatureBytes() {
    // A fixed seed gives the same bytes each time. 700 is 3 * 233 + 1, so the encoding takes 15
    // lines and ends in two padding signs.
    TestRandom rng(7);
    const Bytes bytes = rng.bytes(700);
    return std::string(bytes.begin(), bytes.end());
}

// Signed content causes no bodyStart or bodyEnd though its data does reach onBodyData, and the
// signature part's header goes to onSignatureHeader instead of a second onHeader.
const std::vector<std::string> kSignedEvents{"header", "multipartSigned", "signatureHeader", "signatureFinal"};

TEST(MimeMessageReader, MultipartSignedInEveryChunkingAgrees) {
    const std::string body = bodyText(5000);
    // Above 2 * 65536 = 131072, so even the largest chunk sizes split the body more than once.
    ASSERT_GT(body.size(), 140000u);
    const SignedMessage m = signedMessage("Content-Type: text/plain\r\n\r\n", body, body, signatureBytes());
    const std::string digest = sha256(m.signedContent);
    std::vector<std::vector<std::size_t>> chunkings;
    // Size 1 makes each step of the framing run across process calls; the groups of three lie just
    // below, at and just above a block size.
    for (std::size_t size : {1, 2, 3, 101, 4095, 4096, 4097, 6143, 6144, 6145, 65535, 65536, 65537})
        chunkings.push_back(Harness::cuts(m.message, size));
    chunkings.push_back({0, m.message.size()});
    TestRandom rng;
    // Shows the seed with a failure, so that the same split points can be produced again.
    SCOPED_TRACE(rng.seedText());
    for (int i = 0; i < 3; ++i) chunkings.push_back(rng.splitPoints(m.message.size(), 200));
    // A chunk ends in the middle of each delimiter and right after each CR.
    std::vector<std::size_t> splits{0};
    for (std::size_t at = m.message.find(kDelimiter); at != std::string::npos; at = m.message.find(kDelimiter, at + 1))
        for (std::size_t k : {at - 1, at + 5}) splits.push_back(k);
    splits.push_back(m.message.size());
    chunkings.push_back(splits);

    for (const auto &bounds : chunkings) {
        // Reader, digest and output all hold state from a message, so each run needs a new set.
        Harness h;
        ASSERT_EQ(h.feed(m.message, bounds), ORV_OK) << bounds.size() << " chunks";
        EXPECT_EQ(h.reader->events, kSignedEvents);
        // The line end before the delimiter belongs to it, in the content and in the digest.
        EXPECT_EQ(h.reader->body, m.decodedBody) << bounds.size() << " chunks";
        EXPECT_EQ(h.reader->signature, m.signature);
        EXPECT_EQ(h.reader->signatureEncoding, MIMEHeader::TE_BASE64);
        // The copy includes the blank line that ends the header but not the delimiter line before
        // it.
        EXPECT_EQ(h.reader->partHeader, "Content-Type: application/pkcs7-signature; name=\"smime.p7s\"\r\n"
                                        "Content-Transfer-Encoding: base64\r\n\r\n");
        EXPECT_EQ(h.stage2Digest(), digest) << bounds.size() << " chunks";
        // Plain signed content without the adding or reader switches goes to the subclass alone,
        // and nothing is written to the output.
        EXPECT_EQ(h.out.GetSize(), 0);
    }
}

TEST(MimeMessageReader, SignedContentDecodedByItsTransferEncoding) {
    // Has a two-byte UTF-8 letter and an equals sign, which quoted-printable must escape, and no
    // line end at the end.
    const std::string plain = "caf\xc3\xa9 = 100%\r\nsecond line with trailing text";
    // The base64 row cuts the last CRLF from the encoded text, since signedMessage adds the one
    // before the delimiter. The quoted-printable row has a soft break that must vanish from the
    // body.
    const struct {
        const char *name;
        std::string header, encoded;
    } rows[] = {
        {"base64", "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n",
         base64Lines(plain).substr(0, base64Lines(plain).size() - 2)},
        {"quoted-printable", "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n",
         "caf=C3=A9 =3D 100%\r\nsecond line with =\r\ntrailing text"},
        {"8bit", "Content-Type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n\r\n", plain},
    };
    for (const auto &row : rows) {
        const SignedMessage m = signedMessage(row.header, row.encoded, plain, "sig");
        for (std::size_t size : {1, 7, 100000}) {
            Harness h;
            ASSERT_EQ(h.feedInChunks(m.message, size), ORV_OK) << row.name << " " << size;
            EXPECT_EQ(h.reader->body, plain) << row.name << " " << size;
            // The digest is taken over the encoded text with its header, not over the decoded
            // body, so it differs from row to row while the body stays the same.
            EXPECT_EQ(h.stage2Digest(), sha256(m.signedContent)) << row.name;
        }
    }
}

TEST(MimeMessageReader, AddingPassesSignedContentUnchanged) {
    // The header is part of the body string here and the inner header is empty, so signedContent
    // is the same text as in the usual form.
    const std::string body = "Content-Type: text/plain\r\n\r\n" + bodyText(200);
    const SignedMessage m = signedMessage("", body, body, "sig");
    for (std::size_t size : {1, 4096, 100000}) {
        Harness h;
        h.smime->addingFlag = true;
        ASSERT_EQ(h.feedInChunks(m.message, size), ORV_OK);
        // What goes out is exactly the signed content; nothing is decoded for the subclass.
        EXPECT_EQ(text(h.out), m.signedContent);
        EXPECT_EQ(h.reader->body, "");
        // The signature part is still decoded and handed over; the flag changes only the way of
        // the signed content.
        EXPECT_EQ(h.reader->signature, "sig");
    }
}

// With the reader switch on, or for multipart signed content, the signed
// content goes out as it stands, its header (and so its boundary) included.
TEST(MimeMessageReader, RawSignedContentKeepsItsHeader) {
    // The inner multipart has its own boundary, and its closing "--in--" must not end the outer
    // signed part.
    const std::string mixed = "Content-Type: multipart/mixed; boundary=\"in\"\r\n\r\n--in\r\n"
                              "Content-Type: text/plain\r\n\r\nhi\r\n--in--";
    // QUJD is base64 for ABC; in the output it has to appear still encoded.
    const std::string encoded = "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD";
    const struct {
        const char *name;
        std::string content;
        // Off in the multipart row, which shows that multipart content alone is enough for the raw
        // path.
        bool readerSwitch;
    } rows[] = {{"multipart content", mixed, false}, {"reader switch", encoded, true}};
    for (const auto &row : rows) {
        const SignedMessage m = signedMessage("", row.content, "", "sig");
        for (std::size_t size : {1, 5, 100000}) {
            Harness h;
            h.smime->readerSwitch = row.readerSwitch;
            ASSERT_EQ(h.feedInChunks(m.message, size), ORV_OK) << row.name;
            EXPECT_EQ(text(h.out), row.content) << row.name << " " << size;
            EXPECT_EQ(h.reader->body, "") << row.name;
            EXPECT_EQ(h.stage2Digest(), sha256(row.content)) << row.name;
        }
    }
}

TEST(MimeMessageReader, SinglePartBodiesByDisposition) {
    TestRandom rng(3);
    // 20000 bytes become 417 base64 lines, about 27500 characters, so the sizes near 6144 need
    // several chunks and 100000 takes all in one.
    const Bytes raw = rng.bytes(20000);
    const std::string binary(raw.begin(), raw.end());
    const std::string attachment = "Content-Type: application/octet-stream\r\n"
                                   "Content-Transfer-Encoding: base64\r\n"
                                   "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\n" +
                                   base64Lines(binary);
    // Decoding turns =3D into an equals sign, drops the two blanks before the line end and joins
    // the lines at the soft break, giving "a=b\r\nsoft break".
    const std::string inlineText = "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
                                   "a=3Db  \r\nsoft =\r\nbreak";
    for (std::size_t size : {1, 6143, 6144, 6145, 100000}) {
        Harness a;
        ASSERT_EQ(a.feedInChunks(attachment, size), ORV_OK);
        // The disposition picks the callbacks: an attachment causes no body call, and the inline
        // text below no attachment call.
        EXPECT_EQ(a.reader->events, (std::vector<std::string>{"header", "attachmentStart", "attachmentEnd"}));
        EXPECT_EQ(a.reader->attachment, binary) << size;

        Harness b;
        ASSERT_EQ(b.feedInChunks(inlineText, size), ORV_OK);
        EXPECT_EQ(b.reader->events, (std::vector<std::string>{"header", "bodyStart", "bodyEnd"}));
        EXPECT_EQ(b.reader->body, "a=b\r\nsoft break");
    }
    // Passed on undecoded once the subclass wrote the header out itself.
    Harness raw64;
    raw64.reader->passRaw = true;
    ASSERT_EQ(raw64.feedInChunks(attachment, 5000), ORV_OK);
    // What arrives is the base64 text itself, line ends included.
    EXPECT_EQ(raw64.reader->attachment, base64Lines(binary));
}

TEST(MimeMessageReader, OtherMultipartPassesThroughAndNoContentTypeIsRefused) {
    const std::string mixed = "Content-Type: multipart/mixed; boundary=\"xyz\"\r\n\r\n--xyz\r\n"
                              "Content-Type: text/plain\r\n\r\nhello\r\n--xyz--\r\n";
    for (std::size_t size : {1, 3, 1000}) {
        Harness h;
        ASSERT_EQ(h.feedInChunks(mixed, size), ORV_OK);
        // The output equals the whole input, so the outer header is passed on together with the
        // parts.
        EXPECT_EQ(text(h.out), mixed) << size;
        EXPECT_EQ(h.reader->events, (std::vector<std::string>{"header"}));
    }
    // Without a Content-Type the message reaches the subclass whole, header lines included.
    const std::string bare = "Subject: no type\r\nX-Other: 1\r\n\r\nbody text";
    for (std::size_t size : {1, 1000}) {
        Harness h;
        // The refusal comes although the data has been handed over: bodyEnd is missing from the
        // events, and only the result tells that the message was not accepted.
        EXPECT_EQ(h.feedInChunks(bare, size), EORV_INV_ORV_MSG);
        EXPECT_EQ(h.reader->body, bare);
        EXPECT_EQ(h.reader->events, (std::vector<std::string>{"header", "bodyStart"}));
    }
}

TEST(MimeMessageReader, FramingFaults) {
    const SignedMessage good = signedMessage("Content-Type: text/plain\r\n\r\n", "text", "text", "sig");
    // Stops inside the signature part, so each row can add its own ending. That part names no
    // transfer encoding.
    const std::string head = outerSignedHeader() + kDelimiter + "\r\nContent-Type: text/plain\r\n\r\ntext\r\n" +
                             kDelimiter + "\r\nContent-Type: application/pkcs7-signature\r\n\r\nsig";
    const std::string close = std::string("\r\n") + kDelimiter + "--";
    // The complete row is the control: the rows built from the same head differ from it only in
    // how they end, so the refusal must come from that ending.
    const struct {
        const char *name;
        std::string message;
        int expected;
    } rows[] = {
        {"complete", head + close + "\r\n", ORV_OK},
        {"no close delimiter", head, EORV_INV_ORV_MSG},
        {"text after the close delimiter", head + close + "\r\nepilogue\r\n", EORV_INV_ORV_MSG},
        {"close delimiter not closed", head + "\r\n" + kDelimiter + "-x", EORV_INV_ORV_MSG},
        {"no micalg", outerSignedHeader("") + kDelimiter + "\r\ntext\r\n" + kDelimiter + "--\r\n", EORV_INV_ORV_MSG},
        {"text after the first delimiter", outerSignedHeader() + kDelimiter + " x\r\n", EORV_INV_ORV_MSG},
        {"bad signature encoding",
         outerSignedHeader() + kDelimiter + "\r\nContent-Type: text/plain\r\n\r\nt\r\n" + kDelimiter +
             "\r\nContent-Transfer-Encoding: base64\r\n\r\nQU*D\r\n" + kDelimiter + "--\r\n",
         EORV_INV_ORV_MSG},
        {"multipart without boundary", "Content-Type: multipart/signed; micalg=sha1\r\n\r\n--\r\n", EORV_INV_ORV_MSG},
        {"bare LF in the header", "Content-Type: text/plain\n\r\nx", EORV_INV_ORV_MSG},
        {"unknown transfer encoding", "Content-Type: text/plain\r\nContent-Transfer-Encoding: x-token\r\n\r\nx",
         EORV_INV_ORV_MSG},
        {"truncated header", "Content-Type: text/plain\r\n", EORV_INV_ORV_MSG},
        {"signed content ends in its header", outerSignedHeader() + kDelimiter + "\r\nContent-Type: text/plain\r\n" +
                                                  kDelimiter + "\r\n\r\nsig\r\n" + kDelimiter + "--\r\n",
         EORV_INV_ORV_MSG},
    };
    for (const auto &row : rows) {
        for (std::size_t size : {1, 1000}) {
            Harness h;
            // Either process or finish may report the fault. The code must be the same byte by
            // byte and in one piece, as all these messages are shorter than 1000.
            EXPECT_EQ(h.feedInChunks(row.message, size), row.expected) << row.name << ", chunks of " << size;
        }
    }
    // The subclass never reports the signature complete.
    Harness incomplete;
    // The message itself is well formed, so the refusal can come only from the answer in
    // onSignatureData.
    incomplete.reader->completeSignature = false;
    EXPECT_EQ(incomplete.feedInChunks(good.message, 1000), EORV_INV_ORV_MSG);
    // A chunk must start at position 0.
    Harness moved;
    moved.reader->start();
    // The constructor takes a pointer to non-const char, hence the cast. These bytes begin a good
    // message, which leaves the position as the one reason for the refusal.
    MemFile chunk(const_cast<char *>(good.message.data()), 10, false);
    chunk.Seek(1);
    EXPECT_EQ(moved.reader->process(&chunk), EORV_FILE);
}

}  // namespace
