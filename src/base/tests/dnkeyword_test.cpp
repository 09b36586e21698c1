/*
 * Runs lookupDnKeyword over sample keywords and checks the result, the code and the caller's
 * string, which is trimmed and loses its prefix even when nothing is found.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "src/base/dnkeyword.h"

TEST(DnKeyword, TrimsDropsOnePrefixAndMatchesExactly) {
    const std::map<std::string, int> codes = {{"OU", 'u'}, {"ST", 's'}, {"2.5.4.3", 'n'}};
    const struct {
        std::string keyword;
        bool found;
        int code;
        const char *after;  // the keyword as the caller sees it afterwards
    } rows[] = {
        {" OID.2.5.4.3 ", true, 'n', "2.5.4.3"},
        {"oid.2.5.4.3", true, 'n', "2.5.4.3"},
        {"Oid.2.5.4.3", false, 0, "Oid.2.5.4.3"},
        {"OID.OID.2.5.4.3", false, 0, "OID.2.5.4.3"},
        {"\tOU\r\n", true, 'u', "OU"},
        {"ou", false, 0, "ou"},
        {"O U", false, 0, "O U"},
        {"OID.", false, 0, ""},
        {"  ", false, 0, ""},
        {std::string("ST\0", 3), true, 's', "ST"},
    };
    for (const auto &row : rows) {
        // A copy, because the lookup edits its argument while the row is const and still names the
        // case in messages.
        std::string keyword = row.keyword;
        // No entry of the map has the code -7, so finding it afterwards shows that a failed lookup
        // left the variable alone.
        int code = -7;
        EXPECT_EQ(lookupDnKeyword(codes, keyword, code), row.found) << row.keyword;
        EXPECT_EQ(code, row.found ? row.code : -7) << row.keyword;
        EXPECT_EQ(keyword, row.after) << row.keyword;
    }
}
