// Secure-channel set-ups of SCCard that are not available yet.
#include "libsmartcard/sc_card.h"

ScStatus SCCard::EstablishSecureChannel(std::uint8_t, std::uint8_t, const std::uint8_t *, int, const std::uint8_t *,
                                        int, const std::uint8_t *, int, const std::uint8_t *, int, int, int, int, int,
                                        int, int, int, int, int, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::AuthenticateWithSymmetricKey(std::uint8_t, int, const std::uint8_t *, int, const std::uint8_t *, int,
                                              int, int, int, int, int, int, int, int, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::AuthenticateWithKeyExchange(const std::uint8_t *, const std::uint8_t *, std::uint8_t, bool)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::SetupDhSecureMessaging(const SCDhParams &, const SCByteBuffer &, const SCByteBuffer &, std::uint8_t,
                                        int, int, int, int, int, int, int, int, int, int, const std::uint8_t *, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::SetupDhSecureMessagingWithNewKey(const SCDhParams &, std::uint8_t, int, LaRbgDss32 *, int, int, int,
                                                  int, int, int, int, int, int, const std::uint8_t *, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}

ScStatus SCCard::ReestablishSecureChannel(int, int, int, const std::uint8_t *, int)
{
    return SC_E_UNIMPLEMENTED_FEATURE;
}
