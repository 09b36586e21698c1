#pragma once

#include <cstdint>

#include "labasic/latypes.h"

// The DES kernel shared by single DES and its triple forms. A key schedule
// holds 16 subkeys of two words each, the eight 6-bit groups of the subkey
// packed for the combined S-box and P tables.
constexpr unsigned int LA_DES_SCHEDULE_WORDS = 32;

// The schedule of one 8-octet DES key (parity bits ignored).
void laDesKeySchedule(const LaOctet *key, std::uint32_t *schedule);

// Reverses the order of the 16 subkeys of a schedule (E becomes D).
void laDesReverseSchedule(std::uint32_t *schedule);

// IP, 16 x `passes` Feistel rounds through `passes` consecutive schedules
// (forward for encryption, all subkeys in reverse order for decryption), the
// swap of the halves after every 16 rounds, FP. `input` may equal `output`.
void laDesCrypt(const std::uint32_t *schedules, unsigned int passes, bool decrypt,
                const LaOctet *input, LaOctet *output);
