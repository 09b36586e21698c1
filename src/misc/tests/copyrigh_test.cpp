/*
 * Checks the texts getProductInfo returns for kinds 1, 3, 4 and 5, and that kinds 6 and -1 throw a
 * VididException whose message names the source file.
 */
#include <gtest/gtest.h>

#include <string>

#include "libutils/src/vidid.h"
#include "src/misc/copyrigh.h"

namespace {

TEST(ProductInfo, Fields) {
    EXPECT_STREQ(getProductInfo(1), "ORVALIS");
    EXPECT_STREQ(getProductInfo(3), "");
    EXPECT_STREQ(getProductInfo(4), "3.9.26.71");
    EXPECT_STREQ(getProductInfo(5), "K.2026052201");
    for (int kind : {6, -1}) {
        try {
            getProductInfo(kind);
            ADD_FAILURE() << kind;
        } catch (const VididException &e) {
            EXPECT_NE(std::string(e.what()).find("failed in src/misc/copyrigh"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
