// Secure-channel set-ups of SCCard that are not available yet.
#include "libsmartcard/sc_card.h"

ScStatus SCCard::OpenGpSecureChannel(std::uint8_t, std::uint8_t, const std::uint8_t *, int, const std::uint8_t *,
                                     const std::uint8_t *, const std::uint8_t *, int, int, int, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

