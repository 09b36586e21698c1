#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "labasic/laexception.h"

TEST(LaException, DefaultTextNamesMostDerivedClass) {
    LaDivByZeroException e;
    EXPECT_STREQ(e.what(),
                 "LIBRARY: libalispp\nEXCEPTION: LaDivByZeroException\nREASON: ???\nFUNCTION: ???\nFILE: ???\nLINE: ???\n");
    EXPECT_EQ(e.getDetails(), nullptr);
}
