#pragma once

// The trusted-list reader's view of a libxml2 tree: elements by local name
// (namespaces not looked at), the text of an element as its first text
// child, and the parse of outside bytes without network, DTD or entities.

#include <cstdint>
#include <string>
#include <vector>

#include <libxml/tree.h>

// The largest list accepted, in bytes: a few times a large real list, and
// small enough that the tree and the model of any list stay within about
// 256 MiB (see tslbounds.h).
inline constexpr std::int64_t kTslMaxBytes = 16 * 1024 * 1024;

// Null when the bytes are not well-formed XML or exceed kTslMaxBytes.
xmlDoc *tslReadXml(const std::vector<std::uint8_t> &bytes);

xmlNode *tslFirstElement(xmlNode *node);
xmlNode *tslNextElement(xmlNode *node);
xmlNode *tslFirstChildNamed(xmlNode *node, const char *name);
bool tslIsNamed(const xmlNode *node, const char *name);
// The content of the first text child (a CDATA section does not count).
bool tslHasText(const xmlNode *node);
std::string tslText(const xmlNode *node);
// An attribute found by its local name.
bool tslAttribute(const xmlNode *node, const char *name, std::string &value);
