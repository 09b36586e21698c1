#pragma once

// The remote-token file's test ground, shared by the programs' and the
// PKCS#11 module's readers: the file in a temporary folder, the engine's
// stored-password key in a temporary registry, python3's tomllib and openssl
// reading what was written.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "registry/registry.h"
#include "src/config/registryhelpers.h"
#include "src/config/storedpassword.h"
#include "testsupport/hex.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace cloudfiletest {

inline const orvalis::test::Bytes kPasswordKey = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                                  0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

inline std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Every plain value that tomllib reads from the file, as "Table.KEY" or
// "Array[i].KEY" to the value's JSON text; a file tomllib refuses fails.
inline std::map<std::string, std::string> tomllibValues(const std::filesystem::path &path)
{
    const std::string script = R"(import json, sys, tomllib
data = tomllib.load(open(sys.argv[1], 'rb'))
for name, value in data.items():
    rows = value if isinstance(value, list) else [value]
    for i, row in enumerate(rows):
        label = f'{name}[{i}]' if isinstance(value, list) else name
        if not isinstance(row, dict):
            print(f'{label}\t{json.dumps(row)}')
            continue
        for key, item in row.items():
            print(f'{label}.{key}\t{json.dumps(item)}')
)";
    std::map<std::string, std::string> values;
    std::istringstream lines(orvalis::test::runChecked({"python3", "-c", script, path.string()}));
    for (std::string line; std::getline(lines, line);) {
        const auto tab = line.find('\t');
        values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return values;
}

// A text as tomllibValues gives a string value.
inline std::string json(const std::string &text) { return "\"" + text + "\""; }

// The octets of base64 text, decoded by openssl.
inline orvalis::test::Bytes base64ByOpenssl(const std::string &text)
{
    const std::string out = orvalis::test::runChecked({"openssl", "base64", "-d", "-A"}, text);
    return orvalis::test::Bytes(out.begin(), out.end());
}

// A PASS value (IV and AES-128-CBC body, base64, line breaks allowed)
// decrypted by openssl with kPasswordKey.
inline std::string opensslDecryptPass(std::string pass)
{
    std::erase_if(pass, [](char c) { return c == '\r' || c == '\n'; });
    const orvalis::test::Bytes sealed = base64ByOpenssl(pass);
    const orvalis::test::Bytes iv(sealed.begin(), sealed.begin() + std::min<std::size_t>(16, sealed.size()));
    const std::string body(sealed.begin() + static_cast<std::ptrdiff_t>(iv.size()), sealed.end());
    return orvalis::test::runChecked({"openssl", "enc", "-d", "-aes-128-cbc", "-K", orvalis::test::toHex(kPasswordKey),
                                      "-iv", orvalis::test::toHex(iv)},
                                     body);
}

// `body`'s result as the exit code of a child process that runs it; -1 when
// the child has not ended within `bound` (it is killed then) or was killed,
// so that a call that blocks fails the test instead of stopping the suite.
inline int exitCodeWithin(const std::function<int()> &body, std::chrono::seconds bound = std::chrono::seconds(60))
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    if (pid < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The file quenzelCloud.ini in a folder of its own, a runtime folder and a
// registry holding kPasswordKey as the engine's stored-password key.
class RemoteTokenFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        orvalis::platform::RegistryKey key;
        ASSERT_EQ(orvalis::platform::RegistryKey::create(orvalis::platform::RegistryHive::LocalMachine,
                                                         kEngineRegistryKey, key),
                  0);
        ASSERT_EQ(key.setValue(kStoredPasswordKeyValue,
                               orvalis::platform::registryBinary(kPasswordKey.data(), kPasswordKey.size())),
                  0);
    }
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }

    orvalis::test::TempDir runtime, registry, dir;
    std::filesystem::path file = dir.file("quenzelCloud.ini");
};

}  // namespace cloudfiletest
