// The answer-to-reset reader. The input is the ATR.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "libsmartcard/sc_atr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *input, std::size_t size) {
    if (size > 0x1000) return 0;
    // Exactly the ATR on the heap, so that any read past it is caught.
    const std::vector<std::uint8_t> atr(input, input + size);
    const std::uint8_t *historical = nullptr;
    std::size_t historicalCount = 0;
    std::uint32_t protocols = 0, bitRate = 0;
    const bool ok = parseAtr(atr.data(), atr.size(), &historical, &historicalCount, &protocols, &bitRate);
    // Without outputs the answer is the same.
    FUZZ_CHECK(parseAtr(atr.data(), atr.size(), nullptr, nullptr, nullptr, nullptr) == ok);
    if (!ok) return 0;
    FUZZ_CHECK((protocols & ~(SC_PROTOCOL_T0 | SC_PROTOCOL_T1)) == 0);
    if (historical == nullptr) {
        FUZZ_CHECK(historicalCount == 0);
    } else {
        const std::uint8_t *end = atr.data() + atr.size();
        FUZZ_CHECK(historical > atr.data() && historical <= end);
        FUZZ_CHECK(historicalCount <= static_cast<std::size_t>(end - historical));
        // T0 announces the number of historical bytes.
        FUZZ_CHECK(historicalCount == (atr[1] & 0x0Fu));
    }
    return 0;
}
