#pragma once

// The two classes that carry one XML signature: XmlSigCreator builds a new
// ds:Signature, XmlSigParser takes an existing one apart for verification.
// Also the building blocks both use: Id lookup, reading a document stream,
// the XML test of a stream, parsing and writing documents.

#include <libxml/tree.h>

#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "libasn/asnsetl.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "libx509/dn.h"
#include "src/engine/timestamptoken.h"
#include "src/validation/verificationvalues.h"
#include "src/messages/signaturerefs.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlref.h"

class GenericFile;
class SigInfo;
class MsgInfoXml;
struct ORVctx;

class XmlSignature {
public:
    XmlSignature() = default;
    virtual ~XmlSignature() = default;
    XmlSignature(const XmlSignature &) = delete;
    XmlSignature &operator=(const XmlSignature &) = delete;
};

class XmlSigCreator : public XmlSignature {
public:
    explicit XmlSigCreator(OVxmlCtx *ctx);
    ~XmlSigCreator() override;

    // Builds the signature; 0 or a result code, never throws.
    int create(ORVctx *engine, xmlNodePtr *rootNode, xmlNodePtr parentNode, int signatureType, int asic,
               int keyInfoFlags, bool timestamp);
    // One ds:Reference per reference; throws OrvApiException.
    void addReferences(ORVctx *engine, xmlNodePtr signature, int hashId, OVxmlRefs &refs);
    // EORV_API_INV_PAR for null.
    int addReference(XmlRef *ref);
    void buildKeyInfo(ORVctx *engine, xmlNodePtr signature, int keyInfoFlags);
    void signSignedInfo(ORVctx *engine, xmlNodePtr signature, int hashId);
    // xades:QualifyingProperties in a new ds:Object of `signature`.
    void writeSignedProperties(ORVctx *engine, xmlNodePtr signature, int hashId);
    // Commitment type and data-object formats into the signed properties.
    void addSignedDataObjectProperties(ORVctx *engine);

    OVxmlCtx *m_ctx;
    std::unique_ptr<OVxmlDoc> m_signatureDoc;
    std::unique_ptr<OVxmlDoc> m_propertiesDoc;
    std::string m_signedInfoC14n;
    std::string m_signatureId;
    std::string m_signedPropertiesId;
    std::string m_keyInfoId;
    OVxmlRefs m_refs{false};
    int m_c14nMethod = 1;
    std::vector<std::string> m_inclusivePrefixes;

private:
    int build(ORVctx *engine, xmlNodePtr *rootNode, xmlNodePtr parentNode, int signatureType, int asic,
              int keyInfoFlags, bool timestamp);
    void addOneReference(ORVctx *engine, xmlNodePtr signature, int hashId, XmlRef &ref);
    // The element with Id `id` that `ref` points to.
    xmlNodePtr referenceTarget(ORVctx *engine, XmlRef &ref, xmlNodePtr signature, const std::string &id);

    // Signature documents of earlier creations, kept until the context goes.
    std::vector<std::unique_ptr<OVxmlDoc>> m_earlierSignatureDocs;
};

// The digest of one reference at verification.
class MessageDigestXml : public MessageDigestCtxList {
public:
    ~MessageDigestXml() override = default;

    std::string expected;
    bool supplied = false;
    int digestId = 0;
};

class XmlSigParser : public XmlSignature {
public:
    XmlSigParser(OVxmlCtx *ctx, xmlNodePtr root, OVxmlDocs *docs, bool computeDigests, bool skipDetached);
    ~XmlSigParser() override;

    // Takes the signature apart for verification: registers the Ids under
    // m_root, then parseSignature. 0 or a result code; never throws.
    int parse(ORVctx *engine, xmlNodePtr signature);
    // The steps of parse; throw OrvApiException after an error entry.
    void parseSignature(ORVctx *engine, xmlNodePtr signature, OVxmlDocs *docs);
    void parseSignedInfo(ORVctx *engine, xmlNodePtr signedInfo, OVxmlDocs *docs);
    // One ds:Reference of ds:SignedInfo: read, digested, checked, recorded.
    void processReference(ORVctx *engine, xmlNodePtr reference, OVxmlDocs *docs);
    // The reader of xades:QualifyingProperties: signed properties into
    // m_signedAttrs, unsigned ones into the tokens, references, values and
    // countersignatures; throws OrvApiException.
    void checkQualifyingProperties(ORVctx *engine, xmlNodePtr qualifyingProperties);

    // Appends `algorithm` to m_dataDigestAlgs unless listed.
    void addDataDigestAlg(int algorithm);
    // The element under m_root whose Id is `id`; null when none carries it.
    // An Id that two elements carry is refused (a digest could cover one
    // while the data is taken from the other): an entry, then
    // OrvApiException EORV_INV_ORV_MSG.
    xmlNodePtr findIdElement(ORVctx *engine, const std::string &id);
    // Keeps `keyInfo` in m_keyInfoNode and reads it (parseKeyInfo) into
    // m_keyInfoId and the four KeyInfo sets; throws OrvApiException.
    void readKeyInfo(ORVctx *engine, xmlNodePtr keyInfo);

    MsgInfoXml *m_msgInfo = nullptr;
    OVxmlDocs *m_docs;
    OVxmlCtx *m_ctx;
    xmlNodePtr m_root;
    xmlNodePtr m_signatureNode = nullptr;
    xmlNodePtr m_signatureValueNode = nullptr;
    xmlNodePtr m_signedInfoNode = nullptr;
    xmlNodePtr m_keyInfoNode = nullptr;
    xmlNodePtr m_unsignedSignaturePropertiesNode = nullptr;
    SignatureCrlOrOcspRefs m_revocationRefs;
    SignatureCrtRefs m_certificateRefs;
    SignatureCrtValues m_values;
    SignatureCrtValues m_tsValidationValues;
    // The revocation values of xades:RevocationValues, and of those in
    // TimeStampValidationData.
    RevocationValueList m_revocationValues;
    RevocationValueList m_tsRevocationValues;
    std::vector<std::shared_ptr<TimeStampToken>> m_timestamps;
    std::list<std::shared_ptr<TimeStampToken>> m_archiveTimestamps;
    std::set<xmlNodePtr> m_timestampedNodes;
    bool m_computeDigests;
    std::string m_signatureId;
    std::string m_signedPropertiesId;
    std::string m_keyInfoId;
    bool m_keyInfoSigned = false;
    bool m_signedPropertiesSigned = false;
    int m_keyKind = 0;
    int m_hashId = 0;
    std::string m_signatureValue;
    std::string m_signatureMethodUri;
    std::string m_signedInfoC14n;
    int m_c14nMethod = 1;
    bool m_signerInKeyInfo = false;
    ASNsetList<SignedCertRevList> m_keyInfoCrls;
    ASNsetList<SignedCertificate> m_keyInfoCerts;
    ASNsetList<IssuerAndSerialNumber> m_keyInfoIssuerSerials;
    ASNsetList<DistinguishedName> m_keyInfoSubjectNames;
    std::list<XmlRef> m_references;
    std::vector<std::unique_ptr<MessageDigestXml>> m_refDigests;
    MessageDigestCtxList m_dataDigests;
    std::list<int> m_dataDigestAlgs;
    std::unique_ptr<IssuerAndSerialNumber> m_signer;
    SignedAttributesXml m_signedAttrs;
    bool m_xades111 = false;
    std::string m_xadesNs;
    std::list<std::unique_ptr<SigInfo>> m_counterSigs;
    std::vector<std::string> m_inclusivePrefixes;
    bool m_skipDetached;

private:
    // Reference steps of processReference.
    void digestDetachedReference(ORVctx *engine, const std::string &uri, const std::string &path,
                                 xmlNodePtr transforms, MessageDigestXml &digest, OVxmlDocs *docs);
    void digestSameDocumentReference(ORVctx *engine, int &uriKind, const std::string &fragment,
                                     xmlNodePtr transforms, MessageDigestXml &digest,
                                     std::vector<TransformDesc> &descriptions);
    void findSigner(ORVctx *engine);

    // The Id index of m_root, made on the first lookup.
    std::unordered_map<std::string, IdCarriers> m_ids;
    bool m_idsIndexed = false;
};

// The element whose Id is `id` (shorthand XPointer, then @Id, @id, @ID);
// OrvApiException EORV_XML_EMPTY_TRANSFORM when none is found.
xmlNodePtr resolveIdReference(xmlNodePtr contextNode, const std::string &id);
// Parses `stream` in chunks into `parsed`, the names in the document's
// dictionary (nodes leave it only by adoptIntoParent); report entries go to
// `engine` when given. 0, EORV_RD_INFILE or EORV_INV_ORV_MSG.
int readXmlDocument(XmlParsed &parsed, GenericFile *stream, ORVctx *engine);
// Reads `stream` from its position as readXmlDocument does, but builds no
// tree: 0 with `holdsNone` when the whole document holds no ds:Signature
// element outside a countersignature; 0 without it as soon as one starts or
// an entity is declared (its text is searched in the tree only); else
// readXmlDocument's code for the document, with its report entries.
int scanForSignature(GenericFile *stream, ORVctx *engine, bool &holdsNone);
// Whether the stream begins a well-formed XML document; the position is kept.
bool isXmlStream(GenericFile *stream);
// Without a dictionary, so that its nodes may move by xmlAddChild; 0,
// EORV_API_INV_PAR for no text, EORV_INV_ORV_MSG when it does not parse or
// has no root.
int parseXmlMemory(XmlParsed &parsed, const char *text, std::size_t length);
// The whole document of `node` in UTF-8; 0, EORV_API_INV_PAR or EORV_WR_OUTFILE.
int writeXmlDocument(GenericFile *out, xmlNodePtr node, bool omitDeclaration);
