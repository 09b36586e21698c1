#pragma once

// What every entry operation of the PDF signer shares: opening the document
// with its security handler, and the PDF exceptions turned into result codes.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GenericFile;
class PdfDictionary;
class PdfDocument;
class PdfIndirectObject;
class PdfRangeSink;
struct PdfDocAnalysis;
struct ORVctx;
class TimeStampToken;

// `operation`'s result; PdfReadException EORV_RD_INFILE, PdfWriteException
// EORV_WR_OUTFILE, PdfFmtException its code or EORV_INV_FMT_PDF_FILE.
int pdfResult(const std::function<int()> &operation);

// Loads the document and binds its security handler (a trailer /Encrypt,
// direct or referenced); false when it has no cross-reference section.
bool openPdfDocument(PdfDocument &document, GenericFile &in, ORVctx *ctx);

// The catalog of an update. One read out of an object stream of an
// encrypted document holds plain strings: it goes back into an enciphered
// object stream, which is serialised when queued, so it is queued last.
struct UpdateCatalog {
    std::shared_ptr<PdfIndirectObject> object;
    std::shared_ptr<PdfDictionary> dictionary;
    std::int32_t objectStream = 0;
    // The input's bytes copied to the output (and handed to the sink).
    std::int32_t copied = 0;

    void queueIfPacked(PdfDocument &document) const;
};

// Starts the update with the input copied to the output (unless they are
// one stream), each copied block handed to `copiedTo` when given, and
// re-emits the catalog, queued first unless packed.
UpdateCatalog startUpdate(PdfDocument &document, PdfDocAnalysis &analysis, GenericFile &in, GenericFile &out,
                          PdfRangeSink *copiedTo = nullptr);

// The message API attaches `tokens` (the document timestamps) to the
// signatures it verifies or extends while the scope lasts.
class DocumentTimeStampsScope {
public:
    DocumentTimeStampsScope(ORVctx *ctx, std::vector<std::shared_ptr<TimeStampToken>> &tokens);
    ~DocumentTimeStampsScope();
    DocumentTimeStampsScope(const DocumentTimeStampsScope &) = delete;
    DocumentTimeStampsScope &operator=(const DocumentTimeStampsScope &) = delete;

private:
    ORVctx *ctx_;
};
