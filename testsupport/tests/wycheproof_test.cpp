/*
 * Checks the vector file loader with small JSON texts written to a temporary folder and with one
 * real file. Loading turns the text into groups and tests, whose further fields are converted by
 * typed accessors on request. Errors must name the field or the file path concerned.
 */
#include "testsupport/wycheproof.h"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"

namespace orvalis::test {
namespace {

std::string writeFile(const TempDir &dir, const std::string &text) {
    const std::string path = dir.file("vectors.json").string();
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before the path is used. Every call with the same folder replaces the same vectors.json.
    std::ofstream(path) << text;
    return path;
}

// The second test leaves out flags and count, has an empty comment and gives its key in capitals;
// the checks on `second` rely on this.
const char *kSmallFile = R"({
  "algorithm": "TOY", "numberOfTests": 2,
  "testGroups": [ { "keySize": 128, "type": "ToyTest", "tests": [
    { "tcId": 1, "comment": "first", "flags": ["Ktv", "Edge"], "key": "00ff", "count": 7, "result": "valid" },
    { "tcId": 2, "comment": "", "key": "ABCD", "result": "invalid" } ] } ] })";

TEST(Wycheproof, LoadsFileGroupsAndTypedFields) {
    TempDir dir;
    const WycheproofFile file = loadWycheproof(writeFile(dir, kSmallFile));
    EXPECT_EQ(file.algorithm, "TOY");
    EXPECT_EQ(file.numberOfTests, 2);
    ASSERT_EQ(file.groups.size(), 1u);
    const WycheproofGroup &group = file.groups[0];
    EXPECT_EQ(group.integer("keySize"), 128);
    EXPECT_EQ(group.text("type"), "ToyTest");
    EXPECT_FALSE(group.has("tests"));  // the tests are parsed, not kept twice
    ASSERT_EQ(group.tests.size(), 2u);

    const WycheproofTest &first = group.tests[0];
    EXPECT_EQ(first.tcId, 1);
    EXPECT_EQ(first.result, "valid");
    EXPECT_EQ(first.flags, (std::vector<std::string>{"Ktv", "Edge"}));
    EXPECT_TRUE(first.hasFlag("Edge"));
    // Flags match as a whole, so a prefix of "Edge" is not found.
    EXPECT_FALSE(first.hasFlag("Ed"));
    EXPECT_EQ(first.hex("key"), (Bytes{0x00, 0xff}));
    EXPECT_EQ(first.integer("count"), 7);
    EXPECT_EQ(describe(first), "tcId 1 (first) [Ktv, Edge]");

    const WycheproofTest &second = group.tests[1];
    EXPECT_EQ(second.hex("key"), (Bytes{0xab, 0xcd}));
    EXPECT_TRUE(second.flags.empty());
    // An empty comment drops its parentheses, while an empty flag list still prints as [].
    EXPECT_EQ(describe(second), "tcId 2 []");
}

TEST(Wycheproof, FieldAccessErrorsNameTheField) {
    TempDir dir;
    // Held by value: the loaded file is a temporary that is gone after this statement, and a
    // reference into it would dangle.
    const WycheproofTest test = loadWycheproof(writeFile(dir, kSmallFile)).groups[0].tests[0];
    const struct {
        std::function<void()> access;
        const char *field;
    } cases[] = {
        {[&] { test.hex("missing"); }, "missing"},
        {[&] { test.hex("count"); }, "count"},      // a number, not hex
        {[&] { test.integer("key"); }, "key"},      // a string, not a number
        {[&] { test.hex("comment"); }, "comment"},  // not hex digits
    };
    for (const auto &c : cases) {
        try {
            c.access();
            ADD_FAILURE() << "no exception for " << c.field;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
        }
    }
}

TEST(Wycheproof, BadFilesThrowWithThePath) {
    TempDir dir;
    const std::string texts[] = {
        "{ not json",
        R"({"algorithm": "X", "numberOfTests": 1})",                                             // no groups
        R"({"algorithm": "X", "numberOfTests": 1, "testGroups": [{"tests": [{"tcId": 1}]}]})",  // no result
        R"({"algorithm": 5, "numberOfTests": 1, "testGroups": []})",
    };
    // Every text must fail on loading, from broken JSON to a missing or wrongly typed member, and
    // the message must hold the path.
    for (const auto &text : texts) {
        const std::string path = writeFile(dir, text);
        try {
            loadWycheproof(path);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(loadWycheproof(dir.file("absent.json").string()), std::runtime_error);
}

TEST(Wycheproof, RealFileCountMatchesHeader) {
    const WycheproofFile file = loadWycheproof(testDataFile(TEST_DATA_DIR, "wycheproof/aes_gcm_test.json"));
    EXPECT_EQ(file.algorithm, "AES-GCM");
    std::size_t count = 0;
    for (const auto &group : file.groups) count += group.tests.size();
    EXPECT_EQ(count, static_cast<std::size_t>(file.numberOfTests));
    // keySize counts bits and the field holds bytes, so a 16-byte key must match 128.
    EXPECT_EQ(file.groups[0].tests[0].hex("key").size() * 8, static_cast<std::size_t>(file.groups[0].integer("keySize")));
}

}  // namespace
}  // namespace orvalis::test
