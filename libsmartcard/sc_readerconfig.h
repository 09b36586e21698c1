#pragma once

#include "libsmartcard/sc_reader.h"

#include <cstdint>
#include <string>

// Flags of a reader-configuration entry.
constexpr std::uint32_t SC_READER_CFG_DISABLED = 0x1;
constexpr std::uint32_t SC_READER_CFG_IGNORE_CASE = 0x80000000u;

// One reader-configuration entry: the readers whose names match `name` get
// `options` through SCReader::SetOptions (pinpad mode, default, forced and
// disabled protocols, the reconnect, reset and fall-back rules) and the four
// limits through SCReader::SetLimits, in that order.
struct SCReaderConfig {
    std::string name;        // pattern; "*" any run of characters, "?" one
    std::uint32_t flags = 0; // SC_READER_CFG_*
    std::uint32_t options = 0;
    std::uint16_t t0SendLimit = 255;
    std::uint16_t t0ReceiveLimit = 256;
    std::uint16_t t1SendLimit = 0xFFFF;
    std::uint16_t t1ReceiveLimit = 0xFFFF;
    std::uint32_t apduWaitTime = 0;
};
