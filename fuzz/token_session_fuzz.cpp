// Any bytes as a remote token's session end, read against a moment taken
// from the input: the answer is either no session or a remainder that
// matches the text, and the keep time is never negative.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "fuzz_support.h"
#include "src/qtgui/tokensession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 4 || size > 64) return 0;
    std::uint32_t seconds = 0;
    std::memcpy(&seconds, data, sizeof seconds);
    const std::time_t from = std::time_t(seconds);
    const std::string end(reinterpret_cast<const char *>(data + 4), size - 4);

    const auto left = secondsUntilSessionEnd(end, from);
    if (!left) return 0;
    FUZZ_CHECK(*left >= 0);
    FUZZ_CHECK(end.size() == 16);
    // The end read back as text is the first fourteen characters.
    FUZZ_CHECK(sessionTimeText(from + std::time_t(*left)) == end.substr(0, 14));
    FUZZ_CHECK(keepSecondsForSession(*left, 2) >= 0);
    FUZZ_CHECK(keepSecondsForSession(*left, 6) >= 0);
    return 0;
}
