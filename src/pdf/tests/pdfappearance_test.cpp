// Signature appearances: the visible-signature context, the form nest and
// its content streams (rotations, truncated boxes), the invisible form, the
// picture in plain and AES-encrypted documents, page-content mode with its
// font import, and what pdftoppm renders of a widget on rotated, cropped
// pages.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "src/pdf/pdfappearance.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/tests/pdfupdate_fixture.h"

namespace {

using namespace pdftest;
using orvalis::test::runChecked;

// Cross-reference rows have a fixed width, so the offset is padded with zeros to ten digits: 17
// becomes "0000000017".
std::string pad10(std::size_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%010zu", value);
    return buffer;
}

// A document of the given objects (numbers from 1, the catalog first) with
// one classic table.
std::string documentOf(const std::vector<std::string> &bodies) {
    std::string bytes = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the first digit of "N
        // 0 obj", where the table must lead. The body at index i becomes object i + 1, so
        // references inside the bodies have to be written with that shift in mind.
        offsets.push_back(bytes.size());
        bytes += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t table = bytes.size();
    // The count is one more than the number of bodies because entry 0, the head of the free list,
    // is part of the table. /Size below follows the same rule.
    bytes += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    // Ten digits, a space, five digits, a space, the letter and a two-byte line end (space and
    // newline) make the 20 bytes a classic table row must have.
    for (const auto offset : offsets) bytes += pad10(offset) + " 00000 n \n";
    bytes += "trailer\n<</Size " + std::to_string(bodies.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
             std::to_string(table) + "\n%%EOF\n";
    return bytes;
}

std::string streamBody(const std::string &data, const std::string &extra = std::string()) {
    // /Length counts the data alone, not the newline before endstream. `extra` follows the number
    // directly, so it must be empty or begin with a delimiter such as a slash.
    return "<</Length " + std::to_string(data.size()) + extra + ">>\nstream\n" + data + "\nendstream";
}

// One page (object 3) whose content (object 4) is `content`.
std::string onePage(const std::string &pageKeys, const std::string &content) {
    // `pageKeys` is spliced in right after "2 0 R", so it too must be empty or start with a slash.
    return documentOf({"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                       "<</Type/Page/Parent 2 0 R" + pageKeys + "/Contents 4 0 R>>", streamBody(content)});
}

std::string serialised(PdfObject &object) {
    MemFile out;
    object.write(out);
    return std::string(reinterpret_cast<const char *>(out.GetPointer(0)), static_cast<std::size_t>(out.GetSize()));
}

// Takes either an indirect object, which it unwraps, or a bare value. The result is null when what
// it finds is not a dictionary, so callers check it before use.
std::shared_ptr<PdfDictionary> valueOf(const PdfObjectPtr &object) {
    const auto wrapper = pdfCast<PdfIndirectObject>(object);
    return pdfCast<PdfDictionary>(wrapper ? wrapper->value() : object);
}

// The update's object `number`.
std::shared_ptr<PdfDictionary> added(PdfDocument &document, std::int32_t number) {
    // Once the update has begun, section 0 is the update's own section. Objects of the base
    // document are therefore not found here unless the update has added them again.
    const auto &entries = document.crossRefSectionAt(0).entries;
    const auto found = entries.find(number);
    return found == entries.end() ? nullptr : valueOf(found->second->object);
}

std::string inflated(PdfDictionary &form) {
    std::string out;
    // Works on unencrypted streams only. In an encrypted document the data has to be deciphered
    // first, as the AES test does by hand.
    flateDecode(form.stream()->data().data(), form.stream()->data().size(), out);
    return out;
}

std::int32_t referenced(const PdfDictionary &dictionary, const std::string &key) {
    // -1 covers a missing key as well as a value that is not a reference. No object has that
    // number, so a comparison fails cleanly instead of crashing.
    const auto reference = pdfCast<PdfIndirectReference>(dictionary.get(key));
    return reference ? reference->objectNumber() : -1;
}

std::shared_ptr<PdfDictionary> sub(const PdfDictionary &dictionary, const std::string &key) {
    // References are not followed: a dictionary that sits in an object of its own gives null here
    // and has to be fetched with added().
    return pdfCast<PdfDictionary>(dictionary.get(key));
}

void setImage(PdfSigAppCtx &context, const std::string &bytes) {
    // Write adds to what the buffer holds, so it is cleared first; a second call then replaces the
    // picture.
    context.image.Clear();
    context.image.Write(static_cast<std::int32_t>(bytes.size()), bytes.data());
}

// A signer with a visible context on a loaded document in update.
struct Visible {
    // `prepare` runs on the loaded document before the update begins.
    explicit Visible(const std::string &pdf, const std::function<void(PdfDocument &)> &prepare = {}) : file(pdf) {
        // The signer keeps a pointer to a member of this same struct, so a Visible must stay where
        // it was built: a copy's signer would still point at the first one's context.
        signer.appCtx = &context;
        if (prepare) prepare(file.document);
        file.document.beginUpdate();
    }
    // The outer form, built as the widget builder does.
    std::shared_ptr<PdfDictionary> build(bool encrypt = false) {
        // The number is reserved before anything is built. This makes the outer form the lowest of
        // the nest, with the inner objects following from n + 1, and gives the builder the number
        // under which to encipher the stream.
        outer = file.document.newReference();
        auto form = signer.buildAppearance(file.document, encrypt, outer->objectNumber(), outer->generation());
        file.document.addObject(indirect(outer, form));
        return form;
    }
    Opened file;
    PdfSigner signer{nullptr};
    PdfSigAppCtx context;
    std::shared_ptr<PdfIndirectReference> outer;
};

// The explicit length carries the string past the zero byte in its middle, where a plain literal
// would end, and is the /Length the image object is later checked for. The builder stores these
// bytes as they are, so they need not form a real picture.
const std::string kJpegStandIn = std::string("\xFF\xD8\xFF\xE0 JFIF \x00\x01 stand-in \xFF\xD9", 22);

TEST(PdfSigAppCtx, VisibilityCopyAndMove) {
    struct Case {
        std::string image;
        bool pageContent;
        double width, height;
        bool visible;
    };
    // Two things are needed: something to draw, which is an image or page-content mode, and a
    // width and height that are both above zero. The third and fourth rows meet both; each of the
    // others lacks one.
    const std::vector<Case> cases = {
        {"", false, 0, 0, false},    {"x", false, 100, 0, false}, {"x", false, 100, 40, true},
        {"", true, 100, 40, true},   {"", false, 100, 40, false}, {"x", false, -5, 40, false},
    };
    for (const auto &c : cases) {
        PdfSigAppCtx context;
        setImage(context, c.image);
        context.pageContentMode = c.pageContent;
        context.width = c.width;
        context.height = c.height;
        EXPECT_EQ(context.isVisible(), c.visible) << c.image << " " << c.pageContent << " " << c.width << "x" << c.height;
    }

    PdfSigAppCtx defaults;
    EXPECT_EQ(defaults.pageNumber, 1);
    EXPECT_EQ(defaults.formReference.objectNumber(), 0);
    EXPECT_FALSE(defaults.analysis.catalog);

    PdfSigAppCtx source;
    setImage(source, "abc");
    source.digest = {1, 2, 3};
    source.sourceDocument = std::make_shared<PdfDocument>();
    source.width = 10;
    source.formReference = PdfIndirectReference(7, 0);
    // The image and the digest are copied in depth, so changing the copy leaves the source alone.
    // The loaded source document is shared: both contexts hold the same pointer.
    PdfSigAppCtx copy(source);
    setImage(copy, "zz");
    copy.digest[0] = 9;
    EXPECT_EQ(std::string(reinterpret_cast<char *>(source.image.GetPointer(0)), 3), "abc");
    EXPECT_EQ(source.digest[0], 1);
    EXPECT_EQ(copy.sourceDocument, source.sourceDocument);
    EXPECT_EQ(copy.formReference.objectNumber(), 7);

    std::vector<PdfSigAppCtx> tasks;
    // After the move the source has an empty image and digest and no document, so it cannot be
    // mistaken for a context still ready to sign.
    tasks.push_back(std::move(source));
    EXPECT_EQ(source.image.GetSize(), 0);
    EXPECT_TRUE(source.digest.empty());
    EXPECT_FALSE(source.sourceDocument);
    // The argument is an element of the vector that is growing. The standard library allows this,
    // and the loop below checks that the contents survive both the copy and the change of storage.
    tasks.emplace_back(tasks[0]);
    tasks.emplace_back(tasks[1]);  // the vector moves the first two
    for (auto &task : tasks) {
        ASSERT_EQ(task.image.GetSize(), 3);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(task.image.GetPointer(0)), 3), "abc");
        EXPECT_EQ(task.digest, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ(task.width, 10);
    }
}

TEST(PdfAppearance, OuterFormTurnsForRotatedPages) {
    struct Case {
        std::int32_t rotation;
        double width, height;
        std::string turn;
    };
    // A quarter turn has to fit the inner form, width by height, into swapped sides, so it is
    // stretched first. For 80 by 200.5 at 90 degrees, x scales by 200.5 / 80 = 2.50625 and y by 80
    // / 200.5 = 0.399002; the shift by -80 and the turn then bring it back to 0..80 by 0..200.5.
    // 180 degrees needs only the shift by the full size. 45 and -90 give no turn, and 450 acts as
    // 90.
    const std::vector<Case> cases = {
        {0, 100, 40, ""},
        {360, 100, 40, ""},
        {45, 100, 40, ""},
        {-90, 100, 40, ""},
        {180, 100, 40, "-1 0 0 -1 0 0 cm\n1 0 0 1 -100 -40 cm\n"},
        {90, 80, 200.5, "0 1 -1 0 0 0 cm\n1 0 0 1 0 -80 cm\n2.50625 0 0 0.399002 0 0 cm\n"},
        {450, 80, 200.5, "0 1 -1 0 0 0 cm\n1 0 0 1 0 -80 cm\n2.50625 0 0 0.399002 0 0 cm\n"},
        {270, 40, 100, "0 -1 1 0 0 0 cm\n1 0 0 1 -100 0 cm\n2.5 0 0 0.4 0 0 cm\n"},
        {90, 1000000, 0.5, "0 1 -1 0 0 0 cm\n1 0 0 1 0 -1e+06 cm\n5e-07 0 0 2e+06 0 0 cm\n"},
    };
    for (const auto &c : cases) {
        Visible visible(smallDocument(XrefForm::Table));
        setImage(visible.context, kJpegStandIn);
        visible.context.rotation = c.rotation;
        visible.context.width = c.width;
        visible.context.height = c.height;
        auto outer = visible.build();
        EXPECT_EQ(inflated(*outer), "q\n1 0 0 1 0 0 cm\n" + c.turn + "/FRM Do\nQ\n") << c.rotation;
    }
}

TEST(PdfAppearance, VisibleNestOfFiveObjects) {
    Visible visible(smallDocument(XrefForm::Table));
    setImage(visible.context, kJpegStandIn);
    // The fractions are deliberate: the /BBox entries are cut to 200 and 50, while the matrix that
    // scales the picture keeps 200.9 and 50.2.
    visible.context.width = 200.9;
    visible.context.height = 50.2;
    visible.context.imageWidth = 402;
    visible.context.imageHeight = 100;
    auto outer = visible.build();
    const std::int32_t n = visible.outer->objectNumber();
    PdfDocument &document = visible.file.document;
    EXPECT_EQ(document.crossRefSectionAt(0).entries.size(), 5u);
    // The context remembers the /FRM form at n + 1, not the outer form at n.
    EXPECT_EQ(visible.context.formReference.objectNumber(), n + 1);

    // Only the dictionary is compared, cut off before the stream keyword. The compressed size is
    // read from the stream itself, so the test does not depend on how well the data was deflated.
    // Keys are written in sorted order, which makes a comparison of whole strings possible.
    EXPECT_EQ(serialised(*outer).substr(0, serialised(*outer).find("\nstream")),
              "<</BBox [0 0 200 50]/Filter /FlateDecode/FormType 1/Length " +
                  std::to_string(outer->stream()->data().size()) + "/Matrix [1 0 0 1 0 0]/Resources <</XObject <</FRM " +
                  std::to_string(n + 1) + " 0 R>>>>/Subtype /Form/Type /XObject>>");

    const auto frm = added(document, n + 1);
    ASSERT_TRUE(frm);
    // The /FRM form draws two layers in order, first /n0 and then /n2, each between q and Q so
    // that neither changes the graphics state of the other.
    EXPECT_EQ(inflated(*frm), "q\n1 0 0 1 0 0 cm\n/n0 Do\nQ\nq\n1 0 0 1 0 0 cm\n/n2 Do\nQ\n");
    EXPECT_EQ(serialised(*frm->get("/BBox")), "[0 0 200 50]");
    const auto frmResources = sub(*frm, "/Resources");
    EXPECT_EQ(serialised(*frmResources->get("/ProcSet")), "[/PDF /Text /ImageB /ImageC /ImageI]");
    EXPECT_EQ(referenced(*sub(*frmResources, "/XObject"), "/n0"), n + 2);
    EXPECT_EQ(referenced(*sub(*frmResources, "/XObject"), "/n2"), n + 3);

    const auto n0 = added(document, n + 2);
    ASSERT_TRUE(n0);
    // The blank layer holds nothing but a PDF comment, so it paints nothing; its box stays 100 by
    // 100 whatever the widget's size.
    EXPECT_EQ(inflated(*n0), "% DSBlank\n");
    EXPECT_EQ(serialised(*n0->get("/BBox")), "[0 0 100 100]");
    EXPECT_TRUE(sub(*n0, "/Resources")->get("/ProcSet"));

    const auto n2 = added(document, n + 3);
    ASSERT_TRUE(n2);
    // An image fills the unit square in PDF, so the matrix alone gives it its size on the page.
    EXPECT_EQ(inflated(*n2), "q\n200.9 0 0 50.2 0 0 cm\n/img0 Do\nQ\n");
    EXPECT_EQ(serialised(*n2->get("/BBox")), "[0 0 200 50]");
    EXPECT_EQ(referenced(*sub(*sub(*n2, "/Resources"), "/XObject"), "/img0"), n + 4);

    const auto image = added(document, n + 4);
    ASSERT_TRUE(image);
    const std::string text = serialised(*image);
    // /Width and /Height are the pixel counts from the context, 402 and 100, and have no link to
    // the widget's size in points.
    EXPECT_EQ(text, "<</BitsPerComponent 8/ColorSpace /DeviceRGB/Filter /DCTDecode/Height 100/Length 22"
                    "/Subtype /Image/Type /XObject/Width 402>>\nstream\n" +
                        kJpegStandIn + "\nendstream");
}

// The small document encrypted by qpdf with AES-128 and the empty password.
std::string aesDocument() {
    orvalis::test::TempDir dir;
    orvalis::test::writeFile(dir.file("in.pdf"), smallDocument(XrefForm::Table));
    runChecked({"qpdf", "--encrypt", "", "", "128", "--use-aes=y", "--", dir.file("in.pdf").string(),
                dir.file("enc.pdf").string()});
    const orvalis::test::Bytes raw = orvalis::test::readFileBytes(dir.file("enc.pdf"));
    return std::string(raw.begin(), raw.end());
}

void openEncrypted(PdfDocument &document) {
    // This must run before beginUpdate, while section 0 is still the one loaded from the file,
    // whose trailer names the encryption. Visible calls it at that moment through `prepare`.
    document.loadEncryption(*document.crossRefSectionAt(0).trailer);
    // A counter instead of real randomness makes each run produce the same bytes: 0, 1, 2 and so
    // on, wrapping after 255. The lambda is mutable because the counter lives inside it and has to
    // advance between calls.
    document.randomSource = [counter = std::uint8_t{0}](std::uint8_t *bytes, std::size_t length) mutable {
        for (std::size_t i = 0; i < length; ++i) bytes[i] = counter++;
        return true;
    };
}

TEST(PdfAppearance, InvisibleFormPlainAndAesEncrypted) {
    // The length is given because the bytes contain zeros, at which a plain literal would stop.
    const std::string kEmpty("\x78\x9C\x03\x00\x00\x00\x00\x01", 8);
    {
        Opened pdf(smallDocument(XrefForm::Table));
        PdfSigner signer(nullptr);
        // The 9 and 0 are an object number and generation. They matter only for enciphering, so
        // they leave no trace in this plain form.
        auto form = signer.buildEmptyAppearance(pdf.document, false, 9, 0);
        EXPECT_EQ(serialised(*form), "<</BBox [0 0 0 0]/Filter /FlateDecode/FormType 1/Length 8/Matrix [1 0 0 1 0 0]"
                                     "/Resources <</ProcSet [/PDF /Text /ImageB /ImageC /ImageI]>>"
                                     "/Subtype /Form/Type /XObject>>\nstream\n" +
                                         kEmpty + "\nendstream");
    }
    Visible visible(aesDocument(), openEncrypted);
    PdfDocument &document = visible.file.document;

    auto empty = visible.signer.buildEmptyAppearance(document, true, 9, 0);
    // AES output is a 16-byte initialisation vector followed by whole blocks: the 8 bytes are
    // padded to 16, and 16 + 16 = 32. /Length must state this stored size, not the 8 bytes before
    // enciphering.
    EXPECT_EQ(empty->stream()->data().size(), 32u);
    EXPECT_NE(serialised(*empty).find("/Length 32/"), std::string::npos);
    std::string plain;
    // The object number and generation go into the key, so deciphering needs the same 9 and 0 the
    // form was built with.
    ASSERT_TRUE(decryptObjectData(document, empty->stream()->data().data(), 32, plain, 9, 0));
    EXPECT_EQ(plain, kEmpty);

    setImage(visible.context, kJpegStandIn);
    visible.context.width = 60;
    visible.context.height = 30;
    auto outer = visible.build(true);
    const std::int32_t n = visible.outer->objectNumber();
    // Each object is enciphered under its own number.
    for (std::int32_t number = n; number <= n + 4; ++number) {
        const auto form = number == n ? outer : added(document, number);
        ASSERT_TRUE(form);
        const std::string &stored = form->stream()->data();
        ASSERT_TRUE(decryptObjectData(document, stored.data(), stored.size(), plain, number, 0)) << number;
        // The picture is stored as given, so its deciphered bytes can be compared directly. The
        // other four objects hold deflated content and must be inflated after deciphering, the
        // reverse of the order in which they were made.
        if (number == n + 4) {
            EXPECT_EQ(plain, kJpegStandIn);
        } else {
            std::string content;
            flateDecode(plain.data(), plain.size(), content);
            // The blank layer at n + 2 is known by its comment; the other three forms each draw
            // something with Do.
            EXPECT_NE(content.find(number == n + 2 ? "DSBlank" : " Do"), std::string::npos) << number;
        }
    }
}

// The source of page-content mode: a 400 by 200 page whose font graph has a
// cycle (the descriptor points back at the font).
std::string sourceDocument(const std::string &contentsEntry, const std::string &extraObjects = std::string()) {
    std::string content = "BT /F1 24 Tf 10 10 Td (Source) Tj ET";
    std::string deflated;
    flateEncode(content, deflated);
    std::vector<std::string> bodies = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 400 200]/Resources<</Font<</F1 6 0 R>>>>" + contentsEntry + ">>",
        "<</Length 5 0 R/Filter/FlateDecode>>\nstream\n" + deflated + "\nendstream",
        std::to_string(deflated.size()),
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FontDescriptor 7 0 R/Widths[8 0 R 500]>>",
        "<</Type/FontDescriptor/FontName/Helvetica/Font 6 0 R/FontFile 9 0 R/Comment(Helvetica \\(copy\\))>>",
        "278",
        streamBody("font program bytes"),
    };
    // The extra body becomes object 10, after the nine above, which is the number the failure
    // cases use in /Contents.
    if (!extraObjects.empty()) bodies.push_back(extraObjects);
    return documentOf(bodies);
}

struct PageContent : Visible {
    explicit PageContent(const std::string &source, const std::string &target = smallDocument(XrefForm::Table),
                         const std::function<void(PdfDocument &)> &prepare = {})
        : Visible(target, prepare), sourceBytes(source),
          sourceFile(sourceBytes.data(), static_cast<std::int32_t>(sourceBytes.size()), false) {
        // The base class has already opened the target and begun its update when this runs, so the
        // source is loaded as a second, separate document.
        context.sourceDocument = std::make_shared<PdfDocument>();
        context.sourceDocument->load(sourceFile);
        // The page dictionary is object 3 of the source and is put into the context by hand, since
        // no analysis runs in these tests.
        context.analysis.pageDict = context.sourceDocument->getDictionary(3);
        context.pageContentMode = true;
        context.width = 100;
        context.height = 100;
        // In this mode the image size carries the size of the source page, 400 by 200 as in its
        // /MediaBox, and the fit into the widget is worked out from it.
        context.imageWidth = 400;
        context.imageHeight = 200;
    }
    // These two must keep their order: the file is built from the address of the bytes, and
    // members are initialised as declared.
    std::string sourceBytes;
    MemFile sourceFile;
};

TEST(PdfAppearance, PageContentModeFitsThePageAndImportsItsFonts) {
    PageContent visible(sourceDocument("/Contents 4 0 R"));
    visible.build();
    const std::int32_t n = visible.outer->objectNumber();
    PdfDocument &document = visible.file.document;
    // Five forms and the font, its descriptor, widths and font program once.
    EXPECT_EQ(document.crossRefSectionAt(0).entries.size(), 9u);

    const auto n2 = added(document, n + 3);
    ASSERT_TRUE(n2);
    // The page keeps its proportions: the smaller of 100 / 400 = 0.25 and 100 / 200 = 0.5 is used.
    // It then covers 100 by 50, and half of the 50 points left over, 25, centres it vertically.
    // The box stays in the source page's units because the matrix does the scaling.
    EXPECT_EQ(serialised(*n2->get("/Matrix")), "[0.250 0.000 0.000 0.250 0.000 25.000]");
    EXPECT_EQ(serialised(*n2->get("/BBox")), "[0 0 400 200]");
    EXPECT_EQ(serialised(*n2->get("/Filter")), "[/FlateDecode]");
    EXPECT_EQ(serialised(*n2->get("/Name")), "/FRM");
    EXPECT_EQ(serialised(*n2->get("/Group")), "<</CS /DeviceRGB/I true/S /Transparency/Type /Group>>");
    // The source gives /Length as a reference to object 5, so matching content also shows that the
    // reference was resolved.
    EXPECT_EQ(inflated(*n2), "BT /F1 24 Tf 10 10 Td (Source) Tj ET");
    const auto resources = sub(*n2, "/Resources");
    EXPECT_FALSE(resources->get("/ProcSet"));
    EXPECT_EQ(serialised(*resources->get("/ExtGState")), "<</a0 <</CA 1/ca 1>>>>");
    EXPECT_EQ(referenced(*sub(*resources, "/XObject"), "/img0"), n + 4);
    // This compares pointers: the form holds the very dictionary the signer keeps in pageFonts,
    // not an equal copy.
    EXPECT_EQ(resources->get("/Font"), visible.signer.pageFonts);

    const auto img0 = added(document, n + 4);
    EXPECT_EQ(serialised(*img0->get("/Subtype")), "/Form");
    EXPECT_FALSE(img0->get("/BBox"));
    EXPECT_EQ(inflated(*img0), "BT /F1 24 Tf 10 10 Td (Source) Tj ET");
    EXPECT_FALSE(sub(*added(document, n + 1), "/Resources")->get("/ProcSet"));
    EXPECT_TRUE(sub(*added(document, n + 2), "/Resources")->entries.empty());

    // The font graph: every reference names a new object of the update; the
    // cycle back to the font reuses its copy.
    const std::int32_t font = referenced(*visible.signer.pageFonts, "/F1");
    ASSERT_GT(font, n + 4);
    const auto fontCopy = added(document, font);
    ASSERT_TRUE(fontCopy);
    const std::int32_t descriptor = referenced(*fontCopy, "/FontDescriptor");
    const auto descriptorCopy = added(document, descriptor);
    ASSERT_TRUE(descriptorCopy);
    // The import has to remember which objects it has copied. Otherwise font and descriptor would
    // lead to each other without end, or the descriptor would point at a second copy of the font.
    EXPECT_EQ(referenced(*descriptorCopy, "/Font"), font);
    const auto program = added(document, referenced(*descriptorCopy, "/FontFile"));
    ASSERT_TRUE(program && program->stream());
    EXPECT_EQ(program->stream()->data(), "font program bytes");
    const auto widths = pdfCast<PdfArray>(fontCopy->get("/Widths"));
    ASSERT_TRUE(widths);
    const auto widthRef = pdfCast<PdfIndirectReference>(widths->at(0));
    ASSERT_TRUE(widthRef);
    EXPECT_GT(widthRef->objectNumber(), n + 4);
    // The width is a bare integer, so added(), which returns dictionaries only, cannot fetch it
    // and the entry is unwrapped here.
    EXPECT_EQ(serialised(*pdfCast<PdfIndirectObject>(document.crossRefSectionAt(0).entries.at(widthRef->objectNumber())->object)->value()), "278");
    // The source document is unchanged.
    EXPECT_EQ(referenced(*visible.context.sourceDocument->getDictionary(7), "/Font"), 6);
}

TEST(PdfAppearance, ImportedFontsAreEncipheredInAnEncryptedDocument) {
    PageContent visible(sourceDocument("/Contents 4 0 R"), aesDocument(), openEncrypted);
    visible.build(true);
    PdfDocument &document = visible.file.document;
    const auto fontCopy = added(document, referenced(*visible.signer.pageFonts, "/F1"));
    ASSERT_TRUE(fontCopy);
    const std::int32_t descriptor = referenced(*fontCopy, "/FontDescriptor");
    const auto descriptorCopy = added(document, descriptor);
    ASSERT_TRUE(descriptorCopy);
    const auto comment = pdfCast<PdfString>(descriptorCopy->get("/Comment"));
    ASSERT_TRUE(comment);
    // The enciphered string is kept as hexadecimal text, so it is turned back into bytes before
    // deciphering.
    const std::string stored = decodeHexString(comment->text());
    std::string plain;
    // A string is enciphered under the number of the object that contains it, here the new
    // descriptor and not the font. The result has plain parentheses, so the escapes of the source
    // were resolved before enciphering.
    ASSERT_TRUE(decryptObjectData(document, stored.data(), stored.size(), plain, descriptor, 0));
    EXPECT_EQ(plain, "Helvetica (copy)");
    const std::int32_t program = referenced(*descriptorCopy, "/FontFile");
    const std::string &data = added(document, program)->stream()->data();
    ASSERT_TRUE(decryptObjectData(document, data.data(), data.size(), plain, program, 0));
    EXPECT_EQ(plain, "font program bytes");
}

std::string failure(const std::string &source) {
    // The fixture is set up outside the try, so a source that cannot even be loaded ends the test
    // with an exception and is not taken for a result of the build.
    PageContent visible(source);
    try {
        visible.build();
    } catch (const PdfFmtException &e) {
        // The code is added after a colon when there is one, so ":233" means code 233 with an
        // empty message.
        return e.what() + (e.code ? ":" + std::to_string(e.code) : std::string());
    }
    return "built";
}

TEST(PdfAppearance, PageContentFailures) {
    const std::string contents = "Analiza dokumentu PDF. Błąd pobrania obiektu /Contents ze słownika Page";
    const std::string length = "Analiza dokumentu PDF. Błąd pobrania obiektu /Length streama";
    // Only a reference to an object with a stream is accepted as /Contents. An array, a missing
    // key, a dictionary without a stream (object 2) and a number that does not exist (77) all end
    // in the same message.
    EXPECT_EQ(failure(sourceDocument("/Contents[4 0 R]")), contents);
    EXPECT_EQ(failure(sourceDocument("")), contents);
    EXPECT_EQ(failure(sourceDocument("/Contents 2 0 R")), contents);
    EXPECT_EQ(failure(sourceDocument("/Contents 77 0 R")), contents);
    // Here the stream is there but its length is unusable: absent, a reference to a dictionary, or
    // a string.
    EXPECT_EQ(failure(sourceDocument("/Contents 10 0 R", "<</Filter/FlateDecode>>\nstream\nx\nendstream")), length);
    EXPECT_EQ(failure(sourceDocument("/Contents 10 0 R", "<</Length 2 0 R>>\nstream\nx\nendstream")), length);
    EXPECT_EQ(failure(sourceDocument("/Contents 10 0 R", "<</Length(1)>>\nstream\nx\nendstream")), length);

    // A chain of references deeper than the import follows.
    std::vector<std::string> bodies = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
                                       "<</Type/Page/Parent 2 0 R/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>",
                                       streamBody("BT ET")};
    // Objects 5 to 404 each point to the next and object 405 ends the chain, which makes 400
    // links. Without a limit on depth, such a chain would use up the stack of a recursive import.
    for (int number = 5; number < 405; ++number) bodies.push_back("<</Next " + std::to_string(number + 1) + " 0 R>>");
    bodies.push_back("<<>>");
    EXPECT_EQ(failure(documentOf(bodies)), ":233");
    // Cutting the list to 54 bodies leaves 50 links, from object 5 to 54. The last of them names
    // object 55, so the empty dictionary added next closes the chain again. The limit therefore
    // lies somewhere between the two lengths.
    bodies.resize(4 + 50);
    bodies.push_back("<<>>");
    EXPECT_EQ(failure(documentOf(bodies)), "built");
}

// --- What a renderer shows ---------------------------------------------------

struct Pixmap {
    int width = 0, height = 0;
    std::string rgb;
};

// At 72 dots per inch one pixel is one point, so widths in the test can be read as page units.
// Smoothing is off to keep edges sharp, and only the crop box is drawn.
Pixmap render(const std::string &pdfPath) {
    const std::string ppm =
        runChecked({"pdftoppm", "-r", "72", "-cropbox", "-aa", "no", "-aaVector", "no", "-singlefile", pdfPath});
    Pixmap pixmap;
    int maxValue = 0, consumed = 0;
    // %n stores how many characters were read but is not counted in the result, so three
    // conversions mean a complete header.
    if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &pixmap.width, &pixmap.height, &maxValue, &consumed) != 3)
        throw std::runtime_error("pdftoppm wrote no P6 image");
    // Exactly one whitespace byte separates the header from the pixels, hence the + 1; skipping
    // more could swallow pixel data that looks like whitespace.
    pixmap.rgb = ppm.substr(static_cast<std::size_t>(consumed) + 1);
    return pixmap;
}

// Pixels near (204, 25, 25).
std::vector<bool> redMask(const Pixmap &pixmap) {
    std::vector<bool> mask(static_cast<std::size_t>(pixmap.width * pixmap.height));
    // The second condition guards against image data shorter than the header promises; pixels
    // without data stay false.
    for (std::size_t i = 0; i < mask.size() && 3 * i + 2 < pixmap.rgb.size(); ++i) {
        const auto r = static_cast<unsigned char>(pixmap.rgb[3 * i]), g = static_cast<unsigned char>(pixmap.rgb[3 * i + 1]),
                   b = static_cast<unsigned char>(pixmap.rgb[3 * i + 2]);
        // The fill colour 0.8 0.1 0.1 is 0.8 * 255 = 204 and about 25 on the 8-bit scale. The
        // tolerance leaves room for the small shifts JPEG compression causes.
        mask[i] = std::abs(r - 204) < 24 && g < 60 && b < 60;
    }
    return mask;
}

// Signs `base` (one page, object 3) with a widget on `rect` showing `jpeg`
// (50 by 30 pixels) into `signedPath`.
void signWithWidget(const std::string &base, bool encrypted, const orvalis::test::Bytes &jpeg, int rotation,
                    double x1, double y1, double x2, double y2, const std::string &signedPath) {
    // The unencrypted case passes an empty function, which Visible tests for and skips. It is
    // spelled out because both branches of the conditional need a common type.
    Visible visible(base, encrypted ? openEncrypted : std::function<void(PdfDocument &)>());
    visible.context.image.Write(static_cast<std::int32_t>(jpeg.size()), jpeg.data());
    visible.context.imageWidth = 50;
    visible.context.imageHeight = 30;
    visible.context.rotation = rotation;
    // The appearance gets the size of the widget's /Rect, so a viewer has no further scaling to do
    // when it fits the one into the other.
    visible.context.width = x2 - x1;
    visible.context.height = y2 - y1;
    PdfDocument &document = visible.file.document;
    const auto widgetRef = document.newReference();
    visible.build(encrypted);
    auto widget = std::make_shared<PdfDictionary>();
    widget->set("/Type", std::make_shared<PdfName>("/Annot"));
    widget->set("/Subtype", std::make_shared<PdfName>("/Widget"));
    widget->set("/FT", std::make_shared<PdfName>("/Sig"));
    widget->set("/F", std::make_shared<PdfInteger>(4));
    widget->set("/Rect", std::make_shared<PdfArray>(std::vector<double>{x1, y1, x2, y2}));
    widget->set("/P", std::make_shared<PdfIndirectReference>(3, 0));
    auto appearances = std::make_shared<PdfDictionary>();
    appearances->set("/N", visible.outer);
    widget->set("/AP", appearances);
    document.addObject(indirect(widgetRef, widget));
    auto annots = std::make_shared<PdfArray>();
    annots->append(widgetRef);
    // The page comes from the base document and is changed in memory, then added to the update
    // under its old number 3. That newer version replaces the first one for a reader; without
    // addObject the new /Annots would not be part of the update.
    auto page = pdfCast<PdfIndirectObject>(document.getObject(3));
    valueOf(page)->set("/Annots", annots);
    document.addObject(page);
    // This comes last, since the update is written from the objects added so far.
    document.writeIncrementalUpdate(visible.file.out);
    orvalis::test::writeFile(signedPath, visible.file.written());
}

TEST(PdfAppearance, RendersInsideTheWidgetOnRotatedCroppedPages) {
    orvalis::test::TempDir dir;
    // The picture: a one-colour JPEG of 50 by 30 pixels.
    orvalis::test::writeFile(dir.file("picture.pdf"),
                             onePage("/MediaBox[0 0 50 30]", "0.8 0.1 0.1 rg 0 0 50 30 re f"));
    // The 50 by 30 point page becomes 50 by 30 pixels at this resolution, the size signWithWidget
    // states for the image. With -singlefile the output is named picture.jpg, without a page
    // number.
    runChecked({"pdftoppm", "-jpeg", "-r", "72", "-singlefile", dir.file("picture.pdf").string(),
                dir.file("picture").string()});
    const orvalis::test::Bytes jpeg = orvalis::test::readFileBytes(dir.file("picture.jpg"));
    ASSERT_GT(jpeg.size(), 100u);

    struct Case {
        int rotation;
        // The widget's rectangle: inside the crop box, or across its edge.
        double x1, y1, x2, y2;
        bool encrypted;
    };
    std::vector<Case> cases;
    for (const int rotation : {0, 90, 180, 270}) {
        // The first rectangle lies wholly inside the crop box, 50..350 by 40..260. The second runs
        // over its right and top edges, so only 300..350 by 200..260 of it can be seen.
        cases.push_back({rotation, 120, 90, 220, 150, false});
        cases.push_back({rotation, 300, 200, 380, 290, false});
    }
    cases.push_back({90, 120, 90, 220, 150, true});
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.rotation) + (c.encrypted ? " AES" : "") + " at " + std::to_string(c.x1) + " " +
                     std::to_string(c.y1));
        const std::string pageKeys = "/MediaBox[0 0 400 300]/CropBox[50 40 350 260]/Rotate " + std::to_string(c.rotation);
        char fill[96];
        // The expected picture paints the same rectangle straight into the page content, so the
        // renderer itself applies rotation and cropping and the test needs no geometry of its own.
        std::snprintf(fill, sizeof fill, "0.8 0.1 0.1 rg %g %g %g %g re f", c.x1, c.y1, c.x2 - c.x1, c.y2 - c.y1);
        orvalis::test::writeFile(dir.file("expected.pdf"), onePage(pageKeys, fill));

        // The base page holds only a small blue square at the origin, outside the crop box, so any
        // red in the result has to come from the widget.
        std::string base = onePage(pageKeys, "0 0 1 rg 0 0 1 1 re f");
        if (c.encrypted) {
            orvalis::test::writeFile(dir.file("plain.pdf"), base);
            runChecked({"qpdf", "--encrypt", "", "", "128", "--use-aes=y", "--", dir.file("plain.pdf").string(),
                        dir.file("base.pdf").string()});
            const orvalis::test::Bytes raw = orvalis::test::readFileBytes(dir.file("base.pdf"));
            base.assign(raw.begin(), raw.end());
        }
        signWithWidget(base, c.encrypted, jpeg, c.rotation, c.x1, c.y1, c.x2, c.y2, dir.file("signed.pdf").string());
        EXPECT_EQ(qpdfCheck(dir.file("signed.pdf").string()), "clean");

        const Pixmap expected = render(dir.file("expected.pdf").string());
        const Pixmap actual = render(dir.file("signed.pdf").string());
        ASSERT_EQ(actual.width, expected.width);
        ASSERT_EQ(actual.height, expected.height);
        // The crop box is 300 by 220 points, and a quarter turn swaps the two.
        EXPECT_EQ(actual.width, c.rotation % 180 == 0 ? 300 : 220);
        const auto want = redMask(expected), got = redMask(actual);
        std::size_t wanted = 0, shown = 0, misplaced = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            wanted += want[i];
            shown += got[i];
            // This counts differences in both directions, red that is missing as well as red in
            // the wrong place, so equal totals in shifted positions do not pass.
            misplaced += want[i] != got[i];
        }
        // Two blank pictures would agree perfectly, so enough red is required first. The cropped
        // rectangle still shows 50 * 60 = 3000 pixels.
        EXPECT_GT(wanted, 1000u);
        // Only the rectangle's border pixels may differ.
        EXPECT_LE(misplaced, static_cast<std::size_t>(2 * ((c.x2 - c.x1) + (c.y2 - c.y1))))
            << "wanted " << wanted << " shown " << shown;
    }
}

}  // namespace
