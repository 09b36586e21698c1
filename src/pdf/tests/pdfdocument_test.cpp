// The PDF document reader over hand-written files and qpdf's rewrites:
// tails, tables, cross-reference streams, hybrids, update chains, object
// streams, predictors, and the refusals.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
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

// The value is padded with zeros to ten digits, the fixed width of an offset in a classic table
// row, so 15 becomes 0000000015. The buffer has room for fifteen digits and the terminator.
std::string pad10(std::size_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%010zu", value);
    return buffer;
}

// A PDF written object by object, with classic tables.
struct PdfFile {
    // The header line takes 9 bytes and the comment of high bytes 6, so the first object written
    // starts at offset 15. ReadsAClassicTable expects both lines back without their line ends.
    PdfFile() : bytes("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") {}

    void object(int number, const std::string &body) {
        // The offset is taken before anything is appended, so it points at the first digit of the
        // object number. Writing the same number twice before a table keeps only the later offset,
        // though both bodies stay in the file.
        pending[number] = bytes.size();
        bytes += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    // A table of the objects written since the last one, one subsection per
    // run of numbers (the first table starts with the free entry 0; `shift`
    // moves every subsection header), the trailer and the tail.
    std::size_t table(const std::string &trailerExtra, int shift = 0) {
        // Taken before the keyword is written, so startxref and a later /Prev both point at "xref"
        // itself.
        const std::size_t at = bytes.size();
        // Works on a copy so that the free entry 0 reaches the written rows but not the pending or
        // recorded offsets.
        std::map<int, std::size_t> rows = pending;
        if (tableOffsets.empty()) rows[0] = 0;
        bytes += "xref\n";
        // Each pass takes one run of consecutive numbers. Objects 0 to 4 give the single header "0
        // 5", while an update with objects 1 and 5 gives "1 1" and "5 1", each followed by its one
        // row.
        for (auto run = rows.begin(); run != rows.end();) {
            auto end = run;
            int count = 0;
            while (end != rows.end() && end->first == run->first + count) ++end, ++count;
            // Only the announced first number moves with the shift; the rows and their offsets
            // stay right.
            bytes += std::to_string(run->first + shift) + " " + std::to_string(count) + "\n";
            for (auto it = run; it != end; ++it)
                bytes += it->first == 0 ? "0000000000 65535 f \n" : pad10(it->second) + " 00000 n \n";
            run = end;
        }
        // The highest number carries over from table to table, so /Size in an update also covers
        // objects that only an older section lists.
        for (const auto &row : pending) highest = std::max(highest, row.first);
        // The extra text follows the size digits directly, so it has to start with a delimiter
        // such as the slash of /Root, or it would run into the number.
        bytes += "trailer\n<</Size " + std::to_string(highest + 1) + trailerExtra + ">>\n";
        bytes += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
        offsets.insert(pending.begin(), pending.end());
        // The insert above leaves numbers that are already present alone; this assignment makes
        // the newest offset win for a rewritten object.
        for (const auto &row : pending) offsets[row.first] = row.second;
        // Emptied so that the next table lists only what is written after this one.
        pending.clear();
        // Besides serving later /Prev values, a non-empty list tells the next call that the free
        // entry 0 has been written.
        tableOffsets.push_back(at);
        return at;
    }

    std::string bytes;
    // Offsets of objects no table lists yet. Tests also read or erase entries here when a
    // cross-reference stream is to list an object instead.
    std::map<int, std::size_t> pending;
    std::map<int, std::size_t> offsets;
    std::vector<std::size_t> tableOffsets;
    int highest = 0;
};

PdfFile basicFile() {
    PdfFile file;
    file.object(1, "<</Type/Catalog/Pages 2 0 R>>");
    file.object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    file.object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents 4 0 R>>");
    // The content between the stream keyword's line end and the one before endstream is exactly 33
    // bytes, which ReadsAClassicTable later asks for.
    file.object(4, "<</Length 33>>\nstream\nBT /F1 12 Tf 72 712 Td (Hi) Tj ET\nendstream");
    file.table("/Root 1 0 R");
    return file;
}

// The members depend on their order: the file is built over the bytes member, so bytes must be
// declared, and thus constructed, first, and it is destroyed last. Loading happens in the
// constructor, so an exception from the reader leaves no object behind and fails the test.
struct Loaded {
    explicit Loaded(const std::string &text) : bytes(text), file(bytes.data(), static_cast<std::int32_t>(bytes.size()), false) {
        document.load(file);
    }
    std::string bytes;
    MemFile file;
    PdfDocument document;
};

// Gives -1 for an object without an indirect wrapper. Members of object streams come back from
// getObject as bare values, so this suits uncompressed objects only.
std::int32_t numberOf(const PdfObjectPtr &object) {
    const auto indirect = pdfCast<PdfIndirectObject>(object);
    return indirect ? indirect->reference()->objectNumber() : -1;
}

// Turns the result of a load into one comparable string: "loaded", "read", or "fmt:" with the
// message and, when it is not zero, the code, as in "fmt:loadXref. /Prev returns to a read
// section:233". A format exception without text or code leaves just "fmt:". Other exception types
// pass through to the test.
std::string fmtMessage(const std::string &text) {
    std::string bytes = text;
    MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
    PdfDocument document;
    try {
        document.load(file);
    } catch (const PdfFmtException &e) {
        return std::string("fmt:") + e.what() + (e.code ? ":" + std::to_string(e.code) : "");
    } catch (const PdfReadException &) {
        return "read";
    }
    return "loaded";
}

TEST(PdfDocumentReader, ReadsAClassicTable) {
    Loaded pdf(basicFile().bytes);
    EXPECT_EQ(pdf.document.header, "%PDF-1.7");
    EXPECT_EQ(pdf.document.highByteComment, "%\xE2\xE3\xCF\xD3");
    ASSERT_EQ(pdf.document.crossRefSectionCount(), 1);
    EXPECT_TRUE(pdf.document.crossRefSectionAt(0).hasXrefKeyword);
    EXPECT_EQ(pdf.document.maxObjectNumber, 4);
    EXPECT_FALSE(pdf.document.usesXrefStreams);
    // Starts as true so that the check below proves the reader cleared it.
    bool compressed = true;
    const PdfObjectPtr page = pdf.document.getObject(3, &compressed);
    EXPECT_EQ(numberOf(page), 3);
    EXPECT_FALSE(compressed);
    EXPECT_EQ(pdf.document.getObject(3), page);  // cached: the same instance
    const auto content = pdfCast<PdfDictionary>(pdfCast<PdfIndirectObject>(pdf.document.getObject(4))->value());
    ASSERT_TRUE(content && content->stream());
    // The caller passes the length; the stream object is not asked to find it out from /Length.
    EXPECT_EQ(content->stream()->data(33), "BT /F1 12 Tf 72 712 Td (Hi) Tj ET");
    try {
        pdf.document.getObject(9);
        // Reached only when the lookup of the unlisted number 9 does not throw.
        FAIL();
    } catch (const PdfFmtException &e) {
        EXPECT_STREQ(e.what(), "Could not find pdf object 9");
    }
}

TEST(PdfDocumentReader, TailsAndHeaders) {
    const std::string body = basicFile().bytes;
    const std::size_t at = body.rfind("startxref");
    // Everything up to the table's trailer is kept, so each case supplies just its own tail. The
    // offset stays valid because nothing before the tail changes.
    const std::string head = body.substr(0, at);
    const std::string offset = std::to_string(basicFile().tableOffsets.back());
    // The first four cases load: CRLF, bare CR, blanks around the markers, and bytes after the end
    // marker. In the 4096-blank case the padding alone fills the searched window and pushes
    // startxref out of it. The last three, a file with a line before its header, a header alone
    // and an empty file, end in a format exception with neither text nor code.
    struct Case {
        std::string text;
        std::string outcome;
    } cases[] = {
        {head + "startxref\r\n" + offset + "\r\n%%EOF\r\n", "loaded"},
        {head + "startxref\r" + offset + "\r%%EOF\r", "loaded"},
        {head + "  startxref  \n" + offset + "\n  %%EOF \n", "loaded"},
        {head + "startxref\n" + offset + "\n%%EOF\ntrailing bytes\n", "loaded"},
        {head + "startxref " + offset + "\n%%EOF\n", "read"},  // no line trims to the marker
        {head + "startxref\n" + offset + "\n%%EOX\n", "fmt:Expected EOF"},
        {head + "startxref\n" + offset + "\n%%EOF\n" + std::string(4096, ' ') + "\n",
         "fmt:Missing 'startxref' marker within the last 4096 bytes of the file"},
        {"junk\n" + body, "fmt:"},
        {"%PDF-1.7\n", "fmt:"},
        {"", "fmt:"},
    };
    for (const Case &c : cases) EXPECT_EQ(fmtMessage(c.text), c.outcome) << c.text.substr(c.text.size() > 60 ? c.text.size() - 60 : 0);
}

TEST(PdfDocumentReader, TableQuirks) {
    // Numbered from 1 instead of 0: every key one too high; the shifted retry finds them.
    PdfFile shifted;
    shifted.object(1, "<</Type/Catalog>>");
    shifted.object(2, "(two)");
    shifted.object(3, "(three)");
    // Rows 0 to 3 are written under the header "1 4", so object 3's offset is filed under key 4
    // and key 3 leads to object 2.
    shifted.table("/Root 1 0 R", 1);
    Loaded pdf(shifted.bytes);
    for (int n : {1, 2, 3}) EXPECT_EQ(numberOf(pdf.document.getObject(n)), n) << n;

    // A subsection header announcing 3 entries holds 4: all four are stored.
    std::string bytes = basicFile().bytes;
    const std::size_t header = bytes.find("xref\n0 5\n");
    ASSERT_NE(header, std::string::npos);
    // The replacement has the same 9 bytes, so every offset in the file stays valid. The header
    // now announces 3 entries while five rows follow it.
    bytes.replace(header, 9, "xref\n0 3\n");
    Loaded counted(bytes);
    // Five entries are the free entry 0 and objects 1 to 4; object 4 lies beyond the announced
    // count and is still found.
    EXPECT_EQ(counted.document.crossRefSectionAt(0).entries.size(), 5u);
    EXPECT_EQ(numberOf(counted.document.getObject(4)), 4);

    struct Case {
        std::string from, to, outcome;
    } broken[] = {
        {"0000000000 65535 f ", "0000000000 65535 x ", "fmt:loadXrefTable. invalid xref type"},
        {"0000000000 65535 f ", "0000000000 65535 f 9", "fmt:loadXrefTable. invalid tokens count"},
        {"/Root 1 0 R", "/Root 1 0 R/Prev TABLE", "fmt:loadXref. /Prev returns to a read section:233"},
    };
    // Taken by value because the TABLE placeholder is filled in on the copy.
    for (Case c : broken) {
        std::string text = basicFile().bytes;
        // Points /Prev at the table that holds it, the shortest possible loop, which the reader
        // must refuse instead of following forever.
        if (c.to.find("TABLE") != std::string::npos)
            c.to.replace(c.to.find("TABLE"), 5, std::to_string(basicFile().tableOffsets.back()));
        // The edits fall behind the start of the table, so even those that change the length leave
        // startxref correct. The added 9 gives the row a fourth token.
        text.replace(text.find(c.from), c.from.size(), c.to);
        EXPECT_EQ(fmtMessage(text), c.outcome) << c.to;
    }
}

TEST(PdfDocumentReader, UpdateChainsServeTheNewestObject) {
    PdfFile file = basicFile();
    file.object(1, "<</Type/Catalog/Pages 2 0 R/Version/1.7>>");
    file.object(5, "(new)");
    // The argument is evaluated before the call appends its own offset, so /Prev names the older
    // table. Objects 1 and 5 are pending here, and /Size becomes 6.
    file.table("/Root 1 0 R/Prev " + std::to_string(file.tableOffsets.back()));
    Loaded pdf(file.bytes);
    ASSERT_EQ(pdf.document.crossRefSectionCount(), 2);
    EXPECT_EQ(pdf.document.maxObjectNumber, 5);
    const auto catalog = pdfCast<PdfDictionary>(pdfCast<PdfIndirectObject>(pdf.document.getObject(1))->value());
    ASSERT_TRUE(catalog);
    // Only the rewritten catalog has /Version, so finding it shows that the newer section won.
    EXPECT_TRUE(catalog->get("/Version"));
    EXPECT_EQ(numberOf(pdf.document.getObject(3)), 3);  // from the older section
    orvalis::test::TempDir dir;
    orvalis::test::writeFile(dir.file("u.pdf"), file.bytes);
    // qpdf checks the handwritten update as well, so a mistake in the builder is not taken for
    // reader behaviour.
    EXPECT_TRUE(orvalis::test::runCommand({"qpdf", "--check", dir.file("u.pdf").string()}).ok());
}

// Object stream 6 holding objects 7 and 8, and a cross-reference stream.
std::string objectStreamBody() {
    const std::string objects = "<</Type/Annot>> (eight)";
    // Pairs of object number and offset, the offsets counted from /First. The dictionary takes 15
    // bytes and a blank follows, so object 8 starts at 16; /First is 9, the length of this header.
    const std::string header = "7 0 8 16 ";
    return "<</Type/ObjStm/N 2/First " + std::to_string(header.size()) + "/Length " +
           std::to_string(header.size() + objects.size()) + ">>\nstream\n" + header + objects + "\nendstream";
}

// Packs one row for /W [1 2 1], high byte first, which limits the middle field to 65535. For type
// 2 the fields are the object stream's number and the index in it: (2, 6, 1) gives the bytes 2, 0,
// 6, 1.
std::string xrefStreamEntry(int type, int field2, int field3) {
    return std::string{static_cast<char>(type), static_cast<char>(field2 >> 8), static_cast<char>(field2 & 0xff),
                       static_cast<char>(field3)};
}

TEST(PdfDocumentReader, HybridFilesTakeTheStreamEntries) {
    PdfFile file = basicFile();
    // An update whose table lists object 5 and whose /XRefStm stream lists
    // 6 (the object stream) and its members 7 and 8.
    file.object(5, "(five)");
    file.object(6, objectStreamBody());
    // Must be read before the next line erases it; the stream's type 1 entry needs this offset.
    const std::size_t streamObject = file.pending[6];
    file.pending.erase(6);  // listed by the stream only
    std::string entries = xrefStreamEntry(1, static_cast<int>(streamObject), 0) + xrefStreamEntry(2, 6, 0) +
                          xrefStreamEntry(2, 6, 1);
    const std::size_t streamAt = file.bytes.size();
    // Written by hand rather than through object(), so the number 9 does not enter the table.
    // /Index [6 3] assigns the three rows to objects 6, 7 and 8.
    file.bytes += "9 0 obj\n<</Type/XRef/Size 10/Index[6 3]/W[1 2 1]/Length " + std::to_string(entries.size()) +
                  ">>\nstream\n" + entries + "\nendstream\nendobj\n";
    const std::string prev = std::to_string(file.tableOffsets.back());
    file.table("/Root 1 0 R/Prev " + prev + "/XRefStm " + std::to_string(streamAt));
    Loaded pdf(file.bytes);
    EXPECT_TRUE(pdf.document.usesXrefStreams);
    EXPECT_EQ(pdf.document.crossRefSectionAt(0).xrefStmOffset, static_cast<std::int32_t>(streamAt));
    bool compressed = false;
    std::int32_t stream = -1;
    // A member of an object stream is cast to its own type directly, while object 5 below has to
    // be unwrapped first.
    const auto eight = pdfCast<PdfString>(pdf.document.getObject(8, &compressed, nullptr, &stream));
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->text(), "(eight)");
    EXPECT_TRUE(compressed);
    EXPECT_EQ(stream, 6);
    EXPECT_TRUE(pdfCast<PdfDictionary>(pdf.document.getObject(7)));
    EXPECT_EQ(pdfCast<PdfString>(pdfCast<PdfIndirectObject>(pdf.document.getObject(5))->value())->text(), "(five)");
    // The table lists 5 and the stream 6 to 8; 9 is the number of the cross-reference stream
    // itself.
    EXPECT_EQ(pdf.document.maxObjectNumber, 9);
}

TEST(PdfDocumentReader, CrossReferenceStreamFieldRules) {
    PdfFile file;
    file.object(1, "<</Type/Catalog>>");
    file.object(2, "(two)");
    // W [1 2 0]: generation 0 for every entry; W [0 2 1]: every entry type 1.
    for (const std::string widths : {"[1 2 0]", "[0 2 1]"}) {
        std::string entries;
        if (widths == "[1 2 0]") {
            // Three bytes a row: type, then a two-byte offset. Object 1 at offset 15 gives 1, 0,
            // 15. The explicit length keeps the zero bytes of row 0, where a plain C string would
            // end at once.
            entries = std::string("\0\0\0", 3) + std::string{'\1', static_cast<char>(file.pending[1] >> 8),
                                                             static_cast<char>(file.pending[1] & 0xff)} +
                      std::string{'\1', static_cast<char>(file.pending[2] >> 8), static_cast<char>(file.pending[2] & 0xff)};
        } else {
            // Here the type byte is gone and a generation byte closes the row, so object 1 gives
            // 0, 15, 0.
            entries = std::string("\0\0\0", 3) + std::string{static_cast<char>(file.pending[1] >> 8),
                                                             static_cast<char>(file.pending[1] & 0xff), '\0'} +
                      std::string{static_cast<char>(file.pending[2] >> 8), static_cast<char>(file.pending[2] & 0xff), '\0'};
        }
        std::string bytes = file.bytes;
        const std::size_t at = bytes.size();
        bytes += "3 0 obj\n<</Type/XRef/Size 3/W" + widths + "/Root 1 0 R/Length " + std::to_string(entries.size()) +
                 ">>\nstream\n" + entries + "\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        Loaded pdf(bytes);
        EXPECT_EQ(numberOf(pdf.document.getObject(2)), 2) << widths;
        EXPECT_EQ(pdf.document.crossRefSectionAt(0).entries.at(2)->kind, 'n') << widths;
        // The rows cover 0 to 2, so 3 can only come from the stream object's own number.
        EXPECT_EQ(pdf.document.maxObjectNumber, 3);
        // Truncated in the middle of the last entry: the entries before it stay.
        std::string cut = file.bytes;
        // Eight of the nine bytes remain: rows 0 and 1 are whole and row 2 lacks its last byte.
        // /Length is set to the shortened size, so the data is short but its length is truthful.
        const std::string partial = entries.substr(0, entries.size() - 1);
        // The offset computed above also fits here, since both files start with the same bytes
        // before object 3.
        cut += "3 0 obj\n<</Type/XRef/Size 3/W" + widths + "/Length " + std::to_string(partial.size()) +
               ">>\nstream\n" + partial + "\nendstream\nendobj\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
        Loaded truncated(cut);
        EXPECT_EQ(truncated.document.crossRefSectionAt(0).entries.size(), 2u) << widths;
    }
}

TEST(PdfDocumentReader, Predictors) {
    PdfDictionary png;
    // With 12 the first byte of each row still chooses its own filter, so one input covers all
    // five. Four columns make a row of 5 bytes.
    png.set("/Predictor", std::make_shared<PdfInteger>(12));
    png.set("/Columns", std::make_shared<PdfInteger>(4));
    // Rows: None, Sub, Up, Average, Paeth.
    const std::string data = std::string("\0\x01\x02\x03\x04", 5) + std::string("\x01\x01\x01\x01\x01", 5) +
                             std::string("\x02\x01\x01\x01\x01", 5) + std::string("\x03\x02\x02\x02\x02", 5) +
                             std::string("\x04\x00\x00\x00\x00", 5) + std::string("\x02\x01", 2);  // short row dropped
    const std::string out = decodePredictor(png, data);
    // Sub adds the left neighbour and Up the byte above. Average adds half the sum of both,
    // rounded down: 2 + (0+2)/2 = 3, then 2 + (3+3)/2 = 5. Paeth with zero differences repeats the
    // row above here, because that byte is the closest prediction each time.
    const std::string expected = std::string("\x01\x02\x03\x04", 4) + std::string("\x01\x02\x03\x04", 4) +
                                 std::string("\x02\x03\x04\x05", 4) + std::string("\x03\x05\x06\x07", 4) +
                                 std::string("\x03\x05\x06\x07", 4);
    EXPECT_EQ(out, expected);
    PdfDictionary tiff;
    tiff.set("/Predictor", std::make_shared<PdfInteger>(2));
    // Predictor 2 hands the data back unchanged.
    EXPECT_EQ(decodePredictor(tiff, data), data);
    // Row filters end at 4, so a leading 5 is refused.
    EXPECT_THROW(decodePredictor(png, std::string("\x05\0\0\0\0", 5)), PdfFmtException);
    // A row of about a billion bytes against 27 bytes of input has to end in an error with code
    // 233.
    png.set("/Columns", std::make_shared<PdfInteger>(1 << 30));
    try {
        decodePredictor(png, data);
        FAIL();
    } catch (const PdfFmtException &e) {
        EXPECT_EQ(e.code, 233);
    }
}

// Each object qpdf --show-xref lists is found where qpdf says.
void checkAgainstQpdf(const std::string &pdf, const std::string &label) {
    orvalis::test::TempDir dir;
    const std::string path = dir.file("f.pdf").string();
    orvalis::test::writeFile(path, pdf);
    const std::string xref = runChecked({"qpdf", "--show-xref", path});
    Loaded loaded(pdf);
    int seen = 0, streams = 0;
    std::istringstream lines(xref);
    for (std::string line; std::getline(lines, line);) {
        int number = 0, generation = 0, offset = 0, streamNumber = 0, index = 0;
        bool wasCompressed = false;
        std::int32_t stream = -1;
        // A compressed line stops matching after the two numbers, so it yields 2 here and falls to
        // the second pattern. Lines that fit neither are skipped.
        if (std::sscanf(line.c_str(), "%d/%d: uncompressed; offset = %d", &number, &generation, &offset) == 3) {
            const PdfObjectPtr object = loaded.document.getObject(number, &wasCompressed);
            EXPECT_EQ(numberOf(object), number) << label << " " << line;
            EXPECT_FALSE(wasCompressed) << label << " " << line;
            // A stream's stored data is qpdf's raw stream data.
            const auto dictionary = pdfCast<PdfDictionary>(pdfCast<PdfIndirectObject>(object)->value());
            if (dictionary && dictionary->stream()) {
                const auto length = pdfCast<PdfInteger>(dictionary->get("/Length"));
                // The length comes from the dictionary; 0 is passed when /Length is not an integer
                // object. Asking qpdf for raw data leaves the filters undecoded on both sides.
                EXPECT_EQ(dictionary->stream()->data(length ? length->value : 0),
                          runChecked({"qpdf", "--show-object=" + std::to_string(number), "--raw-stream-data", path}))
                    << label << " " << line;
                ++streams;
            }
            ++seen;
        } else if (std::sscanf(line.c_str(), "%d/%d: compressed; stream = %d, index = %d", &number, &generation,
                               &streamNumber, &index) == 4) {
            EXPECT_TRUE(loaded.document.getObject(number, &wasCompressed, nullptr, &stream)) << label << " " << line;
            EXPECT_TRUE(wasCompressed) << label << " " << line;
            EXPECT_EQ(stream, streamNumber) << label << " " << line;
            ++seen;
        }
    }
    // Without these lower bounds a listing in which no line matched would pass with nothing
    // compared.
    EXPECT_GT(seen, 3) << label;
    EXPECT_GT(streams, 0) << label;
}

TEST(PdfDocumentReader, AgreesWithQpdfOnItsRewrites) {
    orvalis::test::TempDir dir;
    const std::string in = dir.file("in.pdf").string();
    orvalis::test::writeFile(in, basicFile().bytes);
    struct Variant {
        std::vector<std::string> options;
        const char *label;
    } variants[] = {
        {{}, "table"},
        {{"--object-streams=generate"}, "object streams"},
        {{"--linearize"}, "linearized"},
        {{"--object-streams=generate", "--linearize"}, "linearized object streams"},
    };
    // The same output name is reused, so each rewrite must be read and checked before the next
    // round replaces it.
    for (const Variant &v : variants) {
        std::vector<std::string> argv{"qpdf"};
        argv.insert(argv.end(), v.options.begin(), v.options.end());
        const std::string out = dir.file("out.pdf").string();
        argv.push_back(in);
        argv.push_back(out);
        runChecked(argv);
        const orvalis::test::Bytes bytes = orvalis::test::readFileBytes(out);
        checkAgainstQpdf(std::string(bytes.begin(), bytes.end()), v.label);
    }
}

}  // namespace
