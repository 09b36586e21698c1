/*
 * Pins the common error texts at both ends of the code range and at two codes between, and checks
 * that 0 to 53 each have a text while -1 and 54 give null.
 */
#include <gtest/gtest.h>

#include "src/core/commonerror.h"

namespace {

TEST(CommonErrorText, Codes) {
    EXPECT_STREQ(commonErrorText(0), "Sukces");
    EXPECT_STREQ(commonErrorText(1), "Brak pamięci");
    EXPECT_STREQ(commonErrorText(31), "Serwer nie znaleziony");
    EXPECT_STREQ(commonErrorText(53), "Funkcjonalność nie zaimplementowana");
    EXPECT_EQ(commonErrorText(54), nullptr);
    EXPECT_EQ(commonErrorText(-1), nullptr);
    for (int code = 0; code < 54; ++code) EXPECT_NE(commonErrorText(code), nullptr) << code;
}

}  // namespace
