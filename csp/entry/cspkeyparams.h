#pragma once

// Key parameters that reach beyond the key object: the certificate of a card
// key, read from its container and written to the card.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "cryptoapi/cryptoapitypes.h"
#include "csp/entry/cspcontext.h"
#include "csp/entry/cspframe.h"
#include "csp/entry/cspkey.h"

namespace csp {

// Codes the platform's header does not name.
inline constexpr orvalis::platform::DWORD kScardNoSuchCertificate = 0x8010002C;
inline constexpr orvalis::platform::DWORD kNteNoPlaceForNewToken = 0x80090023;

// KP_CERTIFICATE of CPGetKeyParam: the DER certificate the container holds
// for the key into `out`; false after the frame's failure trace.
bool getKeyCertificate(CspFrame &frame, CSPcontext &context, CSPkey &key, std::vector<std::uint8_t> &out);
// KP_CERTIFICATE of CPSetKeyParam: `data` (a DER certificate, or null to
// remove the key's certificate) written to the card and the container list
// saved. The frame's exit trace is written.
orvalis::platform::BOOL setKeyCertificate(CspFrame &frame, CSPcontext &context, CSPkey &key,
                                          const std::uint8_t *data);

}  // namespace csp
