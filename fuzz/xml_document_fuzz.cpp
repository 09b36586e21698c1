// The XML document reader, the scan for a signature and the XML probe over
// any bytes, DTDs and entities included: a document with its root or a
// refusal, the scan's "no signature" only where the tree holds none and its
// refusal the reader's, the probe's stream back where it stood, never a
// crash, a leak or an external load.

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "libutils/src/memfile.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    MemFile in(const_cast<std::uint8_t *>(data), static_cast<std::int32_t>(size), false);
    isXmlStream(&in);
    FUZZ_CHECK(in.Tell() == 0);

    static ORVctx engine;
    engine.reportBuffer.Clear();
    bool holdsNone = false;
    const int scanned = scanForSignature(&in, &engine, holdsNone);
    FUZZ_CHECK(in.Seek(0) == 0);
    XmlParsed parsed;
    const int result = readXmlDocument(parsed, &in, &engine);
    if (result == 0) {
        FUZZ_CHECK(parsed.doc && parsed.root == xmlDocGetRootElement(parsed.doc));
        FUZZ_CHECK(scanned == 0);
        if (holdsNone) FUZZ_CHECK(signaturesOutsideCountersignatures(parsed.root).empty());
        xmlFreeDoc(parsed.doc);
    } else {
        FUZZ_CHECK(!parsed.doc && (result == EORV_RD_INFILE || result == EORV_INV_ORV_MSG));
        // The scan stops early at a signature or an entity declaration.
        FUZZ_CHECK(scanned == result || (scanned == 0 && !holdsNone));
    }

    XmlParsed fromMemory;
    const int memoryResult = parseXmlMemory(fromMemory, reinterpret_cast<const char *>(data), size);
    if (memoryResult == 0) xmlFreeDoc(fromMemory.doc);
    return 0;
}
