// The XML API's search for encrypted elements and the opening of a document.

#include <vector>

#include "src/base/api/apiguard.h"
#include "src/base/orvresultcodes.h"
#include "src/config/contextentry.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/orvxml.h"
#include "src/xml/libxmlsignature/orvxmlframe.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlxpointertransform.h"

namespace {

// The encrypted elements searched when the caller names none.
constexpr char kDefaultEncryptedDataSearch[] =
    "xmlns(xenc=http://www.w3.org/2001/04/xmlenc#) xpointer(//xenc:EncryptedData)";

// A null `xpointer` searches the whole document and accepts any number of matches, none included;
// a given one must select exactly one node, and an empty string is refused. The context's list is
// cleared only after the document has parsed, so a failed parse leaves the earlier result in
// place.
int findEncryptedData(OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, ORVctx *engine) {
    if (const int parsed = doc->ensureParsed(engine)) return parsed;
    ctx->m_encryptedDataNodes.clear();
    xmlNodePtr root = doc->parsed.root;
    if (!xpointer) {
        std::vector<xmlNodePtr> nodes;
        const int found = findNodesByXPointer(root, kDefaultEncryptedDataSearch, nodes);
        // Stored before the code is tested: codes up to WORV_GENERIC_WARNING are not errors here,
        // so such a search still ends in ORV_OK with whatever was found, possibly nothing.
        ctx->m_encryptedDataNodes = std::move(nodes);
        if (found > WORV_GENERIC_WARNING) return found;
    } else {
        if (!*xpointer) return EORV_API_INV_PAR;
        xmlNodePtr node = nullptr;
        if (const int selected = selectSingleNode(root, xpointer, node)) return selected;
        ctx->m_encryptedDataNodes.push_back(node);
    }
    // The root is kept only together with a hit; after an empty search m_rootNode still holds its
    // earlier value.
    if (!ctx->m_encryptedDataNodes.empty()) ctx->m_rootNode = root;
    return ORV_OK;
}

}  // namespace

int ovXmlFindEncryptedData(OVxmlCtx *ctx, OVxmlDoc *doc, const char *xpointer, ORVctx *engine) {
    if (!ctx || !doc || doc->kind != XDOC_XML) return EORV_API_INV_PAR;
    return orvApiGuard(0, [&] { return findEncryptedData(ctx, doc, xpointer, engine); });
}

int ovXmlOpenDoc(ORVctx *engine, OVxmlCtx *ctx, OVxmlDoc *doc) {
    const ContextEntries entered{__func__, engine};
    if (!engine || !ctx || !doc) return EORV_API_INV_PAR;
    if (const int checked = orvCheckCtx(engine)) return checked;
    return orvApiGuard(0, [&] {
        XmlOperationReport report(engine);
        // Tested while the report is open, so a refusal for the wrong kind comes after the old
        // report was cleared, unlike the null checks above.
        if (doc->kind != XDOC_XML) return EORV_API_INV_PAR;
        return parseForOperation(doc, engine);
    });
}
