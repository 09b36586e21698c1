/*
 * Finds a currency's Polish name or alphabetic code in a fixed table, starting from either kind of
 * code. The lookups walk the table from its start and hand out pointers to string literals, so
 * results stay valid for the whole run and must not be freed. Nothing is built at run time and no
 * state is kept between calls.
 */
#include "src/TokenDesk/currencies.h"

#include <strings.h>

namespace {

struct Currency {
    const char *code;
    // Kept as a plain integer, so the three-digit code 036 of AUD is 36 here.
    int number;
    const char *name;  // UTF-8
};

// Sorted by alphabetic code, though the linear lookups do not depend on it. Codes and numbers must
// stay unique, because the first match wins.
constexpr Currency kCurrencies[] = {
    {"AED", 784, "dirham emiracki"},      {"AUD", 36, "dolar australijski"},
    {"BGN", 975, "lew bułgarski"},        {"BRL", 986, "real brazylijski"},
    {"BYN", 933, "rubel białoruski"},     {"CAD", 124, "dolar kanadyjski"},
    {"CHF", 756, "frank szwajcarski"},    {"CLP", 152, "peso chilijskie"},
    {"CNY", 156, "juan chiński"},         {"CZK", 203, "korona czeska"},
    {"DKK", 208, "korona duńska"},        {"EGP", 818, "funt egipski"},
    {"EUR", 978, "euro"},                 {"GBP", 826, "funt szterling"},
    {"GEL", 981, "lari gruzińskie"},      {"HKD", 344, "dolar hongkoński"},
    {"HUF", 348, "forint węgierski"},     {"IDR", 360, "rupia indonezyjska"},
    {"ILS", 376, "nowy szekel izraelski"}, {"INR", 356, "rupia indyjska"},
    {"ISK", 352, "korona islandzka"},     {"JPY", 392, "jen japoński"},
    {"KRW", 410, "won południowokoreański"}, {"KZT", 398, "tenge kazachskie"},
    {"MDL", 498, "lej mołdawski"},        {"MXN", 484, "peso meksykańskie"},
    {"MYR", 458, "ringgit malezyjski"},   {"NOK", 578, "korona norweska"},
    {"NZD", 554, "dolar nowozelandzki"},  {"PHP", 608, "peso filipińskie"},
    {"PLN", 985, "złoty polski"},         {"RON", 946, "lej rumuński"},
    {"RSD", 941, "dinar serbski"},        {"RUB", 643, "rubel rosyjski"},
    {"SEK", 752, "korona szwedzka"},      {"SGD", 702, "dolar singapurski"},
    {"THB", 764, "bat tajlandzki"},       {"TRY", 949, "lira turecka"},
    {"UAH", 980, "hrywna ukraińska"},     {"USD", 840, "dolar amerykański"},
    {"XDR", 960, "specjalne prawa ciągnienia MFW"}, {"ZAR", 710, "rand południowoafrykański"},
};

const Currency *ByNumber(int number) {
    for (const Currency &c : kCurrencies)
        if (c.number == number) return &c;
    return nullptr;
}

}  // namespace

const char *currencyNameByCode(const char *code) {
    // strcasecmp must not be given a null pointer, so null is answered like an unknown code.
    if (!code) return nullptr;
    for (const Currency &c : kCurrencies)
        if (strcasecmp(c.code, code) == 0) return c.name;
    return nullptr;
}

const char *currencyNameByNumber(int number) {
    const Currency *c = ByNumber(number);
    return c ? c->name : nullptr;
}

// For 985 this gives "PLN"; a number outside the table gives null.
const char *currencyCodeByNumber(int number) {
    const Currency *c = ByNumber(number);
    return c ? c->code : nullptr;
}
