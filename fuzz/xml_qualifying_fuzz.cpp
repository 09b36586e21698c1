// The XAdES property reader over any XML: a whole document (input starting
// with '<'), or the rest of the input as the content of the unsigned
// signature properties of a XAdES 1.3.2 signature (first octet 'u') or of a
// 1.1.1 one (any other). Every ds:Signature whose first QualifyingProperties
// sits in a ds:Object is read as the parser reads it: a failure is one of
// the reader's codes, and the records it leaves stay consistent.

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/signaturepropertiesxml.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

namespace {

std::string signatureAround(const char *ns, const std::string &unsignedProperties) {
    return std::string("<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"S1\"><ds:SignedInfo>"
                       "<ds:Reference URI=\"#obj\"/></ds:SignedInfo><ds:SignatureValue Id=\"SV\">AA==</ds:SignatureValue>"
                       "<ds:Object><xades:QualifyingProperties xmlns:xades=\"") +
           ns +
           "\" Target=\"#S1\"><xades:SignedProperties Id=\"SP\"><xades:SignedSignatureProperties>"
           "<xades:SigningCertificate><xades:None/></xades:SigningCertificate></xades:SignedSignatureProperties></xades:SignedProperties>"
           "<xades:UnsignedProperties><xades:UnsignedSignatureProperties>" +
           unsignedProperties +
           "</xades:UnsignedSignatureProperties></xades:UnsignedProperties></xades:QualifyingProperties></ds:Object>"
           "<ds:Object Id=\"obj\"/></ds:Signature>";
}

void readProperties(ORVctx &engine, OVxmlCtx &ctx, xmlNodePtr root, xmlNodePtr signature) {
    xmlNodePtr qualifying = findElement(signature->children, xel::QualifyingProperties, nullptr, 1);
    if (!qualifying || !isElement(qualifying->parent, xel::Object, xns::Ds)) return;
    XmlSigParser parser(&ctx, root, &ctx.m_docs, false, false);
    parser.m_signatureNode = signature;
    parser.m_signatureId = attributeText(signature, "Id");
    parser.m_signatureValueNode = findChildElement(signature, xel::SignatureValue, xns::Ds);
    if (qualifying->ns && xmlStrEqual(qualifying->ns->href, xmlChars(xns::Xades111))) {
        parser.m_xades111 = true;
        parser.m_xadesNs = xns::Xades111;
    }
    try {
        parser.checkQualifyingProperties(&engine, qualifying);
    } catch (const OrvApiException &e) {
        FUZZ_CHECK(e.code == EORV_INV_ORV_MSG || e.code == EORV_INV_CRT_FMT || e.code == EORV_NOT_IMPL ||
                   e.code == EORV_XML_TRANSFORM_FAILED || e.code == EORV_MEM);
    } catch (const VididException &) {
        // The archive entries assert the structure they were handed.
    }
    for (const auto &token : parser.m_timestamps) FUZZ_CHECK(dynamic_cast<XmlSignatureTimeStampToken *>(token.get()));
    for (const auto &token : parser.m_archiveTimestamps)
        FUZZ_CHECK(dynamic_cast<XmlArchiveTimeStampToken *>(token.get()));
    for (const auto &value : parser.m_revocationValues) FUZZ_CHECK((value->m_crl != nullptr) != (value->m_ocsp != nullptr));
    for (const auto &ref : parser.m_revocationRefs.items) FUZZ_CHECK((ref->crl != nullptr) != (ref->ocsp != nullptr));
    for (const auto &info : parser.m_counterSigs) FUZZ_CHECK(info->properties != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0 || size > (1u << 18)) return 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string text =
        input[0] == '<' ? input : signatureAround(input[0] == 'u' ? xns::Xades : xns::Xades111, input.substr(1));
    XmlParsed parsed;
    if (parseXmlMemory(parsed, text.data(), text.size()) != 0) return 0;
    static ORVctx engine;
    engine.reportBuffer.Clear();
    OVxmlCtx ctx;
    forEachElement(parsed.root, [&](xmlNodePtr node) {
        if (isElement(node, xel::Signature, xns::Ds)) readProperties(engine, ctx, parsed.root, node);
    });
    xmlFreeDoc(parsed.doc);
    return 0;
}
