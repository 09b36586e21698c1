/*
 * Supplies the steps the XML operations share: opening a cleared report, checking engine, keys and
 * timestamp servers beforehand, and mapping parse, selection and warning results to the codes
 * callers return.
 */
#include "src/xml/libxmlsignature/orvxmlframe.h"

#include "src/base/orvexception.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/fileoperation.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlxpointertransform.h"

namespace {

constexpr int kTimestampServers = 3;

ReportStream *clearedReport(ORVctx *engine) {
    engine->resetCallState();
    return &engine->report;
}

}  // namespace

// The reset runs while the argument is evaluated, so the call state is cleared before the root is
// opened.
XmlOperationReport::XmlOperationReport(ORVctx *engine, const char *caption) : root_(clearedReport(engine), caption) {}

int xmlWarningRule(const ORVctx *engine, int result) {
    // Errors pass unchanged; success and warnings go through successResult, which settles the
    // final code from the engine.
    return result > WORV_GENERIC_WARNING ? result : successResult(engine, result, false);
}

int requireTimestampServer(ORVctx *engine) {
    if (engine->netManager.checkNetworkEnabled(kTimestampServers, nullptr)) return ORV_OK;
    engine->report.entry(ReportEntryTag::error()) << "Błąd pobierania znacznika czasu: ";
    engine->report.entry(ReportEntryTag::error()) << "brak zdefiniowanych serwerów znakowania czasem.";
    return EORV_TS_NO_SERVER_DEF;
}

int requireSigningEngine(ORVctx *engine) {
    // The context check comes first, before any field of the engine is read.
    if (const int checked = orvCheckCtx(engine)) return checked;
    if (!engine->initialised) return EORV_API_NOT_INITED;
    if (engine->keyUsage == 0) return EORV_KEYS_NOT_PRES;
    return ORV_OK;
}

int requireSigningKeys(ORVctx *engine) {
    if (!engine->authenticated) return EORV_KEYS_NOT_PRES;
    if (!hasSigningKey(engine->keyManager)) return EORV_SKEYS_NOT_PRES;
    return ORV_OK;
}

int parseForOperation(OVxmlDoc *doc, ORVctx *engine) {
    const int parsed = doc->ensureParsed(engine);
    // A document that is no valid message is reported as badly formatted XML; other codes pass
    // through.
    return parsed == EORV_INV_ORV_MSG ? EORV_XML_INV_FMT : parsed;
}

int selectSingleNode(xmlNodePtr root, const char *xpointer, xmlNodePtr &node) {
    try {
        return resolveSingleNode(root, xpointer, &node) ? ORV_OK : EORV_XML_EMPTY_TRANSFORM;
    } catch (const OrvApiException &e) {
        // The exception becomes its own code, so callers need no handler; a selection without a
        // node gives EORV_XML_EMPTY_TRANSFORM.
        return e.code;
    }
}
