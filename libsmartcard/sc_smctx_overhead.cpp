/*
 * Predicts how many bytes secure messaging adds to a command or response, from the lengths alone
 * and without touching keys or the counter. Both methods compute the protected size for the
 * current mode and level, and excess turns it into the difference from the plain length.
 */
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smctx.h"
#include "libsmartcard/sc_tlv.h"

namespace {

// 32 bytes against 10 give 22; a smaller total gives 0, and anything above 65535 is capped instead
// of wrapping.
std::uint16_t excess(std::uint64_t total, std::uint32_t base) {
    if (total <= base) return 0;
    const std::uint64_t n = total - base;
    return n > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(n);
}

}  // namespace

std::uint16_t SCSmCtx::GetCommandOverhead(std::uint32_t lc, std::uint32_t le) {
    const std::uint32_t m = static_cast<std::uint32_t>(macCtx.getMacBytes());
    switch (mode) {
    case SC_SM_MODE_ISO:
    case SC_SM_MODE_ISO_KEYEXCHANGE: {
        const std::uint32_t objLe = le == 0 ? 0 : le <= 256 ? 3 : 4;
        std::uint64_t total;
        if (level == 1)
            total = (lc > 0 ? berTlvSize(0x81, lc) : 0) + 2 + m + objLe;
        else if (level == 3)
            total = (lc > 0 || impl == 4 ? berTlvSize(0x87, 1 + encCtx.cipherLength(static_cast<int>(lc))) : 0) + 2 +
                    m + objLe;
        else
            return 0;
        return excess(total, lc);
    }
    case SC_SM_MODE_SCP01: {
        const std::uint32_t block = static_cast<std::uint32_t>(encCtx.getBlockSize());
        if (level == 1 || (level == 3 && lc == 0)) return static_cast<std::uint16_t>(m);
        if (level != 3 || block == 0) return 0;
        // One length byte is encrypted with the data. If both fill the blocks exactly no padding
        // is added: 7 bytes in 8-byte blocks cost 1 plus the MAC.
        if ((lc + 1) % block == 0) return static_cast<std::uint16_t>(m + 1);
        return excess(std::uint64_t(encCtx.cipherLength(static_cast<int>(lc + 1))) + m, lc);
    }
    case SC_SM_MODE_SCP02: {
        // The padded encrypted field and the C-MAC, as the SCP02 form writes them.
        if ((level & SC_SM_LEVEL_CMAC) == 0) return 0;
        if ((level & SC_SM_LEVEL_CENC) == 0 || lc == 0) return static_cast<std::uint16_t>(m);
        // Padding adds at least one byte, so 8 data bytes become 16; with an 8-byte MAC the excess
        // is 16.
        return excess(std::uint64_t(lc / 8 + 1) * 8 + m, lc);
    }
    default:
        return 0;
    }
}

// The final 4 in each total is the status object: tag, length and two status bytes.
std::uint16_t SCSmCtx::GetResponseOverhead(std::uint32_t le) {
    if (mode != SC_SM_MODE_ISO && mode != SC_SM_MODE_ISO_KEYEXCHANGE) return 0;
    if (le == 0 || level == 0) return 0;
    const std::uint32_t m = static_cast<std::uint32_t>(macCtx.getMacBytes());
    std::uint64_t total;
    if (level == 1)
        total = berTlvSize(0x81, le) + 2 + m + 4;
    else if (level == 3)
        total = berTlvSize(0x87, 1 + encCtx.cipherLength(static_cast<int>(le))) + 2 + m + 4;
    else
        return 0;
    return excess(total, le);
}
