/*
 * Checks the lookups between attribute letters, object identifiers, keywords and Polish display
 * names, first on hand-picked entries and then by walking the whole table.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "libasn/asnobjid.h"
#include "src/pdf/dnattrtable.h"

TEST(DnAttrTable, LookupsByLetterAndIdentifier) {
    EXPECT_STREQ(dnAttrDisplayName('c'), "Kraj");
    EXPECT_EQ(dnAttrDisplayName('C'), nullptr);
    EXPECT_STREQ(dnAttrDisplayName('l'), "Miejscowość");
    EXPECT_STREQ(dnAttrDisplayName(0x100 + 'n'), "Nazwa powszechna");  // lowest byte only

    EXPECT_EQ(dnAttrKeywordFromLetter('j'), nullptr);
    EXPECT_STREQ(dnAttrDisplayName('j'), "Identyfikator organizacji");
    EXPECT_STREQ(dnAttrKeywordFromLetter('e'), "Email");
    EXPECT_STREQ(dnAttrKeywordFromLetter('b'), "postalCode");

    EXPECT_EQ(dnAttrLetterFromOid(ASNobjectId("2.5.4.97")), 'j');
    EXPECT_EQ(dnAttrLetterFromOid(ASNobjectId("2.5.4.43")), 0);

    // The preset value shows what each call does to its output: 'e' overwrites it, while the
    // unknown letter 'v' returns 0 and leaves the previous identifier in place.
    ASNobjectId oid("1.2.3");
    EXPECT_EQ(dnAttrOidFromLetter('e', oid), 1);
    EXPECT_TRUE(oid == "1.2.840.113549.1.9.1");
    EXPECT_EQ(dnAttrOidFromLetter('v', oid), 0);
    EXPECT_TRUE(oid == "1.2.840.113549.1.9.1");
}

TEST(DnAttrTable, LettersAndIdentifiersRoundTrip) {
    std::set<char> letters;
    for (const DnAttributeRow &row : dnAttributeTable) {
        // insert reports false for a letter already seen, so two rows sharing a letter fail here.
        EXPECT_TRUE(letters.insert(row.letter).second) << row.letter;
        EXPECT_EQ(dnAttrLetterFromOid(*row.oid), row.letter);
    }
    EXPECT_EQ(letters.size(), 25u);
}
