// The objects one signature adds: the widget that is its field, the
// interactive form, the page's /Annots, and the signature and
// document-timestamp dictionaries with their placeholders.

#include <ctime>

#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/pdf/pdfbyterange.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdffields.h"
#include "src/pdf/pdffilters.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/pdf/pdfsigner.h"

namespace {

// Builds the objects of a new signature field and links them into the interactive form and the
// page. PdfSigner's builders return dictionaries, while addFieldToAcroForm and addFieldToAnnots
// change the analysed structures and queue the altered objects for the update. Strings are
// enciphered under the number of the object that will hold them, so that number must be known
// before its dictionary is filled. /ByteRange and /Contents start as placeholders, because their
// values depend on the finished file.
std::shared_ptr<PdfName> name(const char *text) { return std::make_shared<PdfName>(text); }

// Gives each container its own reference object with the same number and generation, instead of
// sharing one.
std::shared_ptr<PdfIndirectReference> copyReference(const PdfIndirectReference &reference) {
    return std::make_shared<PdfIndirectReference>(reference.objectNumber(), reference.generation());
}

std::shared_ptr<PdfDictionary> fontObject(PdfDocument &document, const char *baseFont, const char *fontName,
                                          bool winAnsi, std::shared_ptr<PdfIndirectReference> &reference) {
    auto font = std::make_shared<PdfDictionary>();
    font->set("/BaseFont", name(baseFont));
    // ZapfDingbats is a symbol font with its own built-in encoding, so only Helvetica gets this
    // entry.
    if (winAnsi) font->set("/Encoding", name("/WinAnsiEncoding"));
    font->set("/Name", name(fontName));
    font->set("/Subtype", name("/Type1"));
    font->set("/Type", name("/Font"));
    reference = document.newReference();
    auto object = std::make_shared<PdfIndirectObject>(reference);
    object->setValue(font);
    document.addObject(object);
    return font;
}

// Queues a new version of an array object under its old number, so existing references to it stay
// valid. The loaded object may be the bare array or an indirect object around it; both are
// accepted.
void appendToArrayObject(PdfDocument &document, const PdfIndirectReference &arrayRef,
                         const std::shared_ptr<PdfIndirectReference> &item, const char *wrongTypeMessage) {
    const PdfObjectPtr loaded = document.getObject(arrayRef.objectNumber());
    auto object = std::make_shared<PdfIndirectObject>(copyReference(arrayRef));
    if (const auto bare = pdfCast<PdfArray>(loaded)) {
        // The item is added to the loaded array itself, and a clone of the result is queued.
        bare->append(item);
        object->setValue(bare->clone());
    } else if (const auto indirect = pdfCast<PdfIndirectObject>(loaded)) {
        const auto array = pdfCast<PdfArray>(indirect->value());
        if (!array) throw PdfFmtException();
        array->append(item);
        // Replaces the object prepared above, as the loaded one already carries its number.
        object = pdfCast<PdfIndirectObject>(indirect->clone());
    } else if (wrongTypeMessage) {
        // /Annots passes its own message; /Fields passes null and gets the plain exception below.
        throw PdfFmtException(wrongTypeMessage);
    } else {
        throw PdfFmtException();
    }
    document.addObject(object);
}

}  // namespace

std::string pdfFieldName(const char *prefix, std::int32_t number, std::int64_t clock) {
    std::string text = std::string(prefix) + std::to_string(number) + "_";
    const std::time_t seconds = static_cast<std::time_t>(clock);
    std::tm local{};
    char buffer[32] = {};
    // If the time cannot be converted, the name simply ends after the underscore. The text needs
    // 24 characters, well within the buffer; %e pads a one-digit day with a space, which explains
    // two spaces in a row.
    if (localtime_r(&seconds, &local))
        text.append(buffer, std::strftime(buffer, sizeof buffer, "%a %b %e %H:%M:%S %Y", &local));
    return text;
}

std::string pdfSigningTime(std::int64_t clock) {
    const std::time_t seconds = static_cast<std::time_t>(clock);
    std::tm utc{};
    // Here a failed conversion is an error, unlike in pdfFieldName, since the result must be a
    // full PDF date.
    if (!gmtime_r(&seconds, &utc)) throw PdfFmtException();
    char buffer[32] = {};
    // Clock 0 gives D:19700101000000Z, 17 characters.
    const std::size_t length = std::strftime(buffer, sizeof buffer, "D:%Y%m%d%H%M%SZ", &utc);
    return std::string(buffer, length);
}

std::string pdfLiteralText(const PdfDocument &document, const std::string &text, bool encrypt, std::int32_t number,
                           std::int32_t generation) {
    // Plain text is not escaped, so it must hold no backslash or unbalanced parenthesis. The dates
    // and the /DA text passed in these files have none.
    if (!encrypt) return "(" + text + ")";
    std::string cipher;
    if (!encryptObjectData(document, text.data(), text.size(), cipher, number, generation))
        throw PdfFmtException(EORV_INV_FMT_PDF_FILE);
    // Escaping follows enciphering because cipher bytes can take any value, parentheses included.
    // The outer parentheses are added afterwards so that they stay delimiters.
    escapeLiteralString(cipher);
    return "(" + cipher + ")";
}

std::shared_ptr<PdfDictionary> PdfSigner::buildWidget(PdfDocument &document,
                                                      const std::shared_ptr<PdfIndirectReference> &pageRef,
                                                      const std::shared_ptr<PdfIndirectReference> &valueRef,
                                                      const std::string &title, bool encryptAppearance) {
    // Without an application context the field is invisible.
    const bool visible = appCtx && appCtx->isVisible();
    auto widget = std::make_shared<PdfDictionary>();
    widget->set("/Type", name("/Annot"));
    widget->set("/Subtype", name("/Widget"));
    if (visible) {
        // /Rect takes two corners, not a size: x 100, y 50, width 200 and height 80 give 100, 50,
        // 300, 130.
        widget->set("/Rect", std::make_shared<PdfArray>(std::vector<double>{
                                 appCtx->x, appCtx->y, appCtx->x + appCtx->width, appCtx->y + appCtx->height}));
    } else {
        auto rect = std::make_shared<PdfArray>();
        // A rectangle of zero width and height is how PDF marks a signature field with nothing to
        // show.
        for (int i = 0; i < 4; ++i) rect->append(std::make_shared<PdfInteger>(0));
        widget->set("/Rect", rect);
    }
    widget->set("/P", pageRef);
    // 132 is 4 (Print) plus 128 (Locked) of the annotation flags.
    widget->set("/F", std::make_shared<PdfInteger>(132));

    // Reserved first, since the appearance is enciphered under this number and generation. An
    // invisible field gets an appearance object too, so /AP is present in both cases.
    const auto appearanceRef = document.newReference();
    auto appearance = std::make_shared<PdfIndirectObject>(appearanceRef);
    appearance->setValue(visible ? buildAppearance(document, encryptAppearance, appearanceRef->objectNumber(),
                                                   appearanceRef->generation())
                                 : buildEmptyAppearance(document, encryptAppearance, appearanceRef->objectNumber(),
                                                        appearanceRef->generation()));
    document.addObject(appearance);

    auto appearances = std::make_shared<PdfDictionary>();
    appearances->set("/N", copyReference(*appearanceRef));
    widget->set("/AP", appearances);
    widget->set("/FT", name("/Sig"));
    // `title` is stored as given, so it must arrive as a finished literal with its parentheses,
    // enciphered where the document needs it.
    widget->set("/T", std::make_shared<PdfString>(title));
    if (visible) {
        auto xobjects = std::make_shared<PdfDictionary>();
        xobjects->set("/FRM", copyReference(appCtx->formReference));
        auto resources = std::make_shared<PdfDictionary>();
        resources->set("/XObject", xobjects);
        widget->set("/DR", resources);
    }
    widget->set("/V", valueRef);
    return widget;
}

// The fonts become objects of their own and the form only refers to them. The form is returned
// without /Fields and is not queued; addFieldToAcroForm does the rest.
std::shared_ptr<PdfDictionary> PdfSigner::buildAcroForm(PdfDocument &document) {
    std::shared_ptr<PdfIndirectReference> helvetica, zapf;
    fontObject(document, "/Helvetica", "/Helv", true, helvetica);
    fontObject(document, "/ZapfDingbats", "/ZaDb", false, zapf);
    auto fonts = std::make_shared<PdfDictionary>();
    fonts->set("/Helv", copyReference(*helvetica));
    fonts->set("/ZaDb", copyReference(*zapf));
    auto resources = std::make_shared<PdfDictionary>();
    resources->set("/Font", fonts);
    auto form = std::make_shared<PdfDictionary>();
    // Written in plain text here, because this method does not know which object will hold the
    // form. addFieldToAcroForm replaces it where encryption calls for that.
    form->set("/DA", std::make_shared<PdfString>("(/Helv 0 Tf 0 g )"));
    form->set("/DR", resources);
    setSigFlags(*form);
    return form;
}

// 3 is 1 (signatures exist) plus 2 (append only), which tells viewers to save changes
// incrementally.
void PdfSigner::setSigFlags(PdfDictionary &acroForm) { acroForm.set("/SigFlags", std::make_shared<PdfInteger>(3)); }

// `number` and `generation` must be those of the object that will carry this dictionary, or /M
// could not be deciphered.
std::shared_ptr<PdfDictionary> PdfSigner::buildSignatureDictionary(PdfDocument &document, bool encryptStrings,
                                                                   std::int32_t number, std::int32_t generation) {
    auto signature = std::make_shared<PdfDictionary>();
    signature->set("/Type", name("/Sig"));
    signature->set("/Filter", name("/Adobe.PPKMS"));
    signature->set("/SubFilter", name("/ETSI.CAdES.detached"));
    signature->set("/M", std::make_shared<PdfString>(
                             pdfLiteralText(document, pdfSigningTime(orvClockNow()), encryptStrings, number, generation)));
    signature->set("/ByteRange", makeByteRangePlaceholder());
    signature->set("/Contents", makeContentsPlaceholder());
    return signature;
}

// Has no /M, as the time comes from the RFC 3161 token in /Contents. With no string to encipher,
// it needs no object number.
std::shared_ptr<PdfDictionary> PdfSigner::buildDocTimeStampDictionary() {
    auto timeStamp = std::make_shared<PdfDictionary>();
    timeStamp->set("/Type", name("/DocTimeStamp"));
    timeStamp->set("/Filter", name("/Adobe.PPKMS"));
    timeStamp->set("/SubFilter", name("/ETSI.RFC3161"));
    timeStamp->set("/ByteRange", makeByteRangePlaceholder());
    timeStamp->set("/Contents", makeContentsPlaceholder());
    return timeStamp;
}

void addFieldToAcroForm(PdfSigner &signer, PdfDocument &document, PdfDocAnalysis &analysis, PdfDictionary &catalog,
                        bool catalogPacked, const PdfIndirectReference &fieldRef, bool signingRun) {
    std::shared_ptr<PdfDictionary> form;
    // True when the form is an object of its own, packed or not; such a form has to be queued
    // again at the end. A form inside the catalog travels with the catalog.
    const bool separate = analysis.acroForm && (analysis.acroFormCompressed || analysis.acroFormIndirect);
    if (!analysis.acroForm) {
        form = signer.buildAcroForm(document);
        // In a packed catalog the string stays plain, because the object stream around it is
        // enciphered as a whole.
        if (analysis.encryptStrings && !catalogPacked) {
            // The new form stands in the catalog: its string takes the catalog's key.
            const auto &root = pdfCast<PdfIndirectReference>(analysis.rootValue);
            form->set("/DA", std::make_shared<PdfString>(pdfLiteralText(document, "/Helv 0 Tf 0 g ", true,
                                                                        root->objectNumber(), root->generation())));
        }
        catalog.set("/AcroForm", form);
    } else if (separate) {
        // Changes go to a clone, leaving the analysed form as it was read.
        form = pdfCast<PdfDictionary>(analysis.acroForm->clone());
        if (signingRun) PdfSigner::setSigFlags(*form);
    } else {
        // Taken from the catalog being re-emitted, not from the analysis, so the edits below land
        // in the update.
        form = pdfCast<PdfDictionary>(catalog.get("/AcroForm"));
        if (!form) throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania słownika AcroForm");
        if (signingRun) PdfSigner::setSigFlags(*form);
    }

    const auto item = copyReference(fieldRef);
    // /Fields may be absent, a direct array or a reference. In the first two cases the form itself
    // changes; in the third only the referenced array does, and it is queued separately.
    const PdfObjectPtr fields = form->get("/Fields");
    if (!fields) {
        auto array = std::make_shared<PdfArray>();
        array->append(item);
        form->set("/Fields", array);
    } else if (const auto array = pdfCast<PdfArray>(fields)) {
        array->append(item);
    } else if (const auto reference = pdfCast<PdfIndirectReference>(fields)) {
        appendToArrayObject(document, *reference, item, nullptr);
    } else {
        throw PdfFmtException();
    }

    if (signingRun) {
        const auto needAppearances = pdfCast<PdfBoolean>(form->get("/NeedAppearances"));
        // An absent or false entry is left alone. A true one asks viewers to rebuild the field
        // appearances, which could replace the one just made.
        if (needAppearances && needAppearances->value) form->set("/NeedAppearances", std::make_shared<PdfBoolean>(false));
    }

    // Comes after all edits, since a packed object is serialised when queued. Keeping the old
    // object number makes this version supersede the earlier one.
    if (separate) {
        auto object = std::make_shared<PdfIndirectObject>(copyReference(*analysis.acroFormRef));
        object->setValue(form);
        // A packed form of an encrypted document holds plain strings: it goes
        // back into an enciphered object stream, in either run.
        if (analysis.acroFormCompressed && analysis.encryptStrings)
            document.addObject(object, true, analysis.acroFormStreamNumber);
        else
            document.addObject(object);
    }
}

void addFieldToAnnots(PdfDocument &document, PdfDocAnalysis &analysis, const PdfIndirectReference &fieldRef) {
    static const char *const kInvalidAnnots = "Invalid /Annots object type";
    const auto item = copyReference(fieldRef);
    const PdfObjectPtr annots = analysis.pageDict->get("/Annots");
    if (const auto reference = pdfCast<PdfIndirectReference>(annots)) {
        // Only the array object changes, so the page need not be written again.
        appendToArrayObject(document, *reference, item, kInvalidAnnots);
        return;
    }
    if (const auto array = pdfCast<PdfArray>(annots)) {
        // Here and in the next branch the page dictionary itself changes, so both go on to queue
        // the page below.
        array->append(item);
    } else if (!annots) {
        auto array = std::make_shared<PdfArray>();
        array->append(item);
        analysis.pageDict->set("/Annots", array);
    } else {
        throw PdfFmtException(kInvalidAnnots);
    }
    // The same object number is used, so the page tree finds the new version without being
    // touched.
    auto page = std::make_shared<PdfIndirectObject>(copyReference(*analysis.pageRef));
    page->setValue(analysis.pageDict->clone());
    document.addObject(page);
}
