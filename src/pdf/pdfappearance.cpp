// The appearance streams of a signature widget: the empty form of an
// invisible signature, and for a visible one the outer form (turned for a
// rotated page), /FRM with its layers /n0 and /n2, and the picture /img0.

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string>

#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/pdf/pdfsigner.h"

namespace {

// Code carried by the exceptions thrown here for a missing context, a size that cannot be used or
// an encryption that fails.
constexpr std::int32_t kUnusable = 233;

// A number of a content stream: six significant digits, C locale.
std::string contentNumber(double value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the string is cut at result.ptr.
    return std::string(text, result.ptr);
}

// The bounding-box integer of a rectangle side, truncated toward zero.
std::int32_t truncatedSize(double value) {
    // The range is tested before the cast because converting NaN, infinity or a value too large
    // for int32 is undefined behaviour. The lower bound itself is refused too. A side of 199.9
    // passes and becomes 199.
    if (!std::isfinite(value) || value <= -2147483648.0 || value >= 2147483648.0) throw PdfFmtException(kUnusable);
    return static_cast<std::int32_t>(value);
}

std::shared_ptr<PdfArray> integerArray(std::initializer_list<std::int32_t> values) {
    auto array = std::make_shared<PdfArray>();
    for (const auto value : values) array->append(std::make_shared<PdfInteger>(value));
    return array;
}

std::shared_ptr<PdfArray> procSet() {
    auto array = std::make_shared<PdfArray>();
    for (const char *name : {"/PDF", "/Text", "/ImageB", "/ImageC", "/ImageI"})
        array->append(std::make_shared<PdfName>(name));
    return array;
}

// Built anew on each call, so the /n2 form and the /img0 form do not share one dictionary. /I true
// makes the group isolated: it is composited without the backdrop showing through into its
// blending.
std::shared_ptr<PdfDictionary> transparencyGroup() {
    auto group = std::make_shared<PdfDictionary>();
    group->set("/Type", std::make_shared<PdfName>("/Group"));
    group->set("/CS", std::make_shared<PdfName>("/DeviceRGB"));
    group->set("/I", std::make_shared<PdfBoolean>(true));
    group->set("/S", std::make_shared<PdfName>("/Transparency"));
    return group;
}

// Calls nest to give inner dictionaries: single("/XObject", single("/FRM", ref)) yields an
// /XObject dictionary whose one entry is /FRM.
std::shared_ptr<PdfDictionary> single(const std::string &key, PdfObjectPtr value) {
    auto dictionary = std::make_shared<PdfDictionary>();
    dictionary->set(key, std::move(value));
    return dictionary;
}

// Attaches `data` (enciphered for the object when `encrypt`) and its /Length.
void attachData(PdfDocument &document, PdfDictionary &dictionary, std::string data, bool encrypt,
                std::int32_t number, std::int32_t generation) {
    if (encrypt) {
        std::string enciphered;
        // A failed encryption stops the build, since plain data in an encrypted document would be
        // garbled by the reader's decryption.
        if (!encryptObjectData(document, data.data(), data.size(), enciphered, number, generation))
            throw PdfFmtException(kUnusable);
        data.swap(enciphered);
    }
    // Taken after the encryption, because ciphertext can be longer than its input and /Length must
    // count the stored bytes. It must also come before the move below empties `data`.
    dictionary.set("/Length", std::make_shared<PdfInteger>(static_cast<std::int32_t>(data.size())));
    dictionary.setStream(std::make_shared<PdfStream>(std::move(data)));
}

// Gives the entries that the forms have in common, but no stream and no /Length; attachData has to
// follow. /FlateDecode is declared here already, so the data attached later must be a zlib stream.
std::shared_ptr<PdfDictionary> formDictionary(const std::array<std::int32_t, 4> &box, PdfObjectPtr matrix) {
    auto form = std::make_shared<PdfDictionary>();
    form->set("/Type", std::make_shared<PdfName>("/XObject"));
    form->set("/Subtype", std::make_shared<PdfName>("/Form"));
    form->set("/BBox", integerArray({box[0], box[1], box[2], box[3]}));
    form->set("/Matrix", std::move(matrix));
    form->set("/FormType", std::make_shared<PdfInteger>(1));
    form->set("/Filter", std::make_shared<PdfName>("/FlateDecode"));
    return form;
}

// Compresses first and enciphers second. A reader undoes these in reverse, decrypting the stream
// before it applies /Filter, so the two steps cannot be swapped. `number` and `generation` must be
// those under which the caller stores the form, as the encryption depends on them.
std::shared_ptr<PdfDictionary> compressedForm(PdfDocument &document, const std::array<std::int32_t, 4> &box,
                                              PdfObjectPtr matrix, const void *content, std::size_t length,
                                              bool encrypt, std::int32_t number, std::int32_t generation) {
    auto form = formDictionary(box, std::move(matrix));
    std::string compressed;
    flateEncode(content, length, compressed);
    attachData(document, *form, std::move(compressed), encrypt, number, generation);
    return form;
}

// Wraps a finished value under a number reserved earlier with newReference. Callers take the
// reference first because building an enciphered value already needs its number.
std::shared_ptr<PdfIndirectObject> addNewObject(PdfDocument &document,
                                                const std::shared_ptr<PdfIndirectReference> &reference,
                                                PdfObjectPtr value) {
    auto object = std::make_shared<PdfIndirectObject>(reference);
    object->setValue(std::move(value));
    document.addObject(object, false, 0);
    return object;
}

// Guards the builders of a visible signature, which cannot work without the context.
// buildEmptyAppearance does not call it and so needs no context.
PdfSigAppCtx &visibleContext(PdfSigAppCtx *context) {
    if (!context) throw PdfFmtException(kUnusable);
    return *context;
}

} // namespace

std::shared_ptr<PdfDictionary> PdfSigner::buildFormStream(PdfDocument &document, const std::array<std::int32_t, 4> &box,
                                                          const std::array<std::int32_t, 6> &matrix,
                                                          const void *content, std::size_t length, bool encrypt,
                                                          std::int32_t number, std::int32_t generation) {
    return compressedForm(document, box,
                          integerArray({matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]}), content,
                          length, encrypt, number, generation);
}

// Differs from buildFormStream only in the matrix, which stays in real numbers: a scale such as
// 0.25 would become 0 in an integer array.
std::shared_ptr<PdfDictionary> PdfSigner::buildFormStreamRealMatrix(PdfDocument &document,
                                                                    const std::array<std::int32_t, 4> &box,
                                                                    const std::array<double, 6> &matrix,
                                                                    const void *content, std::size_t length,
                                                                    bool encrypt, std::int32_t number,
                                                                    std::int32_t generation) {
    return compressedForm(document, box, std::make_shared<PdfArray>(std::vector<double>(matrix.begin(), matrix.end())),
                          content, length, encrypt, number, generation);
}

// The box has no area, so nothing is painted. The content is ready-made zlib data and goes to
// attachData directly, without flateEncode; when not enciphered, its /Length is 8.
std::shared_ptr<PdfDictionary> PdfSigner::buildEmptyAppearance(PdfDocument &document, bool encrypt,
                                                               std::int32_t number, std::int32_t generation) {
    // The zlib stream of empty content.
    static const char kEmptyContent[] = {'\x78', '\x9C', '\x03', '\x00', '\x00', '\x00', '\x00', '\x01'};
    auto form = formDictionary({0, 0, 0, 0}, integerArray({1, 0, 0, 1, 0, 0}));
    form->set("/Resources", single("/ProcSet", procSet()));
    attachData(document, *form, std::string(kEmptyContent, sizeof kEmptyContent), encrypt, number, generation);
    return form;
}

// Builds the form tree from the top down: this outer form draws /FRM, which draws /n0 and then
// /n2. The inner forms are added to the document on the way, while the outer one is returned for
// the caller to store under `number` and `generation`.
std::shared_ptr<PdfDictionary> PdfSigner::buildAppearance(PdfDocument &document, bool encrypt, std::int32_t number,
                                                          std::int32_t generation) {
    PdfSigAppCtx &context = visibleContext(appCtx);
    const double w = context.width, h = context.height;
    // The sizes are checked before the first reference is taken, so an unusable rectangle throws
    // before any object is added. The box gets the truncated sides, the matrices below the exact
    // ones.
    const std::int32_t wi = truncatedSize(w), hi = truncatedSize(h);

    // The number of /FRM is reserved before the form is built. Its layers take later numbers, yet
    // they are added to the document earlier, because buildFrmForm has to return before
    // addNewObject runs.
    const auto frmReference = document.newReference();
    addNewObject(document, frmReference,
                 buildFrmForm(document, encrypt, frmReference->objectNumber(), frmReference->generation()));
    // Stored by value in the context, so the number of /FRM can still be read there after this
    // call.
    context.formReference = *frmReference;

    std::string content = "q\n1 0 0 1 0 0 cm\n";
    // A full turn is taken off first, so 450 is handled as 90. With 0 the content draws /FRM
    // unturned. In each turned case the last cm written acts first on the points of /FRM.
    switch (context.rotation % 360) {
    // A half turn about the origin, with a shift that brings the result back into the box. With w
    // 200 and h 100, the corner (200, 100) is shifted to (0, 0) and stays there, while (0, 0) ends
    // at (200, 100).
    case 180:
        content += "-1 0 0 -1 0 0 cm\n1 0 0 1 -" + contentNumber(w) + " -" + contentNumber(h) + " cm\n";
        break;
    // A quarter turn swaps the sides, so /FRM is first scaled from w by h to h by w and then fills
    // the same box once turned. With w 200 and h 100 the scale is 0.5 and 2: the corner (200, 100)
    // goes to (100, 200), is shifted to (100, 0) and turned to (0, 100).
    case 90:
        content += "0 1 -1 0 0 0 cm\n1 0 0 1 " + std::to_string(0) + " -" + contentNumber(w) + " cm\n" +
                   contentNumber(h / w) + " 0 0 " + contentNumber(w / h) + " 0 0 cm\n";
        break;
    // The opposite quarter turn with the same scaling; here the shift is by -h along x. With w 200
    // and h 100, (200, 100) is scaled to (100, 200), shifted to (0, 200) and turned to (200, 0).
    case 270:
        content += "0 -1 1 0 0 0 cm\n1 0 0 1 -" + contentNumber(h) + " 0 cm\n" + contentNumber(h / w) + " 0 0 " +
                   contentNumber(w / h) + " 0 0 cm\n";
        break;
    default:
        break;
    }
    content += "/FRM Do\nQ\n";

    auto form = buildFormStream(document, {0, 0, wi, hi}, {1, 0, 0, 1, 0, 0}, content.data(), content.size(), encrypt,
                                number, generation);
    // The key must match the /FRM operand of the Do in the content above, or a reader finds
    // nothing to draw.
    form->set("/Resources", single("/XObject", single("/FRM", frmReference)));
    return form;
}

// Adds both layers to the document before it builds the form that names them. Each layer gets its
// own reference, and so its own number for the encryption.
std::shared_ptr<PdfDictionary> PdfSigner::buildFrmForm(PdfDocument &document, bool encrypt, std::int32_t number,
                                                       std::int32_t generation) {
    PdfSigAppCtx &context = visibleContext(appCtx);
    const auto n0Reference = document.newReference();
    addNewObject(document, n0Reference,
                 buildBackgroundLayer(document, encrypt, n0Reference->objectNumber(), n0Reference->generation()));
    const auto n2Reference = document.newReference();
    addNewObject(document, n2Reference,
                 buildImageLayer(document, encrypt, n2Reference->objectNumber(), n2Reference->generation()));

    // /n0 is painted first and /n2 over it. The q and Q around each keep the graphics state of one
    // from reaching the other. The names must agree with the /XObject keys set below.
    static const std::string kContent = "q\n1 0 0 1 0 0 cm\n/n0 Do\nQ\nq\n1 0 0 1 0 0 cm\n/n2 Do\nQ\n";
    auto form = buildFormStream(document, {0, 0, truncatedSize(context.width), truncatedSize(context.height)},
                                {1, 0, 0, 1, 0, 0}, kContent.data(), kContent.size(), encrypt, number, generation);
    auto xObjects = std::make_shared<PdfDictionary>();
    xObjects->set("/n0", n0Reference);
    xObjects->set("/n2", n2Reference);
    auto resources = single("/XObject", xObjects);
    if (!context.pageContentMode) resources->set("/ProcSet", procSet());
    form->set("/Resources", resources);
    return form;
}

std::shared_ptr<PdfDictionary> PdfSigner::buildBackgroundLayer(PdfDocument &document, bool encrypt,
                                                               std::int32_t number, std::int32_t generation) {
    const PdfSigAppCtx &context = visibleContext(appCtx);
    // A percent sign starts a comment in a content stream, so this layer paints nothing. Its box
    // is a fixed 100 by 100 whatever the size of the widget.
    static const std::string kContent = "% DSBlank\n";
    auto form = buildFormStream(document, {0, 0, 100, 100}, {1, 0, 0, 1, 0, 0}, kContent.data(), kContent.size(),
                                encrypt, number, generation);
    form->set("/Resources", context.pageContentMode ? std::make_shared<PdfDictionary>() : single("/ProcSet", procSet()));
    return form;
}

// Has two ways to fill /n2. Normally a short content stretches the picture /img0 over the
// rectangle. In page-content mode the decoded content of the source page becomes the stream of
// this form, and its matrix does the fitting.
std::shared_ptr<PdfDictionary> PdfSigner::buildImageLayer(PdfDocument &document, bool encrypt, std::int32_t number,
                                                          std::int32_t generation) {
    const PdfSigAppCtx &context = visibleContext(appCtx);
    const double w = context.width, h = context.height;
    const auto imageReference = document.newReference();
    addNewObject(document, imageReference,
                 buildImageXObject(document, encrypt, imageReference->objectNumber(), imageReference->generation()));

    if (!context.pageContentMode) {
        // An image occupies the unit square, so scaling by w and h makes it cover the whole
        // rectangle. Its proportions are not kept.
        const std::string content = "q\n" + contentNumber(w) + " 0 0 " + contentNumber(h) + " 0 0 cm\n/img0 Do\nQ\n";
        auto form = buildFormStream(document, {0, 0, truncatedSize(w), truncatedSize(h)}, {1, 0, 0, 1, 0, 0},
                                    content.data(), content.size(), encrypt, number, generation);
        auto resources = single("/ProcSet", procSet());
        resources->set("/XObject", single("/img0", imageReference));
        form->set("/Resources", resources);
        return form;
    }

    // The source page fitted into the rectangle, centred along its longer side.
    if (context.imageWidth <= 0 || context.imageHeight <= 0) throw PdfFmtException(kUnusable);
    // The smaller of the two ratios is used for both axes, so the page keeps its proportions and
    // fits entirely. With a 200 by 100 rectangle and a 400 by 400 page, a is 0.5 and b is 0.25: s
    // is 0.25, the page becomes 100 by 100, dx is 50 and dy is 0. For equal ratios both offsets
    // come out as 0, apart from rounding.
    const double a = w / context.imageWidth, b = h / context.imageHeight;
    const double s = a < b ? a : b;
    const double dx = a < b ? 0 : (w - context.imageWidth * s) / 2;
    const double dy = a < b ? (h - context.imageHeight * s) / 2 : 0;
    const std::string content = readPageContent(document);
    // The box is in the units of the source page, because the form matrix, not a cm in the
    // content, scales it to the rectangle.
    auto form = buildFormStreamRealMatrix(document, {0, 0, context.imageWidth, context.imageHeight},
                                          {s, 0, 0, s, dx, dy}, content.data(), content.size(), encrypt, number,
                                          generation);
    // A filter array with one entry means the same to a reader as the bare name that
    // formDictionary sets.
    auto filters = std::make_shared<PdfArray>();
    filters->append(std::make_shared<PdfName>("/FlateDecode"));
    form->set("/Filter", filters);
    form->set("/Name", std::make_shared<PdfName>("/FRM"));
    form->set("/Group", transparencyGroup());

    // Must run before /Font is set below, since it hands over its result through the member
    // pageFonts. The page content selects fonts by name, and a reader looks those names up in the
    // resources of this form.
    importPageFonts(document, encrypt);
    auto opacity = std::make_shared<PdfDictionary>();
    // Opacity 1 for stroking (/CA) and for filling (/ca), so /a0 paints fully opaque.
    opacity->set("/CA", std::make_shared<PdfInteger>(1));
    opacity->set("/ca", std::make_shared<PdfInteger>(1));
    auto resources = single("/ExtGState", single("/a0", opacity));
    resources->set("/Font", pageFonts);
    resources->set("/XObject", single("/img0", imageReference));
    form->set("/Resources", resources);
    return form;
}

// Returns the value for /img0, which buildImageLayer adds to the document: a form with the page
// content in page-content mode, otherwise the picture as an image.
std::shared_ptr<PdfDictionary> PdfSigner::buildImageXObject(PdfDocument &document, bool encrypt, std::int32_t number,
                                                            std::int32_t generation) {
    PdfSigAppCtx &context = visibleContext(appCtx);
    auto xObject = std::make_shared<PdfDictionary>();
    xObject->set("/Type", std::make_shared<PdfName>("/XObject"));
    if (context.pageContentMode) {
        xObject->set("/Subtype", std::make_shared<PdfName>("/Form"));
        xObject->set("/Filter", std::make_shared<PdfName>("/FlateDecode"));
        xObject->set("/Group", transparencyGroup());
        // buildImageLayer reads the page content again for /n2, so it is decoded and compressed
        // twice in this mode.
        const std::string content = readPageContent(document);
        std::string compressed;
        flateEncode(content, compressed);
        attachData(document, *xObject, std::move(compressed), encrypt, number, generation);
        return xObject;
    }
    xObject->set("/Subtype", std::make_shared<PdfName>("/Image"));
    xObject->set("/ColorSpace", std::make_shared<PdfName>("/DeviceRGB"));
    xObject->set("/BitsPerComponent", std::make_shared<PdfInteger>(8));
    xObject->set("/Width", std::make_shared<PdfInteger>(context.imageWidth));
    xObject->set("/Height", std::make_shared<PdfInteger>(context.imageHeight));
    // The bytes keep their own JPEG compression, which /DCTDecode names, so flateEncode is not
    // used here.
    xObject->set("/Filter", std::make_shared<PdfName>("/DCTDecode"));
    const std::int32_t length = context.image.GetSize();
    std::string jpeg;
    // Without picture data the string stays empty and GetPointer is not called.
    if (length > 0) jpeg.assign(reinterpret_cast<const char *>(context.image.GetPointer(0)), static_cast<std::size_t>(length));
    attachData(document, *xObject, std::move(jpeg), encrypt, number, generation);
    return xObject;
}
