/*
 * Turns a Wycheproof JSON file into groups of tests, checking the shape of the parts it reads.
 * Control runs from loadWycheproof through parseGroup to parseTest, and groups and tests keep
 * their JSON in raw so that callers can fetch further fields by name later. Errors gain context on
 * the way out: the lookup names the field, and the loader puts the path in front.
 */
#include "testsupport/wycheproof.h"

#include <fstream>
#include <stdexcept>

namespace orvalis::test {

namespace {

using Json = nlohmann::json;

// The result refers into object, which must outlive it. isType is a Json member predicate, so one
// lookup serves strings, integers and arrays.
const Json &field(const Json &object, const char *name, bool (Json::*isType)() const noexcept,
                  const char *typeName) {
    auto it = object.find(name);
    if (it == object.end()) throw std::runtime_error(std::string("missing field '") + name + "'");
    if (!((*it).*isType)()) throw std::runtime_error(std::string("field '") + name + "' is not " + typeName);
    return *it;
}

const Json &arrayField(const Json &object, const char *name) {
    return field(object, name, &Json::is_array, "an array");
}

WycheproofTest parseTest(const Json &json) {
    WycheproofTest test;
    // Has to come first: the accessors below read from raw.
    test.raw = json;
    test.tcId = static_cast<int>(test.integer("tcId"));
    test.result = test.text("result");
    if (test.has("comment")) test.comment = test.text("comment");
    // Bypasses field(), so a wrong type raises the JSON library's own exception, which
    // loadWycheproof still catches and rewraps.
    if (test.has("flags")) test.flags = json.at("flags").get<std::vector<std::string>>();
    return test;
}

WycheproofGroup parseGroup(const Json &json) {
    WycheproofGroup group;
    for (const auto &test : arrayField(json, "tests"))
        group.tests.push_back(parseTest(test));
    // Copies all keys but "tests", whose entries already hold their own JSON; has("tests") is
    // therefore false on a group.
    group.raw = Json::object();
    for (const auto &[key, value] : json.items())
        if (key != "tests") group.raw[key] = value;
    return group;
}

}  // namespace

bool WycheproofFields::has(const char *name) const { return raw.contains(name); }

std::string WycheproofFields::text(const char *name) const {
    return field(raw, name, &Json::is_string, "a string").get<std::string>();
}

Bytes WycheproofFields::hex(const char *name) const {
    try {
        // A missing or non-string field throws runtime_error, which passes the handler below
        // untouched, so the field name isn't added twice.
        return fromHex(text(name));
    } catch (const std::invalid_argument &e) {
        throw std::runtime_error(std::string("field '") + name + "': " + e.what());
    }
}

std::int64_t WycheproofFields::integer(const char *name) const {
    return field(raw, name, &Json::is_number_integer, "an integer").get<std::int64_t>();
}

bool WycheproofTest::hasFlag(const char *flag) const {
    for (const auto &f : flags)
        if (f == flag) return true;
    return false;
}

WycheproofFile loadWycheproof(const std::string &path) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open the file");
        const Json json = Json::parse(in);
        WycheproofFile file;
        file.algorithm = field(json, "algorithm", &Json::is_string, "a string").get<std::string>();
        file.numberOfTests =
            static_cast<int>(field(json, "numberOfTests", &Json::is_number_integer, "an integer").get<std::int64_t>());
        for (const auto &group : arrayField(json, "testGroups"))
            file.groups.push_back(parseGroup(group));
        return file;
    } catch (const std::exception &e) {
        throw std::runtime_error("Wycheproof file " + path + ": " + e.what());
    }
}

std::string testDataFile(const char *dataDir, const char *relative) {
    return std::string(dataDir) + "/" + relative;
}

std::string describe(const WycheproofTest &test) {
    std::string text = "tcId " + std::to_string(test.tcId);
    if (!test.comment.empty()) text += " (" + test.comment + ")";
    text += " [";
    // Without comment or flags, tcId 3 gives "tcId 3 []".
    for (std::size_t i = 0; i < test.flags.size(); ++i) text += (i ? ", " : "") + test.flags[i];
    return text + "]";
}

}  // namespace orvalis::test
