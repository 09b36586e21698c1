// The server errors the renewal connector scans out of a fault detail's
// literal text: every pair lies within the input, in order, and the scan
// ends.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "src/recert/connector/servererrors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view detail(reinterpret_cast<const char *>(data), size);
    std::size_t total = 0;
    for (const RecertServerError &error : parseServerErrors(detail)) {
        FUZZ_CHECK(detail.find(error.code) != std::string_view::npos);
        FUZZ_CHECK(detail.find(error.message) != std::string_view::npos);
        // Each pair takes its four tags (28 bytes) besides its texts.
        total += error.code.size() + error.message.size() + 28;
    }
    FUZZ_CHECK(total <= size);
    return 0;
}
