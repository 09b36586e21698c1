/*
 * Three lookups answer from one constant table of currencies, scanning it from the first row until
 * one matches. The lookup by code compares text against the table itself, while the two lookups by
 * number share ByNumber, which hands back a whole row from which they take one field. The table is
 * never written, so calls may come in any order. The strings returned are literals of the table:
 * they live as long as the program, and the caller must neither change nor free them.
 */
#include "libx509/currencies.h"

#include <strings.h>

namespace {

// Both strings point to literals, so a row owns nothing and the whole table can be a compile-time
// constant.
struct CurrencyEntry {
    const char *code;
    // Kept without the leading zeros of the three-digit form: the Australian dollar, 036, stands
    // as 36. A new row must follow this, since C++ reads a literal with a leading zero as octal
    // and 036 would become 30.
    long number;
    // Some names hold letters outside ASCII, so their length in bytes can exceed the number of
    // letters shown.
    const char *name;
};

// ISO 4217 alphabetic and numeric codes with the Polish names.
constexpr CurrencyEntry kCurrencies[] = {
    {"PLN", 985, "złoty polski"},
    {"EUR", 978, "euro"},
    {"USD", 840, "dolar amerykański"},
    {"AUD", 36, "dolar australijski"},
    {"ATS", 40, "szyling austriacki"},
    {"BEF", 56, "frank belgijski"},
    {"CAD", 124, "dolar kanadyjski"},
    {"CHF", 756, "frank szwajcarski"},
    {"CZK", 203, "korona czeska"},
    {"DEM", 276, "marka niemiecka"},
    {"DKK", 208, "korona duńska"},
    {"EEK", 233, "korona estońska"},
    {"ESP", 724, "peseta hiszpańska"},
    {"FIM", 246, "marka fińska"},
    {"FRF", 250, "frank francuski"},
    {"GBP", 826, "funt brytyjski"},
    {"GRD", 300, "drahma grecka"},
    {"HUF", 348, "forint węgierski"},
    {"IEP", 372, "funt irlandzki"},
    {"ITL", 380, "lir włoski"},
    {"JPY", 392, "jen japoński"},
    {"LUF", 442, "frank luksemburski"},
    {"NLG", 528, "gulden holenderski"},
    {"NOK", 578, "korona norweska"},
    {"PTE", 620, "escudo portugalskie"},
    {"SEK", 752, "korona szwedzka"},
    {"XDR", 960, "SDR MFW"},
    {"AED", 784, "dirham - Zjednoczone Emiraty Arabskie"},
    {"AFA", 4, "afgani afganistański"},
    {"ALL", 8, "lek albański"},
    {"ANG", 532, "gulden - Antyle Holenderskie"},
    {"AON", 24, "kwanza angolska"},
    {"ARS", 32, "peso argentyńskie"},
    {"BBD", 52, "dolar barbadoski"},
    {"BDT", 50, "taka - Bangladesz"},
    {"BGN", 975, "lew bułgarski"},
    {"BHD", 48, "dinar - Bahrajn"},
    {"BIF", 108, "frank - Burundi"},
    {"BOB", 68, "boliwiano boliwijskie"},
    {"BRL", 986, "real brazylijski"},
    {"BYR", 974, "rubel - Białoruś"},
    {"CDF", 976, "frank - Demokratyczna Republika Kongo"},
    {"CLP", 152, "peso chilijskie"},
    {"CNY", 156, "renminbi - Chińska Republika Ludowa"},
    {"COP", 170, "peso kolumbijskie"},
    {"CRC", 188, "colon kostarykański"},
    {"CYP", 196, "funt cypryjski"},
    {"DJF", 262, "frank - Dżibuti"},
    {"DOP", 214, "peso dominikańskie"},
    {"DZD", 12, "dinar algierski"},
    {"EGP", 818, "funt egipski"},
    {"ETB", 230, "birr - Etiopia"},
    {"FJD", 242, "dolar - Fidżi"},
    {"GEL", 981, "lari - Gruzja"},
    {"GHC", 288, "cedi - Ghana"},
    {"GIP", 292, "funt - Gibraltar"},
    {"GMD", 270, "dalasi - Gambia"},
    {"GNF", 324, "frank gwinejski"},
    {"GTQ", 320, "quetzal - Gwatemala"},
    {"GYD", 328, "dolar - Gujana"},
    {"HKD", 344, "dolar - Hongkong"},
    {"HNL", 340, "lempira - Honduras"},
    {"HRK", 191, "kuna chorwacka"},
    {"HTG", 332, "gourde - Haiti"},
    {"IDR", 360, "rupia indonezyjska"},
    {"ILS", 376, "nowy szekel izraelski"},
    {"INR", 356, "rupia indyjska"},
    {"IQD", 368, "dinar iracki"},
    {"IRR", 364, "rial irański"},
    {"ISK", 352, "korona islandzka"},
    {"JMD", 388, "dolar jamajski"},
    {"JOD", 400, "dinar - Jordania"},
    {"KES", 404, "szyling kenijski"},
    {"KRW", 410, "won - Korea Południowa"},
    {"KWD", 414, "dinar - Kuwejt"},
    {"KZT", 398, "tenge - Kazachstan"},
    {"LAK", 418, "kip - Laos"},
    {"LBP", 422, "funt libański"},
    {"LKR", 144, "rupia - Sri Lanka"},
    {"LRD", 430, "dolar liberyjski"},
    {"LSL", 426, "loti - Lesotho"},
    {"LTL", 440, "lit litewski"},
    {"LVL", 428, "łat łotewski"},
    {"LYD", 434, "dinar libijski"},
    {"MAD", 504, "dirham marokański"},
    {"MDL", 498, "lej mołdawski"},
    {"MGF", 450, "frank - Republika Malgaska"},
    {"MKD", 807, "denar macedoński"},
    {"MMK", 104, "kyat - Myanmar"},
    {"MOP", 446, "pataca - Makau"},
    {"MRO", 478, "ouguiya mauretańska"},
    {"MTL", 470, "lir maltański"},
    {"MUR", 480, "rupia - Mauritius"},
    {"MVR", 462, "rupia - Malediwy"},
    {"MXN", 484, "peso meksykańskie"},
    {"MYR", 458, "ringgit malezyjski"},
    {"MZM", 508, "metical - Mozambik"},
    {"NGN", 566, "naira nigeryjska"},
    {"NIO", 558, "kordoba nikaraguańska"},
    {"NPR", 524, "rupia - Nepal"},
    {"NZD", 554, "dolar - Nowa Zelandia"},
    {"OMR", 512, "rial - Oman"},
    {"PAB", 590, "balboa panamska"},
    {"PEN", 604, "nowy sol peruwiański"},
    {"PGK", 598, "kina - Papua-Nowa Gwinea"},
    {"PHP", 608, "peso filipińskie"},
    {"PKR", 586, "rupia pakistańska"},
    {"PYG", 600, "guarani paragwajskie"},
    {"QAR", 634, "rial - Katar"},
    {"ROL", 642, "lej rumuński"},
    {"RUB", 643, "rubel rosyjski"},
    {"SAR", 682, "rial - Arabia Saudyjska"},
    {"SBD", 90, "dolar - Wyspy Salomona"},
    {"SCR", 690, "rupia - Seszele"},
    {"SDD", 736, "dinar sudański"},
    {"SGD", 702, "dolar singapurski"},
    {"SIT", 705, "tolar słoweński"},
    {"SKK", 703, "korona słowacka"},
    {"SLL", 694, "leon - Sierra Leone"},
    {"SOS", 706, "szyling somalijski"},
    {"SRG", 740, "gulden - Surinam"},
    {"STD", 678, "dobra - Wyspy Świętego Tomasza i Książęca"},
    {"SVC", 222, "colon salwadorski"},
    {"SYP", 760, "funt syryjski"},
    {"THB", 764, "bat tajlandzki"},
    {"TND", 788, "dinar tunezyjski"},
    {"TOP", 776, "pa'anga - Tonga"},
    {"TRL", 792, "lir turecki"},
    {"TTD", 780, "dolar trynidadzki"},
    {"TWD", 901, "nowy dolar tajwański"},
    {"TZS", 834, "szyling tanzański"},
    {"UAH", 980, "hrywna ukraińska"},
    {"UGX", 800, "szyling ugandyjski"},
    {"UYU", 858, "peso urugwajskie"},
    {"UZS", 860, "sum uzbecki"},
    {"VEB", 862, "boliwar wenezuelski"},
    {"VUV", 548, "vatu - Vanuatu"},
    {"WST", 882, "tala - Samoa"},
    {"XAF", 950, "frank CFA (BEAC)"},
    {"XOF", 952, "frank CFA (BCEAO)"},
    {"XPF", 953, "frank CFP"},
    {"YER", 886, "rial jemeński"},
    {"YUM", 891, "nowy dinar jugosłowiański"},
    {"ZAR", 710, "rand - Republika Południowej Afryki"},
    {"ZMK", 894, "kwacha zambijska"},
    {"ZWD", 716, "dolar - Zimbabwe"},
};

// Answers with the address of a row inside the static array, so the pointer stays valid after the
// return. The first match wins; a row added later with a number already in the table would not be
// reached from here.
const CurrencyEntry *ByNumber(long number)
{
    // The reference matters: with a copy, the address returned would be that of a loop variable
    // already gone. The rows are not sorted by number (985, 978, 840, 36), so a binary search
    // would miss entries.
    for (const CurrencyEntry &entry : kCurrencies)
        if (entry.number == number)
            return &entry;
    // Zero and negative numbers also end here, because no row carries them.
    return nullptr;
}

}  // namespace

// The code must be zero-terminated, as the comparison runs to the end of both strings.
const char *currencyNameByCode(const char *code)
{
    // strcasecmp may not be given a null pointer, so a missing code is answered like an unknown
    // one before the scan.
    if (code == nullptr)
        return nullptr;
    // The whole string has to match: "eur" finds EUR, but "EU" and "EUR " with a trailing blank do
    // not.
    for (const CurrencyEntry &entry : kCurrencies)
        if (strcasecmp(entry.code, code) == 0)
            return entry.name;
    return nullptr;
}

const char *currencyNameByNumber(long number)
{
    const CurrencyEntry *entry = ByNumber(number);
    // ByNumber gives null for an unknown number, so the row is tested before its field is read:
    // 985 gives the name in the PLN row, 999 gives null.
    return entry != nullptr ? entry->name : nullptr;
}

const char *currencyCodeByNumber(long number)
{
    const CurrencyEntry *entry = ByNumber(number);
    // Gives the code in the table's capitals: 36 yields "AUD".
    return entry != nullptr ? entry->code : nullptr;
}
