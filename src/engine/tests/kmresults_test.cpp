#include <gtest/gtest.h>

#include <map>

#include "src/engine/kmresults.h"

namespace {

// The authentication path's translation, by number.
const std::map<int, int> kAuthentication = {
    {4, 100},   {6, 83},    {7, 86},    {8, 85},    {12, 84},   {13, 46},   {19, 84},   {20, 39},
    {21, 39},   {23, 40},   {24, 43},   {25, 44},   {27, 45},   {31, 130},  {35, 41},   {36, 42},
    {37, 131},  {40, 129},  {41, 33},   {42, 147},  {43, 34},   {44, 84},   {46, 31},   {47, 84},
    {48, 35},   {49, 36},   {50, 144},  {52, 146},  {58, 154},  {60, 165},  {62, 182},  {63, 192},
    {64, 181},  {65, 193},  {75, 196},  {80, 204},  {100, 244},
};

TEST(KmAuthenticationResult, TranslatesExactlyItsCodes) {
    for (int code = -1; code <= 110; ++code) {
        const auto found = kAuthentication.find(code);
        const int expected = found == kAuthentication.end() ? kNoEngineResult : found->second;
        EXPECT_EQ(kmAuthenticationResult(code), expected) << code;
        // The other paths agree with it wherever it has a row.
        if (found != kAuthentication.end()) {
            EXPECT_EQ(kmEngineResult(code), expected) << code;
        }
    }
}

TEST(KmEngineResult, OtherPathsAndUnknownCodes) {
    const struct {
        int code;
        int engine;
    } cases[] = {
        {1, 20},    {2, 113},   {9, 59},    {10, 78},   {11, 62},   {14, 80},   {18, 77},   {26, 44},
        {28, 38},   {29, 37},   {30, 145},  {51, 150},  {53, 151},  {66, 184},  {67, 185},  {68, 81},
        {72, 247},  {73, 194},  {76, 224},  {77, 197},  {83, 226},  {85, 131},  {93, 224},  {98, 106},
        {101, 245}, {102, 246}, {0, kNoEngineResult}, {3, kNoEngineResult}, {15, kNoEngineResult},
        {59, kNoEngineResult}, {103, kNoEngineResult},
    };
    for (const auto &c : cases) EXPECT_EQ(kmEngineResult(c.code), c.engine) << c.code;
}

TEST(KmEngineResult, OnlyAcceptedCodes) {
    constexpr int accepted[] = {13, 27};
    EXPECT_EQ(kmEngineResult(13, accepted), 46);
    EXPECT_EQ(kmEngineResult(27, accepted), 45);
    EXPECT_EQ(kmEngineResult(25, accepted), kNoEngineResult);  // a row, but not expected here
    EXPECT_EQ(kmEngineResult(0, accepted), kNoEngineResult);
}

TEST(KmResultClearsPinCache, WrongSecretsAndCancelledRemoteSignatures) {
    for (int code = -1; code <= 110; ++code)
        EXPECT_EQ(kmResultClearsPinCache(code), code == 13 || code == 52 || code == 75 || code == 100) << code;
}

}  // namespace
