#pragma once

#include <cstdint>

// Big-endian integers, fixed-width decimal digits and digit-only dates.

// Value of n big-endian bytes; more bytes than the result holds keep only the
// low-order ones.
std::uint32_t bigEndianToUInt(const std::uint8_t *bytes, std::int32_t n);
std::uint64_t bigEndianToUInt64(const std::uint8_t *bytes, std::int32_t n);
void putUInt32BigEndian(std::uint32_t value, std::uint8_t *out);
void putUInt64BigEndian(std::uint64_t value, std::uint8_t *out);

// The first nonzero byte and the remaining length (null input: null and 0;
// all zero: the end and 0).
const std::uint8_t *skipLeadingZeros(const std::uint8_t *bytes, std::int32_t len, std::int32_t *outLen);

// Two (value modulo 100) or four (value modulo 10000) ASCII digits with
// leading zeros, no terminating zero.
void twoDigits(int value, char *out);
void fourDigits(int value, char *out);
// Value of two or four ASCII digits (not validated).
int parseTwoDigits(const char *text);
int parseFourDigits(const char *text);

// 28-31 by month and Gregorian leap year; 0 for a month outside 1-12.
int daysInMonth(int year, int month);
// True for YYYYMMDD[hh[mm[ss[ff]]]] (n even, 8-16 digits) naming a real date
// and time; the last two digits of a 16-digit text are not checked.
bool isValidDigitDate(const char *text, std::int32_t n);
