/*
 * Range checks convert in both directions; library number 9 has no public counterpart, so it gives
 * 0.
 */
#include "src/engine/digestnumbers.h"

std::int32_t publicToLibraryDigest(std::int32_t number) {
    if (number >= 1 && number <= 8) return number;
    if (number >= 9 && number <= 12) return number + 1;
    return 0;
}

std::int32_t libraryToPublicDigest(std::int32_t number) {
    if (number >= 1 && number <= 8) return number;
    if (number >= 10 && number <= 13) return number - 1;
    return 0;
}
