// Construction and destruction of the signature creator and parser.

#include "src/xml/libxmlsignature/xmlsignature.h"

#include <stdexcept>

#include "src/engine/siginfo.h"
#include "src/xml/libxmlsignature/xmlnames.h"

XmlSigCreator::XmlSigCreator(OVxmlCtx *ctx) : m_ctx(ctx) {}

XmlSigCreator::~XmlSigCreator() {
    m_signatureDoc.reset();
    m_propertiesDoc.reset();
    m_inclusivePrefixes.clear();
    m_refs.RemoveAll();
    // Earlier signature documents go last: the context's nodes may point into them.
    m_earlierSignatureDocs.clear();
}

XmlSigParser::XmlSigParser(OVxmlCtx *ctx, xmlNodePtr root, OVxmlDocs *docs, bool computeDigests, bool skipDetached)
    : m_docs(docs), m_ctx(ctx), m_root(root), m_computeDigests(computeDigests), m_xadesNs(xns::Xades),
      m_skipDetached(skipDetached) {}

XmlSigParser::~XmlSigParser() {
    // The signer and the countersignature results first; the rest goes in
    // reverse declaration order.
    m_signer.reset();
    m_counterSigs.clear();
}

void XmlSigParser::addDataDigestAlg(int algorithm) {
    for (int listed : m_dataDigestAlgs)
        if (listed == algorithm)
            return;
    if (m_dataDigestAlgs.size() >= m_dataDigestAlgs.max_size())
        throw std::length_error("list too long");
    m_dataDigestAlgs.push_back(algorithm);
}
