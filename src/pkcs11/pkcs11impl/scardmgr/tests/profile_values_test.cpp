#include "src/pkcs11/pkcs11impl/scardmgr/profile_values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"
#include "src/pkcs11/pkcs11impl/token/readerinfo.h"

namespace {

// A template: the global section and the token sections "First", "Second"
// and "Third".
class ProfileTemplate : public ::testing::Test {
protected:
    void SetUp() override
    {
        global = profile.Create("", false);
        first = profile.Create("First", false);
        second = profile.Create("Second", false);
        third = profile.Create("Third", false);
        ASSERT_TRUE(global && first && second && third);
    }
    std::string expand(const char *text, int index, ProfileExpansion kind = ProfileExpansion::Text)
    {
        std::string out;
        const char *result = ExpandProfileValue(text, profile, out, index, kind);
        return result ? std::string(result) : std::string("<null>");
    }

    CfgSectionList profile;
    CfgSection *global = nullptr;
    CfgSection *first = nullptr;
    CfgSection *second = nullptr;
    CfgSection *third = nullptr;
};

TEST_F(ProfileTemplate, ExpandsVariables)
{
    ASSERT_TRUE(SetProfileText(global, "SoPin", "1111"));
    ASSERT_TRUE(SetProfileText(first, "UserPin", "2222"));
    ASSERT_TRUE(SetProfileBool(global, "WriteAllPins", true));
    ASSERT_TRUE(SetProfileInt(first, "TokenIndex", -1));
    ASSERT_TRUE(SetProfileText(second, "UserPin", ""));
    struct Case {
        const char *text;
        int index;
        const char *expected;
    } cases[] = {
        {"$$UserPin", 0, "$UserPin"},
        {"$SoPin ${SoPin}", -1, "1111 1111"},
        {"so=$SoPin user=$UserPin.", 0, "so=1111 user=2222."},
        {"user=$UserPin;", -1, "user=;"},      // the token section is not read
        {"user=$UserPin;", 1, "user=;"},       // an empty text gives nothing
        {"$WriteAllPins", -1, "1"},
        {"$TokenIndex", 0, "4294967295"},
        {"$ and ${}", 0, " and "},             // empty names expand to nothing
        {"${Unknown Name}!", 0, "!"},
        {"${SoPin", 0, "<null>"},
        {"${So-Pin}", 0, "<null>"},
        {"no variables", 0, "no variables"},
        {"", 0, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(expand(c.text, c.index), c.expected) << c.text;

    ASSERT_TRUE(SetProfileText(global, "__SET_SoPin", "9999"));
    EXPECT_EQ(expand("$SoPin/${sopin}", -1), "9999/9999");
    std::string out = "stale";
    EXPECT_STREQ(ExpandProfileValue(nullptr, profile, out, 0), "");
}

TEST_F(ProfileTemplate, LaterSectionWins)
{
    ASSERT_TRUE(SetProfileText(global, "Model", "global"));
    EXPECT_EQ(expand("$Model", 1), "global");
    ASSERT_TRUE(SetProfileText(second, "Model", "token"));
    EXPECT_EQ(expand("$Model", 1), "token");
    EXPECT_EQ(expand("$Model", 0), "global");
}

TEST_F(ProfileTemplate, TokenLabelVariable)
{
    // No label anywhere: the token section's name, or the card line's word.
    EXPECT_EQ(expand("$TokenLabel", 1), "Second");
    EXPECT_EQ(expand("$TokenLabel", -1), "KALVEX");
    EXPECT_EQ(expand("$TokenLabel", 7), "KALVEX 7");

    ASSERT_TRUE(SetProfileText(global, "TokenLabel", "A"));
    ASSERT_TRUE(SetProfileText(first, "TokenLabel", "B"));
    EXPECT_EQ(expand("$TokenLabel", 0), "B");
    EXPECT_EQ(expand("$TokenLabel", 1), "A");

    ASSERT_TRUE(SetProfileText(global, "TokenLabel", "<default>"));
    ASSERT_TRUE(SetProfileText(first, "TokenLabel", "<DEFAULT>"));
    EXPECT_EQ(expand("$TokenLabel", 0), "First");
    ASSERT_TRUE(SetProfileText(global, kProfileDefaultTokenLabel, "Podpis"));
    EXPECT_EQ(expand("$TokenLabel", 0), "Podpis");

    // A run-time label wins over the template's.
    ASSERT_TRUE(SetProfileText(first, "__SET_TokenLabel", "Decided"));
    EXPECT_EQ(expand("${TokenLabel}", 0), "Decided");
}

TEST_F(ProfileTemplate, PathRefusesClimbingOutsideValues)
{
    ASSERT_TRUE(SetProfileText(global, "OutDir", "/var/lib/pins"));
    ASSERT_TRUE(SetProfileText(global, "CardModel", "IAS-ECC"));
    ASSERT_TRUE(SetProfileText(global, "TokenSerialNumber", "0A1B"));
    const char *path = "$OutDir/$CardModel-$TokenSerialNumber-$TokenLabel.txt";
    EXPECT_EQ(expand(path, 0, ProfileExpansion::Path), "/var/lib/pins/IAS-ECC-0A1B-First.txt");

    struct Case {
        const char *name;
        const char *value;
    } cases[] = {
        {kProfileDefaultTokenLabel, "../../etc/x"},
        {kProfileDefaultTokenLabel, "a/b"},
        {"CardModel", ".."},
        {"TokenSerialNumber", "00/11"},
    };
    for (const Case &c : cases) {
        CfgSectionList copy;
        CfgSection *g = copy.Create("", false);
        CfgSection *t = copy.Create("First", false);
        ASSERT_TRUE(g && t);
        ASSERT_TRUE(SetProfileText(g, "OutDir", "/var/lib/pins"));
        ASSERT_TRUE(SetProfileText(t, "TokenLabel", "<default>"));
        ASSERT_TRUE(SetProfileText(g, c.name, c.value));
        std::string out;
        EXPECT_EQ(ExpandProfileValue(path, copy, out, 0, ProfileExpansion::Path), nullptr) << c.name << c.value;
        // The same value is fine in a text.
        EXPECT_NE(ExpandProfileValue(path, copy, out, 0), nullptr);
    }
}

TEST_F(ProfileTemplate, LabelsOfTokenSections)
{
    EXPECT_EQ(GetProfileTokenLabel(profile, 0, nullptr), "First");
    ASSERT_TRUE(SetProfileText(global, "TokenLabel", "Shared"));
    ASSERT_TRUE(SetProfileText(third, "TokenLabel", "Own"));
    EXPECT_EQ(GetProfileTokenLabel(profile, 0, nullptr), "Shared");
    EXPECT_EQ(GetProfileTokenLabel(profile, 2, nullptr), "Own");
    EXPECT_EQ(GetProfileTokenLabel(profile, 9, "Given"), "Shared");

    ASSERT_TRUE(SetProfileText(second, "TokenLabel", "<default>"));
    EXPECT_EQ(GetProfileTokenLabel(profile, 1, nullptr), "KALVEX");
    ASSERT_TRUE(SetProfileText(global, kProfileDefaultTokenLabel, "Podpis"));
    EXPECT_EQ(GetProfileTokenLabel(profile, 1, nullptr), "Podpis");

    // Only earlier tokens count.
    EXPECT_FALSE(IsTokenLabelUsed("Own", profile, 2));
    EXPECT_TRUE(IsTokenLabelUsed("Own", profile, 3));
    EXPECT_TRUE(IsTokenLabelUsed("Shared", profile, 1));
    EXPECT_FALSE(IsTokenLabelUsed("shared", profile, 1));
}

TEST_F(ProfileTemplate, ReadsAndWritesOptions)
{
    ASSERT_TRUE(SetProfileText(global, "Name", "x"));
    ASSERT_TRUE(SetProfileBool(global, "Flag", true));
    EXPECT_STREQ(GetProfileText(global, "name", "d"), "x");
    EXPECT_STREQ(GetProfileText(global, "Flag", "d"), "d");
    EXPECT_STREQ(GetProfileText(nullptr, "Name", "d"), "d");
    EXPECT_STREQ(GetProfileText(profile, nullptr, "Name", "d"), "x");
    EXPECT_STREQ(GetProfileText(profile, "Missing", "Name", "d"), "d");
    EXPECT_TRUE(GetProfileBool(global, "flag", false));
    EXPECT_TRUE(GetProfileBool(global, "Name", true));
    EXPECT_FALSE(SetProfileText(nullptr, "Name", "x"));

    ASSERT_TRUE(SetProfileInt(profile, "New\\Section", "Count", 3));
    EXPECT_EQ(expand("$Count", -1), "");
    const CfgSection *created = profile.FindByName("New\\Section", true);
    ASSERT_NE(created, nullptr);
    std::int32_t count = 0;
    ASSERT_TRUE(created->FindByName("Count", false)->GetInt(count));
    EXPECT_EQ(count, 3);

    EXPECT_TRUE(ContainsProfileMacro("SoPin", "pin=$sopin", true));
    EXPECT_FALSE(ContainsProfileMacro("SoPin", "pin=$sopin", false));
    EXPECT_TRUE(ContainsProfileMacro("SoPin", "pin=${SoPin}", false));
    EXPECT_FALSE(ContainsProfileMacro("SoPin", "pin={SoPin}", false));
}

TEST(PadTokenLabel, CutsBlanksAndMarksInnerNuls)
{
    struct Case {
        const char *label;  // 32 characters
        const char *expected;
    } cases[] = {
        {"                                ", "KALVEX"},
        {"AB\0                             ", "AB"},
        {"A\0B                             ", "A_B"},
        {"Token podpisu kwalifikowanego 01", "Token podpisu kwalifikowanego 01"},
        {nullptr, "KALVEX"},
    };
    for (const Case &c : cases) {
        char out[33];
        std::memset(out, 'x', sizeof out);
        PadTokenLabel(out, c.label);
        EXPECT_STREQ(out, c.expected);
    }
}

TEST(LogTokenMessage, AppendsLinesToReaderAndEntries)
{
    SCReaderInfo reader("Reader 0");
    ASSERT_NE(reader.AddApplication(nullptr), nullptr);
    EXPECT_TRUE(reader.LogTokenMessage("Błąd inicjowania", "brak PIN", 0, "Podpis"));
    EXPECT_TRUE(reader.LogTokenMessage("Drugi", nullptr, 1, nullptr));
    EXPECT_TRUE(reader.LogTokenMessage("Karta", nullptr, -1, "ignored"));
    const char *expected = "Błąd inicjowania: brak PIN, on token Podpis (number 1)\n"
                           "Drugi, on token number 2\n"
                           "Karta\n";
    EXPECT_STREQ(reader.Text(-1), expected);
    EXPECT_STREQ(reader.Text(0), expected);
    EXPECT_FALSE(reader.LogTokenMessage(nullptr, nullptr, 0, nullptr));
}

} // namespace
