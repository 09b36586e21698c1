#pragma once

#include <cstdint>

// Octets, machine words (least significant word first in arrays) and word counts.
typedef std::uint8_t LaOctet;
#if defined(__LP64__) || defined(_WIN64)
typedef std::uint64_t LaWord;
#else
typedef std::uint32_t LaWord;
#endif
typedef std::uint32_t LaWordLen;

constexpr unsigned int LA_WORD_OCTETS = sizeof(LaWord);
constexpr unsigned int LA_WORD_BITS = 8 * sizeof(LaWord);
