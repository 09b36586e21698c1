// The XML API's long and archive forms of the selected signatures.

#include <optional>

#include "src/base/api/apiguard.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/config/contextentry.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/validation/crtcache.h"
#include "src/engine/fileoperation.h"
#include "src/engine/keymanager.h"
#include "src/engine/optionoverride.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/orvxmlframe.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {

// Shared core of the three entry points. The configuration is checked before the document is
// parsed, and a search that selects nothing is an error here, although ovXmlFindSignatures itself
// reports it as success.
int extendSignatures(ORVctx *engine, OVxmlCtx *ctx, int formFlag, ORVctx *second, OVxmlDoc *doc,
                     const char *xpointer) {
    if (!engine->keyManager.configurationPresent()) return EORV_CONF_NOT_PRES;
    if (const int found = ovXmlFindSignatures(ctx, doc, xpointer, engine)) return found;
    if (ctx->m_signatureNodes.empty()) {
        engine->report.entry(ReportEntryTag::error()) << kXmlNoSignatures;
        return EORV_INV_ORV_MSG;
    }
    auto extend = [&] { return ctx->extendSignatures(engine, formFlag, second); };
    // The long form runs directly, while the archive form runs inside a signing session. That
    // session belongs to the second context when one is given, otherwise to the engine.
    if (formFlag == static_cast<int>(MSG_ADD_LONG)) return extend();
    return inSigningSession(second ? second : engine, extend);
}

// The certificate cache of `engine` off for the duration of `extension`
// when it is on, then on again.
template <class Extension>
int withoutCertificateCache(ORVctx *engine, Extension &&extension) {
    // The override is created only when the cache is on, and its destructor ends it, so the option
    // also comes back when the extension throws.
    std::optional<OptionOverride> cacheOff;
    if (engine->cfgManager.getIntOption(ORVOPT_CRT_CACHE) != 0)
        cacheOff.emplace(engine->cfgManager, ORVOPT_CRT_CACHE, 0);
    return extension();
}

// The report of the second context of an archive form: its own root and profile.
struct SecondContextReport {
    // The root is a member and is therefore built before the constructor's body runs. Building it
    // resets the context's call state, so the profile has to be written afterwards.
    explicit SecondContextReport(ORVctx *second) : root(second) { writeUsedProfile(second); }
    XmlOperationReport root;
};

int addArchiveForm(ORVctx *engine, OVxmlCtx *ctx, ORVctx *second, OVxmlDoc *doc, const char *xpointer) {
    // Opens the report first, because that resets the engine's state. Both reports stay open until
    // the final code has been worked out, and the second one closes before the first.
    XmlOperationReport report(engine);
    writeUsedProfile(engine);
    std::optional<SecondContextReport> secondReport;
    if (second) secondReport.emplace(second);
    const int extended = withoutCertificateCache(engine, [&] {
        return extendSignatures(engine, ctx, static_cast<int>(MSG_ADD_ARCHIVE), second, doc, xpointer);
    });
    return xmlWarningRule(engine, extended);
}

int addLongForm(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer) {
    // Resets the state itself, since the long form opens no operation report that would do it.
    engine->resetCallState();
    const int extended = withoutCertificateCache(engine, [&] {
        return extendSignatures(engine, ctx, static_cast<int>(MSG_ADD_LONG), nullptr, doc, xpointer);
    });
    return xmlWarningRule(engine, extended);
}

}  // namespace

// The bare variant for callers that run their own operation: it neither resets the state nor opens
// a report, leaves the certificate cache alone and returns the code without the warning rule.
int ovXmlExtendSignatures(ORVctx *engine, OVxmlCtx *ctx, int formFlag, ORVctx *second, OVxmlDoc *doc,
                          const char *xpointer) {
    const ContextEntries entered{__func__, engine, second};
    if (!engine || !ctx || !doc) return EORV_API_INV_PAR;
    // Exactly one form per call; both flags combined match neither comparison and are refused.
    if (formFlag != static_cast<int>(MSG_ADD_LONG) && formFlag != static_cast<int>(MSG_ADD_ARCHIVE))
        return EORV_API_INV_PAR;
    return orvApiGuard(0, [&] { return extendSignatures(engine, ctx, formFlag, second, doc, xpointer); });
}

int ovXmlAddArchiveForm(ORVctx *engine, OVxmlCtx *ctx, ORVctx *second, OVxmlDoc *doc, const char *xpointer) {
    const ContextEntries entered{__func__, engine, second};
    if (!engine || !ctx || !doc) return EORV_API_INV_PAR;
    // The engine must be initialised and have a key usage, even when the session will run on the
    // second context, which gets only the general context check.
    if (const int refused = requireSigningEngine(engine)) return refused;
    if (second)
        if (const int checked = orvCheckCtx(second)) return checked;
    return orvApiGuard(0, [&] { return addArchiveForm(engine, ctx, second, doc, xpointer); });
}

int ovXmlAddLongForm(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer) {
    const ContextEntries entered{__func__, engine};
    if (!engine || !ctx || !doc) return EORV_API_INV_PAR;
    // No signing session is opened for the long form, so the general context check is enough and
    // no keys are demanded.
    if (const int checked = orvCheckCtx(engine)) return checked;
    return orvApiGuard(0, [&] { return addLongForm(engine, ctx, doc, xpointer); });
}
