// The xenc:EncryptedData reader over any document: the element read with
// its recipients or refused with a code, never a crash or a leak.

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlencryption.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    XmlParsed parsed;
    if (parseXmlMemory(parsed, reinterpret_cast<const char *>(data), size) != 0) return 0;
    // The engine outlives the run, so the report and the peer key left by an earlier input are
    // cleared; otherwise a result could depend on the inputs before it.
    static ORVctx engine;
    engine.reportBuffer.Clear();
    engine.keyManager.peerEcPublicKey.reset();
    xmlNodePtr element = findElement(parsed.root, xel::EncryptedData, xns::Xenc, -1);
    if (element) {
        EncryptedDataReader reader(&engine);
        int result = 0;
        try {
            result = reader.read(element);
        } catch (const OrvApiException &e) {
            // This is the one code accepted as an exception; the other refusals have to come back
            // as the return value of read().
            FUZZ_CHECK(e.code == EORV_API_INV_PAR);
            result = e.code;
        }
        if (result == 0) {
            // Success promises at least one recipient and a cipher value that is not empty.
            FUZZ_CHECK(!reader.recipients.empty() && reader.cipherValue.GetSize() > 0);
        } else {
            FUZZ_CHECK(result == EORV_INV_ORV_MSG || result == EORV_XML_TRANSFORM_FAILED || result == EORV_MEM ||
                       result == EORV_API_INV_PAR);
        }
    }
    // The reader has gone out of scope by now, so the tree is freed after it, on success and on
    // refusal alike.
    xmlFreeDoc(parsed.doc);
    return 0;
}
