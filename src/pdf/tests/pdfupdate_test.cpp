// The incremental update writer in each cross-reference form, checked byte
// for byte where the layout is fixed and against qpdf where readers decide.

#include <gtest/gtest.h>

#include "libutils/src/vidid.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/tests/pdfupdate_fixture.h"

namespace {

using namespace pdftest;
using orvalis::test::runChecked;

// Accepts an indirect object as well as a bare value, because callers pass what getObject returns
// without knowing which it is.
std::shared_ptr<PdfDictionary> dictionaryOf(const PdfObjectPtr &object) {
    const auto wrapper = pdfCast<PdfIndirectObject>(object);
    return pdfCast<PdfDictionary>(wrapper ? wrapper->value() : object);
}

// Changes the page (object 3, generation 2) and adds a dictionary and a
// Flate stream; returns the new numbers.
std::pair<std::int32_t, std::int32_t> changePageAndAdd(PdfDocument &document) {
    // The update has to be begun before numbers are drawn or objects added. In the table form the
    // new numbers are 5 and 6; in the other two forms object 5 is the cross-reference stream, so
    // they are 6 and 7.
    document.beginUpdate();
    // The fetched object itself is changed and handed back, so the update keeps number 3 and
    // generation 2 instead of resetting the generation to 0.
    auto page = pdfCast<PdfIndirectObject>(document.getObject(3));
    dictionaryOf(page)->set("/Rotate", std::make_shared<PdfInteger>(90));
    document.addObject(page);
    const auto first = document.newReference();
    auto note = std::make_shared<PdfDictionary>();
    note->set("/T", std::make_shared<PdfString>("(added)"));
    document.addObject(indirect(first, note));
    const auto second = document.newReference();
    auto content = std::make_shared<PdfDictionary>();
    std::string deflated;
    // The stream object receives the bytes already compressed, so /Filter has to be set to match
    // them.
    flateEncode(std::string("0 0 m 10 10 l S"), deflated);
    content->set("/Filter", std::make_shared<PdfName>("/FlateDecode"));
    content->setStream(std::make_shared<PdfStream>(deflated));
    document.addObject(indirect(second, content));
    return {first->objectNumber(), second->objectNumber()};
}

// qpdf finds every object of the update where we wrote it, with its
// generation, and reads the file without a warning; our reader sees the
// update too.
void expectReadersAgree(const std::string &bytes, PdfDocument &written, const char *label) {
    orvalis::test::TempDir dir;
    const std::string path = dir.file("u.pdf").string();
    orvalis::test::writeFile(path, bytes);
    EXPECT_EQ(qpdfCheck(path), "clean") << label;
    const auto rows = qpdfXref(path);
    int compared = 0;
    // Section 0 is the newest one, here the update just written, so only its objects are compared
    // and not those of the earlier file.
    for (const auto &[number, entry] : written.crossRefSectionAt(0).entries) {
        // A free entry has no written object whose position could be compared.
        if (entry->kind == 'f') continue;
        const auto row = rows.find(number);
        ASSERT_NE(row, rows.end()) << label << " " << number;
        // Built in the same notation as qpdfXref returns, for instance "c 7 0" for the first
        // member of object stream 7 and "u 812" for an object at byte 812.
        const std::string where = entry->compressed ? "c " + std::to_string(entry->objectStreamNumber) + " " +
                                                          std::to_string(entry->indexInStream)
                                                    : "u " + std::to_string(entry->writtenOffset);
        EXPECT_EQ(row->second.second, where) << label << " " << number;
        // A cross-reference entry for a compressed object has no generation field; its generation
        // is 0 by definition.
        EXPECT_EQ(row->second.first, entry->compressed ? 0 : entry->generation) << label << " " << number;
        ++compared;
    }
    // Without this the loop could pass after comparing nothing. The changed page and at least one
    // more object must have been found.
    EXPECT_GE(compared, 2) << label;
    EXPECT_NE(runChecked({"qpdf", "--show-object=3,2", path}).find("/Rotate 90"), std::string::npos) << label;

    MemFile again(const_cast<char *>(bytes.data()), static_cast<std::int32_t>(bytes.size()), false);
    PdfDocument reread;
    reread.load(again);
    // Equal counts show that the reader, following /Prev from the new end of the file, reaches as
    // many sections as the writer holds in memory.
    EXPECT_EQ(reread.crossRefSectionCount(), written.crossRefSectionCount()) << label;
    EXPECT_TRUE(dictionaryOf(reread.getObject(3))->get("/Rotate")) << label;
}

TEST(PdfUpdateWriter, TableFormLayout) {
    Opened pdf(smallDocument(XrefForm::Table));
    const std::size_t previous = pdf.bytes.size();
    // Read before the update begins, because section 0 is the update's own afterwards. This offset
    // is the value expected in /Prev.
    const std::int32_t lastTable = pdf.document.crossRefSectionAt(0).offset;
    const auto [first, second] = changePageAndAdd(pdf.document);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 6);
    pdf.document.writeIncrementalUpdate(pdf.out);
    const std::string bytes = pdf.written();
    // An incremental update may only append, so the earlier bytes must stand unchanged, followed
    // by one line break before the first new object.
    ASSERT_EQ(bytes.compare(0, previous, pdf.bytes), 0);
    EXPECT_EQ(bytes[previous], '\n');

    auto &entries = pdf.document.crossRefSectionAt(0).entries;
    EXPECT_EQ(bytes.compare(entries.at(3)->writtenOffset, 8, "3 2 obj\n"), 0);
    // The last match is the update's table, not the first file's. Adding 1 steps over the line
    // break, so the offset points at the "x" that startxref must name.
    const std::size_t table = bytes.rfind("\nxref\n") + 1;
    char expected[512];
    // Numbers are grouped in runs: 0 alone, 3 alone, then 5 and 6 together as "5 2". Object 4 is
    // absent because it did not change. /Size is the highest number plus one, 6 + 1 = 7. Trailer
    // keys are expected in alphabetical order, and each row takes 20 bytes.
    std::snprintf(expected, sizeof expected,
                  "xref\n0 1\n0000000000 65535 f \n3 1\n%010d 00002 n \n5 2\n%010d 00000 n \n%010d 00000 n \n"
                  "trailer\n<</Info 4 0 R/Prev %d/Root 1 0 R/Size 7>>\nstartxref\n%zu\n%%%%EOF\n",
                  entries.at(3)->writtenOffset, entries.at(5)->writtenOffset, entries.at(6)->writtenOffset, lastTable,
                  table);
    EXPECT_EQ(bytes.substr(table), expected);
    expectReadersAgree(bytes, pdf.document, "table");
}

TEST(PdfUpdateWriter, StreamAndHybridForms) {
    for (const XrefForm form : {XrefForm::Stream, XrefForm::Hybrid}) {
        const char *label = form == XrefForm::Stream ? "stream" : "hybrid";
        Opened pdf(smallDocument(form));
        // Loading sets this for the hybrid file too, although that one ends in a classic table.
        ASSERT_TRUE(pdf.document.usesXrefStreams) << label;
        const std::int32_t newest = pdf.document.crossRefSectionAt(0).offset;
        changePageAndAdd(pdf.document);
        pdf.document.writeIncrementalUpdate(pdf.out);
        const std::string bytes = pdf.written();
        const std::string appended = bytes.substr(pdf.bytes.size());

        CrossRefSection &update = pdf.document.crossRefSectionAt(0);
        ASSERT_TRUE(update.xrefStream) << label;
        // The copy keeps the number of the stream it follows.
        EXPECT_EQ(update.xrefStream->reference()->objectNumber(), 5) << label;
        const auto dictionary = update.trailer;
        EXPECT_EQ(pdfCast<PdfInteger>(dictionary->get("/Prev"))->value, newest) << label;
        // Objects 6 and 7 were added, so the highest number is 7 and the size 8.
        EXPECT_EQ(pdfCast<PdfInteger>(dictionary->get("/Size"))->value, 8) << label;
        std::vector<std::int32_t> index, widths;
        for (const auto &item : pdfCast<PdfArray>(dictionary->get("/Index"))->items)
            index.push_back(pdfCast<PdfInteger>(item)->value);
        for (const auto &item : pdfCast<PdfArray>(dictionary->get("/W"))->items)
            widths.push_back(pdfCast<PdfInteger>(item)->value);
        // Pairs of first number and count: one object from 3, two from 6. The cross-reference
        // stream's own number 5 is not among them.
        EXPECT_EQ(index, (std::vector<std::int32_t>{3, 1, 6, 2})) << label;
        // One byte for the type, two for offsets, which stay below 65536 in so small a file, and
        // one for the generation, where the page needs the value 2.
        EXPECT_EQ(widths, (std::vector<std::int32_t>{1, 2, 1})) << label;
        // The generation of the changed page is in the stream's rows.
        std::string rows;
        decodeStreamData(dictionary->stream()->data(), rows, nullptr, 0, 0);
        // With widths 1, 2 and 1 a row has four bytes. The first belongs to object 3: type 1, its
        // offset high byte first, then generation 2.
        EXPECT_EQ(rows.substr(0, 4), std::string("\x01", 1) + char(update.entries.at(3)->writtenOffset >> 8) +
                                         char(update.entries.at(3)->writtenOffset & 0xFF) + '\x02')
            << label;
        std::string parameters;
        {
            // Serialized to text so that the whole dictionary is compared, including the absence
            // of further keys.
            MemFile text;
            dictionary->get("/DecodeParms")->write(text);
            parameters.assign(reinterpret_cast<const char *>(text.GetPointer(0)), text.GetSize());
        }
        EXPECT_EQ(parameters, "<</Predictor 1>>") << label;

        const std::size_t tail = bytes.rfind("startxref\n");
        // The 10 characters of "startxref\n" are skipped; stoi then stops at the line break after
        // the digits.
        const std::int32_t startxref = std::stoi(bytes.substr(tail + 10));
        if (form == XrefForm::Stream) {
            // In the pure stream form nothing classic may be appended, and startxref leads
            // straight to the stream object.
            EXPECT_EQ(appended.find("\nxref\n"), std::string::npos);
            EXPECT_EQ(bytes.compare(startxref, 8, "5 0 obj\n"), 0);
        } else {
            // The hybrid form ends in a table with no entries. A reader gets the update's rows
            // from the stream that /XRefStm points to, and the older ones through /Prev.
            EXPECT_EQ(bytes.compare(startxref, 17, "xref\n0 0\ntrailer\n"), 0);
            // The last match is the update's copy; the stream of the first file has the same
            // number and header.
            const auto position = bytes.rfind("5 0 obj\n");
            EXPECT_NE(bytes.find("/XRefStm " + std::to_string(position) + ">>", startxref), std::string::npos);
            EXPECT_NE(bytes.find("/Prev " + std::to_string(newest), startxref), std::string::npos);
        }
        expectReadersAgree(bytes, pdf.document, label);
    }
}

TEST(PdfUpdateWriter, ObjectStreamFormAgainstQpdf) {
    orvalis::test::TempDir dir;
    orvalis::test::writeFile(dir.file("in.pdf"), smallDocument(XrefForm::Table));
    // qpdf packs the objects into object streams and may renumber them, so the catalog's number
    // has to be searched for below rather than assumed.
    runChecked({"qpdf", "--object-streams=generate", dir.file("in.pdf").string(), dir.file("os.pdf").string()});
    const orvalis::test::Bytes raw = orvalis::test::readFileBytes(dir.file("os.pdf"));
    Opened pdf(std::string(raw.begin(), raw.end()));
    std::int32_t templateNumber = 0, catalogNumber = 0;
    for (const auto &[number, entry] : pdf.document.crossRefSectionAt(0).entries)
        if (entry->compressed && dictionaryOf(pdf.document.getObject(number))->get("/Pages")) {
            templateNumber = entry->objectStreamNumber;
            catalogNumber = number;
        }
    // Ends the test if no compressed catalog was found; every later step depends on these two
    // numbers.
    ASSERT_NE(templateNumber, 0);

    pdf.document.beginUpdate();
    // The catalog, read out of an object stream, goes back into a new one.
    auto catalog = dictionaryOf(pdf.document.getObject(catalogNumber));
    // A copy is changed, so that /Lang is not set on the loaded dictionary itself.
    auto changed = std::make_shared<PdfDictionary>(*catalog);
    changed->set("/Lang", std::make_shared<PdfString>("(pl)"));
    auto object = indirect(std::make_shared<PdfIndirectReference>(catalogNumber, 0), changed);
    // Must be read before addObject, which takes the next free number for the object stream it
    // creates.
    const std::int32_t before = pdf.document.maxObjectNumber;
    pdf.document.addObject(object, true, templateNumber);
    const std::int32_t streamNumber = before + 1;
    EXPECT_EQ(pdf.document.maxObjectNumber, streamNumber);
    // The call turns the passed object into the object stream: its reference now has the stream's
    // number, and the dictionary read from it below is the stream's, no longer the catalog's.
    EXPECT_EQ(object->reference()->objectNumber(), streamNumber);
    const auto stream = dictionaryOf(object);
    EXPECT_EQ(pdfCast<PdfInteger>(stream->get("/N"))->value, 1);
    const std::string header = std::to_string(catalogNumber) + " 0 obj";
    // /First is the number of bytes ahead of the first member, so it grows with the digits of the
    // catalog's number: 7 for a one-digit number, 8 for two digits.
    EXPECT_EQ(pdfCast<PdfInteger>(stream->get("/First"))->value, static_cast<std::int32_t>(header.size()));
    // The catalog keeps its own number, but its entry now names the new stream instead of a file
    // offset.
    const auto &member = pdf.document.crossRefSectionAt(0).entries.at(catalogNumber);
    EXPECT_TRUE(member->compressed);
    EXPECT_EQ(member->objectStreamNumber, streamNumber);
    pdf.document.writeIncrementalUpdate(pdf.out);

    const std::string bytes = pdf.written();
    const std::string path = dir.file("u.pdf").string();
    orvalis::test::writeFile(path, bytes);
    EXPECT_EQ(qpdfCheck(path), "clean");
    const auto rows = qpdfXref(path);
    // The final 0 is the index within the stream, where the catalog is the only member.
    EXPECT_EQ(rows.at(catalogNumber).second, "c " + std::to_string(streamNumber) + " 0");
    EXPECT_EQ(rows.at(streamNumber).second,
              "u " + std::to_string(pdf.document.crossRefSectionAt(0).entries.at(streamNumber)->writtenOffset));
    EXPECT_NE(runChecked({"qpdf", "--show-object=" + std::to_string(catalogNumber), path}).find("/Lang (pl)"),
              std::string::npos);
}

// An offset of 65536 or more widens field 2; an update that would end past
// 2 GiB is refused.
TEST(PdfUpdateWriter, ThirtyTwoBitOffsets) {
    const std::string document = smallDocument(XrefForm::Stream);
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // Base 70000 exceeds the two-byte limit of 65535, so offsets take three bytes; a base 100000
    // below the 2 GiB limit needs four. The last base leaves 200 bytes after the copied document,
    // less than the update takes.
    struct Case {
        std::int32_t base;
        bool fits;
        std::int32_t width;
    } cases[] = {{70000, true, 3}, {top - 100000, true, 4}, {top - static_cast<std::int32_t>(document.size()) - 200, false, 0}};
    for (const Case &c : cases) {
        // Each case needs a document of its own, since adding objects and writing the update
        // change the one in memory.
        Opened pdf(document);
        changePageAndAdd(pdf.document);
        OffsetFile out(c.base, document);
        if (!c.fits) {
            EXPECT_THROW(pdf.document.writeIncrementalUpdate(out), PdfWriteException) << c.base;
            continue;
        }
        pdf.document.writeIncrementalUpdate(out);
        const auto widths = pdfCast<PdfArray>(pdf.document.crossRefSectionAt(0).trailer->get("/W"));
        EXPECT_EQ(pdfCast<PdfInteger>(widths->at(1))->value, c.width) << c.base;
        // Written offsets count from the start of the larger file and so include the base.
        EXPECT_GE(pdf.document.crossRefSectionAt(0).entries.at(3)->writtenOffset, c.base);
    }
    // The table form too.
    Opened pdf(smallDocument(XrefForm::Table));
    changePageAndAdd(pdf.document);
    // Only 100 bytes remain below the limit. The four table rows alone take 80, before the three
    // objects, the trailer and the closing lines.
    OffsetFile out(top - static_cast<std::int32_t>(pdf.bytes.size()) - 100, pdf.bytes);
    EXPECT_THROW(pdf.document.writeIncrementalUpdate(out), PdfWriteException);
}

TEST(PdfUpdateWriter, Refusals) {
    {
        // A stream form needs the file's section behind the update's.
        PdfDocument document;
        document.usesXrefStreams = true;
        document.beginUpdate();
        MemFile out;
        try {
            document.writeIncrementalUpdate(out);
            FAIL();
        } catch (const VididException &e) {
            // The match ends within the file name, so the rest of the message can vary without
            // failing the test.
            EXPECT_NE(std::string(e.what()).find("Assertion crossRefDicts.size() >= 2 failed in src/pdf/pdfdocument"),
                      std::string::npos)
                << e.what();
        }
    }
    {
        Opened pdf(smallDocument(XrefForm::Table));
        pdf.document.beginUpdate();
        auto object = indirect(pdf.document.newReference(), std::make_shared<PdfInteger>(1));
        // No object stream numbered 99 exists in this file, so there is nothing to model the new
        // one on.
        EXPECT_THROW(pdf.document.addObject(object, true, 99), PdfFmtException);
    }
    {
        // The output cannot be positioned at its end.
        Opened pdf(smallDocument(XrefForm::Table));
        changePageAndAdd(pdf.document);
        struct Unseekable : OffsetFile {
            using OffsetFile::OffsetFile;
            // The inherited constructor still fills the file; just the positioning fails. The
            // expected exception therefore differs from the one for an update that grows too
            // large.
            std::int16_t Seek(std::int32_t) override { return -1; }
        } unseekable(0, pdf.bytes);
        EXPECT_THROW(pdf.document.writeIncrementalUpdate(unseekable), PdfReadException);
    }
}

// An /Encrypt that cannot be honoured stops the update before anything is
// written.
TEST(PdfUpdateWriter, EncryptionTheUpdateCannotApply) {
    const std::string base = smallDocument(XrefForm::Table);
    // Covers /Encrypt given directly and by reference, a missing /P, an object that is no
    // dictionary, and key lengths or ciphers that do not fit. A null /Encrypt counts as none, so
    // it passes even with key length 0.
    struct Case {
        const char *trailerKeys;
        // When set, this becomes the body of object 9, to which "/Encrypt 9 0 R" refers; otherwise
        // the keys go into the existing trailer.
        const char *extraObject;
        std::int32_t keyLength, cipher;
        bool refused;
    } cases[] = {
        {"/Encrypt<</Filter/Standard/V 1/R 2/P -4>>", nullptr, 5, 0, false},
        {"/Encrypt 9 0 R", "<</Filter/Standard/V 1/R 2/P -4>>", 5, 0, false},
        {"/Encrypt<</Filter/Standard/V 1/R 2>>", nullptr, 5, 0, true},
        {"/Encrypt 9 0 R", "<</Filter/Standard/V 1/R 2>>", 5, 0, true},
        {"/Encrypt 9 0 R", "12", 5, 0, true},
        {"/Encrypt<</Filter/Standard/V 4/R 4/P -4>>", nullptr, 16, 3, true},
        {"/Encrypt<</Filter/Standard/V 1/R 2/P -4>>", nullptr, 0, 0, true},
        {"/Encrypt null", nullptr, 0, 0, false},
    };
    for (const Case &c : cases) {
        std::string text = base;
        if (c.extraObject) {
            // Object 9 after the table, in an update section of its own.
            const std::size_t at = text.size();
            text += "9 0 obj\n" + std::string(c.extraObject) + "\nendobj\n";
            const std::size_t table = text.size();
            char row[32];
            std::snprintf(row, sizeof row, "%010zu 00000 n \n", at);
            // /Prev is found by searching for the header "xref\n0 5", which the new section,
            // starting with "9 1", cannot match. /Size 10 covers object 9.
            text += "xref\n9 1\n" + std::string(row) + "trailer\n<</Root 1 0 R/Size 10/Prev " +
                    std::to_string(text.rfind("xref\n0 5")) + c.trailerKeys + ">>\nstartxref\n" +
                    std::to_string(table) + "\n%%EOF\n";
        } else {
            // The trailer follows the table, so lengthening it moves no object or table, and every
            // recorded offset stays right.
            text.replace(text.rfind("/Size 5"), 7, std::string("/Size 5") + c.trailerKeys);
        }
        Opened pdf(text);
        // Set by hand after loading, in place of loadEncryption, so that each row can pair its
        // dictionary with a chosen key length and cipher.
        pdf.document.keyLength = c.keyLength;
        pdf.document.cipher = c.cipher;
        if (!c.refused) {
            EXPECT_NO_THROW(pdf.document.beginUpdate()) << c.trailerKeys << " " << (c.extraObject ? c.extraObject : "");
            continue;
        }
        try {
            pdf.document.beginUpdate();
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << c.trailerKeys << " " << (c.extraObject ? c.extraObject : "");
        } catch (const PdfFmtException &e) {
            EXPECT_EQ(e.code, 233) << c.trailerKeys;
        }
        EXPECT_EQ(pdf.written(), text);
    }
}

// In an encrypted file the new object stream is enciphered under its own
// number: qpdf deciphers the member.
TEST(PdfUpdateWriter, EncipheredObjectStream) {
    orvalis::test::TempDir dir;
    orvalis::test::writeFile(dir.file("in.pdf"), smallDocument(XrefForm::Table));
    runChecked({"qpdf", "--object-streams=generate", "--encrypt", "", "", "128", "--use-aes=y", "--", dir.file("in.pdf").string(),
                dir.file("enc.pdf").string()});
    const orvalis::test::Bytes raw = orvalis::test::readFileBytes(dir.file("enc.pdf"));
    Opened pdf(std::string(raw.begin(), raw.end()));
    // Has to come before the search below: the members sit in enciphered object streams and can be
    // read only once the key is set up.
    pdf.document.loadEncryption(*pdf.document.crossRefSectionAt(0).trailer);
    std::uint8_t counter = 0;
    // Yields 0, 1, 2 and so on across calls, wrapping after 255, so the output is the same on each
    // run. The counter is captured by reference and must outlive every use of the document's
    // random source.
    pdf.document.randomSource = [&counter](std::uint8_t *bytes, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i) bytes[i] = counter++;
        return true;
    };
    std::int32_t templateNumber = 0, infoNumber = 0;
    for (const auto &[number, entry] : pdf.document.crossRefSectionAt(0).entries)
        if (entry->compressed && dictionaryOf(pdf.document.getObject(number))->get("/Title")) {
            templateNumber = entry->objectStreamNumber;
            infoNumber = number;
        }
    ASSERT_NE(templateNumber, 0);
    pdf.document.beginUpdate();
    auto changed = std::make_shared<PdfDictionary>(*dictionaryOf(pdf.document.getObject(infoNumber)));
    changed->set("/Trapped", std::make_shared<PdfName>("/False"));
    // The last argument names the existing object stream the member came from; the new stream gets
    // a number of its own.
    pdf.document.addObject(indirect(std::make_shared<PdfIndirectReference>(infoNumber, 0), changed), true,
                           templateNumber);
    pdf.document.writeIncrementalUpdate(pdf.out);
    const std::string path = dir.file("u.pdf").string();
    orvalis::test::writeFile(path, pdf.written());
    EXPECT_EQ(qpdfCheck(path), "clean");
    const std::string shown = runChecked({"qpdf", "--show-object=" + std::to_string(infoNumber), path});
    // Seeing both the old title and the new key in plain text shows that qpdf derived the same key
    // and deciphered the whole member.
    EXPECT_NE(shown.find("/Title (Small) /Trapped /False"), std::string::npos) << shown;
}

}  // namespace
