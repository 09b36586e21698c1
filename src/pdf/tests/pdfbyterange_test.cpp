// The signature hole: placeholders, the filled byte range, the digest over
// the two signed ranges and the embedded DER, with openssl cms as the peer.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "src/pdf/pdfbyterange.h"
#include "src/pdf/tests/pdfupdate_fixture.h"

namespace {

using namespace pdftest;
using orvalis::test::runChecked;

// Serialises through the object's own write() and copies GetSize() bytes from the start of the
// buffer, so padding blanks survive and the result can be compared byte for byte.
std::string written(PdfObject &object) {
    MemFile out;
    object.write(out);
    return std::string(reinterpret_cast<const char *>(out.GetPointer(0)), out.GetSize());
}

// Keeps the bytes in arrival order, so one string comparison shows both which bytes were fed and
// that the first range came before the second.
struct Collect : PdfRangeSink {
    void update(const std::uint8_t *bytes, std::size_t length) override {
        data.append(reinterpret_cast<const char *>(bytes), length);
    }
    std::string data;
};

std::string patterned(std::size_t size) {
    std::string text(size, '\0');
    // The product alone repeats every 256 bytes; i / 251 breaks that period, so misplaced or
    // swapped blocks show up. Byte 0 is 0 while byte 256 is 1792 + 1, which is 1 modulo 256.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 7 + i / 251);
    return text;
}

// Digests what it is fed without storing it. The object owns its context from constructor to
// destructor, and final() closes the computation, so each digest takes a new Sha256.
struct Sha256 : PdfRangeSink {
    Sha256() : context(EVP_MD_CTX_new()) { EVP_DigestInit_ex(context, EVP_sha256(), nullptr); }
    ~Sha256() override { EVP_MD_CTX_free(context); }
    void update(const std::uint8_t *bytes, std::size_t length) override { EVP_DigestUpdate(context, bytes, length); }
    std::string final() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        // The raw digest bytes, not hex; the explicit length keeps any zero byte among them.
        return std::string(reinterpret_cast<char *>(digest), length);
    }
    EVP_MD_CTX *context;
};

TEST(PdfByteRange, FreshPlaceholders) {
    // 9 characters and 23 blanks make the 32 bytes that the real numbers must later fit into.
    EXPECT_EQ(written(*makeByteRangePlaceholder()), "[0 0 0 0]" + std::string(23, ' '));
    // 11 + 16372 + 1 = 16384 characters, angle brackets included, which leaves 16382 hex digits,
    // room for 8191 bytes.
    EXPECT_EQ(written(*makeContentsPlaceholder()), "<1234567890" + std::string(16372, '0') + ">");
}

TEST(PdfByteRange, FillsTheRangeInPlace) {
    // a = 5000, L = 30000: b = 21384 and L - b = 8616.
    const std::string before(30000, 'x');
    OffsetFile out(0, before);
    auto range = makeByteRangePlaceholder();
    out.Seek(100);
    // Writing records startOffset in the object, here 100, and that is where fillByteRange later
    // patches the file.
    range->write(out);
    auto contents = makeContentsPlaceholder();
    // This placeholder is never written: the offsets set by hand are all that fillByteRange needs
    // from it.
    contents->startOffset = 5000;
    contents->endOffset = 5000 + PDF_CONTENTS_LENGTH;
    fillByteRange(out, *range, *contents, true);
    const std::string after = out.bytes();
    // The text takes 19 bytes, and 13 blanks overwrite the rest of the placeholder, so the file
    // keeps its length and no later offset moves.
    EXPECT_EQ(after.substr(100, 32), "[0 5000 21384 8616]" + std::string(13, ' '));
    EXPECT_EQ(after.substr(0, 100), before.substr(0, 100));
    EXPECT_EQ(after.substr(132), before.substr(132));
    EXPECT_EQ(range->startOffset, 100);

    auto five = makeByteRangePlaceholder();
    // A fifth entry makes the array something other than a byte range, which is a format error
    // rather than a write error.
    five->append(std::make_shared<PdfInteger>(0));
    EXPECT_THROW(fillByteRange(out, *five, *contents, true), PdfFmtException);
}

// A range whose text passes its 32 bytes, or a DER past 8191 bytes, would
// overwrite what follows the placeholder: refused with nothing written.
TEST(PdfByteRange, RefusesWhatDoesNotFit) {
    struct RangeCase {
        std::int32_t base, a, after;
        bool fits;
    } ranges[] = {
        {1000000000, 1000000000, 999999, true},    // [0 1000000000 1000016384 999999]: 32 bytes
        {1000000000, 1000000000, 1000000, false},  // 33 bytes
    };
    for (const RangeCase &c : ranges) {
        // The tail is the hole plus `after` bytes behind it, so the last number of the range
        // equals `after`. 999999 has six digits and 1000000 seven, which is the one byte that
        // decides whether the text fits.
        const std::string tail(static_cast<std::size_t>(PDF_CONTENTS_LENGTH + c.after), 'x');
        // The file starts at offset `base` and bytes() returns only what lies from there on, so
        // ten-digit offsets need no gigabyte of data. The 64 bytes in front hold the 32-byte
        // placeholder and 32 more that would reveal an overrun.
        OffsetFile out(c.base, std::string(64, 'y') + tail);
        auto range = makeByteRangePlaceholder();
        out.Seek(c.base);
        range->write(out);
        const std::string before = out.bytes();
        auto contents = makeContentsPlaceholder();
        contents->startOffset = c.a + 64;
        contents->endOffset = contents->startOffset + PDF_CONTENTS_LENGTH;
        if (c.fits) {
            fillByteRange(out, *range, *contents, false);
            EXPECT_EQ(out.bytes().substr(0, 33), "[0 1000000064 1000016448 999999]y");  // exactly 32
        } else {
            EXPECT_THROW(fillByteRange(out, *range, *contents, false), PdfWriteException);
            // The comparison covers the placeholder too: the length has to be checked before the
            // first byte goes out.
            EXPECT_EQ(out.bytes(), before);
        }
    }

    // 3000 bytes leave 10382 digits of padding, 8191 bytes fill all 16382 digits, and 8192 would
    // need two more than there are.
    for (const std::size_t size : {std::size_t{3000}, std::size_t{8191}, std::size_t{8192}}) {
        OffsetFile out(0, std::string(10, 'y'));
        out.Seek(10);
        auto contents = makeContentsPlaceholder();
        // Sets the offsets embedSignature relies on; the hole starts at 10, behind the filler.
        contents->write(out);
        out.Write(4, "tail");
        const std::string before = out.bytes();
        std::string der(size, '\0');
        // The values run from 0xA0 to 0xA6: none is a zero byte that could pass for padding, and
        // all are negative where char is signed, so a sign extension in the hex conversion would
        // show.
        for (std::size_t i = 0; i < size; ++i) der[i] = static_cast<char>(0xA0 + i % 7);
        if (size > PDF_MAX_SIGNATURE_LENGTH) {
            EXPECT_THROW(embedSignature(out, *contents, der), PdfWriteException);
            EXPECT_EQ(out.bytes(), before);
            continue;
        }
        embedSignature(out, *contents, der);
        std::string digits;
        pdfBytesToHex(der.data(), der.size(), false, digits);
        // The zeros also replace what remains of the placeholder's 1234567890, and the closing
        // bracket and the tail stay where they were.
        EXPECT_EQ(out.bytes(), std::string(10, 'y') + "<" + digits + std::string(16382 - 2 * size, '0') + ">tail")
            << size;
    }
}

TEST(PdfByteRange, Hexadecimal) {
    const std::uint8_t bytes[] = {0x00, 0x0F, 0xAB};
    std::string out = "old";
    // The result replaces the old content of `out` instead of being appended to it.
    pdfBytesToHex(bytes, 3, false, out);
    EXPECT_EQ(out, "000fab");
    pdfBytesToHex(bytes, 3, true, out);
    EXPECT_EQ(out, "000FAB");
    // With no input the string keeps its previous value, so a caller can't count on it being
    // emptied.
    pdfBytesToHex(bytes, 0, false, out);
    EXPECT_EQ(out, "000FAB");
    std::string self = "\x01\xfe";
    // Input and output are the same string here, so the digits must not overwrite bytes that are
    // still to be read.
    pdfBytesToHex(self.data(), self.size(), false, self);
    EXPECT_EQ(self, "01fe");
}

TEST(PdfByteRange, FeedsBothRanges) {
    std::string text = patterned(30000);
    MemFile in(text.data(), static_cast<std::int32_t>(text.size()), false);
    Collect all;
    // The gap from 10000 to 26384 is the 16384-byte hole, and 26384 + 3616 reaches the end of the
    // 30000 bytes.
    feedByteRanges(in, 0, 10000, 26384, 3616, all);
    EXPECT_EQ(all.data, text.substr(0, 10000) + text.substr(26384));

    // What the sink already had of the first range is left out, up to all of it.
    for (const std::int32_t fed : {1, 9999, 10000}) {
        Collect rest;
        // `fed` shortens the first range only. At 10000 nothing of it is left, and the second
        // range still arrives whole.
        feedByteRanges(in, 0, 10000, 26384, 3616, rest, fed);
        EXPECT_EQ(rest.data, text.substr(fed, 10000 - fed) + text.substr(26384)) << fed;
    }
    Collect beyond;
    // The count may be neither larger than the first range nor negative; both are refused as
    // format errors.
    EXPECT_THROW(feedByteRanges(in, 0, 10000, 26384, 3616, beyond, 10001), PdfFmtException);
    EXPECT_THROW(feedByteRanges(in, 0, 10000, 26384, 3616, beyond, -1), PdfFmtException);

    // A read that yields nothing ends its range without an error.
    Collect shortRead;
    // Only 1000 of the 5000 bytes exist. The second range is still fed, although it lies before
    // the first in the file.
    feedByteRanges(in, 29000, 5000, 0, 10, shortRead);
    EXPECT_EQ(shortRead.data, text.substr(29000) + text.substr(0, 10));

    Collect none;
    // A start outside the file, negative or past its 30000 bytes, is a read error, unlike a range
    // that merely runs out.
    EXPECT_THROW(feedByteRanges(in, -1, 10, 0, 10, none), PdfReadException);
    EXPECT_THROW(feedByteRanges(in, 0, 10, 40000, 10, none), PdfReadException);
}

// A stream whose reads or writes fail once `limit` bytes have passed.
struct FailingAfter : MemFile {
    FailingAfter(std::int32_t limit, bool reads) : limit(limit), reads(reads) {}
    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override {
        // Checks only where the read starts, so one that begins below the limit is served in full,
        // even across it.
        if (reads && Tell() >= limit) return -1;
        return MemFile::Read(len, buf, got);
    }
    std::int16_t Write(std::int32_t len, const void *buf) override {
        // Checks where the write would end, so a refused block leaves nothing behind and the file
        // never grows past the limit.
        if (!reads && Tell() + len > limit) return -1;
        return MemFile::Write(len, buf);
    }
    std::int32_t limit;
    bool reads;
};

// The input, several blocks long, lands after what the output held and
// reaches the sink as written; a failing read or write is its exception.
TEST(PdfByteRange, CopiesFeedingTheSink) {
    // 5 blocks of 524288 bytes and 3 more, 2621443 in all, so the copy also has to handle a short
    // last piece.
    const std::string text = patterned(5 * (1 << 19) + 3);
    MemFile in(const_cast<char *>(text.data()), static_cast<std::int32_t>(text.size()), false);
    MemFile out;
    out.Write(4, "head");
    Collect fed;
    // The count covers the copied input only, not the "head" already in the output.
    EXPECT_EQ(copyFeeding(in, out, &fed), static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(fed.data, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.GetPointer(0)), out.GetSize()), "head" + text);

    MemFile again;
    EXPECT_EQ(copyFeeding(in, again, nullptr), static_cast<std::int32_t>(text.size()));  // from the start again

    FailingAfter badInput(1 << 20, true);
    // Loading works despite the limit, because with `reads` set only Read can fail.
    badInput.Write(static_cast<std::int32_t>(text.size()), text.data());
    MemFile sink;
    EXPECT_THROW(copyFeeding(badInput, sink, nullptr), PdfReadException);
    FailingAfter badOutput(2 << 20, false);
    Collect partial;
    EXPECT_THROW(copyFeeding(in, badOutput, &partial), PdfWriteException);
    // The sink holds exactly the 2097152 bytes that were written, which requires each block to be
    // written before it is fed.
    EXPECT_EQ(partial.data, text.substr(0, 2 << 20));  // nothing unwritten was digested
}

// A signature dictionary written as an update, its range filled, the two
// ranges signed by openssl cms and the DER embedded: openssl verifies it
// over the ranges cut out of the final file, which qpdf reads cleanly.
TEST(PdfByteRange, EmbeddedSignatureVerifies) {
    orvalis::test::TempDir dir;
    const orvalis::test::OpensslCert signer = orvalis::test::opensslIssueEc(dir.path(), "Signer", "", 1, nullptr);

    Opened pdf(smallDocument(XrefForm::Table));
    pdf.document.beginUpdate();
    auto signature = std::make_shared<PdfDictionary>();
    // The test keeps its own pointers to both placeholders, since writing the update stores their
    // file offsets in these same objects.
    auto range = makeByteRangePlaceholder();
    auto contents = makeContentsPlaceholder();
    signature->set("/Type", std::make_shared<PdfName>("/Sig"));
    signature->set("/Filter", std::make_shared<PdfName>("/Adobe.PPKLite"));
    signature->set("/SubFilter", std::make_shared<PdfName>("/ETSI.CAdES.detached"));
    signature->set("/ByteRange", range);
    signature->set("/Contents", contents);
    pdf.document.addObject(indirect(pdf.document.newReference(), signature));
    pdf.document.writeIncrementalUpdate(pdf.out);

    const std::int32_t size = pdf.out.GetSize();
    // Has to come after the update is written, which sets the offsets, and before any digest,
    // because the /ByteRange text is itself among the signed bytes.
    fillByteRange(pdf.out, *range, *contents, true);
    std::int32_t item[4];
    // Filling also updates the numbers in the object, so they can be read back without parsing the
    // file.
    for (int i = 0; i < 4; ++i) item[i] = pdfCast<PdfInteger>(range->at(i))->value;
    const std::int32_t a = contents->startOffset, b = contents->endOffset;
    EXPECT_EQ(item[0], 0);
    EXPECT_EQ(item[1], a);
    EXPECT_EQ(item[2], b);
    EXPECT_EQ(item[3], size - b);
    EXPECT_EQ(b - a, PDF_CONTENTS_LENGTH);
    EXPECT_LT(range->startOffset, a);  // /ByteRange lies in the first signed range

    Collect signedBytes;
    Sha256 digest;
    feedByteRanges(pdf.out, item[0], item[1], item[2], item[3], signedBytes);
    feedByteRanges(pdf.out, item[0], item[1], item[2], item[3], digest);
    const std::string before = digest.final();
    orvalis::test::writeFile(dir.file("ranges"), signedBytes.data);
    // -binary keeps openssl from translating line endings. Without -nodetach the DER leaves the
    // content out, as a detached signature needs.
    runChecked({"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-md", "sha256", "-in",
                dir.file("ranges").string(), "-signer", signer.certPem.string(), "-inkey", signer.keyPem.string(),
                "-out", dir.file("sig.der").string()});
    const orvalis::test::Bytes der = orvalis::test::readFileBytes(dir.file("sig.der"));
    embedSignature(pdf.out, *contents, std::string(der.begin(), der.end()));

    const std::string bytes = pdf.written();
    // Embedding works in place: a changed length would make the last number of the range wrong.
    EXPECT_EQ(static_cast<std::int32_t>(bytes.size()), size);
    EXPECT_EQ(bytes[a], '<');
    EXPECT_EQ(bytes[b - 1], '>');
    char text[64];
    std::snprintf(text, sizeof text, "/ByteRange [0 %d %d %d]", a, b, size - b);
    EXPECT_NE(bytes.find(text), std::string::npos) << text;

    // The digest leaves the hole out and covers the rest.
    struct Change {
        std::size_t at;
        // The first change hits the last digit of the hole, just before the closing bracket; the
        // second turns the "o" of /Adobe into "n", inside the first range.
        bool changesDigest;
    } changes[] = {{static_cast<std::size_t>(b - 2), false}, {bytes.find("/Adobe.PPKLite") + 3, true}};
    for (const Change &c : changes) {
        std::string copy = bytes;
        copy[c.at] ^= 1;
        MemFile file(copy.data(), static_cast<std::int32_t>(copy.size()), false);
        Sha256 again;
        feedByteRanges(file, item[0], item[1], item[2], item[3], again);
        EXPECT_EQ(again.final() != before, c.changesDigest) << c.at;
    }

    MemFile final(const_cast<char *>(bytes.data()), static_cast<std::int32_t>(bytes.size()), false);
    Collect cut;
    feedByteRanges(final, item[0], item[1], item[2], item[3], cut);
    EXPECT_EQ(cut.data, signedBytes.data);
    // Starts behind the opening bracket and takes two digits per DER byte, leaving the zero
    // padding out.
    std::string hole = bytes.substr(static_cast<std::size_t>(a) + 1, der.size() * 2);
    std::string digits;
    pdfBytesToHex(der.data(), der.size(), false, digits);
    EXPECT_EQ(hole, digits);
    orvalis::test::writeFile(dir.file("cut"), cut.data);
    orvalis::test::writeFile(dir.file("hole.der"), orvalis::test::fromHex(hole));
    // The content comes from the finished file and not from the bytes that were signed. The
    // signer's own certificate serves as the trust anchor.
    runChecked({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", dir.file("hole.der").string(),
                "-content", dir.file("cut").string(), "-CAfile", signer.certPem.string(), "-out", "/dev/null"});
    orvalis::test::writeFile(dir.file("signed.pdf"), bytes);
    EXPECT_EQ(qpdfCheck(dir.file("signed.pdf").string()), "clean");
}

TEST(PdfByteRange, EncryptionDictionaries) {
    const std::string base = smallDocument(XrefForm::Table);
    struct Case {
        const char *encrypt;
        std::int32_t cipher;
        const char *outcome;
    } cases[] = {
        {nullptr, 0, "false"},
        {"/Encrypt null", 0, "false"},
        {"/Encrypt<</Filter/Standard/P -4>>", 0, "true"},
        {"/Encrypt 4 0 R", 0, "233"},  // object 4 has no /P
        {"/Encrypt 2 0 R", 0, "233"},
        {"/Encrypt<</Filter/Standard>>", 0, "233"},
        {"/Encrypt<</Filter/Standard/P -4>>", 3, "233"},
        {"/Encrypt 7", 0, "233"},
    };
    for (const Case &c : cases) {
        std::string text = base;
        // The entry goes into the trailer, behind the cross-reference table, so neither the object
        // offsets nor startxref need correcting.
        if (c.encrypt) text.replace(text.rfind("/Size 5"), 7, std::string("/Size 5") + c.encrypt);
        Opened pdf(text);
        // Set only after opening: with cipher 3 the same dictionary that gave "true" above is
        // refused.
        pdf.document.cipher = c.cipher;
        std::string outcome;
        try {
            outcome = hasEncryptDictionary(pdf.document, *pdf.document.crossRefSectionAt(0).trailer) ? "true" : "false";
        } catch (const PdfFmtException &e) {
            // The exception's code becomes text, so one string column covers both answers and the
            // refusal.
            outcome = std::to_string(e.code);
        }
        EXPECT_EQ(outcome, c.outcome) << (c.encrypt ? c.encrypt : "none");
    }
    // A reference to a dictionary with /P is one too.
    std::string text = base;
    text.replace(text.find("<</Title(Small)>>"), 17, "<</Filter/Standard/P -4>>");
    // The new body has 25 characters instead of 17, so the table moves by 8. No table entry is
    // patched, which works only while no object starts behind the replaced body.
    const std::size_t shift = std::string("<</Filter/Standard/P -4>>").size() - 17;
    const std::size_t table = text.rfind("startxref\n") + 10;
    // Skips "startxref" and its newline, 10 characters, then replaces the number up to the line
    // end with its shifted value.
    text.replace(table, text.find('\n', table) - table, std::to_string(std::stoul(text.substr(table)) + shift));
    text.replace(text.rfind("/Size 5"), 7, "/Size 5/Encrypt 4 0 R");
    Opened pdf(text);
    EXPECT_TRUE(hasEncryptDictionary(pdf.document, *pdf.document.crossRefSectionAt(0).trailer));
}

}  // namespace
