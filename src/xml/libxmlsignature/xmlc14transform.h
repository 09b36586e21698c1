#pragma once

// Canonicalisation steps (inclusive 1.0 or exclusive, with or without
// comments) of an element's subtree, a whole detached document or a node set.

#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <string>
#include <vector>

#include "src/xml/libxmlsignature/xmltransform.h"

class XmlC14DocTransform : public XmlTransform {
public:
    XmlC14DocTransform(bool withComments, bool insideRoots, bool exclusive, bool instructionsVisible);
    ~XmlC14DocTransform() override;

    const std::uint8_t *outputData() override;
    std::int32_t outputLength() override;
    void transformNode(xmlNodePtr node) override;

    // The subtree roots that decide visibility; the node given to
    // transformNode when empty.
    std::vector<xmlNodePtr> roots;
    std::vector<std::string> inclusivePrefixes;
    bool withComments;
    bool insideRoots;
    bool exclusive;
    bool instructionsVisible;

private:
    xmlOutputBufferPtr output_ = nullptr;
};

class XmlC14FileTransform : public XmlTransform {
public:
    XmlC14FileTransform(bool withComments, bool exclusive);
    ~XmlC14FileTransform() override;

    const std::uint8_t *outputData() override;
    std::int32_t outputLength() override;
    void transformFile(OVxmlDoc *detachedDocument) override;

    bool withComments;
    bool exclusive;

private:
    xmlOutputBufferPtr output_ = nullptr;
};

class XmlC14NodeSetTransform : public XmlTransform {
public:
    // `document` is the document the node sets belong to (not owned).
    XmlC14NodeSetTransform(xmlDocPtr document, bool withComments, bool exclusive);
    ~XmlC14NodeSetTransform() override;

    const std::uint8_t *outputData() override;
    std::int32_t outputLength() override;
    // A null node set canonicalises the whole document.
    void transformNodeSet(xmlNodeSetPtr nodeSet) override;

    std::vector<std::string> inclusivePrefixes;
    bool withComments;
    bool exclusive;

private:
    xmlDocPtr document_;
    xmlOutputBufferPtr output_ = nullptr;
};
