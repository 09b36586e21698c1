#pragma once

// Seed material for the engine's generator and the trusted-list manager.

#include <cstdint>
#include <vector>

// `n` bytes of the system's random source; empty when it cannot give them.
std::vector<std::uint8_t> randomBytes(int n);
