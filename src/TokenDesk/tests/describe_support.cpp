/*
 * Turns hex text and data files into octets, runs them through the library's decoders, and looks
 * up or dumps the resulting row trees for the tests. Lookups pass null on for a missing row, and
 * the text helpers turn it into a marker, so a comparison fails with a message instead of
 * crashing.
 */
#include "describe_support.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "libasn/asnbase.h"

namespace describetest {

namespace {

// Rows show local times of the Polish zone on every machine.
const bool kZoneSet = [] {
    // Runs while globals are initialised, before the tests start, and replaces a TZ the machine
    // already has.
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    return true;
}();

std::string DataPath(const std::string &name) { return std::string(TEST_DATA_DIR) + "/" + name; }

}  // namespace

Bytes Der(const std::string &hex) {
    Bytes out;
    std::string digits;
    for (char c : hex)
        if (!std::isspace(static_cast<unsigned char>(c))) digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

void Decode(ASNobject &value, const Bytes &der) {
    // The count read must equal the whole input, so trailing octets fail too. ASSERT_EQ leaves
    // only this function; the caller runs on.
    ASSERT_EQ(value.readFrom(der.data(), static_cast<int>(der.size()), 0), static_cast<int>(der.size()));
}

Bytes ReadFile(const std::string &name) {
    std::ifstream in(DataPath(name), std::ios::binary);
    // A file that cannot be opened gives empty bytes here.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CString T(const char *utf8) { return QString::fromUtf8(utf8); }

const ObjectProperties *Find(const ObjectProperties &node, const char *caption) {
    for (int i = 0; i < node.GetChildCount(); ++i) {
        const ObjectProperties *child = node.GetChild(i);
        if (child->GetCaption() == T(caption)) return child;
        // Depth first: all rows below one child are searched before its next sibling.
        if (const ObjectProperties *deeper = Find(*child, caption)) return deeper;
    }
    return nullptr;
}

std::string ValueOf(const ObjectProperties *row) {
    return row ? row->GetValue().toStdString() : std::string("<no row>");
}

std::string SummaryOf(const ObjectProperties *row) {
    return row ? row->GetSummary().toStdString() : std::string("<no row>");
}

void ExpectDump(const ObjectProperties &root, const std::string &name) {
    const std::string dump = DumpProperties(root);
    // Being set is enough, even to an empty value; nothing is compared in that run.
    if (std::getenv("ORVALIS_UPDATE_DUMPS")) {
        std::ofstream(DataPath(name), std::ios::binary) << dump;
        return;
    }
    std::ifstream in(DataPath(name), std::ios::binary);
    ASSERT_TRUE(in) << "no kept dump " << name;
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(dump, kept.str()) << "rows of " << name << " differ from the kept dump";
}

}  // namespace describetest
