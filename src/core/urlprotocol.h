#pragma once

// The protocol of a URL as the network clients tell it apart.

#include <string>

// Codes of parseUrlProtocol.
inline constexpr int kUrlDc = 1;
inline constexpr int kUrlLdap = 2;
inline constexpr int kUrlFtp = 3;
inline constexpr int kUrlHttp = 4;
inline constexpr int kUrlHttps = 5;

// The protocol code of `url`'s scheme (case-insensitive); std::runtime_error
// for a text without "://" or another scheme.
int parseUrlProtocol(const std::string &url);
