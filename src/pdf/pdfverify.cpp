// Verification of the signatures of a PDF document: each signature through
// the message API with the validation data the document holds, its byte
// range held to the revision it signs; document timestamps decoded for the
// message API to verify as archive timestamps of the signatures before them.

#include <cctype>

#include "libalispp/lahash/lahash.h"
#include "libasn/asnany.h"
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
#include "src/messages/cmsunprotect.h"
#include "src/messages/msgctxhandle.h"
#include "src/messages/smimectx.h"
#include "src/pdf/pdfbyterange.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdfentry.h"
#include "src/pdf/pdfsigner.h"
#include "src/pdf/pdfvalidationdata.h"

namespace {

// Set with status 2 when the signed SHA-1 value is not that of the document's ranges.
constexpr int kReasonDigestsDiffer = 5;
// Set with status 1 for a message without a signature record or with content of the wrong length,
// and with status 2 for a byte range that does not hold.
constexpr int kReasonInvalidStructure = 21;
constexpr const char *kDocTimeStampFormat = "Błędny format archiwalnego znacznika czasu DocTimeStamp";

void reportEntry(ORVctx *ctx, const ReportEntryTag &tag, const std::string &text) {
    ctx->report.entry(tag) << text;
}

void reportFailure(ORVctx *ctx, const char *text, int code) {
    reportEntry(ctx, ReportEntryTag::error(), std::string(text) + std::to_string(code));
}

MemFile readOnly(const std::string &bytes) {
    // The cast is needed because the constructor takes a non-const pointer. Callers pass a string
    // that outlives the returned file.
    return MemFile(const_cast<char *>(bytes.data()), static_cast<std::int32_t>(bytes.size()), false);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of the hexadecimal text between the first and the last
// character of `text`: white space skipped, an odd last digit the low half
// of a last byte. PdfFmtException for another character or no bytes.
std::string hexContents(const std::string &text) {
    std::string bytes;
    int high = -1;
    // Starts past the opening bracket and stops before the closing one. Writing the test as i + 1
    // < size keeps it right for an empty text, where size - 1 would wrap. "<30 8a>" gives the
    // bytes 30 and 8A. Zero padding is kept, so it also counts towards the VRI key.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        const int digit = hexDigit(c);
        if (digit < 0) throw PdfFmtException();
        // A negative `high` means that no first half is waiting; 0 is a valid half and must not be
        // mistaken for that.
        if (high < 0) {
            high = digit;
        } else {
            bytes.push_back(static_cast<char>(high << 4 | digit));
            high = -1;
        }
    }
    if (high >= 0) bytes.push_back(static_cast<char>(high));
    if (bytes.empty()) throw PdfFmtException();
    return bytes;
}

// The context offers `certificates` and `revocations` to certificate
// validation while the scope lasts.
class ValidationDataScope {
public:
    explicit ValidationDataScope(ORVctx *ctx) : ctx_(ctx) {}
    // Clears the pointers rather than restoring earlier ones, so when an inner scope ends, the
    // offer of an outer one ends with it.
    ~ValidationDataScope() {
        ctx_->docCertificateValues = nullptr;
        ctx_->docRevocationValues = nullptr;
    }
    // A copy's destructor would withdraw the offer while the original scope still lasted.
    ValidationDataScope(const ValidationDataScope &) = delete;
    ValidationDataScope &operator=(const ValidationDataScope &) = delete;

    // Stores plain pointers. The lists must be declared before the scope, so that the scope is
    // destroyed first and the context is not left pointing at dead lists. Null withdraws a list.
    void offer(SignatureCrtValues *certificates, RevocationValueList *revocations) {
        ctx_->docCertificateValues = certificates;
        ctx_->docRevocationValues = revocations;
    }

private:
    ORVctx *ctx_;
};

// A signature record of the unprotect core, kept with the message record
// its properties point into.
class EnvelopedRecord : public SigInfo {
public:
    // The properties belong to the base class and would be destroyed after `source`, though they
    // point into it. Resetting them here, before the members go, keeps the order right.
    ~EnvelopedRecord() override { properties.reset(); }

    std::unique_ptr<MsgInfo> source;
};

// The first record of `info`, taken out of it and owning it.
std::unique_ptr<SigInfo> takeFirstRecord(std::unique_ptr<MsgInfo> info) {
    // The caller must have checked that the list is not empty. The record's contents are moved
    // over field by field, so a field added to SigInfo has to be added here too.
    const std::unique_ptr<SigInfo> first(info->RemoveHead());
    auto kept = std::make_unique<EnvelopedRecord>();
    while (!first->path.IsEmpty()) kept->path.AddTail(first->path.RemoveHead());
    kept->properties = std::move(first->properties);
    kept->status = first->status;
    kept->reason = first->reason;
    kept->pathFlags = first->pathFlags;
    kept->signingTime = first->signingTime;
    kept->timestamps = std::move(first->timestamps);
    kept->form = first->form;
    kept->verificationTime.copyValue(first->verificationTime);
    // From here on the message record lives as long as the signature record whose properties refer
    // to it.
    kept->source = std::move(info);
    return kept;
}

std::string memText(MemFile &file) {
    const std::int32_t size = file.GetSize();
    // An empty file is handled without asking for a pointer into it.
    return size > 0 ? std::string(reinterpret_cast<const char *>(file.GetPointer(0)), static_cast<std::size_t>(size))
                    : std::string();
}

}  // namespace

// Walks the signature entries backwards and adds one record for each signature that is not a
// document timestamp, so `records` runs opposite to the entries. A failing code or an exception
// ends the walk, and records added before it stay in the list.
int PdfSigner::verify(GenericFile &in, std::vector<std::unique_ptr<SigInfo>> &records) {
    return pdfResult([&] {
        PdfDocument document;
        if (!openPdfDocument(document, in, ctx)) return EORV_INV_ORV_MSG;
        PdfDssMap dss;
        std::vector<PdfSignatureEntry> entries;
        const PdfDictionary &trailer = *document.crossRefSectionAt(0).trailer;
        // The store's streams of an encrypted document are enciphered.
        collectSignatures(document, trailer, entries, &dss, hasEncryptDictionary(document, trailer));
        // Timestamps from an earlier call must go before the list is attached, or they would count
        // for this document's signatures.
        documentTimeStamps.clear();
        const DocumentTimeStampsScope attached(ctx, documentTimeStamps);
        // Going backwards leaves in the list just the timestamps that follow the signature in
        // hand. For entries S1, T1, S2, T2, signature S2 is verified with T2, and S1 with T2 and
        // T1.
        for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
            if (entry->isDocTimeStamp) {
                documentTimeStamps.push_back(verifyDocTimeStamp(in, *entry));
                continue;
            }
            std::unique_ptr<SigInfo> record;
            const int r = verifySignatureDictionary(in, *entry, dss, record);
            // Codes up to WORV_GENERIC_WARNING do not stop the walk as long as there is a record.
            // A missing record must not pass as success, so ORV_OK without one becomes an internal
            // error.
            if (r > WORV_GENERIC_WARNING || !record) return r != ORV_OK ? r : EORV_INTERNAL_ERROR;
            // The message API verified the document timestamps after the
            // signature as its archive timestamps: form A once they all held.
            const bool archived = !documentTimeStamps.empty() && record->form == SIGF_A;
            // Looks in the store as read from the document, so values from the signature's own
            // archival attribute do not count here. The entry must hold at least one certificate
            // or revocation value, since readEntry also keeps empty ones, and the archived form is
            // not overwritten.
            const auto held = dss.find(vriKey(signatureContents(*entry->dictionary)));
            if (!archived && held != dss.end() &&
                (!held->second->certificates.items.empty() || !held->second->revocationValues.empty()))
                record->form = SIGF_X_LONG;
            records.push_back(std::move(record));
        }
        return ORV_OK;
    });
}

int PdfSigner::isSignedPdf(GenericFile &in, bool &isSigned) {
    isSigned = false;
    return pdfResult([&] {
        PdfDocument document;
        if (!openPdfDocument(document, in, ctx)) return EORV_INV_ORV_MSG;
        std::vector<PdfSignatureEntry> entries;
        // The null map and the false flag are enough here, because the question is just which
        // entries exist, not what validation data they have. A document with nothing but document
        // timestamps is reported as unsigned.
        collectSignatures(document, *document.crossRefSectionAt(0).trailer, entries, nullptr, false);
        for (const PdfSignatureEntry &entry : entries)
            if (!entry.isDocTimeStamp) isSigned = true;
        return ORV_OK;
    });
}

// Verifies one signature in either of its two forms, then lets the byte range check override the
// result. ORV_OK means that a verdict was reached, and the verdict itself, good or bad, is in
// `record`.
int PdfSigner::verifySignatureDictionary(GenericFile &in, const PdfSignatureEntry &entry, const PdfDssMap &dss,
                                         std::unique_ptr<SigInfo> &record) {
    const PdfDictionary &signature = *entry.dictionary;
    bool detached = true;
    const std::string contents = signatureContents(signature, &detached);
    std::int32_t range[4] = {};
    readByteRange(signature, range, "Invalid /ByteRange object");
    // Computed now but applied after the verification, as there is no record to mark yet.
    const PdfRangeCheck check = checkByteRange(in, range, contentsString(signature));
    // Ranges that start before the file are not read at all.
    const bool readable = range[0] >= 0 && range[1] >= 0 && range[2] >= 0 && range[3] >= 0;

    // A copy, so that values found in this signature's attribute do not leak into the store that
    // serves the other signatures and the form test in verify.
    PdfDssMap working = dss;
    // The result is not used: a message without readable archival values is still verified. On an
    // error `working` stays equal to `dss`.
    readRevocationInfoArchival(ctx, contents, working);
    SignatureCrtValues certificates;
    RevocationValueList revocations;
    mergeValidationData(working, certificates, revocations);
    ValidationDataScope offered(ctx);
    offered.offer(nullptr, &revocations);

    if (detached) {
        MessageContext handle;
        // The three steps must keep this order: the context learns the digest algorithm, the
        // ranges are fed into it, and verifySignature finishes it.
        if (const int r = createVerifyContext(handle.message, contents)) return r;
        if (readable) digestByteRanges(in, range[0], range[1], range[2], range[3], handle.message, nullptr);
        if (const int r = verifySignature(handle.message, contents, dss, record)) return r;
    } else {
        // In this form the signed content is itself the 20-byte SHA-1 of the ranges. It is
        // therefore computed apart from the message and compared with the content below.
        const std::unique_ptr<LaHash> hash(laHashCreateObject(LA_HASH_SHA1));
        hash->init();
        if (readable) digestByteRanges(in, range[0], range[1], range[2], range[3], nullptr, hash.get());
        hash->finish();
        std::string digest(20, '\0');
        hash->getHash(20, reinterpret_cast<std::uint8_t *>(digest.data()));
        offered.offer(&certificates, &revocations);
        MemFile input = readOnly(contents);
        MemFile content;
        MsgInfo *info = nullptr;
        const int r = unprotectCmsStream(ctx, input, content, &info, 0);
        // Takes ownership before the result is tested, so the record is freed on the early return
        // as well.
        std::unique_ptr<MsgInfo> owned(info);
        // Withdrawn as soon as the message has been processed; the steps below do no certificate
        // validation.
        offered.offer(nullptr, nullptr);
        if (r > WORV_GENERIC_WARNING) return r;
        // Without a signature record a new one is made to carry the failure, so the code below can
        // set its status without a null test.
        if (!owned || owned->IsEmpty()) {
            record = std::make_unique<SigInfo>();
            record->status = 1;
            record->reason = kReasonInvalidStructure;
        } else {
            record = takeFirstRecord(std::move(owned));
        }
        const std::string signedContent = memText(content);
        // These tests override a good result from the message, since a valid signature over
        // another digest says nothing about this document. Wrong length counts as bad structure,
        // and equal length with other bytes as differing digests. When both agree, the status is
        // lowered to 3 at most: 4 becomes 3, while 2 stays 2.
        if (signedContent.size() != digest.size()) {
            record->status = 1;
            record->reason = kReasonInvalidStructure;
        } else if (signedContent != digest) {
            record->status = 2;
            record->reason = kReasonDigestsDiffer;
        } else if (record->status > 3) {
            // SHA-1 is all that binds the document to this form.
            record->status = 3;
            reportEntry(ctx, ReportEntryTag::warning(),
                        "Weryfikowanie podpisu PDF. Podpis w polu " + entry.fieldName +
                            " w formie adbe.pkcs7.sha1 wiąże dokument jedynie skrótem SHA-1");
        }
    }

    // Comes last and applies to both forms, so an unsound range overrides whatever the signature
    // check decided. Bytes added after the signed range just give a warning and leave the status
    // alone, as later incremental updates are normal in PDF.
    if (!check.sound) {
        record->status = 2;
        record->reason = kReasonInvalidStructure;
        reportEntry(ctx, ReportEntryTag::error(),
                    "Weryfikowanie podpisu PDF. Zakres /ByteRange podpisu w polu " + entry.fieldName +
                        " nie obejmuje całej wersji dokumentu poza polem /Contents");
    } else if (check.bytesAfter > 0) {
        reportEntry(ctx, ReportEntryTag::warning(),
                    "Weryfikowanie podpisu PDF. Podpis w polu " + entry.fieldName + " nie obejmuje " +
                        std::to_string(check.bytesAfter) + " bajtów dokumentu dopisanych po jego złożeniu");
    }
    return ORV_OK;
}

std::string PdfSigner::signatureContents(const PdfDictionary &signature, bool *detached) {
    // The form is worked out when the caller asks for it. A missing /SubFilter, or one other than
    // adbe.pkcs7.sha1 in whatever letter case, counts as detached.
    if (detached) {
        *detached = true;
        if (const auto subFilter = pdfCast<PdfName>(signature.get("/SubFilter"))) {
            std::string lowered = subFilter->text();
            // The cast to unsigned char is required, because tolower is undefined for negative
            // values other than EOF.
            for (char &c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lowered == "/adbe.pkcs7.sha1") *detached = false;
        }
    }
    return hexContents(contentsString(signature).text());
}

std::string PdfSigner::vriKey(const std::string &contents) {
    return pdfVriKey(ctx, contents, "Błąd wywołania funkcji orvHashMem: ");
}

// Prepares a context that is ready to take the document's bytes. `message` refers to the caller's
// handle, so a context created before a later step fails is left with that handle.
int PdfSigner::createVerifyContext(SMIMEctx *&message, const std::string &contents) {
    // Of the possible results, -2 alone is treated as a failure here.
    if (ctx->cfgManager.setOption(ORVOPT_CONTENT_INFO_OUTPUT, 1, false) == -2) {
        reportFailure(ctx, "Weryfikowanie podpisu PDF. Błąd wywołania funkcji orvSetOption: ", EORV_MEM);
        return EORV_MEM;
    }
    if (const int r = orvCreateMsgCtx(&message, ctx)) {
        reportFailure(ctx, "Weryfikowanie podpisu PDF. Błąd wywołania funkcji orvCreateMsgCtx: ", r);
        return r;
    }
    MemFile signature = readOnly(contents);
    // The algorithm is read from the signature itself and has to be set before processing starts,
    // because the ranges are digested as they are fed in.
    if (const int r = orvSetDigestAlgoFromMsgSignature(message, &signature)) {
        reportFailure(ctx, "Weryfikowanie podpisu PDF. Błąd wywołania funkcji orvSetDigestAlgoFromMsgSignature: ", r);
        return r;
    }
    if (const int r = orvProcessMsgInit(message, static_cast<int>(MSG_VER_SIGN))) {
        reportFailure(ctx, "Weryfikowanie podpisu PDF. Błąd wywołania funkcji orvProcessMsgInit: ", r);
        return r;
    }
    return ORV_OK;
}

// Finishes the digest of the ranges fed in before and checks the signature against it. Must be
// called once the caller has passed in the last range.
int PdfSigner::verifySignature(SMIMEctx *message, const std::string &contents, const PdfDssMap &dss,
                               std::unique_ptr<SigInfo> &record) {
    SignatureCrtValues certificates;
    RevocationValueList revocations;
    mergeValidationData(dss, certificates, revocations);
    // Declared after the two lists, so it withdraws them from the context before they are
    // destroyed.
    ValidationDataScope offered(ctx);
    offered.offer(&certificates, &revocations);
    MemFile scratch;
    if (const int r = orvProcessMsgFinish(message, &scratch)) {
        reportFailure(ctx, "Weryfikowanie podpisu PDF. Błąd wywołania funkcji orvProcessMsgFinish: ", r);
        return r;
    }
    MemFile signature = readOnly(contents);
    SigInfo *verified = nullptr;
    const int r = orvVerifyMsgSignature(message, &signature, &verified);
    // Owned before the result is looked at, so a record handed out along with an error is freed.
    std::unique_ptr<SigInfo> owned(verified);
    if (r > WORV_GENERIC_WARNING) {
        reportFailure(ctx, "Weryfikowanie podpisu PDF. Błąd wywołania funkcji orvVerifyMsgSignature: ", r);
        return r;
    }
    record = std::move(owned);
    // Warnings end up here as well: the caller treats a non-zero result as failure, so they are
    // not passed on.
    return ORV_OK;
}

// Decodes a document timestamp, checks its range and digests that range, but does not compare the
// digest with the token. That is left to the message API, which gets the token through
// documentTimeStamps. Failures are thrown after a report entry, which ends the walk in verify.
std::shared_ptr<TimeStampToken> PdfSigner::verifyDocTimeStamp(GenericFile &in, const PdfSignatureEntry &entry) {
    const PdfDictionary &stamp = *entry.dictionary;
    const std::string contents = hexContents(contentsString(stamp).text());
    auto token = std::make_shared<TimeStampToken>();
    ASNany value;
    if (value.readFrom(reinterpret_cast<const std::uint8_t *>(contents.data()), static_cast<int>(contents.size()),
                       0) < 1 ||
        readTimeStampToken(value, *token) != 1) {
        reportEntry(ctx, ReportEntryTag::error(), kDocTimeStampFormat);
        throw PdfFmtException(kDocTimeStampFormat);
    }
    std::int32_t range[4] = {};
    readByteRange(stamp, range, "");
    // Stricter than for signatures, where an unsound range marks the record: a timestamp has no
    // record of its own to mark, so this throws.
    if (!checkByteRange(in, range, contentsString(stamp)).sound) {
        const std::string text = "Weryfikowanie podpisu PDF. Zakres /ByteRange znacznika czasu DocTimeStamp w polu " +
                                 entry.fieldName + " nie obejmuje całej wersji dokumentu poza polem /Contents";
        reportEntry(ctx, ReportEntryTag::error(), text);
        throw PdfFmtException(text, EORV_INV_FMT_PDF_FILE);
    }
    const int algorithm = token->imprintAlgorithm;
    // The number comes from the token, so its range is checked before the cast to the enumeration.
    // A number outside 1 to 15 and one for which no hash object can be made both arrive at the
    // null test below.
    const std::unique_ptr<LaHash> hash(algorithm >= 1 && algorithm <= 15
                                           ? laHashCreateObject(static_cast<LaHashAlgo>(algorithm))
                                           : nullptr);
    if (!hash) {
        const std::string text =
            "Błąd liczenia skrótu z archiwalnego znacznika czasu DocTimeStamp dla algorytmu: " + std::to_string(algorithm);
        reportEntry(ctx, ReportEntryTag::error(), text);
        throw PdfFmtException(text);
    }
    hash->init();
    digestByteRanges(in, range[0], range[1], range[2], range[3], nullptr, hash.get());
    hash->finish();
    // Parentheses, not braces, so the vector gets as many bytes as the digest has rather than a
    // single byte with that value.
    std::vector<std::uint8_t> digest(hash->getHashOctets());
    hash->getHash(static_cast<unsigned int>(digest.size()), digest.data());
    // Replaces whatever candidates there were: the digest of this document's ranges is the one
    // value the imprint may match.
    token->imprintCandidates = {digest};
    return token;
}
