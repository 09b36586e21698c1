#pragma once

// The evaluation set-up shared by the XPath, XPath Filter 2.0 and XPointer
// transforms: owners of libxml2 XPath objects, extra prefix bindings and
// the here() node.

#include <libxml/xpath.h>

#include <map>
#include <memory>
#include <string>

struct XPathContextDeleter {
    void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};
struct XPathObjectDeleter {
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};
struct XPathCompiledDeleter {
    void operator()(xmlXPathCompExprPtr compiled) const { xmlXPathFreeCompExpr(compiled); }
};
using XPathContextGuard = std::unique_ptr<xmlXPathContext, XPathContextDeleter>;
using XPathObjectGuard = std::unique_ptr<xmlXPathObject, XPathObjectDeleter>;
using XPathCompiledGuard = std::unique_ptr<xmlXPathCompExpr, XPathCompiledDeleter>;

// The work of libxml2's evaluator (its operation count) that one transform
// may spend on a document: a share for each node of the document, far above
// what real expressions take, so that an expression whose work grows with
// the square of the document stops early.
unsigned long xpathWorkBudget(xmlDocPtr document);
// Bounds the evaluations of `context` by xpathWorkBudget of its document.
void limitXPathWork(xmlXPathContextPtr context);

// Binds each prefix of `namespaces` that the context does not know yet;
// false when libxml2 refuses one.
bool registerExtraNamespaces(xmlXPathContextPtr context, const std::map<std::string, std::string> &namespaces);
// Registers here() and makes `hereNode` the XPointer here node.
void prepareHereContext(xmlXPathContextPtr context, xmlNodePtr hereNode);
