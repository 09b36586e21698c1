#pragma once

// The currency table of monetary values (ISO 4217 alphabetic and numeric
// codes) with Polish names; every lookup answers null when the table lacks
// the currency.

// The alphabetic code compared without regard to case.
const char *currencyNameByCode(const char *code);
const char *currencyNameByNumber(long number);
const char *currencyCodeByNumber(long number);
