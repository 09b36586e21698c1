#pragma once

// What every entry operation of the PDF signer shares: opening the document
// with its security handler, and the PDF exceptions turned into result codes.

#include <functional>

class GenericFile;
class PdfDocument;
struct ORVctx;

// `operation`'s result; PdfReadException EORV_RD_INFILE, PdfWriteException
// EORV_WR_OUTFILE, PdfFmtException its code or EORV_INV_FMT_PDF_FILE.
int pdfResult(const std::function<int()> &operation);

// Loads the document and binds its security handler (a trailer /Encrypt,
// direct or referenced); false when it has no cross-reference section.
bool openPdfDocument(PdfDocument &document, GenericFile &in, ORVctx *ctx);
