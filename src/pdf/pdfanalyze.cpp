// What the signer reads of a document before it signs: the catalog, the page
// tree, the target page and its rectangle, the interactive form, and the
// signature dictionaries the form fields already hold.

#include <cctype>
#include <set>

#include "src/base/orvresultcodes.h"
#include "src/pdf/pdfbyterange.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/pdfvalidationdata.h"

namespace {

const char *const kNoMediaBox = "Analiza dokumentu PDF. Brak klucza /MediaBox dla wybranej strony";

std::string lowerAscii(std::string text) {
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// `lowered` must already be in lower case and keep the slash: /DocTimeStamp matches
// "/doctimestamp". A value that is not a name gives false.
bool nameIs(const PdfObjectPtr &value, const char *lowered) {
    const auto name = pdfCast<PdfName>(value);
    return name && lowerAscii(name->text()) == lowered;
}

// The field's own /T as text, deciphered in an encrypted document; empty
// when it has none.
std::string fieldTitle(PdfDocument &document, const PdfDictionary &field, const PdfIndirectReference &reference) {
    const auto title = pdfCast<PdfString>(field.get("/T"));
    if (!title || title->text().size() < 2) return std::string();
    const std::string &text = title->text();
    // A literal string loses its parentheses first, (Podpis1) becoming Podpis1, while the
    // hexadecimal form is handed over whole.
    const std::string bytes =
        text[0] == '(' ? decodeLiteralString(text.substr(1, text.size() - 2)) : decodeHexString(text);
    if (document.keyLength <= 0) return bytes;
    // Deciphering comes after decoding, since the cipher covers the string's bytes and not their
    // escaped spelling. The numbers are those of the field object, because PDF ciphers may mix
    // them into the key. On failure the title is empty, but the signature is still listed.
    std::string plain;
    if (!decryptObjectData(document, bytes.data(), bytes.size(), plain, reference.objectNumber(),
                           reference.generation()))
        return std::string();
    return plain;
}

// Takes a direct array or a reference to an indirect object holding one; anything else throws, so
// the result is never null.
std::shared_ptr<PdfArray> pageTreeKids(PdfDocument &document, const PdfDictionary &pageTree) {
    static const char *const kNoKids = "Analiza dokumentu PDF. Błąd pobrania obiektu /Kids ze słownika Pages";
    const PdfObjectPtr kids = pageTree.get("/Kids");
    if (const auto array = pdfCast<PdfArray>(kids)) return array;
    const auto reference = pdfCast<PdfIndirectReference>(kids);
    if (!reference) throw PdfFmtException(kNoKids);
    const auto object = pdfCast<PdfIndirectObject>(document.getObject(reference->objectNumber()));
    const auto array = object ? pdfCast<PdfArray>(object->value()) : nullptr;
    if (!array) throw PdfFmtException(kNoKids);
    return array;
}

// Sets the target page, moves the rectangle by the crop box's origin and
// checks that it lies on the page.
void placeVisibleSignature(PdfDocument &document, PdfDocAnalysis &analysis,
                           const std::vector<std::shared_ptr<PdfIndirectReference>> &pageList,
                           PdfSigAppCtx &context) {
    // Page 0 stands for the last page: with 5 pages it becomes 5, index 4. The number is stored
    // back in the context, in the field where toPageCoordinates also expects a page counted from
    // 1.
    if (context.pageNumber == 0) context.pageNumber = static_cast<std::int32_t>(pageList.size());
    // Unsigned arithmetic lets one comparison reject both ends: page -1 turns into 4294967294, far
    // past the list.
    const std::uint32_t index = static_cast<std::uint32_t>(context.pageNumber) - 1U;
    if (index >= pageList.size()) throw PdfFmtException(EORV_PDF_APP_INV_PAGE_NUM);
    analysis.pageRef = pageList[index];
    analysis.pageDict = document.getDictionary(analysis.pageRef->objectNumber());
    double llx = 0, lly = 0, urx = 0, ury = 0;
    if (!document.getPageBox(analysis, "/MediaBox", llx, lly, urx, ury)) throw PdfFmtException(kNoMediaBox);
    double cllx = 0, clly = 0, curx = 0, cury = 0;
    // With a crop box, x and y count from its lower left corner, and the box replaces the media
    // box as the limit. For a CropBox of 10 20 585 822, the point 100, 50 becomes 110, 70.
    if (document.getPageBox(analysis, "/CropBox", cllx, clly, curx, cury)) {
        context.x += cllx;
        context.y += clly;
        llx = cllx;
        lly = clly;
        urx = curx;
        ury = cury;
    }
    // The rectangle may touch the upper and right limits but not cross them: from x 110 with a
    // limit of 585, a width of 475 passes and 476 does not.
    const bool onPage = llx <= context.x && context.x < urx && lly <= context.y && context.y < ury &&
                        context.x + context.width <= urx && context.y + context.height <= ury;
    if (!onPage) throw PdfFmtException(EORV_PDF_APP_INV_RECT);
}

}  // namespace

// Follows the references from the trailer down and throws at the first broken one, so `analysis`
// and `pageList` may be partly filled at that point. `context` may be null; then, or when the
// signature is not visible, the first page is the target. For a visible signature the context
// itself is changed by placeVisibleSignature.
void PdfSigner::analyzeDocument(PdfDocument &document, const PdfDictionary &trailer, PdfDocAnalysis &analysis,
                                std::vector<std::shared_ptr<PdfIndirectReference>> &pageList,
                                PdfSigAppCtx *context) {
    analysis.rootValue = trailer.get("/Root");
    if (!analysis.rootValue) throw PdfFmtException("Analiza dokumentu PDF. Brak /Root w słowniku Trailer");
    const auto rootReference = pdfCast<PdfIndirectReference>(analysis.rootValue);
    if (!rootReference) throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania obiektu /Root");
    const PdfObjectPtr root = document.getObject(rootReference->objectNumber());
    if (!root) throw PdfFmtException("Analiza dokumentu PDF. Brak obiektu /Root");
    // An indirect object is kept in rootObject; a bare dictionary or reference passes with
    // rootObject left empty.
    if (const auto object = pdfCast<PdfIndirectObject>(root)) {
        analysis.rootObject = object;
    } else if (root->type() != PDF_DICTIONARY && root->type() != PDF_REFERENCE) {
        throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania obiektu /Root");
    }
    analysis.catalog = document.getDictionary(rootReference->objectNumber(), "/Catalog");
    if (!analysis.catalog) throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania obiektu /Root");

    analysis.pagesValue = analysis.catalog->get("/Pages");
    const auto pagesReference = pdfCast<PdfIndirectReference>(analysis.pagesValue);
    if (!pagesReference) throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania obiektu /Pages");
    analysis.pageTree = document.getDictionary(pagesReference->objectNumber(), "/Pages");
    if (!analysis.pageTree) throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania obiektu /Pages");

    pageList.clear();
    document.collectPages(pageTreeKids(document, *analysis.pageTree), pageList);
    // An empty list must stop here: front() and the last-page rule for page 0 rely on at least one
    // page.
    if (pageList.empty()) throw PdfFmtException("Analiza dokumentu PDF. Brak stron w dokumencie");

    if (context && context->isVisible()) {
        placeVisibleSignature(document, analysis, pageList, *context);
    } else {
        analysis.pageRef = pageList.front();
        analysis.pageDict = document.getDictionary(analysis.pageRef->objectNumber());
    }
    if (!analysis.pageDict) throw PdfFmtException("Analiza dokumentu PDF. Brak stron w dokumencie");

    // Four cases: a direct dictionary, a reference, no form at all, which is no error and leaves
    // acroForm empty, and any other type, which throws.
    const PdfObjectPtr acroForm = analysis.catalog->get("/AcroForm");
    if (const auto dictionary = pdfCast<PdfDictionary>(acroForm)) {
        analysis.acroForm = dictionary;
    } else if (const auto reference = pdfCast<PdfIndirectReference>(acroForm)) {
        analysis.acroFormRef = reference;
        analysis.acroFormIndirect = true;
        analysis.acroForm = document.getDictionary(reference->objectNumber(), nullptr, &analysis.acroFormCompressed,
                                                   &analysis.encryptStrings, &analysis.acroFormStreamNumber);
        if (!analysis.acroForm) throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania słownika AcroForm");
    } else if (acroForm) {
        throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania słownika AcroForm");
    }
    // Whatever form the /AcroForm takes, an encrypted document gets every
    // new string enciphered.
    if (hasEncryptDictionary(document, *document.crossRefSectionAt(0).trailer)) analysis.encryptStrings = true;
}

// Walks the form's field tree and appends the signatures in visiting order. Where analyzeDocument
// throws on a missing catalog, this returns with `entries` unchanged, as it does without a form or
// fields; `dss` is then not read either.
void PdfSigner::collectSignatures(PdfDocument &document, const PdfDictionary &trailer,
                                  std::vector<PdfSignatureEntry> &entries, PdfDssMap *dss, bool decrypt) {
    const auto root = pdfCast<PdfIndirectReference>(trailer.get("/Root"));
    if (!root) return;
    const auto catalog = document.getDictionary(root->objectNumber());
    if (!catalog) return;
    const PdfObjectPtr formValue = catalog->get("/AcroForm");
    auto form = pdfCast<PdfDictionary>(formValue);
    if (const auto reference = pdfCast<PdfIndirectReference>(formValue))
        form = document.getDictionary(reference->objectNumber());
    if (!form) return;
    const PdfObjectPtr fieldsValue = form->get("/Fields");
    auto fields = pdfCast<PdfArray>(fieldsValue);
    if (const auto reference = pdfCast<PdfIndirectReference>(fieldsValue)) {
        PdfObjectPtr object = document.getObject(reference->objectNumber());
        if (const auto indirect = pdfCast<PdfIndirectObject>(object)) object = indirect->value();
        fields = pdfCast<PdfArray>(object);
    }
    if (!fields || fields->items.empty()) return;

    // A copy, because kids are appended to it below and the array behind /Fields belongs to the
    // document.
    std::vector<PdfObjectPtr> work = fields->items;
    std::set<std::int32_t> visited;
    // Indexed because insert can reallocate the vector and invalidate iterators. The list grows
    // during the walk: fields A and B, with C as a kid of A, are visited as A, B, C.
    for (std::size_t i = 0; i < work.size(); ++i) {
        const auto reference = pdfCast<PdfIndirectReference>(work[i]);
        // `visited` ends cycles and keeps a field named by two parents from being listed twice;
        // entries that are not references are passed over.
        if (!reference || !visited.insert(reference->objectNumber()).second) continue;
        const auto field = document.getDictionary(reference->objectNumber());
        if (!field) continue;
        // Kids are queued before the type tests, so a grouping field without /FT still leads to
        // its children.
        if (const auto kids = pdfCast<PdfArray>(field->get("/Kids")))
            work.insert(work.end(), kids->items.begin(), kids->items.end());
        const auto fieldType = pdfCast<PdfName>(field->get("/FT"));
        if (!fieldType || fieldType->text() != "/Sig") continue;
        const auto valueRef = pdfCast<PdfIndirectReference>(field->get("/V"));
        if (!valueRef) continue;
        const auto value = document.getDictionary(valueRef->objectNumber());
        if (!value) continue;
        // Time stamps are recognised by /Type alone and flagged true, before /SubFilter is looked
        // at.
        if (nameIs(value->get("/Type"), "/doctimestamp")) {
            entries.push_back({value, true, fieldTitle(document, *field, *reference)});
            continue;
        }
        // A missing /SubFilter is accepted; a name must be one of the three listed, so a signature
        // in another format is left out.
        const PdfObjectPtr subFilter = value->get("/SubFilter");
        if (!pdfCast<PdfName>(subFilter) || nameIs(subFilter, "/etsi.cades.detached") ||
            nameIs(subFilter, "/adbe.pkcs7.detached") || nameIs(subFilter, "/adbe.pkcs7.sha1"))
            entries.push_back({value, false, fieldTitle(document, *field, *reference)});
    }
    if (dss) readDocumentSecurityStore(document, *catalog, *dss, decrypt);
}

// Turns the context's rectangle, given relative to the page as displayed, into coordinates of the
// unrotated page, and records the rotation. pageNumber must already count from 1: with 0 the index
// wraps to a huge value and at() throws std::out_of_range.
void PdfSigner::toPageCoordinates(PdfDocument &document, PdfDocAnalysis &analysis) {
    PdfSigAppCtx &context = *appCtx;
    analysis.pageRef = pages.at(static_cast<std::size_t>(context.pageNumber - 1));
    analysis.pageDict = document.getDictionary(analysis.pageRef->objectNumber());
    if (!analysis.pageDict) throw PdfReadException("Brak klucza /MediaBox.");
    double llx = 0, lly = 0, pageWidth = 0, pageHeight = 0;
    if (!document.getPageBox(analysis, "/MediaBox", llx, lly, pageWidth, pageHeight))
        throw PdfReadException("Brak klucza /MediaBox.");
    // Height alone tells the unit: above 1, all four values are divided into fractions of the
    // page, otherwise they are taken as fractions already. On a 600 by 800 page, 60, 80, 150, 40
    // become 0.1, 0.1, 0.25, 0.05.
    if (context.height > 1) {
        context.x /= pageWidth;
        context.width /= pageWidth;
        context.y /= pageHeight;
        context.height /= pageHeight;
    }
    const auto rotate = pdfCast<PdfInteger>(analysis.pageDict->get("/Rotate"));
    context.rotation = rotate ? rotate->value : 0;
    // Copies, because the cases overwrite the context while they still need the old values: the
    // one for 90 sets context.x and then computes y from the old x.
    const double x = context.x, y = context.y, w = context.width, h = context.height;
    switch (context.rotation % 360) {
    // Upside down, both distances count from the opposite edge: the fractions 0.1, 0.1, 0.25, 0.05
    // on a 600 by 800 page give x 0.65 * 600 = 390 and y 0.85 * 800 = 680.
    case 180:
        context.x = (1 - x - w) * pageWidth;
        context.y = (1 - y - h) * pageHeight;
        context.width = w * pageWidth;
        context.height = h * pageHeight;
        break;
    // Shown a quarter turn clockwise, the displayed width runs along the page's height, so width
    // and height swap: the same fractions give 510, 80, 30, 200.
    case 90:
        context.x = (1 - y - h) * pageWidth;
        context.y = x * pageHeight;
        context.width = h * pageWidth;
        context.height = w * pageHeight;
        break;
    // The opposite quarter turn swaps them too, but counts x from the left and y from the top: 60,
    // 520, 30, 200.
    case 270:
        context.x = y * pageWidth;
        context.y = (1 - x - w) * pageHeight;
        context.width = h * pageWidth;
        context.height = w * pageHeight;
        break;
    default:
        context.x = x * pageWidth;
        context.y = y * pageHeight;
        context.width = w * pageWidth;
        context.height = h * pageHeight;
        break;
    }
}
