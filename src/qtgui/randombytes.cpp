/*
 * Collects bytes from getrandom() in a loop and hands out the buffer only once it is full.
 */
#include "src/qtgui/randombytes.h"

#include <sys/random.h>

#include <cerrno>

std::vector<std::uint8_t> randomBytes(int n)
{
    if (n <= 0)
        return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    std::size_t filled = 0;
    // One call may deliver less than asked: with 32 wanted and 20 received, the next round
    // requests 12 at offset 20. A call interrupted by a signal is repeated.
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}
