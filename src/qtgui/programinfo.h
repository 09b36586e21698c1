#pragma once

// The version of the program.
inline constexpr const char kProgramVersion[] = "3.9.28.09";

// The maker's service addresses the program knows: its timestamp service in
// the unencrypted and the TLS-protected form, and its web site.

inline constexpr const char kMakerTimestampAddress[] = "http://tsa.dalmoro.pl";
inline constexpr const char kMakerTimestampTlsAddress[] = "https://tsa.dalmoro.pl";
inline constexpr const char kMakerWebAddress[] = "https://www.kalvex.pl";
static_assert(sizeof kMakerTimestampAddress - 1 == 21);
