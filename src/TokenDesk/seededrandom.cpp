/*
 * Passes requests for seeded generators and random bytes on to the sc_rbg functions, and fills
 * buffers with nonzero octets.
 */
#include "src/TokenDesk/seededrandom.h"

#include "larbg/larbgdss.h"
#include "libsmartcard/sc_rbg.h"

namespace tokendesk {

std::unique_ptr<LaRbgDss32> CreateSeededRandom(const std::uint8_t *seed, std::size_t seedLength) {
    return scRbgCreate(seed, seedLength);
}

}  // namespace tokendesk

bool FillRandomFromSeed(std::uint8_t *buffer, std::size_t length, const std::uint8_t *seed, std::size_t seedLength) {
    if (buffer == nullptr && length != 0) return false;
    return scRandomBytes(buffer, length, seed, seedLength);
}

void fillNonZeroRandom(LaRbg &rbg, std::uint8_t *out, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        // Only an octet that came out zero is drawn again, so the number of draws can exceed
        // `length`.
        do {
            rbg.fillOctets(out + i, 1);
        } while (out[i] == 0);
    }
}
