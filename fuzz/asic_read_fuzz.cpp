// Any bytes as an ASiC-S container: the probe and the reader, on a context
// that trusts nothing and may not use the network, end with a result code;
// a failure hands out no results, and no signature is ever reported as
// verified.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "fuzz_engine.h"
#include "fuzz_support.h"
#include "libutils/src/memfile.h"
#include "src/api/asicread.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static ORVctx *context = fuzz::offlineEngineContext("asic_read_fuzz");
    if (size > 256 * 1024) return 0;
    context->reportBuffer.Clear();

    MemFile probed = fuzz::viewOf(data, size);
    std::vector<AsicEntry> entries;
    const int probe = probeAsicS(&probed, entries);
    FUZZ_CHECK(probe == ORV_OK || entries.empty());

    MemFile in = fuzz::viewOf(data, size);
    MemFile out;
    MsgInfo *list = nullptr;
    const int result = readAsicS(context, &in, &out, &list);
    fuzz::checkNothingVerified(result, list);
    return 0;
}
