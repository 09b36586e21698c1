#pragma once

// PIN types, one cache slot each in an engine context.

inline constexpr int ORV_PIN_SIGN = 1;
inline constexpr int ORV_PIN_DECRYPT = 2;
inline constexpr int ORV_PIN_ROOTS = 8;
inline constexpr int ORV_PIN_SIGN_KEY = 16;
inline constexpr int ORV_PIN_JPELT = 64;
