// The XML document reader and the XML probe over any bytes, DTDs and
// entities included: a document with its root or a refusal, the probe's
// stream back where it stood, never a crash, a leak or an external load.

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "libutils/src/memfile.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    MemFile in(const_cast<std::uint8_t *>(data), static_cast<std::int32_t>(size), false);
    isXmlStream(&in);
    FUZZ_CHECK(in.Tell() == 0);

    static ORVctx engine;
    engine.reportBuffer.Clear();
    XmlParsed parsed;
    const int result = readXmlDocument(parsed, &in, &engine);
    if (result == 0) {
        FUZZ_CHECK(parsed.doc && parsed.root == xmlDocGetRootElement(parsed.doc));
        xmlFreeDoc(parsed.doc);
    } else {
        FUZZ_CHECK(!parsed.doc && (result == EORV_RD_INFILE || result == EORV_INV_ORV_MSG));
    }

    XmlParsed fromMemory;
    const int memoryResult = parseXmlMemory(fromMemory, reinterpret_cast<const char *>(data), size);
    if (memoryResult == 0) xmlFreeDoc(fromMemory.doc);
    return 0;
}
