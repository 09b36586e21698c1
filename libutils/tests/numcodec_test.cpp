/*
 * Checks small helpers for big-endian integers, leading zero bytes, fixed-width decimal digits and
 * dates written as digits. The functions work on their arguments alone, so the tests share no
 * state.
 */
#include "libutils/src/numcodec.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(BigEndian, ReadAndWrite) {
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
    EXPECT_EQ(bigEndianToUInt(bytes, 2), 0x0102u);
    EXPECT_EQ(bigEndianToUInt(bytes, 5), 0x02030405u);  // the low-order four
    // Nine bytes are one too many for 64 bits: the leading 01 is shifted out and the last eight
    // remain.
    EXPECT_EQ(bigEndianToUInt64(bytes, 9), 0x0203040506070809ull);
    EXPECT_EQ(bigEndianToUInt(bytes, 0), 0u);
    std::uint8_t out[8];
    putUInt32BigEndian(0xA1B2C3D4u, out);
    EXPECT_EQ(bigEndianToUInt(out, 4), 0xA1B2C3D4u);
    EXPECT_EQ(out[0], 0xA1);
    putUInt64BigEndian(0x0102030405060708ull, out);
    EXPECT_EQ(out[7], 0x08);
    EXPECT_EQ(bigEndianToUInt64(out, 8), 0x0102030405060708ull);
}

TEST(SkipLeadingZeros, Cases) {
    const std::uint8_t bytes[] = {0, 0, 7, 0};
    std::int32_t left = -1;
    // Only zeros in front are skipped; the one after the 7 still counts, so two bytes are left. If
    // all are zero, the pointer ends just past the range with 0 left.
    EXPECT_EQ(skipLeadingZeros(bytes, 4, &left), bytes + 2);
    EXPECT_EQ(left, 2);
    EXPECT_EQ(skipLeadingZeros(bytes, 2, &left), bytes + 2);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(skipLeadingZeros(nullptr, 4, &left), nullptr);
    EXPECT_EQ(left, 0);
}

TEST(Digits, FormatAndParse) {
    // Four digits fill the array without a terminator, hence the explicit lengths below.
    char out[4];
    twoDigits(7, out);
    EXPECT_EQ(std::string(out, 2), "07");
    fourDigits(12345, out);
    EXPECT_EQ(std::string(out, 4), "2345");
    fourDigits(42, out);
    EXPECT_EQ(std::string(out, 4), "0042");
    EXPECT_EQ(parseTwoDigits("09x"), 9);
    EXPECT_EQ(parseFourDigits("2024"), 2024);
}

TEST(Dates, DaysInMonthAndDigitDates) {
    EXPECT_EQ(daysInMonth(2024, 2), 29);
    EXPECT_EQ(daysInMonth(2023, 2), 28);
    // A century year is a leap year only if 400 divides it: 2000 is, 1900 isn't. A month outside 1
    // to 12 has 0 days.
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(2024, 13), 0);
    EXPECT_EQ(daysInMonth(2024, 0), 0);
    EXPECT_EQ(daysInMonth(2023, 4), 30);
    EXPECT_EQ(daysInMonth(2023, 12), 31);

    // Eight digits form the date; hour, minute, second and a last pair may follow, up to 16
    // digits.
    for (const char *good : {"20240229", "2024022923", "20231231235959", "2023123123595999"})
        EXPECT_TRUE(isValidDigitDate(good, static_cast<std::int32_t>(std::string(good).size()))) << good;
    // Some have a wrong length, such as 7 or 17. Others leave a range: 29 February 2023, month 13,
    // day 0, hour 24, minute 60 or second 60.
    for (const char *bad : {"20230229", "2024123", "202412311260", "2024013", "20241301", "20240100", "2024010124",
                            "20240101235960", "2024-1-01", "202401010000000000", "20240101000000000"})
        EXPECT_FALSE(isValidDigitDate(bad, static_cast<std::int32_t>(std::string(bad).size()))) << bad;
}

}  // namespace
