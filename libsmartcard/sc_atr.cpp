/*
 * Walks an answer-to-reset from its format byte through the chained groups of interface bytes,
 * where each TD byte tells which bytes the next group has, and then checks that the historical
 * bytes fit. Outputs are written only after all checks pass, so a refused ATR leaves them
 * untouched. The historical pointer refers into the caller's buffer.
 */
#include "libsmartcard/sc_atr.h"

namespace {

constexpr std::uint32_t kDefaultClockHz = 3571200;
constexpr std::uint32_t kFi[16] = {372, 372, 558, 744, 1116, 1488, 1860, 0,
                                   0,   512, 768, 1024, 1536, 2048, 0, 0};
constexpr std::uint32_t kDi[16] = {0, 1, 2, 4, 8, 16, 32, 0, 12, 20, 0, 0, 0, 0, 0, 0};

// Zero table entries mark reserved codes and are caught before the division. TA1 0x11 gives 1 *
// 3571200 / 372 = 9600.
std::uint32_t bitRateOf(std::uint8_t ta1)
{
    const std::uint32_t fi = kFi[ta1 >> 4], di = kDi[ta1 & 0x0F];
    return fi == 0 || di == 0 ? 0 : di * kDefaultClockHz / fi;
}

} // namespace

bool parseAtr(const std::uint8_t *atr, std::size_t length, const std::uint8_t **historical,
              std::size_t *historicalCount, std::uint32_t *protocols, std::uint32_t *bitRate)
{
    if (atr == nullptr || length < 2 || (atr[0] != 0x3B && atr[0] != 0x3F))
        return false;
    const std::size_t k = atr[1] & 0x0F;
    unsigned presence = atr[1] >> 4;
    std::size_t pos = 2;
    std::uint32_t foundProtocols = 0, rate = 0;
    for (int level = 1; ; ++level) {
        if ((presence & 0x1) != 0) {
            if (pos >= length)
                return false;
            if (level == 1)
                rate = bitRateOf(atr[pos]);
            ++pos;
        }
        // Skipping TB and TC may move `pos` past the end; the checks before the next read and
        // after the loop catch that.
        pos += ((presence >> 1) & 1u) + ((presence >> 2) & 1u);
        if ((presence & 0x8) == 0)
            break;
        if (pos >= length)
            return false;
        const std::uint8_t td = atr[pos++];
        presence = td >> 4;
        if ((presence & 0x8) != 0) {
            if ((td & 0x0F) == 0)
                foundProtocols |= SC_PROTOCOL_T0;
            else if ((td & 0x0F) == 1)
                foundProtocols |= SC_PROTOCOL_T1;
        }
    }
    // Testing `pos` first keeps `length - pos` from wrapping.
    if (pos > length || k > length - pos)
        return false;
    if (historical != nullptr)
        *historical = k == 0 ? nullptr : atr + pos;
    if (historicalCount != nullptr)
        *historicalCount = k;
    if (protocols != nullptr)
        *protocols = foundProtocols;
    if (bitRate != nullptr)
        *bitRate = rate;
    return true;
}
