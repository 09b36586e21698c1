/*
 * Compares the text and name returned for status codes with two sources: a tab-separated data file
 * of named codes and a short hand-written list of codes whose wording is built from a number. Each
 * lookup runs with a caller's buffer, without one, or with one that is a byte too small, because
 * the buffer decides between the formatted wording and a static fallback. The last test checks
 * which wording wins when a card status word also has a name.
 */
#include "libsmartcard/sc_status.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct Row {
    std::uint32_t code;
    std::string name, text;
};

// Each line is split at its first two tabs into a hexadecimal code, a name and a text, so the text
// may itself hold tabs. A file that can't be opened yields an empty vector, while a line that
// doesn't start with a hexadecimal number makes std::stoul throw.
std::vector<Row> loadTable()
{
    std::ifstream in(TEST_DATA_DIR "/status_codes.tsv");
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        const auto a = line.find('\t'), b = line.find('\t', a + 1);
        rows.push_back({static_cast<std::uint32_t>(std::stoul(line.substr(0, a), nullptr, 16)),
                        line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return rows;
}

ScStatus code(std::uint32_t bits)
{
    return static_cast<ScStatus>(bits);
}

TEST(ScStatus, EveryNamedCodeHasItsTextAndName)
{
    const auto rows = loadTable();
    // Without this count an unreadable table would give no rows, and the loop below would pass
    // without checking a single code.
    ASSERT_EQ(rows.size(), 80u);
    char buffer[64];
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scStatusText(code(row.code), nullptr, 0), row.text);
        EXPECT_EQ(scStatusName(code(row.code), nullptr, 0), row.name);
        // A row is a static text, never written into the caller's buffer.
        EXPECT_NE(scStatusText(code(row.code), buffer, sizeof buffer), buffer);
    }
}

TEST(ScStatus, NamedConstantsHaveTheirValues)
{
    EXPECT_EQ(static_cast<std::uint32_t>(SC_E_FILE_NOT_FOUND), 0xE0016A82u);
    EXPECT_EQ(static_cast<std::uint32_t>(SC_E_NO_MEMORY), 0xE0004E8Fu);
    EXPECT_EQ(static_cast<std::uint32_t>(SC_W_FEATURE_NOT_REQUIRED), 0xA0000003u);
    EXPECT_EQ(static_cast<std::uint32_t>(SC_F_INTERNAL_ERROR), 0xE00003E8u);
    EXPECT_EQ(scStatusFromSw(0x9000), SC_OK);
    EXPECT_EQ(scStatusFromSw(0x6A82), SC_E_FILE_NOT_FOUND);
    EXPECT_EQ(static_cast<std::uint32_t>(scStatusFromSw(0x6985)), 0xE0016985u);
}

// The plain members are expected with a 64-byte buffer, the fallback members with a null buffer of
// size 0.
struct FormCase {
    std::uint32_t code;
    const char *text, *textFallback, *name, *nameFallback;
};

// Formatted forms with a roomy buffer and their static fallbacks without one.
const FormCase kForms[] = {
    {0, "Operacja zakończona pomyślnie", "Operacja zakończona pomyślnie", "SC_OK", "SC_OK"},
    {5, "Operacja zakończona pomyślnie (5)", "Operacja zakończona pomyślnie (>0)", "OK (5)", "OK (>0)"},
    {0xE0016A81, "Karta zwróciła kod 6a81", "Karta zwróciła nieznany kod", "CARD STATUS(6a81)",
     "CARD STATUS(unknown)"},
    {0xE8016985, "Karta-matka zwróciła kod 6985", "Karta-matka zwróciła nieznany kod",
     "MASTER CARD STATUS(6985)", "MASTER CARD_STATUS(unknown)"},
    {0xE0000777, "Nieznany błąd biblioteki SC(e0000777)", "Nieznany błąd biblioteki SC",
     "SC_ERROR(e0000777)", "SC_ERROR(unknown)"},
    {0x80100069, "Nieznany błąd systemowy(80100069)", "Nieznany błąd systemowy",
     "SYSTEM ERROR(80100069)", "SYSTEM ERROR(unknown)"},
};

TEST(ScStatus, FormattedFormsAndFallbacks)
{
    for (const FormCase &c : kForms) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        const char *text = scStatusText(code(c.code), buffer, sizeof buffer);
        EXPECT_STREQ(text, c.text);
        EXPECT_STREQ(scStatusText(code(c.code), nullptr, 0), c.textFallback);
        // This call reuses the buffer that text may point to, so the text has to be compared
        // before it.
        EXPECT_STREQ(scStatusName(code(c.code), buffer, sizeof buffer), c.name);
        EXPECT_STREQ(scStatusName(code(c.code), nullptr, 0), c.nameFallback);
    }
    char buffer[64];
    EXPECT_EQ(scStatusText(code(0xE0016A81), buffer, sizeof buffer), buffer);
}

TEST(ScStatus, BufferOneShortGivesFallbackNotTruncation)
{
    for (const FormCase &c : kForms) {
        if (c.code == 0)
            continue;
        SCOPED_TRACE(c.name);
        // strlen counts bytes and the 1 is for the terminator. The name "CARD STATUS(6a81)" has 17
        // characters, so it needs 18 bytes, and a buffer of 17 must give "CARD STATUS(unknown)".
        const std::size_t textSize = std::strlen(c.text) + 1;
        std::vector<char> exact(textSize), shortBuf(textSize - 1, '#');
        EXPECT_STREQ(scStatusText(code(c.code), exact.data(), exact.size()), c.text);
        EXPECT_STREQ(scStatusText(code(c.code), shortBuf.data(), shortBuf.size()), c.textFallback);
        // The untouched fill byte shows that the size is checked before writing starts.
        EXPECT_EQ(shortBuf[0], '#');
        const std::size_t nameSize = std::strlen(c.name) + 1;
        std::vector<char> nameShort(nameSize - 1);
        EXPECT_STREQ(scStatusName(code(c.code), nameShort.data(), nameShort.size()), c.nameFallback);
    }
}

TEST(ScStatus, NamedStatusWordBeatsCardForm)
{
    char buffer[64];
    EXPECT_STREQ(scStatusText(SC_E_FILE_NOT_FOUND, buffer, sizeof buffer),
                 "Katalog lub plik, do którego chcieliśmy przejść, nie istnieje");
    // The status word sits in the low 16 bits: 0xE0016300 carries 6300.
    EXPECT_STREQ(scStatusName(code(0xE0016300), buffer, sizeof buffer), "SC_E_VERIFY_FAILED");
    // The master card's 6A82 has no row of its own.
    EXPECT_STREQ(scStatusName(code(0xE8016A82), buffer, sizeof buffer), "MASTER CARD STATUS(6a82)");
}

} // namespace
