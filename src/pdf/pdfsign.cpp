// The signing runs: a detached CMS signature or an RFC 3161 document
// timestamp appended to a document as one incremental update, and the entry
// operations that open the document and turn the PDF exceptions into codes.

#include "libalispp/lahash/lahash.h"
#include "libutils/src/logger.h"
#include "libutils/src/memfile.h"
#include "src/base/api/orvapi.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/orvclock.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/optionoverride.h"
#include "src/engine/orvctx.h"
#include "src/messages/msgctxhandle.h"
#include "src/messages/smimectx.h"
#include "src/messages/timestamptokenlist.h"
#include "src/pdf/pdfbyterange.h"
#include "src/pdf/pdfdocument.h"
#include "src/pdf/pdfentry.h"
#include "src/pdf/pdffields.h"
#include "src/pdf/pdfsigappctx.h"
#include "src/pdf/pdfsigner.h"

namespace {

// Option number that signNext sets to 0 for the length of one signing run.
constexpr std::int32_t kOptionSigningTimeAttribute = 52;

void reportError(ORVctx *ctx, const char *text, int code) {
    ctx->report.entry(ReportEntryTag::error()) << std::string(text) + std::to_string(code);
}

// Hash numbering of the API: internal 1 to 8 stay, SHA-3 10 to 13 become 9 to 12.
int apiDigestAlgorithm(int internal) {
    if (internal >= 1 && internal <= 8) return internal;
    // Internal 10 becomes 9 and 13 becomes 12; numbers outside both ranges, such as 9 or 14, give
    // 0.
    if (internal >= 10 && internal <= 13) return internal - 1;
    return 0;
}

void addValueObject(PdfDocument &document, const std::shared_ptr<PdfIndirectReference> &reference,
                    const std::shared_ptr<PdfDictionary> &value) {
    auto object = std::make_shared<PdfIndirectObject>(reference);
    object->setValue(value);
    document.addObject(object);
}

// Writes the update, fills /ByteRange and reads its four integers back.
void writeWithByteRange(PdfDocument &document, GenericFile &out, PdfDictionary &value, bool requireFourItems,
                        std::int32_t range[4]) {
    // The update has to be written first: the ranges are measured around the place where /Contents
    // lands in the stream.
    document.writeIncrementalUpdate(out);
    const auto byteRange = pdfCast<PdfArray>(value.get("/ByteRange"));
    const auto contents = pdfCast<PdfString>(value.get("/Contents"));
    fillByteRange(out, *byteRange, *contents, requireFourItems);
    // fillByteRange leaves its values in the dictionary's own array, so the caller gets the
    // numbers that were written. An item that is not an integer ends the run with PdfFmtException.
    for (int i = 0; i < 4; ++i) {
        const auto item = pdfCast<PdfInteger>(byteRange->at(i));
        if (!item) throw PdfFmtException();
        range[i] = item->value;
    }
}

// Passes document bytes to the message context, which digests them. Since update returns nothing,
// a failing step is reported and its code then leaves as an OrvApiException through whichever
// function is feeding the sink.
class MessageSink : public PdfRangeSink {
public:
    MessageSink(ORVctx *ctx, SMIMEctx *message) : ctx_(ctx), message_(message) {}
    void update(const std::uint8_t *bytes, std::size_t length) override {
        MemFile chunk(const_cast<std::uint8_t *>(bytes), static_cast<std::int32_t>(length), false);
        // The step call wants an output stream; nothing written to it is used here.
        ZeroFile scratch;
        if (const int r = orvProcessMsgStep(message_, &chunk, &scratch)) {
            reportError(ctx_, "Liczenie skrótu z PDF. Błąd wywołania funkcji orvProcessMsgStep: ", r);
            throw OrvApiException(r);
        }
    }

private:
    ORVctx *ctx_;
    SMIMEctx *message_;
};

class HashSink : public PdfRangeSink {
public:
    explicit HashSink(LaHash &hash) : hash_(hash) {}
    void update(const std::uint8_t *bytes, std::size_t length) override {
        hash_.step(bytes, static_cast<unsigned int>(length));
    }

private:
    LaHash &hash_;
};

// Lets one pass over the stream serve two consumers. Each chunk goes to the first sink and then to
// the second, so an exception from the first keeps that chunk from the second. Both sinks are held
// by reference and must outlive this object.
class BothSinks : public PdfRangeSink {
public:
    BothSinks(PdfRangeSink &first, PdfRangeSink &second) : first_(first), second_(second) {}
    void update(const std::uint8_t *bytes, std::size_t length) override {
        first_.update(bytes, length);
        second_.update(bytes, length);
    }

private:
    PdfRangeSink &first_;
    PdfRangeSink &second_;
};

}  // namespace

int probePdf(GenericFile &in, bool &isPdf) {
    // A null engine context is enough because isPdfFile does not use it.
    PdfSigner signer(nullptr);
    return signer.isPdfFile(in, isPdf);
}

int PdfSigner::isPdfFile(GenericFile &in, bool &isPdf) {
    // Set before any reading, so the caller has a definite answer even when an error code comes
    // back.
    isPdf = false;
    return pdfResult([&] {
        PdfDocument document;
        isPdf = document.hasPdfHeader(in);
        return ORV_OK;
    });
}

// Picks the sink by which of message and hash is not null. With both null nothing is read. The
// message sink is built in any case but is fed only when there is a message.
void PdfSigner::digestByteRanges(GenericFile &stream, std::int32_t start1, std::int32_t length1,
                                 std::int32_t start2, std::int32_t length2, SMIMEctx *message, LaHash *hash) {
    MessageSink messageSink(ctx, message);
    std::unique_ptr<HashSink> hashSink = hash ? std::make_unique<HashSink>(*hash) : nullptr;
    if (message && hashSink) {
        BothSinks both(messageSink, *hashSink);
        feedByteRanges(stream, start1, length1, start2, length2, both);
    } else if (message) {
        feedByteRanges(stream, start1, length1, start2, length2, messageSink);
    } else if (hashSink) {
        feedByteRanges(stream, start1, length1, start2, length2, *hashSink);
    }
}

int PdfSigner::signFile(GenericFile &in, GenericFile &out, bool addTimeStamp) {
    return pdfResult([&] {
        PdfDocument document;
        if (!openPdfDocument(document, in, ctx)) return EORV_INV_ORV_MSG;
        const PdfDictionary &trailer = *document.crossRefSectionAt(0).trailer;
        std::vector<PdfSignatureEntry> entries;
        // The entries are only counted here, so no validation store is collected and no decryption
        // is asked for.
        collectSignatures(document, trailer, entries, nullptr, false);
        PdfDocAnalysis analysis;
        analyzeDocument(document, trailer, analysis, pages, appCtx);
        // The new field's number is one more than the count of existing signatures, document
        // timestamps left out: two signatures and one document timestamp give 3.
        std::int32_t number = 1;
        for (const PdfSignatureEntry &entry : entries)
            if (!entry.isDocTimeStamp) ++number;
        return signNext(analysis, document, in, out, addTimeStamp, number);
    });
}

int PdfSigner::addDocTimeStamp(GenericFile &in, GenericFile &out, std::int32_t number) {
    return pdfResult([&] {
        PdfDocument document;
        if (!openPdfDocument(document, in, ctx)) return EORV_INV_ORV_MSG;
        PdfDocAnalysis analysis;
        analyzeDocument(document, *document.crossRefSectionAt(0).trailer, analysis, pages, appCtx);
        // With -1 a document of three cross-reference sections gets field number 3.
        const std::int32_t fieldNumber = number == -1 ? document.crossRefSectionCount() : number;
        return addSignature(analysis, document, in, out, fieldNumber);
    });
}

// Leaves its result in appCtx and writes no document. Without a context or a rectangle of positive
// size it still opens and analyses the document, then returns ORV_OK with the rectangle untouched.
int PdfSigner::prepareVisibleSignature(GenericFile &in) {
    return pdfResult([&] {
        PdfDocument document;
        if (!openPdfDocument(document, in, ctx)) return EORV_INV_ORV_MSG;
        PdfDocAnalysis analysis;
        analyzeDocument(document, *document.crossRefSectionAt(0).trailer, analysis, pages, appCtx);
        if (appCtx && appCtx->width > 0 && appCtx->height > 0) {
            // 0 stands for the last page, as in the signing run's analysis.
            if (appCtx->pageNumber == 0) appCtx->pageNumber = static_cast<std::int32_t>(pages.size());
            // The check follows the replacement of 0, so it also catches a document without pages:
            // 0 becomes 0 again and is rejected. With five pages, 0 becomes 5 and passes, while 6
            // is refused.
            if (appCtx->pageNumber < 1 || pages.size() < static_cast<std::size_t>(appCtx->pageNumber))
                return EORV_API_INV_PAR;
            toPageCoordinates(document, analysis);
        }
        return ORV_OK;
    });
}

// Runs in a fixed order: set up the message context, copy the input, queue the new objects, write
// the update, digest the rest, create the CMS and embed it. The signature can only be made once
// every byte outside its own hole is final.
int PdfSigner::signNext(PdfDocAnalysis &analysis, PdfDocument &document, GenericFile &in, GenericFile &out,
                        bool addTimeStamp, std::int32_t number) {
    // The input is digested as it is copied; the update's signed bytes follow.
    OptionOverride detached(ctx->cfgManager, ORVOPT_CONTENT_INFO_OUTPUT, 1);
    // Both overrides live until this function returns, so the creation of the context and the
    // final signing call run under the same settings.
    OptionOverride noSigningTime(ctx->cfgManager, kOptionSigningTimeAttribute, 0);
    MessageContext handle;
    // A failure here leaves `out` untouched, as copying starts only in startUpdate.
    if (const int r = createMessageContext(handle.message, addTimeStamp)) return r;
    MessageSink sink(ctx, handle.message);
    const UpdateCatalog catalog = startUpdate(document, analysis, in, out, &sink);
    // Both references are reserved before their objects are built: the widget must point at the
    // signature, and strings are enciphered under the number of the object that holds them.
    const auto signatureRef = document.newReference();
    const auto fieldRef = document.newReference();
    // The title is stored in the field object, so it takes that object's number and generation,
    // not those of the signature.
    const std::string title = pdfLiteralText(document, pdfFieldName("Signature_", number, orvClockNow()),
                                             analysis.encryptStrings, fieldRef->objectNumber(),
                                             fieldRef->generation());
    addValueObject(document, fieldRef,
                   buildWidget(document, analysis.pageRef, signatureRef, title, analysis.encryptStrings));
    addFieldToAcroForm(*this, document, analysis, *catalog.dictionary, catalog.objectStream != 0, *fieldRef, true);
    // Must follow addFieldToAcroForm, which works on the catalog dictionary that is queued here.
    catalog.queueIfPacked(document);
    // An invisible signature still has its widget in the form but is not added to the page's
    // annotations.
    if (appCtx && appCtx->isVisible()) addFieldToAnnots(document, analysis, *fieldRef);
    // The dictionary is kept at hand after queuing because its /ByteRange is filled after writing
    // and its /Contents is needed again for embedding.
    const auto signature = buildSignatureDictionary(document, analysis.encryptStrings, signatureRef->objectNumber(),
                                                    signatureRef->generation());
    addValueObject(document, signatureRef, signature);

    std::int32_t range[4] = {};
    writeWithByteRange(document, out, *signature, false, range);
    // The sink already took the first catalog.copied bytes during startUpdate, and digesting them
    // twice would spoil the signature. With 1000 bytes copied and ranges 0+1400 and 1800+200, 400
    // and then 200 bytes remain to be fed.
    feedByteRanges(out, range[0], range[1], range[2], range[3], sink, catalog.copied);
    std::string cms;
    // The whole update is on `out` by now, so after a failure the output holds a signature field
    // without its CMS; only ORV_OK makes it usable.
    if (const int r = createCmsSignature(handle.message, cms)) return r;
    if (appCtx) {
        // Read only after createCmsSignature, which finishes the message and with it the digest.
        appCtx->digest.assign(handle.message->messageDigest.begin(), handle.message->messageDigest.end());
        appCtx->digestAlgorithm = apiDigestAlgorithm(handle.message->messageDigestAlgo);
    }
    Logger *logger = getLogger();
    // The dump takes two digits per byte, so it is built only when debug logging is on.
    if (logger->isLevelEnabled(kLogDebug)) {
        std::string hex;
        pdfBytesToHex(cms.data(), cms.size(), false, hex);
        logger->debug(("PdfSigner::signNext signature: " + hex).c_str());
    }
    // /Contents lies outside the two digested ranges, so filling it now does not change what was
    // signed.
    embedSignature(out, *pdfCast<PdfString>(signature->get("/Contents")), cms);
    return ORV_OK;
}

// Follows the same course as signNext, but with a plain hash in place of a message context and a
// timestamp token in place of a CMS signature. It adds no page annotation. The hash algorithm
// comes from the configuration.
int PdfSigner::addSignature(PdfDocAnalysis &analysis, PdfDocument &document, GenericFile &in, GenericFile &out,
                            std::int32_t number) {
    const int algorithm = ctx->cfgManager.getHashAlgo(false, true, false);
    // The range is checked before the cast to the enumeration; 0 or 16 gives no object and ends in
    // the error below.
    const std::unique_ptr<LaHash> hash(algorithm >= 1 && algorithm <= 15
                                           ? laHashCreateObject(static_cast<LaHashAlgo>(algorithm))
                                           : nullptr);
    if (!hash) {
        const std::string text = "Błąd liczenia skrótu dla archiwalnego znacznika czasu DocTimeStamp dla algorytmu: " +
                                 std::to_string(algorithm);
        ctx->report.entry(ReportEntryTag::error()) << text;
        throw PdfFmtException(text);
    }
    // The input is digested as it is copied; the update's covered bytes follow.
    hash->init();
    HashSink sink(*hash);
    const UpdateCatalog catalog = startUpdate(document, analysis, in, out, &sink);
    const auto timeStampRef = document.newReference();
    const auto fieldRef = document.newReference();
    const std::string title = pdfLiteralText(document, pdfFieldName("DocTimestamp_", number, orvClockNow()),
                                             analysis.encryptStrings, fieldRef->objectNumber(),
                                             fieldRef->generation());
    // An encrypted document gets its appearance enciphered like every new stream.
    addValueObject(document, fieldRef,
                   buildWidget(document, analysis.pageRef, timeStampRef, title, analysis.encryptStrings));
    addFieldToAcroForm(*this, document, analysis, *catalog.dictionary, catalog.objectStream != 0, *fieldRef, false);
    catalog.queueIfPacked(document);
    const auto timeStamp = buildDocTimeStampDictionary();
    addValueObject(document, timeStampRef, timeStamp);

    std::int32_t range[4] = {};
    // Here fillByteRange is told to insist on four items, which signNext does not ask for.
    writeWithByteRange(document, out, *timeStamp, true, range);
    feedByteRanges(out, range[0], range[1], range[2], range[3], sink, catalog.copied);
    hash->finish();
    // 64 octets hold a 512-bit digest; getHashOctets gives the part in use, for example 32 for a
    // 256-bit hash.
    std::uint8_t digest[64] = {};
    const unsigned int digestLength = hash->getHashOctets();
    hash->getHash(digestLength, digest);

    TimeStampResponses responses;
    // Only codes above WORV_GENERIC_WARNING stop the run; a warning still lets the token be used.
    if (const int r = requestTimeStampToken(ctx, nullptr, digest, static_cast<int>(digestLength), algorithm,
                                            &responses);
        r > WORV_GENERIC_WARNING)
        return r;
    TimeStampResponse *response = responses.IsEmpty() ? nullptr : responses.GetHead();
    MemFile encoded;
    // A missing response, a failed encoding and an empty encoding all end with the same code,
    // before anything is embedded.
    if (!response || response->timeStampToken.write(encoded) <= 0 || encoded.GetSize() <= 0) return EORV_MEM;
    const std::string der(reinterpret_cast<const char *>(encoded.GetPointer(0)),
                          static_cast<std::size_t>(encoded.GetSize()));
    embedSignature(out, *pdfCast<PdfString>(timeStamp->get("/Contents")), der);
    return ORV_OK;
}

int PdfSigner::createMessageContext(SMIMEctx *&message, bool addTimeStamp) {
    // The context is created straight into the caller's variable, so it stays in the caller's
    // handle even if the initialisation below fails.
    if (const int r = orvCreateMsgCtx(&message, ctx)) {
        reportError(ctx, "Tworzenie podpisu PDF. Błąd wywołania funkcji orvCreateMsgCtx: ", r);
        return r;
    }
    if (const int r = orvProcessMsgInit(message, static_cast<int>(MSG_SIGN | (addTimeStamp ? MSG_ADD_TIME_STAMP : 0)))) {
        reportError(ctx, "Tworzenie podpisu PDF. Błąd wywołania funkcji orvProcessMsgInit: ", r);
        return r;
    }
    return ORV_OK;
}

int PdfSigner::createCmsSignature(SMIMEctx *message, std::string &cms) {
    MemFile scratch;
    // The message has to be finished before its signature can be created. Both calls let warnings
    // pass and report only codes above WORV_GENERIC_WARNING.
    if (const int r = orvProcessMsgFinish(message, &scratch); r > WORV_GENERIC_WARNING) {
        reportError(ctx, "Tworzenie podpisu PDF. Błąd wywołania funkcji orvProcessMsgFinish: ", r);
        return r;
    }
    MemFile signature;
    if (const int r = orvCreateMsgSignature(message, &signature); r > WORV_GENERIC_WARNING) {
        reportError(ctx, "Tworzenie podpisu PDF. Błąd wywołania funkcji orvCreateMsgSignature: ", r);
        return r;
    }
    const std::int32_t size = signature.GetSize();
    // GetPointer is called only when there are bytes; an empty stream gives an empty string.
    cms.assign(size > 0 ? reinterpret_cast<const char *>(signature.GetPointer(0)) : "",
               static_cast<std::size_t>(size > 0 ? size : 0));
    return ORV_OK;
}
