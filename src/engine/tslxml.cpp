#include "src/engine/tslxml.h"

#include <libxml/parser.h>

#include <cstring>
#include <string_view>

#include "libutils/src/xmlmarkupbounds.h"

namespace {

const xmlNode *firstText(const xmlNode *node) {
    for (const xmlNode *child = node->children; child; child = child->next)
        if (child->type == XML_TEXT_NODE) return child;
    return nullptr;
}

}  // namespace

xmlDoc *tslReadXml(const std::vector<std::uint8_t> &bytes) {
    if (bytes.empty() || static_cast<std::int64_t>(bytes.size()) > kTslMaxBytes) return nullptr;
    if (!XmlMarkupBounds().feed(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size())))
        return nullptr;
    // No XML_PARSE_NOENT, DTDLOAD or HUGE: entities stay references, nothing
    // is fetched, and libxml2 keeps its depth and text-size limits.
    return xmlReadMemory(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()), nullptr,
                         nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

xmlNode *tslFirstElement(xmlNode *node) {
    for (xmlNode *child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE) return child;
    return nullptr;
}

xmlNode *tslNextElement(xmlNode *node) {
    for (xmlNode *next = node ? node->next : nullptr; next; next = next->next)
        if (next->type == XML_ELEMENT_NODE) return next;
    return nullptr;
}

xmlNode *tslFirstChildNamed(xmlNode *node, const char *name) {
    for (xmlNode *child = tslFirstElement(node); child; child = tslNextElement(child))
        if (tslIsNamed(child, name)) return child;
    return nullptr;
}

bool tslIsNamed(const xmlNode *node, const char *name) {
    return node && node->name && std::strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

bool tslHasText(const xmlNode *node) { return firstText(node) != nullptr; }

std::string tslText(const xmlNode *node) {
    const xmlNode *text = firstText(node);
    return text && text->content ? std::string(reinterpret_cast<const char *>(text->content)) : std::string();
}

bool tslAttribute(const xmlNode *node, const char *name, std::string &value) {
    for (const xmlAttr *attribute = node->properties; attribute; attribute = attribute->next) {
        if (!attribute->name || std::strcmp(reinterpret_cast<const char *>(attribute->name), name) != 0) continue;
        value.clear();
        for (const xmlNode *child = attribute->children; child; child = child->next)
            if (child->content) value += reinterpret_cast<const char *>(child->content);
        return true;
    }
    return false;
}
