#pragma once

// ISO 4217 currencies: alphabetic code, numeric code and Polish name.

// The Polish name of an alphabetic code, compared without regard to case;
// null when the table lacks it.
const char *currencyNameByCode(const char *code);
// Name and alphabetic code of a numeric code; null when the table lacks it.
const char *currencyNameByNumber(int number);
const char *currencyCodeByNumber(int number);
