#pragma once

// Fixed identity of the forwarding provider kalvexcsp-x64.

#include <cstdint>

namespace cspwrapper {

inline constexpr const char *kWrapperProviderName = "KALVEX CSP wrapper (x64)";
inline constexpr std::uint32_t kWrapperProviderType = 1;  // PROV_RSA_FULL
inline constexpr const char *kSmartCardTypeNames[2] = {"KALVEX Smart Card 4.4.1a", "KALVEX Smart Card 4.4.1b"};
inline constexpr std::uint8_t kSmartCardAtrs[2][22] = {
    {0x3B, 0x9F, 0x00, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x10, 0x44, 0x05,
     0x01, 0x46, 0x49, 0x53, 0x45, 0x31, 0xC8, 0x00, 0x90, 0x00, 0x00},
    {0x3B, 0x9F, 0x00, 0x80, 0x1F, 0xC3, 0x00, 0x68, 0x11, 0x44, 0x05,
     0x01, 0x46, 0x49, 0x53, 0x45, 0x31, 0xC8, 0x00, 0x90, 0x00, 0x00},
};
inline constexpr std::uint8_t kSmartCardAtrMask[22] = {0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x00};

inline constexpr const char *kWrapperVersion = "3.1";
inline constexpr const char *kWrapperFullVersion = "3.1.0.27";
inline constexpr const char *kWrapperBuildNumber = "2011052901";
inline constexpr const char *kWrapperPlatform = "win64";
inline constexpr const char *kWrapperArchitecture = "x64";
inline constexpr const char *kWrapperModuleName = "kalvexcsp-x64";

// The provider loaded when neither the settings nor the install folder name one.
inline constexpr const char *kBareCspLibraryName = "quenzelcsp.so";

// Settings keys below HKEY_LOCAL_MACHINE.
inline constexpr const char *kKalvexKey = "Software\\Quenzel\\Kalvex";
inline constexpr const char *kWrapperSettingsKey = "Software\\Quenzel\\Kalvex\\CSPwrapper";
inline constexpr const char *kDefaultLogFileName = "~/log/$A-$L-$d-$t.log";

}  // namespace cspwrapper
