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
// the parse.
void protectParserContext(xmlParserCtxtPtr ctxt, bool huge);
