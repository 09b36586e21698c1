// The text scans and edits of the remote-token file.

#include <gtest/gtest.h>

#include "src/cloudconfig/cloudconfigtext.h"

namespace {

// Pins what replaceCertificate and readTokens rely on: entries come in text order, whichever key
// stands first and whichever line end is used.
TEST(CloudConfigText, TokenEntriesInTextOrderUpToTheLastOne)
{
    const std::string text = "[[kLomaToken]] \nDEV_ID = \"seal\" \nCRT= \"S1\" \n"
                             "[KalvexCloud] \nURL = \"u\"\n"
                             "[[zVeraToken]]\nCRT = \"C2\"\nDEV_ID = \"two\"\n"  // keys in either order
                             "[[zVeraToken]]\nDEV_ID = \"empty\"\nCRT = \"\"\n"  // counts for no reader
                             "[[zVeraToken]]\r\nDEV_ID = \"last\"\r\nCRT = \"C3\"";  // no line end at all
    const auto all = scanTokenEntries(text, true);
    // Four token headings give three entries, because the one with an empty CRT is dropped.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].token, (CloudToken{"seal", "S1"}));
    EXPECT_EQ(all[1].token, (CloudToken{"two", "C2"}));
    EXPECT_EQ(all[2].token, (CloudToken{"last", "C3"}));
    // Without a final line break the entry still reaches the end of the text; replaceCertificate
    // uses this end as its search limit.
    EXPECT_EQ(all[2].end, text.size());
    const auto signatureOnly = scanTokenEntries(text, false);
    // With false the kLomaToken entry is left out, so "two" moves to the front.
    ASSERT_EQ(signatureOnly.size(), 2u);
    EXPECT_EQ(signatureOnly[0].token.deviceId, "two");
    // A value cut off before its closing quote yields no entry.
    EXPECT_TRUE(scanTokenEntries("[[zVeraToken]]\nDEV_ID = \"cut", true).empty());
}

// The heading must match whole: [zVeraKeys] is not taken for [zVera], and a text without the
// section comes back unchanged.
TEST(CloudConfigText, TlsSub2GoesIntoItsOwnSectionOnce)
{
    const std::string line = "TLS_SUB2 = \"/c/s.cer\"";
    const struct {
        std::string text, expected;
    } cases[] = {
        {"[zVera] \nURL = \"u\"\n[zVeraKeys] \nURL = \"k\"\n",
         "[zVera] \nURL = \"u\"\nTLS_SUB2 = \"/c/s.cer\"\n[zVeraKeys] \nURL = \"k\"\n"},
        {"[zVera] \nURL = \"u\"", "[zVera] \nURL = \"u\"\nTLS_SUB2 = \"/c/s.cer\""},
        {"[zVera]\nTLS_SUB2 = \"x\"\n[a]\n", "[zVera]\nTLS_SUB2 = \"x\"\n[a]\n"},
        {"[zVeraKeys]\nURL = \"k\"\n", "[zVeraKeys]\nURL = \"k\"\n"},
        // Values holding "[" do not end the section; only a line starting with it does.
        {"[zVera]\nURL = \"a[b\"\n", "[zVera]\nURL = \"a[b\"\nTLS_SUB2 = \"/c/s.cer\"\n"},
    };
    for (const auto &c : cases) {
        const std::string once = withTlsSub2Line(c.text, "[zVera]", line);
        EXPECT_EQ(once, c.expected) << c.text;
        // A second pass must change nothing, since completeService rewrites the file whenever the
        // returned text differs.
        EXPECT_EQ(withTlsSub2Line(once, "[zVera]", line), once) << c.text;
    }
}

TEST(CloudConfigText, SectionRemovalAndQuotedValues)
{
    // Removal stops at the next heading, or at the end of the text when the section is last.
    EXPECT_EQ(withoutSection("[a]\nx = 1\n[CloudProxy] \nHOST = \"h\"\n[b]\n", "[CloudProxy]"), "[a]\nx = 1\n[b]\n");
    EXPECT_EQ(withoutSection("[a]\n[CloudProxy] \nHOST = \"h\"\n", "[CloudProxy]"), "[a]\n");
    EXPECT_EQ(withoutSection("[a]\n", "[CloudProxy]"), "[a]\n");

    EXPECT_EQ(tomlQuoted("DOM\\user \"x\""), "\"DOM\\\\user \\\"x\\\"\"");
    EXPECT_EQ(tomlQuoted("a\r\nb\x7f"), "\"a\\u000D\\u000Ab\\u007F\"") << "no line break inside a value";
    EXPECT_EQ(forwardSlashes("C:\\Program Files\\x.cer"), "C:/Program Files/x.cer");

    std::string folder = "old";
    EXPECT_FALSE(tokensDirectoryValue("[a]\n", folder));
    EXPECT_TRUE(tokensDirectoryValue("[a]\nTOKENS_DIRECTORY = \"/t/tokens\" \n", folder));
    EXPECT_EQ(folder, "/t/tokens");
    // The key counts as present even when its value is broken, so readTokens takes the folder
    // branch with an empty name and does not fall back to entries in the file.
    EXPECT_TRUE(tokensDirectoryValue("TOKENS_DIRECTORY = \"unterminated", folder));
    EXPECT_EQ(folder, "");
}

}  // namespace
