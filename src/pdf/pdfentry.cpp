// The document opening and result mapping of the PDF entry operations.

#include "src/pdf/pdfentry.h"

#include "libutils/src/memfile.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/pdf/pdfanalysis.h"
#include "src/pdf/pdfbyterange.h"
#include "src/pdf/pdfdocument.h"

// Shared frame of the PDF entry operations: it maps PDF exceptions to result codes, opens
// documents with their encryption, and prepares an incremental update. pdfResult wraps the
// operation, so the functions below can throw freely; other exception types pass through it.
// startUpdate returns the catalog whose dictionary the caller then edits, calling queueIfPacked
// once those edits are done.
int pdfResult(const std::function<int()> &operation) {
    try {
        return operation();
    } catch (const PdfReadException &) {
        return EORV_RD_INFILE;
    } catch (const PdfWriteException &) {
        return EORV_WR_OUTFILE;
    } catch (const PdfFmtException &e) {
        return e.code != 0 ? e.code : EORV_INV_FMT_PDF_FILE;
    }
}

bool openPdfDocument(PdfDocument &document, GenericFile &in, ORVctx *ctx) {
    if (ctx) {
        // The callback keeps the raw context pointer, so the context must live as long as the
        // document may ask for random bytes.
        document.randomSource = [ctx](std::uint8_t *bytes, std::size_t length) {
            return ctx->keyManager.rbgFill(bytes, static_cast<std::uint32_t>(length)) == 0;
        };
    }
    document.load(in);
    // Guards the access to section 0 just below.
    if (document.crossRefSectionCount() == 0) return false;
    const PdfDictionary &trailer = *document.crossRefSectionAt(0).trailer;
    if (hasEncryptDictionary(document, trailer)) document.loadEncryption(trailer);
    return true;
}

void UpdateCatalog::queueIfPacked(PdfDocument &document) const {
    if (objectStream != 0) document.addObject(object, true, objectStream);
}

UpdateCatalog startUpdate(PdfDocument &document, PdfDocAnalysis &analysis, GenericFile &in, GenericFile &out,
                          PdfRangeSink *copiedTo) {
    document.beginUpdate();
    UpdateCatalog catalog;
    // When both are one stream, the input's bytes are already in place and `copied` stays 0.
    if (&in != &out) {
        if (out.Seek(0) != 0) throw PdfWriteException("Cannot position the output");
        catalog.copied = copyFeeding(in, out, copiedTo);
    }
    if (analysis.rootObject) {
        catalog.object = pdfCast<PdfIndirectObject>(analysis.rootObject->clone());
    } else {
        const auto reference = pdfCast<PdfIndirectReference>(analysis.rootValue->clone());
        catalog.object = std::make_shared<PdfIndirectObject>(reference);
        catalog.object->setValue(analysis.catalog->clone());
        bool compressed = false;
        std::int32_t streamNumber = 0;
        // Called only for its outputs: whether the catalog was packed, and in which stream.
        document.getObject(reference->objectNumber(), &compressed, nullptr, &streamNumber);
        // In an unencrypted document a packed catalog keeps objectStream 0 and is re-emitted as an
        // ordinary object.
        if (compressed && analysis.encryptStrings) catalog.objectStream = streamNumber;
    }
    catalog.dictionary = pdfCast<PdfDictionary>(catalog.object->value());
    if (!catalog.dictionary) throw PdfFmtException("Analiza dokumentu PDF. Błąd pobrania obiektu /Root");
    if (catalog.objectStream == 0) document.addObject(catalog.object);
    return catalog;
}


DocumentTimeStampsScope::DocumentTimeStampsScope(ORVctx *ctx, std::vector<std::shared_ptr<TimeStampToken>> &tokens)
    : ctx_(ctx) {
    // Keeps a pointer, not a copy: `tokens` must outlive the scope.
    ctx_->docValidationData = &tokens;
}

// Resets to null, not to an earlier value, so scopes on one context must not be nested.
DocumentTimeStampsScope::~DocumentTimeStampsScope() { ctx_->docValidationData = nullptr; }
