// This program carries every object of the cryptographic library's hash
// folder and of the utility library (see CMakeLists.txt), so a digest
// routine defined in both would not link, and a caller elsewhere would get
// whichever table its link order picked. The utility library's table is
// the only one: 9 MD2, 10 MD4, nothing from 11 on.

#include <gtest/gtest.h>

#include "libutils/src/digest.h"

TEST(DigestLink, OneTableOfDigestLengths) {
    const int expected[] = {0, 20, 28, 32, 48, 64, 16, 20, 16, 16, 16, 0, 0, 0, 0, 0};
    for (int id = 0; id < 16; ++id) EXPECT_EQ(hashAlgoDigestLength(id), expected[id]) << id;
}
