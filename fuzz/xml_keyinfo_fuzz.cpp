// The KeyInfo reader and the issuer-serial and name readers over any XML:
// a whole document (input starting with '<'), or the rest of the input as
// the content of a ds:KeyInfo in a WS-Security header. Every KeyInfo is
// read; a failure is one of the reader's codes with a report entry, and
// an issuer-serial that the lenient reader takes the strict one takes too.

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "libasn/asnint.h"
#include "libasn/asnsetl.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "libx509/dn.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlissuerserial.h"
#include "src/xml/libxmlsignature/xmlkeyinfo.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

namespace {

const std::string kOpen =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
    "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\" "
    "xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><soap:Header><wsse:Security><ds:Signature><ds:KeyInfo>";
const std::string kClose = "</ds:KeyInfo></ds:Signature></wsse:Security></soap:Header></soap:Envelope>";

void readKeyInfo(ORVctx &engine, xmlNodePtr root, xmlNodePtr keyInfo) {
    engine.reportBuffer.Clear();
    std::string id;
    ASNsetList<SignedCertificate> certificates;
    ASNsetList<SignedCertRevList> crls;
    ASNsetList<IssuerAndSerialNumber> issuerSerials;
    ASNsetList<DistinguishedName> subjectNames;
    try {
        parseKeyInfo(&engine, root, keyInfo, id, certificates, crls, issuerSerials, subjectNames);
    } catch (const OrvApiException &e) {
        FUZZ_CHECK(e.code == EORV_INV_ORV_MSG || e.code == EORV_XML_TRANSFORM_FAILED || e.code == EORV_MEM);
        FUZZ_CHECK(engine.reportBuffer.GetSize() > 0);
    }
}

void readIssuerSerial(xmlNodePtr element) {
    DistinguishedName lenientIssuer, strictIssuer;
    ASNinteger lenientSerial, strictSerial;
    if (!readXadesIssuerSerial(element, lenientIssuer, lenientSerial)) return;
    readX509IssuerSerial(element, strictIssuer, strictSerial);
    FUZZ_CHECK(lenientIssuer == strictIssuer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0 || size > (1u << 18)) return 0;
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string text = input[0] == '<' ? input : kOpen + input.substr(1) + kClose;
    XmlParsed parsed;
    if (parseXmlMemory(parsed, text.data(), text.size()) != 0) return 0;
    registerIds(parsed.root, XML_ID_ATTRIBUTES);
    static ORVctx engine;
    forEachElement(parsed.root, [&](xmlNodePtr node) {
        if (isElement(node, xel::KeyInfo, nullptr)) readKeyInfo(engine, parsed.root, node);
        if (isElement(node, xel::X509IssuerSerial, nullptr) || isElement(node, xel::IssuerSerial, nullptr))
            readIssuerSerial(node);
    });
    xmlFreeDoc(parsed.doc);
    return 0;
}
