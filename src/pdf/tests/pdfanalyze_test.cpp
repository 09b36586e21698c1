// The analysis of a document to be signed (the /AcroForm in each of its
// forms, the target page of a visible signature, its rectangle on the page)
// and the enumeration of the signature fields a form holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/tests/pdfbuild_fixture.h"
#include "src/pdf/tests/pdfupdate_fixture.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace pdftest;

namespace {

// Loads a document and analyses it in the constructor, so a failure of either step leaves as an
// exception and no half-analysed object exists. `bytes` must stay declared before `in`: members
// are initialised in declaration order, and `in` is built from the address and size of `bytes`.
struct Analysed {
    explicit Analysed(const std::string &text, PdfSigAppCtx *context = nullptr)
        : bytes(text), in(bytes.data(), static_cast<std::int32_t>(bytes.size()), false), signer(nullptr) {
        document.load(in);
        // The page list is the signer's own member, so a test can read signer.pages afterwards.
        // With no context the analysis runs without a requested page or rectangle.
        signer.analyzeDocument(document, *document.crossRefSectionAt(0).trailer, analysis, signer.pages, context);
    }
    std::string bytes;
    MemFile in;
    PdfDocument document;
    PdfSigner signer;
    PdfDocAnalysis analysis;
};

// The code or message of the analysis' PdfFmtException ("fmt" when it has
// neither); "" when it passes.
std::string analysisFailure(const std::string &text, PdfSigAppCtx *context = nullptr) {
    // Constructing the object is the whole test. Loading happens inside the try as well, so a
    // PdfFmtException from the parser is reported the same way as one from the analysis.
    try {
        Analysed analysed(text, context);
        return "";
    } catch (const PdfFmtException &e) {
        // A nonzero code wins over the message, which is why the tables below expect "178" or
        // "179" for some failures and a sentence for others.
        if (e.code) return std::to_string(e.code);
        return *e.what() ? e.what() : "fmt";
    }
}

// Builds a context that counts as visible: one image byte is enough together with a positive width
// and height. The byte is no picture, so this context suits the analysis but not a rendering test.
PdfSigAppCtx visibleContext(std::int32_t page, double x, double y, double width, double height) {
    PdfSigAppCtx context;
    const std::uint8_t jpeg = 0xFF;
    context.image.Write(1, &jpeg);
    context.pageNumber = page;
    context.x = x;
    context.y = y;
    context.width = width;
    context.height = height;
    return context;
}

TEST(PdfAnalysis, InteractiveFormInEachForm) {
    orvalis::test::TempDir dir;
    // The form is object 10, reached by reference from the catalog. The same bytes serve the plain
    // indirect case and, once repacked by qpdf, the compressed one.
    const std::string indirect = pagesDocument(1, "/AcroForm 10 0 R", {{10, "<</Fields[]>>"}});
    // qpdf moves the catalog and the form into an object stream.
    orvalis::test::writeFile(dir.file("plain.pdf"), indirect);
    orvalis::test::runChecked({"qpdf", "--object-streams=generate", dir.file("plain.pdf").string(),
                               dir.file("packed.pdf").string()});
    const auto packedBytes = orvalis::test::readFileBytes(dir.file("packed.pdf"));
    const std::string packed(packedBytes.begin(), packedBytes.end());

    {
        Analysed absent(pagesDocument(1));
        EXPECT_FALSE(absent.analysis.acroForm);
        EXPECT_FALSE(absent.analysis.acroFormIndirect);
        EXPECT_FALSE(absent.analysis.encryptStrings);
        EXPECT_TRUE(absent.analysis.rootObject);
    }
    {
        // A form written directly in the catalog is found, but has no object of its own, so both
        // the indirect flag and the reference stay unset.
        Analysed inlined(pagesDocument(1, "/AcroForm<</Fields[]/SigFlags 1>>"));
        ASSERT_TRUE(inlined.analysis.acroForm);
        EXPECT_TRUE(inlined.analysis.acroForm->get("/SigFlags"));
        EXPECT_FALSE(inlined.analysis.acroFormIndirect);
        EXPECT_FALSE(inlined.analysis.acroFormRef);
    }
    {
        Analysed referenced(indirect);
        ASSERT_TRUE(referenced.analysis.acroForm);
        EXPECT_TRUE(referenced.analysis.acroFormIndirect);
        EXPECT_FALSE(referenced.analysis.acroFormCompressed);
        ASSERT_TRUE(referenced.analysis.acroFormRef);
        EXPECT_EQ(referenced.analysis.acroFormRef->objectNumber(), 10);
    }
    {
        Analysed compressed(packed);
        const auto xref = qpdfXref(dir.file("packed.pdf").string());
        // qpdf's own cross-reference listing is the independent witness here, looked up by the
        // object number the analysis found, because qpdf may renumber objects when it repacks.
        const std::string formEntry = xref.at(compressed.analysis.acroFormRef->objectNumber()).second;
        ASSERT_EQ(formEntry.substr(0, 2), "c ");
        EXPECT_TRUE(compressed.analysis.acroFormCompressed);
        EXPECT_FALSE(compressed.analysis.encryptStrings);
        // The entry has the shape "c <stream> <index>". Taking the text from position 2 up to the
        // next space gives the number of the containing stream: "c 5 1" would give "5".
        EXPECT_EQ(std::to_string(compressed.analysis.acroFormStreamNumber), formEntry.substr(2, formEntry.find(' ', 2) - 2));
        // The catalog came out of the object stream: no indirect object holds it.
        EXPECT_FALSE(compressed.analysis.rootObject);
        EXPECT_TRUE(compressed.analysis.catalog);
    }
    // A name is neither a dictionary nor a reference to one, so the entry is an error and is not
    // treated as an absent form.
    EXPECT_EQ(analysisFailure(pagesDocument(1, "/AcroForm/Name")), "Analiza dokumentu PDF. Błąd pobrania słownika AcroForm");
}

TEST(PdfAnalysis, StructureFailures) {
    const struct {
        std::string document;
        const char *failure;
    } rows[] = {
        {buildDocument({{1, "<</Type/Catalog>>"}}), "Analiza dokumentu PDF. Błąd pobrania obiektu /Pages"},
        {buildDocument({{1, "<</Type/Catalog/Pages 2 0 R>>"}, {2, "<</Type/Pages/Count 0>>"}}),
         "Analiza dokumentu PDF. Błąd pobrania obiektu /Kids ze słownika Pages"},
        {buildDocument({{1, "<</Type/Catalog/Pages 2 0 R>>"}, {2, "<</Type/Pages/Kids 3 0 R/Count 0>>"}, {3, "7"}}),
         "Analiza dokumentu PDF. Błąd pobrania obiektu /Kids ze słownika Pages"},
        // The page collection refuses an empty /Kids itself.
        {buildDocument({{1, "<</Type/Catalog/Pages 2 0 R>>"}, {2, "<</Type/Pages/Kids[]/Count 0>>"}}), "fmt"},
        {buildDocument({{1, "<</Type/Catalog/Pages 2 0 R>>"}, {2, "<</Type/Pages/Kids 3 0 R/Count 1>>"},
                        {3, "[4 0 R]"}, {4, "<</Type/Page/Parent 2 0 R>>"}}),
         ""},
    };
    // The last row passes because /Kids may be a reference to an array. The third row differs in
    // that its reference leads to the integer 7, which is refused with the same message as a
    // missing /Kids.
    for (const auto &row : rows) EXPECT_EQ(analysisFailure(row.document), row.failure) << row.document;

    // A trailer without /Root.
    std::string noRoot = pagesDocument(1);
    noRoot.replace(noRoot.find("/Root 1 0 R"), 11, "");
    EXPECT_EQ(analysisFailure(noRoot), "Analiza dokumentu PDF. Brak /Root w słowniku Trailer");
}

TEST(PdfAnalysis, TargetPageAndRectangle) {
    const std::string five = pagesDocument(5);
    {
        // Page 0 in a visible context asks for the last page, and the analysis writes the resolved
        // number back. Pages start at object 3, so page 5 of five is object 3 + 4 = 7.
        PdfSigAppCtx last = visibleContext(0, 10, 10, 100, 40);
        Analysed analysed(five, &last);
        EXPECT_EQ(last.pageNumber, 5);
        EXPECT_EQ(analysed.analysis.pageRef->objectNumber(), 7);
        EXPECT_EQ(analysed.signer.pages.size(), 5U);
    }
    {
        // An invisible context (no image) keeps page 0 and signs on the first page.
        PdfSigAppCtx invisible;
        invisible.pageNumber = 0;
        // The size is positive, so the missing image alone makes this context invisible.
        invisible.width = 100;
        invisible.height = 40;
        Analysed analysed(five, &invisible);
        EXPECT_EQ(invisible.pageNumber, 0);
        EXPECT_EQ(analysed.analysis.pageRef->objectNumber(), 3);
    }
    // Code 178 is a page number outside 1 to 5, and 179 a rectangle off the 612-point page. The
    // right edge is inclusive: 512 + 100 = 612 passes, 307 + 306 = 613 does not. A rectangle
    // starting at 612 fails too.
    const struct {
        std::int32_t page;
        double x, width;
        const char *failure;
    } rows[] = {
        {6, 10, 100, "178"},   {-1, 10, 100, "178"}, {1, 307, 306, "179"},
        {1, 512, 100, ""},     {1, 612, 10, "179"},  {2, 0, 612, ""},
    };
    for (const auto &row : rows) {
        // Each row needs a fresh context, since the analysis may change the page number and the
        // coordinates it is given.
        PdfSigAppCtx context = visibleContext(row.page, row.x, 10, row.width, 40);
        EXPECT_EQ(analysisFailure(five, &context), row.failure) << row.page << " " << row.x << " " << row.width;
    }

    // The crop box moves the rectangle by its origin and bounds it.
    const std::string cropped = pagesDocument(1, "", {}, "/CropBox[20 30 592 762]");
    // The box is 572 points wide. x = 100 becomes 100 + 20 = 120 and y = 100 becomes 100 + 30 =
    // 130; the right edge is then 120 + 472 = 592, exactly the edge of the box.
    PdfSigAppCtx moved = visibleContext(1, 100, 100, 472, 40);
    EXPECT_EQ(analysisFailure(cropped, &moved), "");
    EXPECT_DOUBLE_EQ(moved.x, 120);
    EXPECT_DOUBLE_EQ(moved.y, 130);
    // One point wider ends at 593, past the box but still inside the 612-point media box, so this
    // shows that the crop box is the one that counts.
    PdfSigAppCtx wide = visibleContext(1, 100, 100, 473, 40);
    EXPECT_EQ(analysisFailure(cropped, &wide), "179");

    std::string noMediaBox = pagesDocument(1);
    // The key is overwritten with as many spaces as it had characters, so the file keeps its
    // length and the offsets in its cross-reference table stay true.
    noMediaBox.replace(noMediaBox.find("/MediaBox[0 0 612 792]"), 22, std::string(22, ' '));
    PdfSigAppCtx onPage = visibleContext(1, 1, 1, 1, 1);
    EXPECT_EQ(analysisFailure(noMediaBox, &onPage), "Analiza dokumentu PDF. Brak klucza /MediaBox dla wybranej strony");
}

// Position and size go in as fractions of the page as it is seen and come out as points on the
// unrotated 612 by 792 page. At 90 degrees the sides swap: width 0.1 * 612 = 61.2, height 0.3 *
// 792 = 237.6, x = 612 - 61.2 - 61.2 = 489.6 and y = 0.5 * 792 = 396. 450 counts as 90, while -90
// gives the unrotated result.
TEST(PdfAnalysis, PageCoordinatesByRotation) {
    const struct {
        const char *rotate;
        double x, y, width, height;
    } rows[] = {
        {"", 306, 79.2, 183.6, 79.2},        {"/Rotate 90", 489.6, 396, 61.2, 237.6},
        {"/Rotate 450", 489.6, 396, 61.2, 237.6}, {"/Rotate -90", 306, 79.2, 183.6, 79.2},
        {"/Rotate 180", 122.4, 633.6, 183.6, 79.2}, {"/Rotate 270", 61.2, 158.4, 61.2, 237.6},
    };
    for (const auto &row : rows) {
        Analysed analysed(pagesDocument(1, "", {}, row.rotate));
        PdfSigAppCtx context;
        context.x = 0.5;
        context.y = 0.1;
        context.width = 0.3;
        context.height = 0.1;
        // The conversion reads and rewrites the context through the signer's pointer, so it must
        // be set before the call. The analysis above ran without a context and has not touched
        // these values.
        analysed.signer.appCtx = &context;
        analysed.signer.toPageCoordinates(analysed.document, analysed.analysis);
        EXPECT_NEAR(context.x, row.x, 1e-9) << row.rotate;
        EXPECT_NEAR(context.y, row.y, 1e-9) << row.rotate;
        EXPECT_NEAR(context.width, row.width, 1e-9) << row.rotate;
        EXPECT_NEAR(context.height, row.height, 1e-9) << row.rotate;
    }
    // A height above 1 is taken as points and comes back unchanged on an unrotated page.
    Analysed analysed(pagesDocument(1));
    PdfSigAppCtx points;
    points.x = 100;
    points.y = 200;
    points.width = 150;
    points.height = 72;
    analysed.signer.appCtx = &points;
    analysed.signer.toPageCoordinates(analysed.document, analysed.analysis);
    EXPECT_NEAR(points.x, 100, 1e-9);
    EXPECT_NEAR(points.y, 200, 1e-9);
    EXPECT_NEAR(points.width, 150, 1e-9);
    EXPECT_NEAR(points.height, 72, 1e-9);
}

TEST(PdfFieldEnumeration, SignatureFieldsInFormOrder) {
    // 20, 21: signatures; 22: a document timestamp by /Type alone; 23: its
    // /Kids lead back to 20 and on to 24, a lower-case /sig; 25: a direct
    // /V; 26: /ETSI.RFC3161 without /Type; 27: an unknown /SubFilter; 28:
    // a signature reached through 23's /Kids.
    const std::map<int, std::string> objects = {
        {10, "<</Fields[20 0 R 21 0 R 22 0 R 23 0 R 25 0 R 26 0 R 27 0 R 20 0 R]>>"},
        {20, "<</FT/Sig/V 30 0 R>>"},
        {21, "<</FT/Sig/V 31 0 R>>"},
        {22, "<</FT/Sig/V 32 0 R>>"},
        {23, "<</Kids[20 0 R 24 0 R 28 0 R 23 0 R]>>"},
        {24, "<</FT/sig/V 30 0 R>>"},
        {25, "<</FT/Sig/V<</Type/Sig>>>>"},
        {26, "<</FT/Sig/V 33 0 R>>"},
        {27, "<</FT/Sig/V 34 0 R>>"},
        {28, "<</FT/Sig/V 35 0 R>>"},
        {30, "<</Type/Sig/SubFilter/ETSI.CAdES.detached>>"},
        {31, "<</Type/Sig/SubFilter/etsi.cades.detached>>"},
        {32, "<</Type/DOCTIMESTAMP/SubFilter/Other>>"},
        {33, "<</Type/Sig/SubFilter/ETSI.RFC3161>>"},
        {34, "<</Type/Sig/SubFilter/x.y>>"},
        {35, "<</Filter/Adobe.PPKLite>>"},
    };
    // Four entries are expected, from fields 20, 21, 22 and 28. Field 20 is listed twice in
    // /Fields and once more under 23, yet counts once, and 23 names itself among its /Kids, so the
    // walk has to end on a cycle. 25, 26 and 27 give no entry.
    Analysed analysed(pagesDocument(1, "/AcroForm 10 0 R", objects));
    std::vector<PdfSignatureEntry> entries;
    analysed.signer.collectSignatures(analysed.document, *analysed.document.crossRefSectionAt(0).trailer, entries,
                                      nullptr, false);
    ASSERT_EQ(entries.size(), 4U);
    const auto subFilter = [](const PdfSignatureEntry &entry) {
        // "-" marks a missing /SubFilter. The signature dictionary 35 has none and is still
        // collected, unlike 34 with its unknown one.
        const auto name = pdfCast<PdfName>(entry.dictionary->get("/SubFilter"));
        return name ? name->text() : std::string("-");
    };
    EXPECT_EQ(subFilter(entries[0]), "/ETSI.CAdES.detached");
    EXPECT_EQ(subFilter(entries[1]), "/etsi.cades.detached");
    // Dictionary 32 is recognised by its /Type although that is in capitals and its /SubFilter is
    // /Other.
    EXPECT_TRUE(entries[2].isDocTimeStamp);
    EXPECT_EQ(subFilter(entries[3]), "-");
    EXPECT_FALSE(entries[0].isDocTimeStamp || entries[1].isDocTimeStamp || entries[3].isDocTimeStamp);

    // No form at all, an empty inline /Fields, and /Fields as a reference to an empty array must
    // each give an empty list without throwing. Object 11 is present in all three documents but
    // used only by the last.
    for (const std::string &form : {std::string(), std::string("/AcroForm<</Fields[]>>"),
                                    std::string("/AcroForm<</Fields 11 0 R>>")}) {
        Analysed empty(pagesDocument(1, form, {{11, "[]"}}));
        std::vector<PdfSignatureEntry> none;
        empty.signer.collectSignatures(empty.document, *empty.document.crossRefSectionAt(0).trailer, none, nullptr,
                                       false);
        EXPECT_TRUE(none.empty()) << form;
    }
}

}  // namespace
