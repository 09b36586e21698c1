/*
 * Checks that the two digest mappings are inverse: 1 to 8 stay equal, 9 to 12 move up by one (9
 * becomes 10), and unknown numbers give 0.
 */
#include <gtest/gtest.h>

#include "src/engine/digestnumbers.h"

namespace {

TEST(DigestNumbers, PublicAndLibrary) {
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(publicToLibraryDigest(n), n);
        EXPECT_EQ(libraryToPublicDigest(n), n);
    }
    for (int n = 9; n <= 12; ++n) {
        EXPECT_EQ(publicToLibraryDigest(n), n + 1);
        EXPECT_EQ(libraryToPublicDigest(n + 1), n);
    }
    for (int n : {0, 13, -1}) EXPECT_EQ(publicToLibraryDigest(n), 0) << n;
    // Library number 9 is the gap left by that shift, so it has no public number.
    for (int n : {0, 9, 14}) EXPECT_EQ(libraryToPublicDigest(n), 0) << n;
}

}  // namespace
