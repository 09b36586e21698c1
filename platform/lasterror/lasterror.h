#pragma once

// The calling thread's last-error code, with the Windows code numbers the
// callers test, and the system's text for such a code.

#include <cstdint>
#include <string>

namespace orvalis::platform {

std::uint32_t GetLastError();
void SetLastError(std::uint32_t code);

// The text of a known code ("Keyset does not exist."), else
// "Unknown error 0x<8 hex digits>."; no surrounding white space.
std::string systemErrorText(std::uint32_t code);

}  // namespace orvalis::platform
