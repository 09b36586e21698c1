/*
 * Checks the attribute table in two ways. The first test samples lookups by letter and identifier
 * with their edge cases; the second compares the table row by row with a written-out copy and
 * looks each row up in both directions.
 */
#include <gtest/gtest.h>

#include "libasn/asnobjid.h"
#include "src/base/dnattrtable.h"

TEST(DnAttrTable, LookupsByLetterAndIdentifier) {
    EXPECT_STREQ(dnAttrDisplayName('c'), "Kraj");
    // Letters are case-sensitive: "C" is the keyword of row 'c', not its letter.
    EXPECT_EQ(dnAttrDisplayName('C'), nullptr);
    EXPECT_STREQ(dnAttrDisplayName('l'), "Miejscowość");
    // 0x100 + 'n' is 0x16E, whose lowest byte 0x6E is 'n' again.
    EXPECT_STREQ(dnAttrDisplayName(0x100 + 'n'), "Nazwa powszechna");  // lowest byte only

    // Row 'j' exists but has no keyword, so null here does not prove that a letter is unknown.
    EXPECT_EQ(dnAttrKeywordFromLetter('j'), nullptr);
    EXPECT_STREQ(dnAttrDisplayName('j'), "Identyfikator organizacji");
    EXPECT_STREQ(dnAttrKeywordFromLetter('e'), "Email");
    EXPECT_STREQ(dnAttrKeywordFromLetter('b'), "postalCode");

    EXPECT_EQ(dnAttrLetterFromOid(ASNobjectId("2.5.4.97")), 'j');
    // No row has this identifier, and 0 says so; a row must therefore not use 0 as its letter.
    EXPECT_EQ(dnAttrLetterFromOid(ASNobjectId("2.5.4.43")), 0);

    ASNobjectId oid("1.2.3");
    EXPECT_EQ(dnAttrOidFromLetter('e', oid), 1);
    EXPECT_TRUE(oid == "1.2.840.113549.1.9.1");
    // No row has the letter 'v': the call returns 0 and oid keeps the value of the call before.
    EXPECT_EQ(dnAttrOidFromLetter('v', oid), 0);
    EXPECT_TRUE(oid == "1.2.840.113549.1.9.1");
}

TEST(DnAttrTable, EveryRowInOrder) {
    // Written out instead of derived from the table, so that a changed or moved row fails; a
    // DN_ATTRIBUTE_ROWS smaller than this list does not compile.
    const struct {
        char letter;
        const char *keyword;
        const char *oid;
        const char *displayName;
    } rows[DN_ATTRIBUTE_ROWS] = {
        {'c', "C", "2.5.4.6", "Kraj"},
        {'l', "L", "2.5.4.7", "Miejscowość"},
        {'s', "ST", "2.5.4.8", "Województwo"},
        {'o', "O", "2.5.4.10", "Organizacja"},
        {'u', "OU", "2.5.4.11", "Jednostka organizacyjna"},
        {'n', "CN", "2.5.4.3", "Nazwa powszechna"},
        {'t', "T", "2.5.4.12", "Tytuł"},
        {'a', "A", "2.5.4.16", "Adres"},
        {'e', "Email", "1.2.840.113549.1.9.1", "E-mail"},
        {'w', "SN", "2.5.4.4", "Nazwisko"},
        {'i', "G", "2.5.4.42", "Imię"},
        {'k', "UID", "2.5.4.45", "Unikalny identyfikator"},
        {'r', "SER_NUM", "2.5.4.5", "Numer seryjny"},
        {'d', "DESCR", "2.5.4.13", "Opis"},
        {'f', "PHONE", "2.5.4.20", "Numer telefonu"},
        {'m', "PHONE_ISDN", "2.5.4.25", "Numer telefonu ISDN"},
        {'z', "DC", "0.9.2342.19200300.100.1.25", "Nazwa domeny"},
        {'y', "PS", "2.5.4.65", "Pseudonim"},
        {'p', "STREET", "2.5.4.9", "Adres ulicy"},
        {'x', "UNSTR_NAME", "1.2.840.113549.1.9.2", "Nazwa niestrukturalna"},
        {'q', "UNSTR_ADDR", "1.2.840.113549.1.9.8", "Adres niestrukturalny"},
        {'b', "postalCode", "2.5.4.17", "Kod pocztowy"},
        {'g', "DN_QUAL", "2.5.4.46", "Kwalifikator DN"},
        {'h', "USER_ID", "0.9.2342.19200300.100.1.1", "Identyfikator użytkownika"},
        {'j', nullptr, "2.5.4.97", "Identyfikator organizacji"},
    };
    for (int i = 0; i < DN_ATTRIBUTE_ROWS; ++i) {
        const DnAttributeRow &row = dnAttributeTable[i];
        const auto &want = rows[i];
        EXPECT_EQ(row.letter, want.letter) << i;
        // EXPECT_STREQ takes two null pointers as equal, which row 'j' needs.
        EXPECT_STREQ(row.keyword, want.keyword) << i;
        EXPECT_STREQ(row.displayName, want.displayName) << i;
        EXPECT_TRUE(*row.oid == want.oid) << i;
        // Two rows sharing an identifier would fail here, as one lookup can give only one of their
        // letters.
        EXPECT_EQ(dnAttrLetterFromOid(ASNobjectId(want.oid)), want.letter) << i;
        // Made anew for each row, so an identifier left by the row before cannot pass the check.
        ASNobjectId oid;
        EXPECT_EQ(dnAttrOidFromLetter(want.letter, oid), 1) << i;
        EXPECT_TRUE(oid == want.oid) << i;
    }
}
