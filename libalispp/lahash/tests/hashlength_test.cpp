/*
 * Creates a hash object for each listed id and checks that the length lookup reports the same
 * digest size, then pins two sizes as literals and expects 0 for ids outside the list.
 */
#include <memory>

#include <gtest/gtest.h>

#include "lahash/lahash.h"
#include "lahash/lahashlength.h"

namespace {

TEST(HashAlgoDigestLength, AgreesWithTheHashObjects) {
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}) {
        SCOPED_TRACE(id);
        std::unique_ptr<LaHash> hash(laHashCreateObject(static_cast<LaHashAlgo>(id)));
        ASSERT_NE(hash, nullptr);
        EXPECT_EQ(hashAlgoDigestLength(id), static_cast<int>(hash->getHashOctets()));
    }
    EXPECT_EQ(hashAlgoDigestLength(LA_HASH_SHA1), 20);
    EXPECT_EQ(hashAlgoDigestLength(LA_HASH_SHA256), 32);
    for (int id : {0, 9, 14, 15, -1, 99}) EXPECT_EQ(hashAlgoDigestLength(id), 0) << id;
}

}  // namespace
