#pragma once

// The XML API: a flat set of functions over an XML context (OVxmlCtx) through
// which the application, the engine's countersignature and timestamp code
// and the trusted-list checker reach the XML signature engine. Every function
// returns a code of the engine's error table.

#include <string>

class DistinguishedName;
class GenericFile;
class MsgInfoXml;
class OVxmlCtx;
class OVxmlDoc;
class ReferenceList;
class SigInfo;
class XmlRef;
struct DataObjectFormatInfo;
struct ORVctx;

// Once per process, before any context exists.
void ovXmlInit();

int ovXmlCreateCtx(OVxmlCtx **ctx);
int ovXmlDeleteCtx(OVxmlCtx *ctx);
int ovXmlSetOption(OVxmlCtx *ctx, int option, const void *value, int size);
int ovXmlSetSignaturePolicy(OVxmlCtx *ctx, const char *oid, int digest, const char *digestValue, const char *spuri);

int ovXmlIsXmlFile(GenericFile *file, bool *isXml);
int ovXmlAddDoc(OVxmlCtx *ctx, GenericFile *file, bool ownsFile, bool inMemory, const char *name, int kind,
                OVxmlDoc **doc);
int ovXmlAddDocFile(OVxmlCtx *ctx, const char *path, int kind, OVxmlDoc **doc);
int ovXmlLoadDocMem(OVxmlCtx *ctx, const void *data, int length, const char *name, int kind, OVxmlDoc **doc);

// The signatures `xpointer` (null: every signature but countersignatures)
// selects in an XML document become the context's m_signatureNodes; with
// at least one, the document is the current one. The document is parsed
// first when needed.
int ovXmlFindSignatures(OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, ORVctx *engine);

int ovXmlAddRef(OVxmlDoc *doc, const char *uri, XmlRef **ref);
int ovXmlAddDocRef(OVxmlDoc *doc, const char *uri, XmlRef **ref);
int ovXmlAddObjectRef(OVxmlDoc *doc, void *reserved, XmlRef **ref);
int ovXmlRefAddTransform(XmlRef *ref, int number, const void *parameter, int length);
int ovXmlRefGetDataObjectFormat(XmlRef *ref, DataObjectFormatInfo **format);
int ovXmlSetDataObjectFormat(DataObjectFormatInfo *format, int field, const char *text);

int ovXmlWriteDoc(OVxmlCtx *ctx, GenericFile *out);
int ovXmlWriteFile(OVxmlCtx *ctx, const char *path);
int ovXmlGetObjectCount(OVxmlCtx *ctx, SigInfo *sigInfo, int *count);
int ovXmlGetObjectContent(OVxmlCtx *ctx, SigInfo *sigInfo, int index, GenericFile *out);
int ovXmlSaveObjectContent(OVxmlCtx *ctx, SigInfo *sigInfo, int index, const char *path);
int ovXmlGetReferences(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, ReferenceList **refs);
int ovXmlDnToString(DistinguishedName *name, std::string &text);

// The encrypted elements `xpointer` (null: every xenc:EncryptedData) selects
// become the context's m_encryptedDataNodes.
int ovXmlFindEncryptedData(OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, ORVctx *engine);
int ovXmlOpenDoc(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc);

// Signing operations.
int ovXmlSign(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, int timestamp);
int ovXmlAddSignature(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *signatureDocument, int timestamp);
int ovXmlAddCounterSig(ORVctx *engine, OVxmlCtx *ctx, SigInfo *sigInfo, int timestamp);
// `signingRecord`, when given, carries as its first member the engine
// context whose key manager holds the session.
int ovXmlAddTimestamp(ORVctx *engine, void *signingRecord, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer);

// Long (0x2000) and archive (0x4000) forms.
int ovXmlExtendSignatures(ORVctx *engine, OVxmlCtx *ctx, int formFlag, ORVctx *second, OVxmlDoc *doc,
                          const char *xpointer);
int ovXmlAddArchiveForm(ORVctx *engine, OVxmlCtx *ctx, ORVctx *second, OVxmlDoc *doc, const char *xpointer);
int ovXmlAddLongForm(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer);

// Verification; the result list is the caller's.
int ovXmlVerifyInt(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, MsgInfoXml **result,
                   int extra);
int ovXmlUnprotectInt(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, MsgInfoXml **result,
                      int extra);
int ovXmlUnprotect(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, MsgInfoXml **result);
