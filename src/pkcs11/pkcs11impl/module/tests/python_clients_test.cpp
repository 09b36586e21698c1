// The test build of the module driven from Python (/usr/bin/python3):
// python3-pykcs11 with the standard rows, also run against softhsm2 as the
// reference; ctypes on the vendor exports.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client_run.h"

using orvalis::test::CommandResult;
using orvalis::test::runCommand;

namespace {

const char *const kPython = "/usr/bin/python3";
const char *const kSoftHsm = "/usr/lib/softhsm/libsofthsm2.so";

bool pythonHas(const std::string &module)
{
    return runCommand({kPython, "-c", "import " + module}).ok();
}

// Row name → "PASS", "SKIP" or "FAIL: <what>" from the script's lines.
std::map<std::string, std::string> rowsOf(const std::string &out)
{
    std::map<std::string, std::string> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string verdict = line.substr(0, space);
        if (verdict != "PASS" && verdict != "SKIP" && verdict != "FAIL") continue;
        const std::size_t colon = line.find(':', space);
        const std::string name = line.substr(space + 1, colon == std::string::npos ? std::string::npos : colon - space - 1);
        rows[name] = verdict == "FAIL" ? line.substr(space + 1) : verdict;
    }
    return rows;
}

// Rows where the module deliberately differs from PKCS#11 tokens at large.
const char *const kOwnRows[] = {"initialize_twice", "prompt_without_display", "single_part_only"};

}  // namespace

// Lengths (a null buffer gives the size, a short one CKR_BUFFER_TOO_SMALL and
// leaves the operation), find batches, session states, context-specific login,
// PIN change; the module with no display for its PIN prompt.
TEST(PyKcs11, StandardRowsOnTheModuleAndOnSoftHsm)
{
    if (!pythonHas("PyKCS11")) GTEST_SKIP() << "python3-pykcs11 is not installed";
    ClientRun run;
    run.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="};
    const CommandResult ours = run({kPython, PYKCS11_ROWS, SOFT_MODULE});
    EXPECT_TRUE(ours.ok()) << ours.out << ours.err;
    const auto ourRows = rowsOf(ours.out);
    ASSERT_GE(ourRows.size(), 10u) << ours.out << ours.err;
    for (const auto &[name, verdict] : ourRows) EXPECT_EQ(verdict, "PASS") << name;

    if (::access(kSoftHsm, R_OK) != 0 || !onPath("softhsm2-util")) GTEST_SKIP() << "softhsm2 is not installed";
    const CommandResult reference = runCommand({kPython, PYKCS11_ROWS, kSoftHsm, "--softhsm"});
    EXPECT_TRUE(reference.ok()) << reference.out << reference.err;
    auto referenceRows = rowsOf(reference.out);
    for (const char *own : kOwnRows) {
        EXPECT_EQ(referenceRows[own], "SKIP") << own;
        referenceRows.erase(own);
        EXPECT_EQ(ourRows.count(own), 1u) << own;
    }
    for (const auto &[name, verdict] : referenceRows) {
        EXPECT_EQ(verdict, "PASS") << name;
        EXPECT_EQ(ourRows.count(name), 1u) << name;
    }
    EXPECT_EQ(referenceRows.size() + std::size(kOwnRows), ourRows.size());
}

// The vendor exports bound by name with ctypes: PIN list order and the 86-byte
// PIN records, status through the try counter to blocked, token data, the
// version text, InitializeCard and GetLastErrorString.
TEST(CtypesVendorClient, VendorExportsByName)
{
    ClientRun run;
    const CommandResult r = run({kPython, VENDOR_CTYPES, SOFT_MODULE});
    EXPECT_TRUE(r.ok()) << r.out << r.err;
    const auto rows = rowsOf(r.out);
    ASSERT_GE(rows.size(), 5u) << r.out << r.err;
    for (const auto &[name, verdict] : rows) EXPECT_EQ(verdict, "PASS") << name;
}
