// The document opening and result mapping of the PDF entry operations.

#include "src/pdf/pdfentry.h"

#include "src/api/orvctx.h"
#include "src/api/orvresultcodes.h"
#include "src/pdf/pdfbyterange.h"
#include "src/pdf/pdfdocument.h"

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
        document.randomSource = [ctx](std::uint8_t *bytes, std::size_t length) {
            return ctx->keyManager.rbgFill(bytes, static_cast<std::uint32_t>(length)) == 0;
        };
    }
    document.load(in);
    if (document.crossRefSectionCount() == 0) return false;
    const PdfDictionary &trailer = *document.crossRefSectionAt(0).trailer;
    if (hasEncryptDictionary(document, trailer)) document.loadEncryption(trailer);
    return true;
}
