// The standard security handler against qpdf's encryption: the file key
// with the empty password deciphers what qpdf deciphers, for revisions 2
// to 5, with /O and /U hexadecimal or literal, with a direct /Encrypt; R6
// and documents that need a password are refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::runChecked;

// The size is checked first so that GetPointer(0) is not asked for a byte an empty file does not
// have.
std::string contents(MemFile &file) {
    if (file.GetSize() == 0) return std::string();
    return std::string(reinterpret_cast<const char *>(file.GetPointer(0)), static_cast<std::size_t>(file.GetSize()));
}

std::string plainPdf() {
    // Element i becomes object i + 1, and the references between objects, /Info 5 0 R and /Size 6
    // are written by hand to match, so a new object belongs at the end. The content's /Length 45
    // counts the line feed after "ET "; the second line feed is the line end before "endstream".
    const std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R>>",
        "<</Length 45>>\nstream\nBT /F1 12 Tf 72 712 Td (Tekst strony) Tj ET \n\nendstream",
        "<</Title(Orvalis test)>>",
    };
    std::string bytes = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, because a table row holds the offset of the first
        // digit of "N 0 obj".
        offsets.push_back(bytes.size());
        bytes += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t at = bytes.size();
    bytes += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // A classic table row is exactly 20 bytes: ten digits, a space, five digits, a space, the
        // letter, then a space and a line feed as the two-byte line end. Readers find a row by
        // multiplying, so the blank before "\n" has to stay.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        bytes += line;
    }
    // The first /ID string goes into the file key of revisions 2 to 4, so the document needs one
    // before it is encrypted.
    bytes += "trailer\n<</Size 6/Root 1 0 R/Info 5 0 R/ID[<0123456789abcdef0123456789ABCDEF><0123456789abcdef0123456789abcdef>]>>\n"
             "startxref\n" + std::to_string(at) + "\n%%EOF\n";
    return bytes;
}

// Every object of `document` rewritten with a fresh table; `rewrite` may
// change the /Encrypt dictionary and the trailer.
template <class Rewrite>
std::string rebuilt(PdfDocument &document, Rewrite rewrite) {
    MemFile out;
    out.Write(9, "%PDF-1.7\n");
    std::vector<std::pair<std::int32_t, std::int32_t>> rows;
    // The rewrite edits a clone, so the loaded document keeps its own trailer.
    auto trailer = std::static_pointer_cast<PdfDictionary>(document.crossRefSectionAt(0).trailer->clone());
    // Read before the loop, because the rewrite may replace the trailer's /Encrypt while the loop
    // runs. It is null when /Encrypt is already direct; then no object matches and the rewrite is
    // not called.
    const auto encryptRef = pdfCast<PdfIndirectReference>(trailer->get("/Encrypt"));
    for (const auto &[number, entry] : document.crossRefSectionAt(0).entries) {
        if (entry->kind != 'n') continue;
        auto object = pdfCast<PdfIndirectObject>(document.getObject(number));
        // Objects keep their numbers: up to revision 4 the key of a string or stream is derived
        // from the file key and the object number, so ciphertext copied under another number would
        // no longer decipher.
        rows.emplace_back(number, out.Tell());
        if (encryptRef && number == encryptRef->objectNumber()) {
            auto copy = std::static_pointer_cast<PdfIndirectObject>(object->clone());
            rewrite(*pdfCast<PdfDictionary>(copy->value()), *trailer);
            copy->write(out);
        } else {
            object->write(out);
        }
    }
    const std::int32_t at = out.Tell();
    std::string table = "xref\n0 1\n0000000000 65535 f \n";
    for (const auto &[number, offset] : rows) {
        char line[64];
        // Every object gets a subsection of its own, so gaps in the numbering need no free rows.
        // Object 3 at offset 120 gives "3 1" and then "0000000120 00000 n ".
        std::snprintf(line, sizeof line, "%d 1\n%010d 00000 n \n", number, offset);
        table += line;
    }
    out.Write(static_cast<std::int32_t>(table.size()), table.data());
    out.Write(8, "trailer\n");
    // Written after the loop, so that a change the rewrite made to the trailer reaches the output.
    trailer->write(out);
    const std::string tail = "\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    out.Write(static_cast<std::int32_t>(tail.size()), tail.data());
    return contents(out);
}

// An escaped literal string of `bytes`: backslashes, parentheses and CR escaped,
// other bytes below 32 and above 126 as three-digit octal escapes.
std::string literal(const std::string &bytes) {
    std::string out = "(";
    // Unsigned, so that a byte such as 0xE2 is 226 and gives \342; as a negative char it would be
    // widened and print far more than three octal digits.
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '(' || c == ')') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32 || c > 126) {
            char escape[8];
            // Three digits even for small values, or a digit that follows would be read into the
            // escape: byte 1 before "2" becomes \0012, while \12 would be a line feed.
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + ")";
}

struct Encrypted {
    // The options have to end with "--", which closes qpdf's encryption options; the two paths
    // appended after them are then taken as input and output.
    Encrypted(const std::vector<std::string> &qpdfOptions) {
        const std::string in = dir.file("plain.pdf").string(), out = dir.file("enc.pdf").string();
        orvalis::test::writeFile(in, plainPdf());
        std::vector<std::string> argv{"qpdf", "--allow-weak-crypto"};
        argv.insert(argv.end(), qpdfOptions.begin(), qpdfOptions.end());
        argv.push_back(in);
        argv.push_back(out);
        runChecked(argv);
        const orvalis::test::Bytes bytes = orvalis::test::readFileBytes(out);
        text.assign(bytes.begin(), bytes.end());
    }
    orvalis::test::TempDir dir;
    std::string text;
};

// Loads `pdf`, derives the key, and checks every stream against qpdf's raw
// (deciphered, still compressed) data and the /Info title.
void expectDeciphers(const std::string &pdf, const std::string &label) {
    // An ASSERT in this helper leaves just the helper, so the calling test goes on with its next
    // form or revision.
    orvalis::test::TempDir dir;
    const std::string path = dir.file("f.pdf").string();
    orvalis::test::writeFile(path, pdf);
    // A writable copy for MemFile, declared before the file and the document so that it is
    // destroyed after both.
    std::string bytes = pdf;
    MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
    PdfDocument document;
    document.load(file);
    document.loadEncryption(*document.crossRefSectionAt(0).trailer);
    ASSERT_GT(document.keyLength, 0) << label;
    int streams = 0;
    for (const auto &[number, entry] : document.crossRefSectionAt(0).entries) {
        if (entry->kind != 'n') continue;
        const auto object = pdfCast<PdfIndirectObject>(document.getObject(number));
        const auto dictionary = object ? pdfCast<PdfDictionary>(object->value()) : nullptr;
        // Typed streams are passed over: cross-reference streams are not enciphered at all and
        // object streams are qpdf's own packing. The page content has no /Type and stays.
        if (!dictionary || !dictionary->stream() || dictionary->get("/Type")) continue;
        std::string plain;
        const std::string &stored = dictionary->stream()->data();
        ASSERT_TRUE(decryptObjectData(document, stored.data(), stored.size(), plain, number, 0)) << label;
        EXPECT_EQ(plain, runChecked({"qpdf", "--show-object=" + std::to_string(number), "--raw-stream-data", path}))
            << label;
        ++streams;
    }
    // Without this count a document whose streams were not found would pass, as the loop would
    // have compared nothing.
    EXPECT_EQ(streams, 1) << label;
    const auto info = pdfCast<PdfIndirectReference>(document.crossRefSectionAt(0).trailer->get("/Info"));
    ASSERT_TRUE(info) << label;
    const auto title = pdfCast<PdfString>(document.getDictionary(info->objectNumber())->get("/Title"));
    ASSERT_TRUE(title) << label;
    const std::string &text = title->text();
    // decodeHexString takes the angle brackets with the digits, whereas decodeLiteralString wants
    // the inside alone: "(ab)" has size 4, and substr(1, 2) leaves "ab".
    const std::string sealed = text[0] == '<' ? decodeHexString(text) : decodeLiteralString(text.substr(1, text.size() - 2));
    std::string plain;
    ASSERT_TRUE(decryptObjectData(document, sealed.data(), sealed.size(), plain, info->objectNumber(), 0)) << label;
    EXPECT_EQ(plain, "Orvalis test") << label;
}

// `cipher` and `keyLength` are what loadEncryption must leave in the document. The length is in
// bytes, so qpdf's 40, 128 and 256 bits appear as 5, 16 and 32.
struct Revision {
    const char *label;
    std::vector<std::string> options;
    std::int32_t cipher;
    std::int32_t keyLength;
};

// The user password is empty in every row, which is what lets the key be derived without asking.
// The two R4 rows differ in the cipher, so it cannot be told from the revision alone.
const Revision kRevisions[] = {
    {"R2", {"--encrypt", "", "", "40", "--"}, 0, 5},
    {"R3", {"--encrypt", "", "", "128", "--use-aes=n", "--"}, 0, 16},
    {"R4 AES", {"--encrypt", "", "", "128", "--use-aes=y", "--"}, 1, 16},
    {"R4 RC4", {"--encrypt", "", "", "128", "--force-V4", "--use-aes=n", "--"}, 0, 16},
    {"R5", {"--encrypt", "", "owner", "256", "--force-R5", "--"}, 2, 32},
};

TEST(PdfSecurityHandler, DeciphersWhatQpdfEncrypts) {
    for (const Revision &revision : kRevisions) {
        Encrypted pdf(revision.options);
        expectDeciphers(pdf.text, revision.label);
        std::string bytes = pdf.text;
        MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
        PdfDocument document;
        document.load(file);
        document.loadEncryption(*document.crossRefSectionAt(0).trailer);
        EXPECT_EQ(document.cipher, revision.cipher) << revision.label;
        EXPECT_EQ(document.keyLength, revision.keyLength) << revision.label;

        // /O, /U (/OE, /UE) as escaped literal strings.
        const std::string literalForm = rebuilt(document, [](PdfDictionary &encrypt, PdfDictionary &) {
            for (const char *key : {"/O", "/U", "/OE", "/UE"}) {
                std::string value;
                // readKeyString returns false for a missing entry, so /OE and /UE are left alone
                // in the revisions that do not have them.
                if (readKeyString(encrypt, key, value)) encrypt.set(key, std::make_shared<PdfString>(literal(value)));
            }
        });
        expectDeciphers(literalForm, std::string(revision.label) + " literal");

        // The /Encrypt dictionary directly in the trailer.
        PdfDocument again;
        MemFile file2(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
        again.load(file2);
        const std::string direct = rebuilt(again, [&again](PdfDictionary &, PdfDictionary &trailer) {
            const auto reference = pdfCast<PdfIndirectReference>(trailer.get("/Encrypt"));
            // `again` still holds the dictionary under its number, so it can be fetched while the
            // trailer is changed. The old object is written too, but the new trailer no longer
            // refers to it.
            trailer.set("/Encrypt", again.getDictionary(reference->objectNumber())->clone());
        });
        expectDeciphers(direct, std::string(revision.label) + " direct");
    }
}

TEST(PdfSecurityHandler, RefusesWhatNeedsAPassword) {
    // The R6 row has an empty user password, so it is refused for its revision. The message is the
    // same throughout; the code tells the cases apart, 0 for the 256-bit rows and 233 for the
    // older ones.
    struct Case {
        const char *label;
        std::vector<std::string> options;
        std::int32_t code;
        const char *message;
    } cases[] = {
        {"R6", {"--encrypt", "", "owner", "256", "--"}, 0, "File key cannot be calculated"},
        {"R5 both passwords", {"--encrypt", "user", "owner", "256", "--force-R5", "--"}, 0,
         "File key cannot be calculated"},
        {"R2 user password", {"--encrypt", "user", "owner", "40", "--"}, 233, "File key cannot be calculated"},
        {"R3 user password", {"--encrypt", "user", "owner", "128", "--use-aes=n", "--"}, 233,
         "File key cannot be calculated"},
        {"R4 user password", {"--encrypt", "user", "owner", "128", "--use-aes=y", "--"}, 233,
         "File key cannot be calculated"},
    };
    for (const Case &c : cases) {
        Encrypted pdf(c.options);
        std::string bytes = pdf.text;
        MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
        PdfDocument document;
        // Loading stays outside the try block, so a document that cannot even be parsed fails the
        // test and does not pass for a refusal.
        document.load(file);
        try {
            document.loadEncryption(*document.crossRefSectionAt(0).trailer);
            ADD_FAILURE() << c.label << ": no error";
        } catch (const PdfFmtException &e) {
            EXPECT_EQ(e.code, c.code) << c.label;
            EXPECT_STREQ(e.what(), c.message) << c.label;
        }
    }
}

TEST(PdfSecurityHandler, StringForms) {
    EXPECT_EQ(decodeLiteralString("a\\)b\\(c\\\\d"), "a)b(c\\d");
    // An octal escape takes up to three digits and stops at the first other character: \101 is 65
    // or "A", \0 ends at the next backslash, and \12 ends at "x" and is a line feed. The explicit
    // length 4 keeps the zero byte in the expected string.
    EXPECT_EQ(decodeLiteralString("\\101\\0\\12x"), std::string("A\0\nx", 4));
    // A backslash before a letter with no meaning of its own is dropped, so \q reads as "q".
    EXPECT_EQ(decodeLiteralString("\\n\\r\\t\\b\\f\\q"), "\n\r\t\b\fq");
    EXPECT_EQ(decodeLiteralString("line\\\ncontinued"), "linecontinued");
    EXPECT_EQ(decodeLiteralString("end\\"), "end\\");
    // White space between digits is skipped and a missing last digit counts as 0, so the lone 1
    // becomes 0x10.
    EXPECT_EQ(decodeHexString("<0aFf 1>"), std::string("\x0a\xff\x10", 3));
    EXPECT_EQ(decodeHexString("<ABCDEF>"), decodeHexString("<abcdef>"));
    EXPECT_THROW(decodeHexString("<0g>"), PdfFmtException);
    PdfDictionary encrypt;
    encrypt.set("/O", std::make_shared<PdfName>("/NotAString"));
    std::string bytes;
    // A missing key is an ordinary false, which the literal rewrite above relies on; a key that
    // holds something other than a string throws.
    EXPECT_FALSE(readKeyString(encrypt, "/U", bytes));
    try {
        readKeyString(encrypt, "/O", bytes);
        FAIL();
    } catch (const PdfFmtException &e) {
        EXPECT_STREQ(e.what(), "Wrong key format");
    }
}

}  // namespace
