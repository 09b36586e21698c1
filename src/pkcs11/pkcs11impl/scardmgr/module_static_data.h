#pragma once

// Fixed values of the module that the card tokens and their neighbours read.

#include <cstdint>

#include "libsmartcard/sc_status.h"

class SCFileHeader;

inline constexpr const char *kModuleManufacturer = "Quenzel Sp. z o.o.";
inline constexpr const char *kCardNameKalvex = "KALVEX";
inline constexpr const char *kCardNameKalvexMaster = "KALVEX MASTER";
// The named shared-memory object of the remote-seal login.
inline constexpr const char *kCloudSharedMemoryName = "QuenzelCloudShered";

// SC_OK when the master-file header's DF name is exactly `name`, else
// SC_E_CARD_UNSUPPORTED (also without a header or a DF name).
ScStatus CheckCardName(const SCFileHeader *masterFileHeader, const char *name);

// The message-signing algorithm code of a one-byte code; 0 for codes beyond the map.
int SigningAlgorithmCode(std::uint8_t code);
