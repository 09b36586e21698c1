#pragma once

// XPointer evaluation in a node's document, and the lookups built on it.

#include <string>
#include <vector>

#include "src/xml/libxmlsignature/xmltransform.h"

class XmlXPointerTransform : public XmlTransform {
public:
    XmlXPointerTransform(xmlNodePtr contextNode, const std::string &expression);
    ~XmlXPointerTransform() override;

    xmlNodeSetPtr outputNodeSet() override;
    // OrvApiException EORV_XML_EMPTY_TRANSFORM when nothing is selected,
    // EORV_XML_TRANSFORM_FAILED when the result is no node set, EORV_MEM.
    void transformSelf() override;

private:
    xmlNodePtr contextNode_;
    std::string expression_;
    xmlNodeSetPtr result_ = nullptr;
};

// The selected nodes replace `nodes` (0); nothing selected: 0 and `nodes`
// unchanged; any other code of the evaluation is returned.
int findNodesByXPointer(xmlNodePtr contextNode, const std::string &expression, std::vector<xmlNodePtr> &nodes);
// True with the node when exactly one node is selected.
bool resolveSingleNode(xmlNodePtr contextNode, const std::string &expression, xmlNodePtr *node);
