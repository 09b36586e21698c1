/*
 * Sets the global parsing rules of libxml2 once, however many threads call ovXmlInit: entities are
 * substituted, the entity loader yields nothing for every URI, and generic error messages are
 * dropped.
 */
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include <mutex>

#include "src/xml/libxmlsignature/orvxml.h"

namespace {
xmlParserInputPtr refuseEveryUri(const char *, const char *, xmlParserCtxtPtr) { return nullptr; }

void discardMessage(void *, const char *, ...) {}
}  // namespace

void ovXmlInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        LIBXML_TEST_VERSION
        // Detect IDs and complete attributes; external subsets never load.
        xmlLoadExtDtdDefaultValue = XML_DETECT_IDS | XML_COMPLETE_ATTRS;
        // The plain setting holds for the calling thread, the xmlThrDef form for threads that
        // start later, so both are needed.
        xmlThrDefLoadExtDtdDefaultValue(XML_DETECT_IDS | XML_COMPLETE_ATTRS);
        xmlSubstituteEntitiesDefault(1);
        xmlThrDefSubstituteEntitiesDefaultValue(1);
        xmlSetExternalEntityLoader(refuseEveryUri);
        xmlSetGenericErrorFunc(nullptr, discardMessage);
        xmlThrDefSetGenericErrorFunc(nullptr, discardMessage);
    });
}
