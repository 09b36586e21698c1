/*
 * Checks the two lookups that turn a status code into its symbolic name and its Polish text. Codes
 * in the PKCS#15 range must get their own entries, other failures and warnings must give the same
 * strings as the card library's lookups, and zero or positive values must read as success, with
 * the number put in when the caller's buffer can hold it.
 */
#include "libpkcs15/scpkcs15status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Both strings are compared byte for byte, so rewording a table entry means changing its row here
// too.
struct Named {
    std::uint32_t code;
    const char *name;
    const char *text;
};

// Spot checks of the table: its ends, its middle and the warning.
const Named kPkcs15Codes[] = {
    {0xE0020001u, "SC_E_PKCS15_NO_PROFILES", "Nie znaleziono żadnego profilu PKCS#15 na karcie"},
    {0xE0020003u, "SC_E_PKCS15_ATTR_NOT_FOUND", "Atrybut PKCS#15 nie zosał znaleziony"},
    {0xE0020007u, "SC_E_PKCS15_INVALID_HANDLE", "Niepoprawny uchwyt do obiektu PKCS#15"},
    {0xE002000Eu, "SC_E_PKCS15_WRONG_HANDLE_TYPE",
     "Niepoprawny typ obiektu używany przy operacji kryptograficznej; np. została wykonana próba użycia uchwytu "
     "do certyfikatu do operacji wykonania podpisu."},
    {0xE0020016u, "SC_E_PKCS15_OBJECT_READ_ONLY", "Obiekt tylko do odczytu - nie może być zmodyfikowany"},
    {0xA0020001u, "SC_W_PKCS15_OPERATION_NOT_RELIABLE",
     "Operacja się powiodła, ale uzyskane dane mogą być niepoprawne i wymagają dokładniejszego sprawdzenia"},
};

ScStatus code(std::uint32_t value) { return static_cast<ScStatus>(value); }

TEST(Pkcs15Status, NamesAndTexts) {
    for (const Named &n : kPkcs15Codes) {
        SCOPED_TRACE(n.name);
        EXPECT_STREQ(ScErrorText(code(n.code), nullptr, 0), n.name);
        EXPECT_STREQ(ScErrorTextPl(code(n.code), nullptr, 0), n.text);
    }
}

TEST(Pkcs15Status, EveryCodeOfTheRangeHasItsOwnName) {
    std::string previous;
    for (std::uint32_t value = 0xE0020001u; value <= 0xE0020016u; ++value) {
        const std::string name = ScErrorText(code(value), nullptr, 0);
        // With a start position of 0, rfind can match only at the beginning, so this is a prefix
        // test.
        EXPECT_EQ(name.rfind("SC_E_PKCS15_", 0), 0u) << std::hex << value;
        // Compares neighbouring codes only, as previous holds the name from one step earlier.
        EXPECT_NE(name, previous);
        previous = name;
        EXPECT_STRNE(ScErrorTextPl(code(value), nullptr, 0), scStatusText(code(value), nullptr, 0));
    }
}

TEST(Pkcs15Status, OtherCodesGoToTheCardTable) {
    char buffer[128];
    char cardBuffer[128];
    // 0xE0020000 and 0xE0020017 lie just outside the range 0xE0020001 to 0xE0020016, so they pin
    // both of its ends.
    for (std::uint32_t value : {0xE0016A82u, 0xE0004E8Fu, 0xE0020017u, 0xE0020000u, 0xA0000001u, 0xE0030001u}) {
        SCOPED_TRACE(value);
        // Each side gets its own buffer; with a shared one, a string built there could end up
        // compared with itself.
        EXPECT_STREQ(ScErrorText(code(value), buffer, sizeof buffer),
                     scStatusName(code(value), cardBuffer, sizeof cardBuffer));
        EXPECT_STREQ(ScErrorTextPl(code(value), buffer, sizeof buffer),
                     scStatusText(code(value), cardBuffer, sizeof cardBuffer));
    }
    EXPECT_STREQ(ScErrorText(code(0xE0016A82u), nullptr, 0), "SC_E_FILE_NOT_FOUND");
}

TEST(Pkcs15Status, SuccessAndCounts) {
    EXPECT_STREQ(ScErrorText(0, nullptr, 0), "SC_OK");
    EXPECT_STREQ(ScErrorTextPl(0, nullptr, 0), "Operacja zakończona pomyślnie");

    char buffer[50];
    EXPECT_EQ(ScErrorText(3, buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, "OK (3)");
    // "OK (3)" takes 6 characters and a terminating null, so size 6 falls back to ">0" and size 7
    // is the smallest that shows the count.
    EXPECT_STREQ(ScErrorText(3, buffer, 6), "OK (>0)");
    EXPECT_STREQ(ScErrorText(3, buffer, 7), "OK (3)");
    // A null buffer gives the fallback whatever size is passed with it.
    EXPECT_STREQ(ScErrorText(3, nullptr, 50), "OK (>0)");
    EXPECT_STREQ(ScErrorText(0x7FFFFFFF, buffer, sizeof buffer), "OK (2147483647)");

    char text[256];
    EXPECT_EQ(ScErrorTextPl(12, text, sizeof text), text);
    EXPECT_STREQ(text, "Operacja zakończona najprawdopodobniej pomyślnie (12)");
    EXPECT_STREQ(ScErrorTextPl(12, text, 10), "Operacja zakończona najprawdopodobniej pomyślnie (>0)");
    EXPECT_STREQ(ScErrorTextPl(12, nullptr, 0), "Operacja zakończona najprawdopodobniej pomyślnie (>0)");
}

}  // namespace
