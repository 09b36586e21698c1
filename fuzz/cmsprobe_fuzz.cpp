// The head of a file as the protection-type probe sees it: any bytes are
// either a CMS message of a known type or not, never a crash or a read
// outside them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "src/messages/cmsprobe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    CmsProbe probe;
    if (probeCms(data, size, probe) && probe.type != 1 && probe.type != 2) std::abort();
    looksLikeBase64(data, size);
    return 0;
}
