#pragma once

// XPath Filter 2.0, subtract only: a copy of the here node's document
// without the selected subtrees.

#include <map>
#include <string>

#include "src/xml/libxmlsignature/xmltransform.h"

class XmlXPathFilterTransform : public XmlTransform {
public:
    XmlXPathFilterTransform(xmlNodePtr hereNode, const std::string &expression);
    ~XmlXPathFilterTransform() override;

    xmlNodePtr outputNode() override;
    void transformSelf() override;

private:
    xmlNodePtr hereNode_;
    std::string expression_;
    std::map<std::string, std::string> namespaces_;
    xmlDocPtr copy_ = nullptr;
};
