// The device's result codes and the Polish descriptions of return values.

#include <gtest/gtest.h>

#include <QString>

#include <set>

#include "src/TokenDesk/p11device.h"

namespace {

using namespace tokendesk;

// Compares the Polish texts for two kinds of codes: the device's own results and the CK_RV values
// of PKCS#11 modules. The first test checks chosen values word for word, including unknown ones
// and the edges of the vendor range. The second walks through a range of return values and checks
// the form and number of the known rows, so a row missing from the first test is still covered.
QString text(const char16_t *value) {
    return QString::fromUtf16(value);
}

TEST(P11ResultTexts, CodesAndReturnValues) {
    // No call has been made on this device, so its last return value is still CKR_OK; the text for
    // E_P11D_PKCS is taken from that value.
    const P11Device device;
    // Codes without a row of their own share one text: E_P11D_NOT_SUPPORTED, -14 and the positive
    // 2 all end up there.
    const struct {
        std::int32_t code;
        const char *text;
    } codes[] = {
        {E_P11D_OK, "Operacja wykonana pomyślnie"},
        {E_P11D_PKCS, "OK"},  // the last rv of a fresh device
        {E_P11D_NO_MEMORY, "Brak pamięci"},
        {E_P11D_LOAD_FAILED, "Błąd ładowania biblioteki"},
        {E_P11D_NO_INTERFACE, "Biblioteka nie zawiera interfejsu PKCS#11"},
        {E_P11D_BAD_INDEX, "Niewłaściwy indeks urządzenia"},
        {E_P11D_SESSION_OPEN, "Sesja była już otwarta"},
        {E_P11D_NO_SESSION, "Sesja nie była otwarta"},
        {E_P11D_NOT_FOUND, "Obiekt nie znaleziony"},
        {E_P11D_TOO_MANY, "Zbyt dużo obiektów"},
        {E_P11D_NO_ATTRIBUTE, "Nie znaleziono atrybutu"},
        {E_P11D_BAD_PARAMS, "Brak wymaganych parametrów"},
        {E_P11D_NO_TOKEN, "Brak tokenu urządzeniu"},
        {E_P11D_ALREADY_INITIALIZED, "Obiekt był już zainicjowany"},
        {E_P11D_NOT_SUPPORTED, "Nierozpoznany błąd"},
        {-14, "Nierozpoznany błąd"},
        {2, "Nierozpoznany błąd"},
    };
    for (const auto &c : codes) EXPECT_EQ(device.GetErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
    EXPECT_STREQ(ErrorName(E_P11D_OK), "OK");
    // ErrorName has no device to ask, so here E_P11D_PKCS gets a fixed name, where GetErrorText
    // above gave "OK" for the same code.
    EXPECT_STREQ(ErrorName(E_P11D_PKCS), "Błąd biblioteki PKCS#11");

    // Unknown values are printed in lower-case hex, padded to eight digits: 0x4 becomes 00000004.
    // From 0x80000000 up the vendor wording is used. 0x123456789 shows that this is a comparison
    // and not a test of bit 31, which is clear in that value, and that all nine digits are kept.
    const struct {
        CK_RV rv;
        const char *text;
    } values[] = {
        {0x0, "OK"},
        {0x1, "Operacja anulowana (CKR_CANCEL)"},
        {0x3, "Błędny identyfikator urządzenia (SLOT_ID_INVALID)"},
        {0x4, "Nierozpoznany błąd PKCS#11 (00000004)"},
        {0x51, "Żadna funkcja nie jest aktualnie wykonywana (FUNCTION_NOT_PARALLEL)"},
        {0x82, "Błędny uchwyt do obiektu (OBJECT_HANDLE_INVALID)\n\nNależy odświeżyć zawartość kart w czytnikach."},
        {0xA0, "Błędny PIN (PIN_INCORRECT)"},
        {0xA4, "PIN zablokowany (CKR_PIN_LOCKED)"},
        {0xB0, "Sesja została zamknięta (SESSION_CLOSED)\n\nNależy odświeżyć zawartość kart w czytnikach."},
        {0xB3, "Błędny uchwyt do sesji (SESSION_HANDLE_INVALID)\n\nNależy odświeżyć zawartość kart w czytnikach."},
        {0xE0, "Brak tokenu w urządzeniu (TOKEN_NOT_PRESENT)"},
        {0xE1, "Token nierozpoznany (CKR_TOKEN_NOT_RECOGNIZED)"},
        {0x150, "Zbyt mały bufor (BUFFER_TOO_SMALL)"},
        {0x1A0, "Błędny mutex (CKR_MUTEX_BAD)"},
        {0x1A2, "Nierozpoznany błąd PKCS#11 (000001a2)"},
        {0x80000000, "Inny błąd specyficzny dla biblioteki (VENDOR_DEFINED)"},
        {0x80000001, "Inny błąd specyficzny dla biblioteki (80000001)"},
        {0xABEC1000, "Karta-matka nie została znaleziona (KALVEX_MASTER_CARD_NOT_FOUND)"},
        {0xABEC1001, "Uwierzytelnienie z kartą-matką się nie powiodło (KALVEX_MASTER_CARD_AUTH_FAILED)"},
        {0xABEC1002, "Część kwalifikowana tokenu nie zainicjowana poprawnie (KALVEX_QUALIFIED_TOKEN_NOT_INITIATED)"},
        {0xABEC1003, "Obiekt kwalifikowany jest już zainicjowany (KALVEX_QUALIFIED_OBJECT_INITIATED)"},
        {0xABEC1004, "Inny błąd specyficzny dla biblioteki (abec1004)"},
        {0x123456789UL, "Inny błąd specyficzny dla biblioteki (123456789)"},
    };
    for (const auto &v : values) EXPECT_EQ(text(CkrText(v.rv)), QString::fromUtf8(v.text)) << std::hex << v.rv;
}

// Every row names its value in parentheses, with the CKR_ prefix on exactly
// the fifteen rows that keep it; the refresh advice only on stale handles.
TEST(P11ResultTexts, RowForms) {
    // A list of exceptions: a known row outside this set must not carry the prefix, so a new row
    // that keeps it has to be added here and counted below.
    const std::set<CK_RV> prefixed{CKR_CANCEL,
                                   CKR_HOST_MEMORY,
                                   CKR_ATTRIBUTE_READ_ONLY,
                                   CKR_FUNCTION_CANCELED,
                                   CKR_KEY_NOT_NEEDED,
                                   CKR_OPERATION_ACTIVE,
                                   CKR_OPERATION_NOT_INITIALIZED,
                                   CKR_PIN_LOCKED,
                                   CKR_SESSION_READ_ONLY,
                                   CKR_SESSION_READ_WRITE_SO_EXISTS,
                                   CKR_TOKEN_NOT_RECOGNIZED,
                                   CKR_TOKEN_WRITE_PROTECTED,
                                   CKR_RANDOM_NO_RNG,
                                   CKR_CRYPTOKI_NOT_INITIALIZED,
                                   CKR_MUTEX_BAD};
    int rows = 0, withPrefix = 0;
    // Starts at 1 because the text for 0 is a bare "OK" without parentheses.
    for (CK_RV rv = 1; rv < 0x200; ++rv) {
        const QString t = text(CkrText(rv));
        // Gaps in the numbering are recognised by the fallback wording. A row that was lost would
        // be skipped here too, and only the count at the end would show it.
        if (t.startsWith("Nierozpoznany błąd PKCS#11")) continue;
        ++rows;
        const bool hasPrefix = t.contains("(CKR_");
        withPrefix += hasPrefix ? 1 : 0;
        // Checks both directions: a missing prefix fails as well as an unexpected one.
        EXPECT_EQ(hasPrefix, prefixed.count(rv) == 1) << std::hex << rv << " " << t.toStdString();
        const bool advice = t.contains("Należy odświeżyć");
        EXPECT_EQ(advice, rv == 0x82 || rv == 0xB0 || rv == 0xB3) << std::hex << rv;
        // Only the first line must end with the parenthesis; on the three stale-handle rows the
        // advice follows after a blank line and ends with a full stop.
        EXPECT_TRUE(t.section('\n', 0, 0).endsWith(")")) << std::hex << rv;
    }
    // 88 rows: these, CKR_OK, CKR_VENDOR_DEFINED and the four card-line rows.
    EXPECT_EQ(rows, 82);
    // Equals the size of the set above, so it also fails if a value in the set has no row.
    EXPECT_EQ(withPrefix, 15);
}

}  // namespace
