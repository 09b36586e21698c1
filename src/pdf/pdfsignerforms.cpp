// The long-term forms of a signed PDF document: the validation data of every
// signature, gathered through the message API's long form, written into the
// document security store (carrying over the store the document has), and
// the archive form that protects the store with a document timestamp.

#include "libutils/src/memfile.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/engine/timestamptoken.h"
#include "src/messages/existingsignature.h"
#include "src/messages/msgctxhandle.h"
#include "src/pdf/pdfbyterange.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdfdsswriter.h"
#include "src/pdf/pdfentry.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/pdfvalidationdata.h"

namespace {

// 1: signatures whose long form cannot be made are passed over.
constexpr std::int32_t kOptionPassOverFailedLongForm = 48;

constexpr const char *kPrefix = "Tworzenie formy PDF LTV. ";

// Hands the code back so that a caller can report and return in one statement.
int reportFailure(ORVctx *ctx, const std::string &text, int code) {
    ctx->report.entry(ReportEntryTag::error()) << kPrefix + text + std::to_string(code);
    return code;
}

// Keep the string alive and unchanged while the stream is in use; the cast only fits the
// constructor's parameter.
MemFile readOnly(const std::string &bytes) {
    return MemFile(const_cast<char *>(bytes.data()), static_cast<std::int32_t>(bytes.size()), false);
}

// One of the record's signature timestamps fixed the signature's time.
bool hasUsableTimeStamp(const SigInfo &record) {
    // Null tokens are skipped, and a record without timestamps gives false.
    for (const auto &token : record.timestamps)
        if (token && token->chosen) return true;
    return false;
}

}  // namespace

// Works in one of two orders. If a signature lacks a usable timestamp, the document timestamp goes
// in first and the store follows; otherwise the input is copied, the store is added and the
// timestamp closes the file.
int PdfSigner::addLtvForm(GenericFile &in, GenericFile &out, ORVctx * /*tsCtx*/) {
    return pdfResult([&] {
        // Verification moves the stream, so the starting position is kept for the later rewinds.
        const std::int32_t start = in.Tell();
        if (start < 0) throw PdfReadException("Cannot position the input");
        std::vector<std::unique_ptr<SigInfo>> records;
        verify(in, records);
        // Two records give field number 3, whichever of the two orders is taken.
        const auto number = static_cast<std::int32_t>(records.size() + 1);
        bool stampedFirst = false;
        for (const auto &record : records) {
            // A null record counts as a signature without a timestamp.
            if (record && hasUsableTimeStamp(*record)) continue;
            if (in.Seek(start) != 0) throw PdfReadException("Cannot position the input");
            if (const int r = addDocTimeStamp(in, out, number)) return r;
            stampedFirst = true;
            // One document timestamp covers the whole document, so the remaining records need no
            // look.
            break;
        }
        if (!stampedFirst) {
            if (in.Seek(start) != 0) throw PdfReadException("Cannot position the input");
            if (out.Seek(0) != 0) throw PdfWriteException("Cannot position the output");
            std::int32_t copied = 0;
            // The next steps work in place on `out`, which therefore needs the full document
            // first.
            if (in.CopyTo(out, -1, &copied) != 0) throw PdfWriteException("Cannot copy the input");
        }
        if (out.Seek(0) != 0) throw PdfWriteException("Cannot position the output");
        if (const int r = addLongForm(out, out)) return r;
        if (stampedFirst) return ORV_OK;
        if (out.Seek(0) != 0) throw PdfWriteException("Cannot position the output");
        // Coming last, this timestamp also covers the store just written.
        return addDocTimeStamp(out, out, number);
    });
}

int PdfSigner::addLongForm(GenericFile &in, GenericFile &out) {
    return pdfResult([&] {
        PdfDocument document;
        if (!openPdfDocument(document, in, ctx)) return EORV_INV_ORV_MSG;
        const PdfDictionary &trailer = *document.crossRefSectionAt(0).trailer;
        // The store read here is carried over into the new one; this run's
        // keys replace its entries.
        PdfDssMap map;
        std::vector<PdfSignatureEntry> entries;
        collectSignatures(document, trailer, entries, &map, hasEncryptDictionary(document, trailer));
        documentTimeStamps.clear();
        // Attached before the loop, so that the signatures handled there can draw on the
        // timestamps gathered so far.
        const DocumentTimeStampsScope attached(ctx, documentTimeStamps);
        const bool passOver = ctx->cfgManager.getIntOption(kOptionPassOverFailedLongForm) == 1;
        bool collected = false;
        // Going from the last field to the first puts a timestamp on the list before the
        // signatures it follows. With fields S1, T1, S2, the run handles S2 without T1, then adds
        // T1, then handles S1 with it.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (entry->isDocTimeStamp) {
                documentTimeStamps.push_back(verifyDocTimeStamp(in, *entry));
                continue;
            }
            const int r = collectValidationData(in, *entry, map);
            // Warnings count as success. Of the failures only EORV_ADD_ARCHIVE_ERROR can be passed
            // over, and only when the option is 1; any other code ends the run.
            if (r <= WORV_GENERIC_WARNING)
                collected = true;
            else if (r != EORV_ADD_ARCHIVE_ERROR || !passOver)
                return r;
        }
        // Reached when the document has no signatures apart from timestamps, or when each one was
        // passed over; nothing has been written to `out` yet.
        if (!collected) return EORV_ADD_ARCHIVE_ERROR;
        PdfDocAnalysis analysis;
        analyzeDocument(document, trailer, analysis, pages, appCtx);
        return writeDss(analysis, document, map, in, out);
    });
}

int PdfSigner::collectValidationData(GenericFile &in, const PdfSignatureEntry &entry, PdfDssMap &map) {
    const PdfDictionary &signature = *entry.dictionary;
    const std::string contents = signatureContents(signature);
    std::int32_t range[4] = {};
    readByteRange(signature, range, "Invalid /ByteRange object");
    // Data is gathered only for a signature that covers its whole revision. The code returned here
    // is the one addLongForm may pass over.
    if (!checkByteRange(in, range, contentsString(signature)).sound) {
        ctx->report.entry(ReportEntryTag::error())
            << kPrefix + ("Zakres /ByteRange podpisu w polu " + entry.fieldName +
                          " nie obejmuje całej wersji dokumentu poza polem /Contents");
        return EORV_ADD_ARCHIVE_ERROR;
    }
    MessageContext handle;
    if (const int r = createLongFormContext(handle.message, contents)) return r;
    // The context must have taken in the covered bytes before extendToLongForm works on it; no
    // separate hash is needed.
    digestByteRanges(in, range[0], range[1], range[2], range[3], handle.message, nullptr);
    return extendToLongForm(handle.message, contents, map);
}

int PdfSigner::createLongFormContext(SMIMEctx *&message, const std::string &contents) {
    if (ctx->cfgManager.setOption(ORVOPT_CONTENT_INFO_OUTPUT, 1, false) == -2)
        return reportFailure(ctx, "Błąd wywołania funkcji orvSetOption: ", EORV_MEM);
    if (const int r = orvCreateMsgCtx(&message, ctx))
        return reportFailure(ctx, "Błąd wywołania funkcji orvCreateMsgCtx: ", r);
    MemFile signature = readOnly(contents);
    // Comes before orvProcessMsgInit so that the document is digested with the algorithm the
    // existing signature used.
    if (const int r = orvSetDigestAlgoFromMsgSignature(message, &signature))
        return reportFailure(ctx, "Błąd wywołania funkcji orvSetDigestAlgoFromMsgSignature: ", r);
    if (const int r = orvProcessMsgInit(message, static_cast<int>(MSG_ADD_LONG)))
        return reportFailure(ctx, "Błąd wywołania funkcji orvProcessMsgInit: ", r);
    return ORV_OK;
}

int PdfSigner::extendToLongForm(SMIMEctx *message, const std::string &contents, PdfDssMap &map) {
    MemFile input = readOnly(contents);
    MemFile output;
    if (const int r = orvAddArchiveFormMsgSignatureGF(message, static_cast<int>(MSG_ADD_LONG), &input, &output,
                                                      nullptr, nullptr);
        r > WORV_GENERIC_WARNING)
        return reportFailure(ctx, "Błąd wywołania funkcji orvAddArchiveFormMsgSignatureGF: ", r);
    ExistingSignature extended;
    // The stream was just written, so it is rewound before parsing.
    if (output.Seek(0) != 0) return reportFailure(ctx, "Błąd odczytu struktury SignedData: ", EORV_INV_ORV_MSG);
    if (const int r = extended.read(output)) return reportFailure(ctx, "Błąd odczytu struktury SignedData: ", r);
    // The key is made from the original /Contents bytes, not from the extended signature, so that
    // it matches what the document holds.
    const std::string key = pdfVriKey(ctx, contents, "Tworzenie formy PDF LTV. Błąd wywołania funkcji orvHashMem: ");
    if (key.empty()) return EORV_INTERNAL_ERROR;
    return collectDssData(ctx, extended.signedData(), key, map);
}
