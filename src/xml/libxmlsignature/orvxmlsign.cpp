// The XML API's signing operations: a new signature, a further signature on
// a signature document, a countersignature and signature timestamps.

#include "src/base/api/apiguard.h"
#include "src/base/orvresultcodes.h"
#include "src/config/contextentry.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/orvxmlframe.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

// The parent of an enveloped signature: the one node `xpointer` selects in
// `doc`, kept with the document's root in the context.
int envelopingNode(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer) {
    // `xpointer` is read without a null test; ovXmlSign lets a document through only together with
    // one.
    if (doc->kind != XDOC_XML || !*xpointer) return EORV_API_INV_PAR;
    if (const int parsed = parseForOperation(doc, engine)) return parsed;
    xmlNodePtr parent = nullptr;
    if (const int selected = selectSingleNode(doc->parsed.root, xpointer, parent)) return selected;
    // Written only once the parent is known, so a refused selection leaves both nodes of the
    // context as they were.
    ctx->m_parentNode = parent;
    ctx->m_rootNode = doc->parsed.root;
    return ORV_OK;
}

// The checks run from timestamp server to placement to keys, and the key-device session opens only
// when all have passed. Without a document nothing is placed, and the parent node in the context
// is not touched here.
int sign(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, bool timestamp) {
    XmlOperationReport report(engine);
    if (timestamp)
        if (const int servers = requireTimestampServer(engine)) return servers;
    if (doc)
        if (const int placed = envelopingNode(engine, ctx, doc, xpointer)) return placed;
    if (const int keys = requireSigningKeys(engine)) return keys;
    const int created = inSigningSession(engine, [&] { return ctx->createSignature(engine, timestamp); });
    return xmlWarningRule(engine, created);
}

int addSignature(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *signatureDocument, bool timestamp) {
    XmlOperationReport report(engine);
    if (const int keys = requireSigningKeys(engine)) return keys;
    if (timestamp)
        if (const int servers = requireTimestampServer(engine)) return servers;
    const int added =
        inSigningSession(engine, [&] { return ctx->addSignature(engine, signatureDocument, timestamp); });
    return xmlWarningRule(engine, added);
}

// Unlike sign and addSignature, it opens no report root and returns the session's result as it is,
// without xmlWarningRule.
int addCounterSig(ORVctx *engine, OVxmlCtx *ctx, SigInfo *sigInfo, bool timestamp) {
    if (const int keys = requireSigningKeys(engine)) return keys;
    if (timestamp)
        if (const int servers = requireTimestampServer(engine)) return servers;
    // The cast gives null for a record without properties or with those of a signature that is not
    // XML; such a record is refused before a session is opened.
    auto *properties = dynamic_cast<SignaturePropertiesXml *>(sigInfo->properties.get());
    if (!properties) return EORV_API_INV_PAR;
    return inSigningSession(engine, [&] { return ctx->addCounterSig(engine, properties, timestamp); });
}

// `engine` supplies the report, the timestamp-server check and the signature search, while the key
// session runs on `sessionEngine` when one is given. The key check is made only when `engine` has
// to use its own keys.
int addTimestamps(ORVctx *engine, ORVctx *sessionEngine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer) {
    if (!sessionEngine)
        if (const int keys = requireSigningKeys(engine)) return keys;
    if (const int servers = requireTimestampServer(engine)) return servers;
    if (const int found = ovXmlFindSignatures(ctx, doc, xpointer, engine)) return found;
    // ovXmlFindSignatures can succeed without finding a signature, so the empty list is turned
    // into an error here, before a session is opened.
    if (ctx->m_signatureNodes.empty()) {
        engine->report.entry(ReportEntryTag::error()) << kXmlNoSignatures;
        return EORV_INV_ORV_MSG;
    }
    return inSigningSession(sessionEngine ? sessionEngine : engine,
                            [&] { return ctx->addSignatureTimestamps(engine, sessionEngine); });
}

}  // namespace

int ovXmlSign(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, int timestamp) {
    const ContextEntries entered{__func__, engine};
    if (!engine || !ctx) return EORV_API_INV_PAR;
    if (const int refused = requireSigningEngine(engine)) return refused;
    // Both or neither: a document without an xpointer gives false != true and is refused, as is an
    // xpointer without a document; two nulls give true != true and pass.
    if (!doc != !xpointer) return EORV_API_INV_PAR;
    return orvApiGuard(0, [&] { return sign(engine, ctx, doc, xpointer, timestamp != 0); });
}

int ovXmlAddSignature(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *signatureDocument, int timestamp) {
    const ContextEntries entered{__func__, engine};
    if (!engine || !ctx || !signatureDocument) return EORV_API_INV_PAR;
    if (const int refused = requireSigningEngine(engine)) return refused;
    return orvApiGuard(0, [&] { return addSignature(engine, ctx, signatureDocument, timestamp != 0); });
}

int ovXmlAddCounterSig(ORVctx *engine, OVxmlCtx *ctx, SigInfo *sigInfo, int timestamp) {
    const ContextEntries entered{__func__, engine};
    if (!engine || !ctx || !sigInfo) return EORV_API_INV_PAR;
    // A pointer that is no engine context is refused before it is used.
    if (const int checked = orvCheckCtx(engine)) return checked;
    return orvApiGuard(0, [&] { return addCounterSig(engine, ctx, sigInfo, timestamp != 0); });
}

// `signingRecord` is optional and is read as a pointer to an ORVctx pointer, so the record has to
// begin with one. The keys may come from that engine, so `engine` itself is checked with
// orvCheckCtx only and not for keys at this point.
int ovXmlAddTimestamp(ORVctx *engine, void *signingRecord, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer) {
    const ContextEntries entered{__func__, engine};
    if (!engine || !ctx || !doc) return EORV_API_INV_PAR;
    if (const int checked = orvCheckCtx(engine)) return checked;
    ORVctx *sessionEngine = signingRecord ? *static_cast<ORVctx *const *>(signingRecord) : nullptr;
    if (signingRecord)
        if (const int checked = orvCheckCtx(sessionEngine)) return checked;
    return orvApiGuard(0, [&] { return addTimestamps(engine, sessionEngine, ctx, doc, xpointer); });
}
