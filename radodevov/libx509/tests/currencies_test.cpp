/*
 * Checks the currency lookups by letter code and by number against tables of expected Polish
 * names. Results pass through Text, so a code or number without an entry compares as "(null)" and
 * one table can hold hits and misses alike.
 */
#include "libx509/currencies.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A std::string must not be built from a null pointer, so null becomes a printable marker first.
std::string Text(const char *text)
{
    return text != nullptr ? text : "(null)";
}

TEST(Currencies, ByCode)
{
    const std::pair<const char *, const char *> cases[] = {
        {"PLN", "złoty polski"}, {"pln", "złoty polski"}, {"eUr", "euro"}, {"USD", "dolar amerykański"},
        {"XOF", "frank CFA (BCEAO)"}, {"PL", "(null)"}, {"PLNX", "(null)"}, {"", "(null)"}, {"QQQ", "(null)"},
    };
    for (const auto &[code, name] : cases)
        EXPECT_EQ(Text(currencyNameByCode(code)), name) << code;
    EXPECT_EQ(currencyNameByCode(nullptr), nullptr);
}

TEST(Currencies, ByNumber)
{
    // ISO 4217 writes AUD as 036; as a number it is plain 36.
    const std::tuple<long, const char *, const char *> cases[] = {
        {985, "PLN", "złoty polski"}, {978, "EUR", "euro"}, {840, "USD", "dolar amerykański"},
        {36, "AUD", "dolar australijski"}, {826, "GBP", "funt brytyjski"}, {0, "(null)", "(null)"},
        {-985, "(null)", "(null)"}, {999, "(null)", "(null)"},
    };
    for (const auto &[number, code, name] : cases) {
        EXPECT_EQ(Text(currencyCodeByNumber(number)), code) << number;
        EXPECT_EQ(Text(currencyNameByNumber(number)), name) << number;
    }
}

}  // namespace
