#pragma once

// The XSLT transform of a detached reference and the process-wide cache of
// compiled stylesheets.

#include <libxslt/xsltInternals.h>

#include <map>
#include <mutex>
#include <string>

#include "src/xml/libxmlsignature/xmltransform.h"

class XmlXsltBaseTransform : public XmlTransform {
public:
    XmlXsltBaseTransform(xsltStylesheetPtr stylesheet, bool borrowed);
    ~XmlXsltBaseTransform() override;

    xmlNodePtr outputNode() override;

protected:
    xmlDocPtr resultDocument_ = nullptr;
    xmlNodePtr resultRoot_ = nullptr;
    bool borrowed_;
    xsltStylesheetPtr stylesheet_;
};

class XmlXsltFileTransform : public XmlXsltBaseTransform {
public:
    // The stylesheet belongs to the cache.
    explicit XmlXsltFileTransform(xsltStylesheetPtr stylesheet);

    void transformFile(OVxmlDoc *detachedDocument) override { runOnDocument(detachedDocument); }
    void runOnDocument(OVxmlDoc *detachedDocument);
};

class XsltStylesheetCache {
public:
    static XsltStylesheetCache &instance();
    ~XsltStylesheetCache();

    // Null for a null or unknown name.
    xsltStylesheetPtr find(const char *name);

private:
    XsltStylesheetCache() = default;
    std::mutex mutex_;
    std::map<std::string, xsltStylesheetPtr> stylesheets_;
};
