// The XML API's verification of the selected signatures of a document, and
// the decryption of its encrypted elements before it.

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "src/base/api/apiguard.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/config/apitrace.h"
#include "src/config/contextentry.h"
#include "src/core/reportdocument.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/signerverdict.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/orvxmlframe.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

namespace {

constexpr char kVerifyFunction[] = "ovXmlVerifyInt";
constexpr char kUnprotectFunction[] = "ovXmlUnprotectInt";

// The deleter handed to OwnedContext: it takes the context untyped and restores its type for
// ovXmlDeleteCtx.
void deleteXmlContext(void *ctx) { ovXmlDeleteCtx(static_cast<OVxmlCtx *>(ctx)); }

// The libxml2 path of `node` as an information entry "XPath", when it has one.
void reportNodePath(ORVctx *engine, xmlNodePtr node) {
    // libxml2 allocates the path, so it is copied and handed back to xmlFree before the entry is
    // written.
    xmlChar *path = xmlGetNodePath(node);
    if (!path) return;
    const std::string text(reinterpret_cast<const char *>(path));
    xmlFree(path);
    engine->report.entry(ReportEntryTag("XPath")) << text;
}

// The verified record of one signature element, within its report element
// "Podpis"; its properties read the signature through a parser of their own.
std::unique_ptr<SigInfo> verifiedSignature(ORVctx *engine, OVxmlCtx *ctx, xmlNodePtr signature, MsgInfoXml &list,
                                           int extra) {
    // Open until the function returns, so the path entry and what the verification writes to this
    // report land inside the signature's own element.
    ReportDocument element(&engine->report, "Podpis");
    reportNodePath(engine, signature);
    auto parser = std::make_unique<XmlSigParser>(ctx, ctx->m_rootNode, &ctx->m_docs, true, extra != 0);
    parser->m_msgInfo = &list;
    auto record = std::make_unique<SigInfo>();
    // Plain back pointers, here and in the parser: the list must outlive the record, and
    // verifySignatures creates it before the first one.
    record->message = &list;
    record->properties = std::make_unique<SignaturePropertiesXml>(engine, ctx, parser.get(), signature, extra);
    // SignaturePropertiesXml deletes the parser in its destructor. Giving it up only after the
    // properties exist keeps it owned if their construction throws; keeping it longer would delete
    // it twice.
    parser.release();
    SignatureVerifier verifier(engine);
    verifyRecord(engine, verifier, *record);
    return record;
}

int verifySignatures(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, MsgInfoXml **result,
                     int extra) {
    traceEntryDescribed(kVerifyFunction, "ovXmlVerifyInt START");
    if (const int found = ovXmlFindSignatures(ctx, doc, xpointer, engine)) return found;
    if (ctx->m_signatureNodes.empty()) {
        engine->report.entry(ReportEntryTag::error()) << kXmlNoSignatures;
        return EORV_INV_ORV_MSG;
    }
    // A copy of the context's list, so the loop does not depend on what verification does to
    // m_signatureNodes.
    const std::vector<xmlNodePtr> signatures = ctx->m_signatureNodes;
    traceEntryDescribed(kVerifyFunction,
                        ("ovXmlVerifyInt m_signatureNodes size: " + std::to_string(signatures.size())).c_str());
    auto list = std::make_unique<MsgInfoXml>();
    list->status = SGN_OK;
    list->format = SIG_XML;
    list->type = 0;
    // An OrvApiException ends the run with its code: the list built so far is dropped and
    // `*result` is not written, so the caller gets no partial list. Other exceptions go on to the
    // orvApiGuard around this call.
    try {
        for (xmlNodePtr signature : signatures) appendRecord(*list, verifiedSignature(engine, ctx, signature, *list, extra));
    } catch (const OrvApiException &e) {
        return e.code;
    }
    *result = list.release();
    traceEntryDescribed(kVerifyFunction, "ovXmlVerifyInt END return OK");
    return ORV_OK;
}

// Decrypts the encrypted elements when there are some, then has ovXmlVerifyInt search the document
// for signatures. That order lets the search meet signatures that were inside an encrypted
// element. A document with nothing encrypted is simply verified.
int unprotect(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, MsgInfoXml **result, int extra) {
    traceEntryDescribed(kUnprotectFunction, "ovXmlUnprotectInt START");
    if (const int found = ovXmlFindEncryptedData(ctx, doc, xpointer, engine)) return found;
    // Noted before decryption, because the message type chosen at the end still depends on it.
    const bool encrypted = !ctx->m_encryptedDataNodes.empty();
    traceEntryDescribed(kUnprotectFunction,
                        encrypted ? "ovXmlUnprotectInt encrypted: true" : "ovXmlUnprotectInt encrypted: false");
    if (encrypted)
        if (const int decrypted = ctx->decryptEncryptedData(engine)) return decrypted;
    MsgInfoXml *made = nullptr;
    if (const int verified = ovXmlVerifyInt(engine, ctx, doc, xpointer, &made, extra)) return verified;
    std::unique_ptr<MsgInfoXml> list(made);
    // Replaces the 0 set by verifySignatures: both flags after a decryption, MSG_VER_SIGN alone
    // otherwise.
    list->type = static_cast<int>(encrypted ? MSG_VER_SIGN | MSG_DECRYPT : MSG_VER_SIGN);
    // From here the result may own the context, and the caller then must not delete it. Every
    // earlier return leaves the context with the caller, a failed verification included.
    if (ctx->m_resultOwnsCtx) list->xmlContext = OwnedContext(ctx, deleteXmlContext);
    *result = list.release();
    traceEntryDescribed(kUnprotectFunction, "ovXmlUnprotectInt END return OK");
    return ORV_OK;
}

}  // namespace

// Opens no report root and does not run orvCheckCtx; ovXmlUnprotect does both before it gets here
// through ovXmlUnprotectInt.
int ovXmlVerifyInt(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, MsgInfoXml **result,
                   int extra) {
    const ContextEntries entered{__func__, engine};
    if (!engine || !ctx || !doc || !result) return EORV_API_INV_PAR;
    return orvApiGuard(0, [&] { return verifySignatures(engine, ctx, doc, xpointer, result, extra); });
}

int ovXmlUnprotectInt(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, MsgInfoXml **result,
                      int extra) {
    const ContextEntries entered{__func__, engine};
    if (!engine || !ctx || !doc || !result) return EORV_API_INV_PAR;
    return orvApiGuard(0, [&] { return unprotect(engine, ctx, doc, xpointer, result, extra); });
}

int ovXmlUnprotect(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, MsgInfoXml **result) {
    const ContextEntries entered{__func__, engine};
    if (!engine || !ctx || !doc || !result) return EORV_API_INV_PAR;
    if (const int checked = orvCheckCtx(engine)) return checked;
    return orvApiGuard(0, [&] {
        XmlOperationReport report(engine, kUnprotectReport);
        return ovXmlUnprotectInt(engine, ctx, doc, xpointer, result, 0);
    });
}
