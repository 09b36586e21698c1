#pragma once

// The currencies a limit-value statement may name: code, Polish name (shown
// translated) and the table's own number, which mostly differs from ISO 4217.

#include <QString>

#include <cstdint>

struct CurrencyRow {
    const char *code;
    const char *name;
    int number;
};

// The first row whose code equals `code` in any case; null when none.
const CurrencyRow *currencyByCode(const QString &code);
const CurrencyRow *currencyByNumber(std::int64_t number);
