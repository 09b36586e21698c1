// Stand-in for the reader of xades:QualifyingProperties until it is built.

#include "src/api/orvresultcodes.h"
#include "src/src/orvexception.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

void XmlSigParser::checkQualifyingProperties(ORVctx *, xmlNodePtr) { throw OrvApiException(EORV_NOT_IMPL); }
