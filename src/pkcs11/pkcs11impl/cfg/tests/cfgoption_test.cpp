#include "src/pkcs11/pkcs11impl/cfg/cfgoption.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/pkcs11/pkcs11impl/cfg/cfgtext.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CfgTextForms, BooleanWords) {
    const struct {
        const char *text;
        std::optional<bool> value;
    } cases[] = {
        {"1", true},       {"y", true},        {"YES", true},      {"On", true},   {"t", true},
        {"tRuE", true},    {"Tak", true},      {"bool:on", true},  {"0", false},   {"N", false},
        {"no", false},     {"OFF", false},     {"f", false},       {"False", false}, {"bool:0", false},
        {"Bool:on", {}},   {" yes", {}},       {"yes ", {}},       {"", {}},       {"maybe", {}},
        {"2", {}},         {"bool:", {}},      {"nie", {}},        {"truee", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        bool out = !c.value.value_or(false);
        ASSERT_EQ(CfgParseBool(c.text, out), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(out, *c.value);
        }
    }
    bool out;
    EXPECT_FALSE(CfgParseBool(nullptr, out));
}

TEST(CfgTextForms, IntegerText) {
    const struct {
        const char *text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"16K", 16384},
        {"0x200", 512},
        {"int:2M", 2097152},
        {"1k", 1024},
        {"int: 7", 7},
        {"  -12", -12},
        {"+5", 5},
        {"010", 8},
        {"0", 0},
        {"0X1f", 31},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"0xffffffff", 2147483647},
        {"99999999999999999999", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"4M", 4194304},
        {"2048M", INT32_MIN},  // 2048 << 20 wraps on 32 bits
        {"4096M", 0},
        {"-1K", -1024},
        {"", {}},
        {"12 ", {}},
        {"1G", {}},
        {"1KK", {}},
        {"08", {}},
        {"0x", {}},
        {"-", {}},
        {"Int:5", {}},
        {"0x1g", {}},
        {"abc", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::int32_t out = 12345;
        ASSERT_EQ(CfgParseInt(c.text, out), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(out, *c.value);
        }
    }
}

TEST(CfgTextForms, BinaryText) {
    const struct {
        const char *text;
        std::optional<Bytes> value;
    } cases[] = {
        {"b64:QUJD", Bytes{0x41, 0x42, 0x43}},
        {"  hex:414243", Bytes{0x41, 0x42, 0x43}},
        {"x41", Bytes{0x41}},
        {"base64:QQ", Bytes{0x41}},
        {"BASE-64:QUI", Bytes{0x41, 0x42}},
        {"base64: Q U\tJ\nD\r", Bytes{0x41, 0x42, 0x43}},
        {"A B", Bytes{0x0A, 0x0B}},
        {"ABC", Bytes{0xAB, 0x0C}},
        {"0xaBc", Bytes{0xAB, 0x0C}},
        {"Binary:ff00", Bytes{0xFF, 0x00}},
        {"bin:1", Bytes{0x01}},
        {"   ", Bytes{}},
        {"", Bytes{}},
        {"hex:", Bytes{}},
        {"b64:", Bytes{}},
        {"base64:Q", {}},
        {"base64:QU\fJD", {}},  // form feed is not skipped in Base64
        {"base64:QU*D", {}},
        {"0x4G", {}},
        {"hex:41-42", {}},
        {"zz", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Bytes out{0x99};
        ASSERT_EQ(CfgDecodeBinary(c.text, out), c.value.has_value());
        if (c.value) {
            EXPECT_EQ(out, *c.value);
        }
    }
}

// The setters leave the modified flag clear only for an equal old value.
TEST(CfgParamAndValueTest, ChangeDetectionOfTheSetters) {
    enum Kind { Str, Int, Boolean, Bin, None };
    const struct {
        Kind oldKind;
        const char *oldText;  // string value, or the decimal number for Int / Boolean
        Kind newKind;
        const char *newText;
        bool modified;
    } cases[] = {
        {Str, "5", Int, "5", false},        {Str, "0x5", Int, "5", false},     {Str, "6", Int, "5", true},
        {Str, "five", Int, "5", true},      {Int, "5", Int, "5", false},       {Boolean, "1", Int, "1", false},
        {Int, "4", Int, "5", true},         {Bin, "5", Int, "5", true},        {None, "", Int, "0", true},
        {Str, "Yes", Boolean, "1", false},  {Str, "maybe", Boolean, "1", true}, {Str, "off", Boolean, "0", false},
        {Int, "7", Boolean, "1", false},    {Int, "0", Boolean, "1", true},    {Bin, "\x01", Boolean, "1", false},
        {Bin, "", Boolean, "0", false},     {None, "", Boolean, "0", true},    {Str, "abc", Str, "abc", false},
        {Str, "abc", Str, "abd", true},     {Int, "5", Str, "5", true},        {None, "", Str, "", true},
        {Bin, "ab", Bin, "ab", false},      {Bin, "ab", Bin, "abc", true},     {Str, "ab", Bin, "ab", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.oldText) + " -> " + c.newText);
        CfgParamAndValue record;
        switch (c.oldKind) {
            case Str: record.SetString(c.oldText); break;
            case Int: record.SetInt(std::stoi(c.oldText)); break;
            case Boolean: record.SetBool(std::stoi(c.oldText) != 0); break;
            case Bin: record.SetBinary(c.oldText, static_cast<std::uint32_t>(std::strlen(c.oldText))); break;
            case None: break;
        }
        record.SetFlags(false, kCfgModified);
        switch (c.newKind) {
            case Str: ASSERT_TRUE(record.SetString(c.newText)); break;
            case Int: ASSERT_TRUE(record.SetInt(std::stoi(c.newText))); break;
            case Boolean: ASSERT_TRUE(record.SetBool(std::stoi(c.newText) != 0)); break;
            case Bin:
                ASSERT_TRUE(record.SetBinary(c.newText, static_cast<std::uint32_t>(std::strlen(c.newText))));
                break;
            case None: break;
        }
        EXPECT_EQ(record.TestFlags(kCfgModified), c.modified);
        EXPECT_TRUE(record.TestFlags(kCfgHasValue));
    }
}

TEST(CfgParamAndValueTest, GettersByType) {
    CfgParamAndValue record;
    const char *text;
    std::int32_t number;
    bool flag;
    const std::uint8_t *data;
    std::uint32_t length;
    EXPECT_FALSE(record.GetString(text) || record.GetInt(number) || record.GetBool(flag));
    EXPECT_STREQ(record.GetName(), "");

    record.SetString("0x10");
    EXPECT_TRUE(record.GetInt(number));
    EXPECT_EQ(number, 16);
    EXPECT_FALSE(record.GetBool(flag));
    EXPECT_FALSE(record.GetBinary(data, length));
    record.SetString(nullptr);
    ASSERT_TRUE(record.GetString(text));
    EXPECT_STREQ(text, "");

    record.SetBinary("\0\0\2", 3);
    EXPECT_TRUE(record.GetBool(flag) && flag);
    EXPECT_FALSE(record.GetInt(number));
    EXPECT_FALSE(record.GetString(text));
    ASSERT_TRUE(record.GetBinary(data, length));
    EXPECT_EQ(length, 3u);
    record.SetBinary(nullptr, 5);
    ASSERT_TRUE(record.GetBinary(data, length));
    EXPECT_EQ(length, 0u);

    record.SetInt(-3);
    EXPECT_TRUE(record.GetBool(flag) && flag);
    EXPECT_TRUE(record.GetInt(number));
    EXPECT_EQ(number, -3);
    EXPECT_FALSE(record.GetString(text));

    // Another type drops the value; the same type keeps it.
    record.SetFlags(true, kCfgModified);
    record.SetType(kCfgTypeInt);
    EXPECT_TRUE(record.GetInt(number));
    record.SetType(kCfgTypeString);
    EXPECT_FALSE(record.TestFlags(kCfgHasValue | kCfgModified));
    EXPECT_FALSE(record.GetInt(number));
}

TEST(CfgParamAndValueListTest, LookupsSetAndRemoval) {
    CfgParamAndValueList list;
    CfgParamAndValue *upper = list.Add("A", kCfgTypeString, true);
    CfgParamAndValue *lower = list.Add("a", kCfgTypeString, false);
    ASSERT_TRUE(upper && lower);
    EXPECT_EQ(list.FindByName("a", true), upper);
    EXPECT_EQ(list.FindByName("a", false), lower);
    EXPECT_EQ(list.FindByName("b", true), nullptr);

    upper->SetString("v");
    EXPECT_EQ(list.Set("A", kCfgTypeString, false, false), upper);  // same type: value kept
    EXPECT_TRUE(upper->TestFlags(kCfgHasValue));
    EXPECT_FALSE(upper->TestFlags(kCfgOptional));
    EXPECT_EQ(list.Set("A", kCfgTypeInt, true, false), upper);  // another type: value dropped
    EXPECT_FALSE(upper->TestFlags(kCfgHasValue));
    EXPECT_TRUE(upper->TestFlags(kCfgOptional));
    CfgParamAndValue *added = list.Set("B", kCfgTypeBool, true, false);
    ASSERT_TRUE(added);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(added->GetType(), kCfgTypeBool);

    EXPECT_TRUE(list.RemoveByName("A", true));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(list.RemoveByName("A", true));
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(CfgParamAndValueListTest, KeyedNames) {
    const struct {
        const char *name;
        const char *base;  // null: no key
        const char *key;
    } cases[] = {
        {"AddConfig[a]", "AddConfig", "a"},
        {"AddConfig [a]", "AddConfig", "a"},
        {"addconfig( a )", "addconfig", "a"},
        {"X{k1}", "X", "k1"},
        {"X<>", "X", ""},
        {"X{a}[b]", "X{a}", "b"},  // a later pair replaces an earlier match
        {"X[a", nullptr, nullptr},
        {"X]a[", nullptr, nullptr},
        {"Plain", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t baseLength = 0, keyStart = 0, keyLength = 0;
        ASSERT_EQ(CfgParamAndValueList::SplitKeyedName(c.name, baseLength, keyStart, keyLength), c.base != nullptr);
        if (!c.base) continue;
        EXPECT_EQ(std::string(c.name, baseLength), c.base);
        EXPECT_EQ(std::string(c.name + keyStart, keyLength), c.key);
    }

    CfgParamAndValueList list;
    for (const char *name : {"AddConfig[a]", "AddConfig", "ConfigIsAdmin[a]", "addconfig ( b )", "AddConfigX[c]"})
        list.Add(name, kCfgTypeString, true);
    EXPECT_EQ(list.CountKeyed("AddConfig", true), 2);
    EXPECT_EQ(list.CountKeyed("AddConfig", false), 1);
    ListPosition cursor = nullptr;
    std::vector<std::string> seen;
    while (const CfgParamAndValue *r = list.NextKeyed("ADDCONFIG", cursor, true)) seen.emplace_back(r->GetName());
    EXPECT_EQ(seen, (std::vector<std::string>{"AddConfig[a]", "addconfig ( b )"}));
    EXPECT_EQ(cursor, nullptr);
    ASSERT_TRUE(list.FindKeyed("configisadmin", "A", true));
    EXPECT_STREQ(list.FindKeyed("configisadmin", "A", true)->GetName(), "ConfigIsAdmin[a]");
    EXPECT_EQ(list.FindKeyed("ConfigIsAdmin", "A", false), nullptr);
}

TEST(CfgSectionListTest, ChildrenFollowThePathNames) {
    CfgSectionList list;
    for (const char *name : {"Top", "Top\\Sub", "Top\\Sub\\Leaf", "TopX", "top\\Other", ""}) ASSERT_TRUE(list.Create(name, false));
    const auto children = [&](const char *parent, bool ci) {
        std::vector<std::string> names;
        ListPosition cursor = nullptr;
        while (const CfgSection *s = list.NextChild(parent, cursor, ci)) names.emplace_back(s->GetName());
        return names;
    };
    EXPECT_EQ(children("Top", false), std::vector<std::string>{"Top\\Sub"});
    EXPECT_EQ(children("Top", true), (std::vector<std::string>{"Top\\Sub", "top\\Other"}));
    EXPECT_EQ(children(nullptr, false), (std::vector<std::string>{"Top", "TopX"}));
    EXPECT_EQ(children("", false), (std::vector<std::string>{"Top", "TopX"}));
    EXPECT_EQ(children("Top\\Sub\\Leaf", false), std::vector<std::string>{});
    EXPECT_EQ(list.CountChildren("Top", true), 2);
    ASSERT_TRUE(list.GetChild("Top", 1, true));
    EXPECT_STREQ(list.GetChild("Top", 1, true)->GetShortName(), "Other");
    EXPECT_EQ(list.GetChild("Top", 2, true), nullptr);

    EXPECT_STREQ(list.FindByName(nullptr, false)->GetName(), "");
    EXPECT_STREQ(list.FindByName("TOP\\SUB", true)->GetName(), "Top\\Sub");
    EXPECT_EQ(list.FindByName("TOP\\SUB", false), nullptr);
    CfgSection *made = list.FindOrCreate("New", false);
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->TestFlags(kCfgSectionAllOptions));
    EXPECT_EQ(list.FindOrCreate("new", true), made);
    EXPECT_TRUE(list.Create("New", true)->TestFlags(kCfgSectionAllOptions));  // no check for an existing name
    EXPECT_EQ(list.GetCount(), 8);
}

}  // namespace
