// The card manager's EC parameter file reader over arbitrary bytes, with and
// without the keys and certificates of the file: a known result code, and on
// success parameters of a known form that read back to the same encoding.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "src/TokenDesk/keyfiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 16) return 0;
    for (bool allowKeys : {false, true}) {
        ECDomainParameters parameters(0x30);
        const int r = ReadEcParametersData(data, size, "hasło", parameters, allowKeys);
        FUZZ_CHECK(r <= 0 && r >= kKeyFileWriteError);
        if (r != 0) continue;
        FUZZ_CHECK(parameters.getParametersType() != 0);
        std::vector<std::uint8_t> der;
        FUZZ_CHECK(parameters.encode(der) > 0);
        ECDomainParameters again(0x30);
        FUZZ_CHECK(ReadEcParametersData(der.data(), der.size(), "", again, false) == 0);
        std::vector<std::uint8_t> derAgain;
        FUZZ_CHECK(again.encode(derAgain) > 0 && derAgain == der);
    }
    return 0;
}
