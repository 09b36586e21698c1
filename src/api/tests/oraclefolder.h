#pragma once

// A test suite's temporary folder holding a python3 oracle script, with the
// helpers that name its files and run openssl and the oracle in it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace orvalis::test {

class OracleFolderSuite : public ::testing::Test {
protected:
    // Creates the folder with `script` as oracle.py.
    static void makeFolder(const char *script) {
        dir = new TempDir;
        writeFile(dir->file("oracle.py"), std::string(script));
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }

    static std::string file(const std::string &name) { return dir->file(name).string(); }
    static std::string readText(const std::string &name) {
        const Bytes bytes = readFileBytes(dir->file(name));
        return std::string(bytes.begin(), bytes.end());
    }
    static void run(const std::vector<std::string> &argv) { runChecked(argv); }
    // The oracle's output without its trailing line ends.
    static std::string oracle(std::vector<std::string> args) {
        args.insert(args.begin(), {"/usr/bin/python3", file("oracle.py")});
        std::string text = runChecked(args);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    inline static TempDir *dir = nullptr;
};

}  // namespace orvalis::test
