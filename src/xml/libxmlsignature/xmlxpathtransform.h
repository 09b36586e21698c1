#pragma once

// The XML-Signature XPath transform (also the enveloped-signature one): the
// nodes of the here node's document for which the expression is true.

#include <map>
#include <string>

#include "src/xml/libxmlsignature/xmltransform.h"

class XmlXPathTransform : public XmlTransform {
public:
    // `hereNode`: the reference's ds:Transforms element (the here() node).
    XmlXPathTransform(xmlNodePtr hereNode, const std::string &expression);
    ~XmlXPathTransform() override;

    xmlNodeSetPtr outputNodeSet() override;
    void transformSelf() override;
    // Binds `prefix` to `uri` (replacing an earlier binding).
    void addNamespace(const std::string &prefix, const std::string &uri);

private:
    xmlNodePtr hereNode_;
    std::string expression_;
    std::map<std::string, std::string> namespaces_;
    xmlNodeSetPtr result_ = nullptr;
};

// Registers the here() function of XPath and XPointer evaluations.
void registerHereFunction(xmlXPathContextPtr context);
