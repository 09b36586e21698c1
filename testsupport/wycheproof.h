#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testsupport/hex.h"

namespace orvalis::test {

// Typed access to the fields of one JSON object of a Wycheproof file.
// Every accessor throws std::runtime_error naming the field when it is
// missing or has the wrong type.
struct WycheproofFields {
    nlohmann::json raw;

    bool has(const char *field) const;
    Bytes hex(const char *field) const;               // hex string field
    std::int64_t integer(const char *field) const;    // number field
    std::string text(const char *field) const;        // string field
};

struct WycheproofTest : WycheproofFields {
    int tcId = 0;
    std::string comment;
    std::string result;  // "valid" | "invalid" | "acceptable"
    std::vector<std::string> flags;

    bool hasFlag(const char *flag) const;
};

struct WycheproofGroup : WycheproofFields {
    std::vector<WycheproofTest> tests;
};

struct WycheproofFile {
    std::string algorithm;
    int numberOfTests = 0;
    std::vector<WycheproofGroup> groups;
};

// Parses a Wycheproof test file; throws std::runtime_error naming the path
// when it cannot be read or does not have the expected shape.
WycheproofFile loadWycheproof(const std::string &path);

// dataDir + "/" + relative, e.g. testDataFile(TEST_DATA_DIR, "wycheproof/aes_gcm_test.json").
std::string testDataFile(const char *dataDir, const char *relative);

// "tcId 12 (comment) [flag1, flag2]" for failure messages.
std::string describe(const WycheproofTest &test);

}  // namespace orvalis::test
