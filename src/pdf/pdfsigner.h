#pragma once

// What the file operations use of the PDF signer: the PDF probe and signing
// a document. The PDF file model and the PAdES signer are not part of this
// build: the probe recognises no document and signing answers
// EORV_NOT_IMPL.

class GenericFile;
class PdfSigAppCtx;
struct ORVctx;

// 0 with `isPdf` telling whether the stream holds a PDF document;
// EORV_RD_INFILE, EORV_WR_OUTFILE or the format error's code on failure.
int probePdf(GenericFile &in, bool &isPdf);

class PdfSigner {
public:
    // `appearance` places a visible signature; null signs invisibly.
    PdfSigner(ORVctx * /*context*/, PdfSigAppCtx * /*appearance*/) {}

    // Signs the document on `in` into `out`, with a signature timestamp when
    // `addTimeStamp`: an engine result code.
    int signFile(GenericFile &in, GenericFile &out, bool addTimeStamp);
};
