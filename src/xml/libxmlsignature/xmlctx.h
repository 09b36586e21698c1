#pragma once

// The XML API context: options, signature policy, attached documents with
// their references, the signature creator, and the state of the last search.

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/ptrlist.h"
#include "src/xml/libxmlsignature/xmlref.h"

class GenericFile;
class OVxmlCtx;
class SignaturePropertiesXml;
class XmlDecryptor;
class XmlSigCreator;
struct ORVctx;

// The libxml2 parse of a document; both null until parsed.
struct XmlParsed {
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = nullptr;
};

// Document kinds.
inline constexpr int XDOC_XML = 0;
inline constexpr int XDOC_BINARY = 1;
inline constexpr int XDOC_DETECT = 2;

class OVxmlDoc {
public:
    OVxmlDoc(OVxmlCtx *ctx, GenericFile *file, bool ownsFile, bool inMemory, std::string name, int kind);
    // A document without file: the parse pair only for XDOC_XML.
    explicit OVxmlDoc(int kind);
    ~OVxmlDoc();
    OVxmlDoc(const OVxmlDoc &) = delete;
    OVxmlDoc &operator=(const OVxmlDoc &) = delete;

    // Parses `file` into `parsed` when not parsed yet (readXmlDocument);
    // 0 or its code.
    int ensureParsed(ORVctx *engine);

    int kind;
    std::string name;
    GenericFile *file = nullptr;
    bool ownsFile = false;
    bool inMemory = false;
    // Owned; freed with the document.
    XmlParsed parsed;
    OVxmlRefs refs{true};
    OVxmlCtx *ctx = nullptr;
    bool searched = false;
    std::string extra;
};

class OVxmlDocs : public TypedPointerList<OVxmlDoc> {
public:
    OVxmlDocs() : TypedPointerList<OVxmlDoc>(1) {}
};

class OVxmlCtx {
public:
    OVxmlCtx();
    ~OVxmlCtx();
    OVxmlCtx(const OVxmlCtx &) = delete;
    OVxmlCtx &operator=(const OVxmlCtx &) = delete;

    // prefix + high and low words of the monotonic clock + "_" + counter.
    void newId(const char *prefix, std::string &id);

    // Signing (creation, further signatures, countersignatures, timestamps,
    // long and archive forms); result codes.
    int createSignature(ORVctx *engine, bool timestamp);
    int addSignature(ORVctx *engine, OVxmlDoc *signatureDocument, bool timestamp);
    int addCounterSig(ORVctx *engine, SignaturePropertiesXml *properties, bool timestamp);
    int extendSignatures(ORVctx *engine, int formFlag, ORVctx *timestampEngine);
    int addSignatureTimestamps(ORVctx *engine, void *requestContext);
    // Decrypts every element of m_encryptedDataNodes in order, each replaced
    // by its plaintext: 0, EORV_KEYS_NOT_PRES without authenticated
    // decryption keys, or the first failure's code. The list is emptied.
    int decryptEncryptedData(ORVctx *engine);

    std::unique_ptr<XmlSigCreator> m_creator;
    std::unique_ptr<XmlDecryptor> m_encryption;
    std::vector<xmlNodePtr> m_signatureNodes;
    std::vector<xmlNodePtr> m_encryptedDataNodes;
    xmlNodePtr m_parentNode = nullptr;
    xmlNodePtr m_rootNode = nullptr;
    OVxmlDocs m_docs;
    OVxmlDoc *m_currentDoc = nullptr;
    int m_signatureType = 1;
    int m_asic = 0;
    int m_keyInfoFlags = 4;
    int m_option2 = 2;
    bool m_commitmentTypeSet = false;
    int m_commitmentType = 0;
    bool m_policySet = false;
    std::string m_policyOid;
    int m_policyHashAlg = 0;
    std::string m_policyUri;
    std::string m_policyHash;
    int m_idCounter = 0;
    bool m_resultOwnsCtx = false;
    bool m_option5 = true;
};
