// Fault details of the remote seal service from outside, read as the seal
// connector reads them: any text gives 1 to 19 (the service's code plus
// one) or 7.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "src/engine/jpeltserviceconnector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 65536) return 0;
    const std::string detail(reinterpret_cast<const char *>(data), size);
    const int result = JPeltServiceConnector::readFaultDetail(detail.c_str());
    FUZZ_CHECK(result >= 1 && result <= 19);
    return 0;
}
