// The progress files of the certificate download from outside: a file that
// counts has a time and a record other than 0xFFFFFFFF.

#include <cstdlib>
#include <string>

#include "src/engine/net_threads.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    parseProgressTime(text);
    std::int64_t time = 0;
    std::uint32_t record = 0;
    if (parseProgressFile(text, time, record) && (time == 0 || record == 0xFFFFFFFFu)) std::abort();
    return 0;
}
