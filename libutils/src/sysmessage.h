#pragma once

#include <cstdint>

// Text of an operating-system error code (-1: the calling thread's last
// error), null when the system has none. With `bufLen` 0 the result is a
// process-wide buffer of 4096 bytes, overwritten by the next call (so two
// threads must not call this at once); otherwise the text is copied into
// `buf`, cut to bufLen - 1 characters and terminated, and `buf` is returned.
const char *formatSystemMessage(std::int32_t code, char *buf, std::int32_t bufLen);
