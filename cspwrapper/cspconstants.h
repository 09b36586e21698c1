#pragma once

// Names of CryptoAPI constants in the wrapper log: the documented name of a
// value that has one, else a fallback text with the number.

#include <cstdint>
#include <string>

namespace cspwrapper {

std::string describeAlgId(std::uint32_t algId);
std::string describeKeyParam(std::uint32_t param);
std::string describeHashParam(std::uint32_t param);
// Reading and setting name value 1 differently.
std::string describeProvParam(std::uint32_t param, bool setting);
std::string describeBlobType(std::uint32_t blobType);
std::string describeKeySpec(std::uint32_t keySpec);
std::string describeProvType(std::uint32_t provType);
// "0", or the flag names joined by "|" with "UNKNOWN_0x%08x" for the rest.
std::string describeAcquireFlags(std::uint32_t flags);

}  // namespace cspwrapper
