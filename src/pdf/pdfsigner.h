#pragma once

// The PAdES signer: detached CMS signatures and RFC 3161 document
// timestamps added to a PDF document as incremental updates, the analysis
// of the document they need, and the PDF probe of the file operations.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/pdf/pdfanalysis.h"
#include "src/pdf/pdfobjects.h"

class GenericFile;
class PdfDocument;
class PdfSigAppCtx;
class SigInfo;
class LaHash;
class SMIMEctx;
class TimeStampToken;
struct ORVctx;

// 0 with `isPdf` telling whether the stream holds a PDF document;
// EORV_RD_INFILE, EORV_WR_OUTFILE or the format error's code on failure.
int probePdf(GenericFile &in, bool &isPdf);

// One signature or document-timestamp dictionary of a document, in the
// order of its form fields.
struct PdfSignatureEntry {
    std::shared_ptr<PdfDictionary> dictionary;
    bool isDocTimeStamp = false;
    // The field's own /T as text.
    std::string fieldName;
};

// Validation data of the document security store (read by verification).
struct PdfDssMap;

class PdfSigner {
public:
    explicit PdfSigner(ORVctx *context) : ctx(context) {}

    // Entry operations: engine result codes.
    // Signs the document on `in` into `out`, with a signature timestamp when
    // `addTimeStamp`.
    int signFile(GenericFile &in, GenericFile &out, bool addTimeStamp);
    // Adds a document timestamp; `number` names the field, -1 standing for
    // the count of cross-reference sections. `in` and `out` may be one stream.
    int addDocTimeStamp(GenericFile &in, GenericFile &out, std::int32_t number);
    // Converts `appCtx`'s rectangle to page coordinates before rendering.
    int prepareVisibleSignature(GenericFile &in);
    // Verifies every signature of the document on `in` with the validation
    // data the document holds, one record each in `records` from the last
    // field to the first; document timestamps become archive timestamps of
    // the signatures before them. The records are the caller's whatever the
    // result.
    int verify(GenericFile &in, std::vector<std::unique_ptr<SigInfo>> &records);
    // The long form (validation data) of every signature of the document on
    // `in`, written to `out` as a store that keeps the document's own;
    // `in` and `out` may be one stream.
    int addLongForm(GenericFile &in, GenericFile &out);
    // The validation data and an archive (document) timestamp, before the
    // store when a signature has no timestamp its verification relied on,
    // else after it; `out` must be readable and seekable. `tsCtx` is unused:
    // the timestamps come from the engine context's servers.
    int addLtvForm(GenericFile &in, GenericFile &out, ORVctx *tsCtx);
    // Whether `in` starts with a PDF header line.
    int isPdfFile(GenericFile &in, bool &isPdf);
    // Whether the document on `in` holds a signature (document timestamps
    // apart).
    int isSignedPdf(GenericFile &in, bool &isSigned);

    // Verification of one signature or document timestamp (src/pdf/pdfverify.cpp).
    // 0 with `record` holding the signature's verdict, or the failure.
    int verifySignatureDictionary(GenericFile &in, const PdfSignatureEntry &entry, const PdfDssMap &dss,
                                  std::unique_ptr<SigInfo> &record);
    // The decoded /Contents bytes (the hole's zeros included); `detached`
    // tells the detached forms from /adbe.pkcs7.sha1.
    static std::string signatureContents(const PdfDictionary &signature, bool *detached = nullptr);
    // SHA-1 of `contents` as 40 upper-case hexadecimal digits; empty after a
    // digest failure.
    std::string vriKey(const std::string &contents);
    int createVerifyContext(SMIMEctx *&message, const std::string &contents);
    int verifySignature(SMIMEctx *message, const std::string &contents, const PdfDssMap &dss,
                        std::unique_ptr<SigInfo> &record);
    // Adds the document security store of `map` as one update: each item a
    // stream in /Certs, /CRLs or /OCSPs, each key but "/DSS" a /VRI entry
    // listing its own (src/pdf/pdfdsswriter.cpp). PDF exceptions leave.
    int writeDss(PdfDocAnalysis &analysis, PdfDocument &document, const PdfDssMap &map, GenericFile &in,
                 GenericFile &out);
    // The long form of one signature (src/pdf/pdfsignerforms.cpp): its
    // validation data under its VRI key in `map`. EORV_ADD_ARCHIVE_ERROR
    // after an error entry when its /ByteRange does not cover its revision
    // but the hole; else 0 or the message API's failure.
    int collectValidationData(GenericFile &in, const PdfSignatureEntry &entry, PdfDssMap &map);
    int createLongFormContext(SMIMEctx *&message, const std::string &contents);
    int extendToLongForm(SMIMEctx *message, const std::string &contents, PdfDssMap &map);
    // The document timestamp's token with the digest of the covered bytes as
    // its one imprint candidate.
    std::shared_ptr<TimeStampToken> verifyDocTimeStamp(GenericFile &in, const PdfSignatureEntry &entry);

    // The runs proper on a loaded, analysed document; PDF exceptions leave.
    int signNext(PdfDocAnalysis &analysis, PdfDocument &document, GenericFile &in, GenericFile &out,
                 bool addTimeStamp, std::int32_t number);
    int addSignature(PdfDocAnalysis &analysis, PdfDocument &document, GenericFile &in, GenericFile &out,
                     std::int32_t number);
    int createMessageContext(SMIMEctx *&message, bool addTimeStamp);
    int createCmsSignature(SMIMEctx *message, std::string &cms);

    // Document structure.
    void analyzeDocument(PdfDocument &document, const PdfDictionary &trailer, PdfDocAnalysis &analysis,
                         std::vector<std::shared_ptr<PdfIndirectReference>> &pageList, PdfSigAppCtx *context);
    void collectSignatures(PdfDocument &document, const PdfDictionary &trailer,
                           std::vector<PdfSignatureEntry> &entries, PdfDssMap *dss, bool decrypt);
    void toPageCoordinates(PdfDocument &document, PdfDocAnalysis &analysis);

    // Dictionaries of one signature.
    std::shared_ptr<PdfDictionary> buildWidget(PdfDocument &document,
                                               const std::shared_ptr<PdfIndirectReference> &pageRef,
                                               const std::shared_ptr<PdfIndirectReference> &valueRef,
                                               const std::string &title, bool encryptAppearance);
    std::shared_ptr<PdfDictionary> buildAcroForm(PdfDocument &document);
    static void setSigFlags(PdfDictionary &acroForm);
    std::shared_ptr<PdfDictionary> buildSignatureDictionary(PdfDocument &document, bool encryptStrings,
                                                            std::int32_t number, std::int32_t generation);
    static std::shared_ptr<PdfDictionary> buildDocTimeStampDictionary();

    // Feeds [start1, start1 + length1) and [start2, start2 + length2) of
    // `stream` to the message context, the hash, or both.
    void digestByteRanges(GenericFile &stream, std::int32_t start1, std::int32_t length1, std::int32_t start2,
                          std::int32_t length2, SMIMEctx *message, LaHash *hash);

    // Appearance streams: the stream dictionaries of the widget's forms.
    std::shared_ptr<PdfDictionary> buildEmptyAppearance(PdfDocument &document, bool encrypt, std::int32_t number,
                                                        std::int32_t generation);
    std::shared_ptr<PdfDictionary> buildAppearance(PdfDocument &document, bool encrypt, std::int32_t number,
                                                   std::int32_t generation);
    // The inner objects of a visible appearance (src/pdf/pdfappearance*.cpp).
    std::shared_ptr<PdfDictionary> buildFrmForm(PdfDocument &document, bool encrypt, std::int32_t number,
                                                std::int32_t generation);
    std::shared_ptr<PdfDictionary> buildBackgroundLayer(PdfDocument &document, bool encrypt, std::int32_t number,
                                                        std::int32_t generation);
    std::shared_ptr<PdfDictionary> buildImageLayer(PdfDocument &document, bool encrypt, std::int32_t number,
                                                   std::int32_t generation);
    std::shared_ptr<PdfDictionary> buildImageXObject(PdfDocument &document, bool encrypt, std::int32_t number,
                                                     std::int32_t generation);
    static std::shared_ptr<PdfDictionary> buildFormStream(PdfDocument &document,
                                                          const std::array<std::int32_t, 4> &box,
                                                          const std::array<std::int32_t, 6> &matrix,
                                                          const void *content, std::size_t length, bool encrypt,
                                                          std::int32_t number, std::int32_t generation);
    static std::shared_ptr<PdfDictionary> buildFormStreamRealMatrix(PdfDocument &document,
                                                                    const std::array<std::int32_t, 4> &box,
                                                                    const std::array<double, 6> &matrix,
                                                                    const void *content, std::size_t length,
                                                                    bool encrypt, std::int32_t number,
                                                                    std::int32_t generation);
    // Page-content mode: the source page's content, its fonts into
    // `pageFonts` (enciphered for `document` when `encrypt`).
    std::string readPageContent(PdfDocument &document);
    void importPageFonts(PdfDocument &document, bool encrypt);

    ORVctx *ctx = nullptr;
    // Set by the caller for a visible signature; null signs invisibly.
    PdfSigAppCtx *appCtx = nullptr;
    std::shared_ptr<PdfDictionary> pageFonts;
    std::vector<std::shared_ptr<PdfIndirectReference>> pages;
    // The document timestamps of the last verification, last field first.
    std::vector<std::shared_ptr<TimeStampToken>> documentTimeStamps;
};
