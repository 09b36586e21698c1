// The XML API's signing, extension, verification and decryption operations.
// Not built yet: each answers EORV_NOT_IMPL.

#include "src/api/orvresultcodes.h"
#include "src/api/orvxml.h"

int ovXmlFindEncryptedData(OVxmlCtx *, OVxmlDoc *, const char *, ORVctx *) { return EORV_NOT_IMPL; }
int ovXmlOpenDoc(ORVctx *, OVxmlCtx *, OVxmlDoc *) { return EORV_NOT_IMPL; }
int ovXmlSign(ORVctx *, OVxmlCtx *, OVxmlDoc *, const char *, int) { return EORV_NOT_IMPL; }
int ovXmlAddSignature(ORVctx *, OVxmlCtx *, OVxmlDoc *, int) { return EORV_NOT_IMPL; }
int ovXmlAddCounterSig(ORVctx *, OVxmlCtx *, SigInfo *, int) { return EORV_NOT_IMPL; }
int ovXmlAddTimestamp(ORVctx *, void *, OVxmlCtx *, OVxmlDoc *, const char *) { return EORV_NOT_IMPL; }
int ovXmlExtendSignatures(ORVctx *, OVxmlCtx *, int, ORVctx *, OVxmlDoc *, const char *) { return EORV_NOT_IMPL; }
int ovXmlAddArchiveForm(ORVctx *, OVxmlCtx *, ORVctx *, OVxmlDoc *, const char *) { return EORV_NOT_IMPL; }
int ovXmlAddLongForm(ORVctx *, OVxmlCtx *, OVxmlDoc *, const char *) { return EORV_NOT_IMPL; }
int ovXmlVerifyInt(ORVctx *, OVxmlCtx *, OVxmlDoc *, const char *, MsgInfoXml **, int) { return EORV_NOT_IMPL; }
int ovXmlUnprotectInt(ORVctx *, OVxmlCtx *, OVxmlDoc *, const char *, MsgInfoXml **, int) { return EORV_NOT_IMPL; }
int ovXmlUnprotect(ORVctx *, OVxmlCtx *, OVxmlDoc *, const char *, MsgInfoXml **) { return EORV_NOT_IMPL; }
