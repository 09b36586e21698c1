// tessix_host as a user runs it: the menu of the paths given, a command run
// by --run or typed on stdin, the signer started with its switch and paths.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "registry/registry.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::platform;
using orvalis::test::runCommand;

namespace {

class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(setenv("ORVALIS_REGISTRY_ROOT", registry_.path().c_str(), 1), 0); }

    void installSigner() {
        std::filesystem::create_directory(install());
        std::filesystem::create_symlink(TESSIX_STUB_SIGNER, install() / "orvalis_signer");
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, "Software\\Quenzel\\ORVALIS_SIGNER\\3.9", key), 0);
        ASSERT_EQ(key.setValue("InstDir", registryString(install().string())), 0);
    }
    std::filesystem::path install() const { return files_.path() / "instalacja"; }
    std::string make(const std::string &name) {
        const std::filesystem::path path = files_.path() / name;
        std::ofstream(path) << "x";
        return path.string();
    }
    std::vector<std::string> recorded() const {
        std::ifstream in(install() / "arguments.rec", std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            out.push_back(bytes.substr(start, end - start));
        return out;
    }

    orvalis::test::TempDir registry_;
    orvalis::test::TempDir files_;
};

TEST_F(HostProgramTest, PrintsTheMenuOfTheSelection) {
    const auto result = runCommand({TESSIX_HOST, make("a.pdf"), make("b.PDF")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "QueryContextMenu: 0x00000006\n"
              "---\n"
              "Orvalis Signature (id 6)\n"
              "    [0] &Podpisz (id 1)\n"
              "    ---\n"
              "    [1] &Weryfikuj (id 2)\n"
              "    ---\n"
              "    [2] &Oznakuj czasem (id 3)\n"
              "    ---\n"
              "    [3] &Pokaż atrybuty podpisu (id 4)\n"
              "    [4] &Pokaż podpisany dokument (id 5)\n"
              "---\n"
              "Polecenie (numer; pusty wiersz kończy): \n");
}

TEST_F(HostProgramTest, RunsTheChosenCommand) {
    installSigner();
    const std::string a = make("umowa z klientem.pdf");
    const std::string b = make("aneks \"2\".pdf");
    auto result = runCommand({TESSIX_HOST, "--run", "1", a, b});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(recorded(), (std::vector<std::string>{(install() / "orvalis_signer").string(), "-d", a, b}));

    // Typed on stdin; relative paths are given whole from the current folder.
    std::filesystem::remove(install() / "arguments.rec");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(files_.path());
    result = runCommand({TESSIX_HOST, "--", "umowa z klientem.pdf"}, "0\n");
    std::filesystem::current_path(before);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(recorded(), (std::vector<std::string>{(install() / "orvalis_signer").string(), a}));
}

TEST_F(HostProgramTest, Failures) {
    const std::string pdf = make("a.pdf");
    // No InstDir: the warning box on stderr, nothing started.
    auto result = runCommand({TESSIX_HOST, "--run", "0", pdf});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "Błąd: Błąd przy uruchamianiu programu\n");
    EXPECT_FALSE(std::filesystem::exists(install() / "arguments.rec"));

    installSigner();
    result = runCommand({TESSIX_HOST, "--run", "9", pdf});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("0x80070057"), std::string::npos) << result.err;
    result = runCommand({TESSIX_HOST, pdf}, "siedem\n");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(install() / "arguments.rec"));

    result = runCommand({TESSIX_HOST, "--module", (files_.path() / "brak.so").string(), pdf});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("brak.so"), std::string::npos) << result.err;

    for (const std::vector<std::string> &argv : {std::vector<std::string>{TESSIX_HOST},
                                                 std::vector<std::string>{TESSIX_HOST, "--run", "x", pdf},
                                                 std::vector<std::string>{TESSIX_HOST, "--nieznana", pdf}}) {
        result = runCommand(argv);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.err.starts_with("użycie: tessix_host")) << result.err;
    }
}

TEST_F(HostProgramTest, TraceShowsTheExtensionsCalls) {
    const auto result = runCommand({TESSIX_HOST, "--trace", make("a.txt")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("In DllGetClassObject\r\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("CMF_NORMAL...\r\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("In DLLCanUnloadNow\r\n"), std::string::npos) << result.err;
}

}  // namespace
