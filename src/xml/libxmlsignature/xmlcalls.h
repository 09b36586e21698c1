#pragma once

// The engine's file operations on XML documents: the XML API context they
// create, the documents they add to it and the verification lists that
// keep it.

#include <memory>

class GenericFile;
class MemFile;
class MsgInfo;
class OVxmlCtx;
class OVxmlDoc;
struct ORVctx;

// Engine options handed to the XML API.
inline constexpr int ORVOPT_COMMITMENT_TYPE_INDICATION = 28;
inline constexpr int ORVOPT_XML_FORMS = 29;

// XML API options the engine sets.
inline constexpr int kXmlOptionSignatureType = 0;
inline constexpr int kXmlOptionKeyInfo = 1;
inline constexpr int kXmlOptionCommitmentType = 3;
inline constexpr int kXmlOptionForms = 5;

struct OwnedXmlContextDelete {
    void operator()(OVxmlCtx *xml) const;
};
// An XML API context deleted on every way out unless handed on.
using OwnedXmlContext = std::unique_ptr<OVxmlCtx, OwnedXmlContextDelete>;

// A new XML context with the default options: 0 or the failure.
int createXmlContext(OwnedXmlContext &xml);

// A new XML context whose option 5 is the engine's option 29: 0 or the failure.
int createFormsXmlContext(ORVctx *engine, OwnedXmlContext &xml);

// A new XML context for a further signature: a detached signature (option 0
// = 1), the KeyInfo of option 1 = 6 and, when the engine's option 28 is set,
// that commitment type: 0 or the failure.
int createSigningXmlContext(ORVctx *engine, OwnedXmlContext &xml);

// `bytes` (from its start) as a document of `xml` that owns them: 0 or the failure.
int addDocumentBytes(OVxmlCtx *xml, std::unique_ptr<MemFile> bytes, const char *name, int kind, OVxmlDoc **doc);

// The rest of `stream` copied into a document of `xml` that owns the copy,
// so the document outlives the stream: 0, EORV_RD_INFILE or the failure.
int addDocumentCopy(OVxmlCtx *xml, GenericFile &stream, const char *name, int kind, OVxmlDoc **doc);

// The signatures of `doc` verified (decrypted first with `decrypt`) into a
// new list that keeps `xml`: 0 with the list, or the failure (`xml` then
// deleted).
int verifyXmlDocument(ORVctx *engine, OwnedXmlContext xml, OVxmlDoc *doc, bool decrypt, MsgInfo **list);

// A detached XML signature: the data on `data` (named `dataName`, may be
// null; XML or binary as it reads) and then the signature on `signature`
// copied into documents of `xml`; the signature's document in `signatureDoc`.
int addDetachedDocuments(OVxmlCtx *xml, GenericFile &data, const char *dataName, GenericFile &signature,
                         OVxmlDoc **signatureDoc);

// The long (MSG_ADD_LONG) or archive (MSG_ADD_ARCHIVE) form of every
// signature of `doc`, timestamps from `tsCtx` when given, then the document
// written to `out`: the extension's result, or the failure.
int extendXmlSignatures(ORVctx *engine, OVxmlCtx *xml, int mode, ORVctx *tsCtx, OVxmlDoc *doc, GenericFile &out);
