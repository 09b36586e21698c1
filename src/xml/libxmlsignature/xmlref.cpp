/*
 * Builds references for new signatures. addTransform checks a caller's transform number and
 * parameter against the document's kind and turns them into a TransformDesc, and
 * XmlSigCreator::addReference queues the finished reference.
 */
#include "src/xml/libxmlsignature/xmlref.h"

#include "src/base/orvresultcodes.h"
#include "src/config/miscutils.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

namespace {

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The words of `text` between runs of white space, in order.
std::vector<std::string> splitWords(const std::string &text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isWhiteSpace(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !isWhiteSpace(text[i])) ++i;
        // Trailing white space leaves an empty last word, which is dropped: " a  b " gives "a" and
        // "b".
        if (i > start) words.emplace_back(text, start, i - start);
    }
    return words;
}

}  // namespace

std::string xmlDisplayName(const std::string &path) {
    const std::string text = toBackslashes(path);
    const std::size_t cut = text.rfind('\\');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// uriType starts as whole document whatever the URI says; a null URI or type becomes an empty
// text.
XmlRef::XmlRef(OVxmlDoc *document, const char *uri, bool enveloped, const char *type)
    : Reference(uri ? uri : "", XREF_URI_DOCUMENT), enveloped(enveloped), typeUri(type ? type : ""),
      document(document) {}

// Leaves out the transforms, the document and the DataObjectFormat record. With a null document
// the copy refuses canonicalisation and XSLT in addTransform.
XmlRef::XmlRef(const XmlRef &other)
    : Reference(other.uri, other.uriType), enveloped(other.enveloped), typeUri(other.typeUri),
      digestValue(other.digestValue), digestAlgorithm(other.digestAlgorithm) {
    type = other.type;
}

XmlRef::~XmlRef() = default;

int XmlRef::addTransform(int number, const std::uint8_t *parameter, std::int32_t length) {
    const bool onXml = document && document->kind == XDOC_XML;
    const bool given = parameter && length > 0;
    // The length is known to be positive here, so the signed value converts without wrapping.
    const std::string text = given ? std::string(reinterpret_cast<const char *>(parameter), length) : std::string();
    TransformDesc desc;
    desc.kind = number;
    switch (number) {
    case XMLT_C14N:
    case XMLT_C14N_COMMENTS:
        if (!onXml) return EORV_API_INV_PAR;
        break;
    case XMLT_XPATH: desc.text = text; break;
    case XMLT_XSLT:
        if (!onXml || !given) return EORV_API_INV_PAR;
        desc.text = xmlDisplayName(text);
        // A path ending in a separator has no name: "styles/" becomes "styles\" and then an empty
        // text.
        if (desc.text.empty()) return EORV_API_INV_PAR;
        break;
    case XMLT_EXC_C14N:
    case XMLT_EXC_C14N_COMMENTS: desc.prefixes = splitWords(text); break;
    // The record keeps kind 11 and a fixed expression; the caller's parameter is ignored.
    case XML_ENVELOPED_TRANSFORM: desc.text = XML_ENVELOPED_XPATH; break;
    default: return EORV_NOT_IMPL;
    }
    // Reached only by accepted transforms, so the order of the list is the order of the successful
    // calls.
    transforms.push_back(std::move(desc));
    return ORV_OK;
}

DataObjectFormatInfo *XmlRef::getDataObjectFormat() {
    if (!dataObjectFormat) dataObjectFormat = std::make_unique<DataObjectFormatInfo>();
    return dataObjectFormat.get();
}

int XmlSigCreator::addReference(XmlRef *ref) {
    if (!ref) return EORV_API_INV_PAR;
    m_refs.AddTail(ref);
    return ORV_OK;
}
