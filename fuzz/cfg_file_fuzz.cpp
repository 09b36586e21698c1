// Option files of "name = value" lines from outside: loading never fails on
// their content, every message ends its line, and what was read is written
// back so that a fresh load reads the same values.

#include "cfg_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1) return 0;
    // The first byte picks the file flags (spaces removed, exact names).
    const std::uint32_t flags = data[0] & 0x33;
    fuzz::checkLoadAndRoundTrip([] { return std::make_unique<CfgFile>(); }, flags, data + 1, size - 1);
    return 0;
}
