#pragma once

// The parser settings every document of the XML signature engine is read
// with: entities declared in the document are substituted, external entities
// and external DTD subsets are never loaded, nothing reaches the network and
// messages are kept in the context's last error only.

#include <libxml/parser.h>

// Applies the settings to a parser context made with the default SAX
// handler. With `huge` the parser's size limits are lifted, but the first
// entity declaration of the document puts them back, so that libxml2's
// entity-amplification check stays in force for every document that
// declares entities. Elements nested deeper than libxml2's own bound stop
// the parse. With `dictionary` the names (and libxml2's short and blank
// texts) are interned in the document's dictionary: such a document is
// never the source of a node moved by xmlAddChild (only by adoption, see
// adoptIntoParent), since the moved node would keep strings the
// dictionary frees.
void protectParserContext(xmlParserCtxtPtr ctxt, bool huge, bool dictionary);
