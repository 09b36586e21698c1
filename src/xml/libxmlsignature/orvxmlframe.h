#pragma once

// What the XML API's signing, extension and verification operations share:
// the report root an operation opens, its result rule, the timestamp-server
// check, the key checks and the key-device session.

#include <libxml/tree.h>

#include <utility>

#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportdocument.h"
#include "src/messages/keysession.h"

struct ORVctx;
class OVxmlDoc;

// The error entry of an operation that finds no signature to work on.
inline constexpr char kXmlNoSignatures[] = "Brak podpisów Xml Signature w podanym dokumencie";
inline constexpr char kProtectionReport[] = "RaportZabezpieczaniaWiadomości";
inline constexpr char kUnprotectReport[] = "RaportOdbezpieczaniaWiadomości";

// The report root `caption` of an operation on `engine`, open for the life
// of the object; the warning flag and the report are cleared first.
class XmlOperationReport {
public:
    explicit XmlOperationReport(ORVctx *engine, const char *caption = kProtectionReport);
    XmlOperationReport(const XmlOperationReport &) = delete;
    XmlOperationReport &operator=(const XmlOperationReport &) = delete;

private:
    ReportDocument root_;
};

// `result` when above 10, else 10 when the engine recorded warnings, else 0.
int xmlWarningRule(const ORVctx *engine, int result);

// 0, or EORV_TS_NO_SERVER_DEF with its error entries when no timestamp
// server can be used.
int requireTimestampServer(ORVctx *engine);

// 0, or the refusal of an engine context that cannot make a signature: the
// orvCheckCtx code, EORV_API_NOT_INITED, EORV_KEYS_NOT_PRES without keys.
int requireSigningEngine(ORVctx *engine);

// 0; EORV_KEYS_NOT_PRES when the keys are not authenticated;
// EORV_SKEYS_NOT_PRES without the signing key and its certificate.
int requireSigningKeys(ORVctx *engine);

// The document parsed when not yet: 0, EORV_XML_INV_FMT for a document that
// is not well-formed, or the reader's other code.
int parseForOperation(OVxmlDoc *doc, ORVctx *engine);

// The one node `xpointer` selects under `root`: 0, EORV_XML_EMPTY_TRANSFORM
// for none or several, or the evaluation's own code.
int selectSingleNode(xmlNodePtr root, const char *xpointer, xmlNodePtr &node);

// The signing session on the key manager of `keys` around `operation` (a
// callable returning int): the session's refusal, else the operation's
// result; the PINs are forgotten and the session closed afterwards unless
// the profile keeps it.
template <class Operation>
int inSigningSession(ORVctx *keys, Operation &&operation) {
    KeyManagerSequenceGuard release(sessionKeyManager(keys));
    if (const int opened = openKeyDeviceSession(keys, MSG_SIGN, EORV_SGN_PIN_NOT_PRES)) return opened;
    return std::forward<Operation>(operation)();
}
