// The parameters of a ds:Transform from outside: the first byte picks the
// transform code (or takes it from the Algorithm URI), the rest is the
// document whose root is the ds:Transform. Only the format and
// not-supported codes may come out, and what is read must fit the code.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlsignature.h"
#include "src/xml/libxmlsignature/xmltransform.h"

namespace {

void checkRead(std::int32_t kind, const TransformDesc &descriptor) {
    switch (kind) {
    case XMLT_ENVELOPED:
        FUZZ_CHECK(descriptor.text.find(":Signature | here()/ancestor::") != std::string::npos);
        break;
    case XMLT_XPATH:
    case XMLT_XPATH_FILTER2:
        FUZZ_CHECK(!descriptor.text.empty());
        break;
    case XMLT_EXC_C14N:
    case XMLT_EXC_C14N_COMMENTS:
        for (const std::string &prefix : descriptor.prefixes)
            FUZZ_CHECK(!prefix.empty() && prefix.find_first_of(" \t\r\n") == std::string::npos);
        break;
    case XMLT_XSLT:
        FUZZ_CHECK(false);  // no stylesheet is registered
        break;
    default:
        FUZZ_CHECK(kind == XMLT_BASE64 || kind == XMLT_C14N || kind == XMLT_C14N_COMMENTS);
        FUZZ_CHECK(descriptor.text.empty() && descriptor.prefixes.empty());
    }
    FUZZ_CHECK(descriptor.stylesheet == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t pick = data[0];
    XmlParsed parsed;
    if (parseXmlMemory(parsed, reinterpret_cast<const char *>(data + 1), size - 1) != 0) return 0;
    TransformDesc descriptor;
    bool known = true;
    if (pick < 0x80) {
        descriptor.kind = pick % 12;
    } else {
        const std::string algorithm = attributeText(parsed.root, "Algorithm");
        std::int32_t type = -1;
        const int result = transformTypeFromUri(algorithm, type);
        FUZZ_CHECK(result == 0 ? type >= XMLT_BASE64 && type <= XMLT_XPATH_FILTER2 && type != XMLT_DIGEST &&
                                     type != XMLT_XPOINTER
                               : result == EORV_NOT_IMPL && type == -1);
        known = result == 0;
        descriptor.kind = type;
    }
    if (known) {
        try {
            readTransformParameters(nullptr, parsed.root, descriptor);
            checkRead(descriptor.kind, descriptor);
        } catch (const OrvApiException &e) {
            FUZZ_CHECK(e.code == EORV_INV_ORV_MSG || e.code == EORV_NOT_IMPL);
        }
    }
    xmlFreeDoc(parsed.doc);
    return 0;
}
