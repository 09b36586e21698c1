#pragma once

// Documents of the transform tests: parsed from text (no network, no
// entities), freed with libxml2's own function.

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace xmltest {

struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

inline Doc parse(const std::string &text) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "test.xml", nullptr, XML_PARSE_NONET);
    if (!doc) throw std::runtime_error("test document does not parse: " + text);
    return Doc(doc);
}

// The first element named `name` (local name) in document order.
inline xmlNodePtr element(xmlNodePtr from, const char *name) {
    for (xmlNodePtr node = from; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, reinterpret_cast<const xmlChar *>(name)))
            return node;
        if (xmlNodePtr found = element(node->children, name)) return found;
    }
    return nullptr;
}

inline xmlNodePtr element(const Doc &doc, const char *name) { return element(doc->children, name); }

// The whole document as libxml2 writes it.
inline std::string dump(xmlDocPtr doc) {
    xmlChar *out = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &out, &size);
    std::string text(reinterpret_cast<const char *>(out), static_cast<std::size_t>(size));
    xmlFree(out);
    return text;
}

// The attribute's value; empty when absent.
inline std::string attribute(xmlNodePtr node, const char *name) {
    xmlChar *value = xmlGetProp(node, reinterpret_cast<const xmlChar *>(name));
    std::string out = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return out;
}

// A detached document record over `text`, not parsed yet.
inline std::unique_ptr<OVxmlDoc> unparsed(const std::string &text) {
    auto *file = new MemFile();
    file->Write(static_cast<std::int32_t>(text.size()), text.data());
    file->Seek(0);
    return std::make_unique<OVxmlDoc>(nullptr, file, true, true, "doc.xml", XDOC_XML);
}

inline std::string text(const std::uint8_t *data, std::int32_t length) {
    return data ? std::string(reinterpret_cast<const char *>(data), static_cast<std::size_t>(length)) : std::string();
}

// The reference data `xmlsec1 --verify --store-references` printed, in the
// order of the references.
inline std::vector<std::string> xmlsecStoredReferences(const std::string &output) {
    static const std::string kStart = "== PreDigest data - start buffer:\n";
    static const std::string kEnd = "\n== PreDigest data - end buffer";
    std::vector<std::string> data;
    for (std::size_t at = output.find(kStart); at != std::string::npos; at = output.find(kStart, at)) {
        at += kStart.size();
        const std::size_t end = output.find(kEnd, at);
        if (end == std::string::npos) break;
        data.push_back(output.substr(at, end - at));
        at = end;
    }
    return data;
}

}  // namespace xmltest
