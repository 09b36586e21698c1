#pragma once

// What the file operations use of the PDF signer: the PDF probe and signing
// a document, verifying its signatures. The PDF file model and the PAdES
// signer are not part of this build: the probe recognises no document and
// signing and verifying answer EORV_NOT_IMPL.

#include <memory>
#include <vector>

class GenericFile;
class PdfSigAppCtx;
class SigInfo;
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

    // Verifies every signature of the document on `in`, one record each in
    // `records`: an engine result code.
    int verifyAllSignatures(GenericFile &in, std::vector<std::unique_ptr<SigInfo>> &records);
};
