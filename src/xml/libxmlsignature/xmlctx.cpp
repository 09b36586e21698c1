#include "src/xml/libxmlsignature/xmlctx.h"

#include <libxml/tree.h>

#include "libutils/src/memfile.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlencryption.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

OVxmlDoc::OVxmlDoc(OVxmlCtx *ctx, GenericFile *file, bool ownsFile, bool inMemory, std::string name, int kind)
    : kind(kind), name(std::move(name)), file(file), ownsFile(ownsFile), inMemory(inMemory), ctx(ctx) {}

OVxmlDoc::OVxmlDoc(int kind) : kind(kind) {}

OVxmlDoc::~OVxmlDoc() {
    if (parsed.doc) xmlFreeDoc(parsed.doc);
    parsed = {};
    if (ownsFile) delete file;
    file = nullptr;
    refs.Clear();
}

int OVxmlDoc::ensureParsed(ORVctx *engine) {
    if (parsed.doc) return ORV_OK;
    if (kind != XDOC_XML || !file) return EORV_API_INV_PAR;
    // The document is read from its start: a digest of its bytes may have
    // read it before.
    if (file->Seek(0) != 0) return EORV_RD_INFILE;
    return readXmlDocument(parsed, file, engine);
}

OVxmlCtx::OVxmlCtx()
    : m_creator(std::make_unique<XmlSigCreator>(this)), m_encryption(std::make_unique<XmlDecryptor>(this)) {}

OVxmlCtx::~OVxmlCtx() {
    // The creator lists references that the documents own: it goes first.
    m_creator.reset();
    m_encryption.reset();
    m_policyOid.clear();
    m_policyUri.clear();
    m_policyHash.clear();
    m_docs.Clear();
    m_signatureNodes.clear();
    m_encryptedDataNodes.clear();
}
