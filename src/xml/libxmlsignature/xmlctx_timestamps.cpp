// Signature timestamps added to the signatures the context found.

#include <libxml/tree.h>

#include <memory>
#include <new>
#include <string>

#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

int OVxmlCtx::addSignatureTimestamps(ORVctx *engine, void *requestContext) {
    if (!m_rootNode) return EORV_API_INV_PAR;
    ORVctx *serving = static_cast<ORVctx *>(requestContext);
    try {
        // Signatures are handled in list order and changed in place: when a later one fails, the
        // earlier ones keep their new timestamps in the tree. An empty list gives ORV_OK.
        for (xmlNodePtr signature : m_signatureNodes) {
            auto owned = std::make_unique<XmlSigParser>(this, m_rootNode, &m_docs, false, false);
            // Stays usable after release() hands the parser to `properties`; m_xades111 is read
            // from it below.
            XmlSigParser &parser = *owned;
            SignaturePropertiesXml properties(engine, this, owned.release(), signature, 0);
            if (const int rc = properties.analyze(0); rc > WORV_GENERIC_WARNING) return rc;
            // Forms from SIGF_BES upwards are accepted, except SIGF_A; one unsuitable signature
            // ends the whole call.
            if (properties.form < SIGF_BES || properties.form == SIGF_A) {
                engine->report.entry(ReportEntryTag::error())
                    << "Błąd znakowania czasem: " << "błędna forma podpisu XML";
                return EORV_INV_ORV_MSG;
            }
            // An Id is generated only where the attribute is missing, since replacing one would
            // break references to it.
            if (!xmlHasProp(signature, BAD_CAST "Id")) {
                std::string id;
                newId("Sgn_", id);
                if (!xmlSetProp(signature, BAD_CAST "Id", BAD_CAST id.c_str())) return EORV_MEM;
            }
            // The hash comes from the configuration of `engine`, not from the context in
            // `serving`.
            const int hashId = engine->cfgManager.getHashAlgo(false, true, false);
            if (parser.m_xades111)
                addSignatureTimeStamp111(engine, serving, this, signature, hashId, XTS_SIGNATURE);
            else
                addTimeStamp(engine, serving, this, signature, hashId, XTS_SIGNATURE, nullptr);
        }
    } catch (const OrvApiException &e) {
        return e.code;
    } catch (const std::bad_alloc &) {
        return EORV_MEM;
    }
    return ORV_OK;
}
