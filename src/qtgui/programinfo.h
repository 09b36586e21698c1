#pragma once

// The version of the program.
inline constexpr const char kProgramVersion[] = "3.9.28.09";
inline constexpr const char kProgramBuild[] = "K.2026061901";
// The system and platform the update form names.
inline constexpr const char kUpdateOperatingSystem[] = "windows";
inline constexpr const char kUpdatePlatform[] = "x86";

// The maker's service addresses the program knows: its timestamp service in
// the unencrypted and the TLS-protected form, and its web site.

inline constexpr const char kMakerTimestampAddress[] = "http://tsa.dalmoro.pl";
inline constexpr const char kMakerTimestampTlsAddress[] = "https://tsa.dalmoro.pl";
inline constexpr const char kMakerWebAddress[] = "https://www.kalvex.pl";
// The software download page the newer-version message links to.
inline constexpr const char kMakerDownloadAddress[] = "https://www.kalvex.pl/pobierz";
static_assert(sizeof kMakerTimestampAddress - 1 == 21);
