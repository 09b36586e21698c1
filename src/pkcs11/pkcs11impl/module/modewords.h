#pragma once

// The word tables of the hot-plug and secure-messaging options.

#include <cstdint>

// 0 disable, 1 compat, 2 expanding, 3 full; `defaultMode` for text that names none.
std::int32_t ParseHotplugMode(const char *text, std::int32_t defaultMode);
// The first name of the mode, else "<invalid: %d>" (one static buffer).
const char *HotplugModeName(std::int32_t mode);

// A secure-messaging mode of the reader flags (bits 0xF00): 0x000 auto, 0x100,
// 0x200 disabled, 0x300, 0x400; `defaultMode` for text that names none.
std::int32_t ParseSecureMessagingMode(const char *text, std::int32_t defaultMode);
const char *SecureMessagingModeName(std::int32_t mode);

// An unsigned number with automatic base; trailing text is ignored, but a 0
// followed by more text is no number. False without digits.
bool ParseModeNumber(const char *text, unsigned long &out);
