#pragma once

#include <cstdint>

// Buffer and value lengths are 32-bit; a length that would not fit is refused
// with LaArgumentRangeException and this REASON.
#define LA_REASON_LENGTH_OVERFLOW "Length exceeds the 32-bit limit."

constexpr std::uint32_t LA_MAX_LENGTH = 0xFFFFFFFFu;

constexpr bool laFitsLength(std::uint64_t n) noexcept { return n <= LA_MAX_LENGTH; }
