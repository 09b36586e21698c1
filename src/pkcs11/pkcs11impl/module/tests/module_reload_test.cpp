// The module finalised and initialised again, and unloaded and loaded again,
// in one process, as PKCS#11 allows a host to do; no reader subsystem runs
// (the PC/SC socket does not exist).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "opened_module.h"
#include "testsupport/tempdir.h"

namespace {

using moduletest::OpenedModule;

std::size_t occurrences(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class ModuleReload : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new orvalis::test::TempDir;
        ::setenv("HOME", s_dir->path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", (s_dir->path() / "registry").c_str(), 1);
        ::setenv("KALVEX_PKCS11_ENABLE_LOGGING", "1", 1);
        ::setenv("KALVEX_PKCS11_LOG_FILE_NAME", trace().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        ::unsetenv("KALVEX_PKCS11_ENABLE_LOGGING");
        ::unsetenv("KALVEX_PKCS11_LOG_FILE_NAME");
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string trace() { return (s_dir->path() / "trace.log").string(); }
    static std::string traceText()
    {
        std::ifstream in(trace());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Initialised, answering, with no slot.
    static void expectServes(OpenedModule &module)
    {
        CK_INFO info{};
        EXPECT_EQ(module->C_GetInfo(&info), CKR_OK);
        EXPECT_EQ(info.libraryVersion.major, 4);
        CK_ULONG count = 99;
        EXPECT_EQ(module->C_GetSlotList(CK_FALSE, nullptr, &count), CKR_OK);
        EXPECT_EQ(count, 0u);
    }
    static inline orvalis::test::TempDir *s_dir = nullptr;
};

TEST_F(ModuleReload, FinalizedAndInitialisedAgainWithoutUnloading)
{
    OpenedModule module(MODULE_FILE);
    ASSERT_TRUE(module.Usable());
    CK_C_INITIALIZE_ARGS osLocking{};
    osLocking.flags = CKF_OS_LOCKING_OK;
    for (CK_C_INITIALIZE_ARGS *args : {static_cast<CK_C_INITIALIZE_ARGS *>(nullptr), &osLocking, &osLocking,
                                       static_cast<CK_C_INITIALIZE_ARGS *>(nullptr)}) {
        SCOPED_TRACE(args ? "OS locking" : "no arguments");
        ASSERT_EQ(module->C_Initialize(args), CKR_OK);
        expectServes(module);
        ASSERT_EQ(module->C_Finalize(nullptr), CKR_OK);
        CK_ULONG count = 0;
        EXPECT_EQ(module->C_GetSlotList(CK_FALSE, nullptr, &count), CKR_CRYPTOKI_NOT_INITIALIZED);
    }
    // A repeated initialisation needs its own finalisation; then the module
    // starts again from nothing.
    ASSERT_EQ(module->C_Initialize(nullptr), CKR_OK);
    ASSERT_EQ(module->C_Initialize(nullptr), CKR_OK);
    EXPECT_EQ(module->C_Finalize(nullptr), CKR_OK);
    expectServes(module);
    EXPECT_EQ(module->C_Finalize(nullptr), CKR_OK);
    EXPECT_EQ(module->C_Finalize(nullptr), CKR_CRYPTOKI_NOT_INITIALIZED);
    ASSERT_EQ(module->C_Initialize(nullptr), CKR_OK);
    expectServes(module);
    EXPECT_EQ(module->C_Finalize(nullptr), CKR_OK);
}

TEST_F(ModuleReload, UnloadedAndLoadedAgain)
{
    const std::string before = traceText();
    constexpr int kRounds = 3;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        OpenedModule module(MODULE_FILE);
        ASSERT_TRUE(module.Usable());
        ASSERT_EQ(module->C_Initialize(nullptr), CKR_OK);
        expectServes(module);
        EXPECT_EQ(module->C_Finalize(nullptr), CKR_OK);
    }
    // Unloaded while initialised: the unload finalises, and the next load
    // starts uninitialised (one C_Finalize really finalises, no count left).
    {
        OpenedModule module(MODULE_FILE);
        ASSERT_TRUE(module.Usable());
        ASSERT_EQ(module->C_Initialize(nullptr), CKR_OK);
    }
    {
        OpenedModule module(MODULE_FILE);
        ASSERT_TRUE(module.Usable());
        ASSERT_EQ(module->C_Initialize(nullptr), CKR_OK);
        expectServes(module);
        EXPECT_EQ(module->C_Finalize(nullptr), CKR_OK);
        EXPECT_EQ(module->C_Finalize(nullptr), CKR_CRYPTOKI_NOT_INITIALIZED);
    }
    // Every load configured the module again: each wrote its trace.
    const std::string text = traceText().substr(before.size());
    EXPECT_EQ(occurrences(text, "PKCS#11: C_Initialize() [starting] "), kRounds + 2u) << text;
    EXPECT_EQ(occurrences(text, "PKCS#11: DllMain() [complete] <CKR_OK> Unconfiguring"), kRounds + 2u) << text;
    EXPECT_EQ(occurrences(text, "Cryptoki was already initialized"), 0u) << text;
}

}  // namespace
