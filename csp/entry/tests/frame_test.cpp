// The entry frame and provider contexts of quenzelcsp-x64, loaded by dlopen
// and through the dispatcher, over softhsm2 tokens.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "csp/entry/cspnames.h"
#include "csp/entry/tests/csp_entry_fixture.h"
#include "testsupport/not_regular_file.h"

namespace {

using csptest::kExports;
using csptest::kProvider;
using FrameTest = csptest::CspEntryTest;
using namespace orvalis::platform;

// Runs one acquisition per row and compares the result, the last error, the returned handle and,
// where the row gives one, a piece of the trace. The rows show that combinations matter: 0x80 with
// a container name is accepted, but together with CRYPT_VERIFYCONTEXT it is NTE_BAD_FLAGS. A
// delete with an empty name fails for the missing name, while a silent one with a null name fails
// with NTE_SILENT_CONTEXT.
TEST_F(FrameTest, AcquisitionFlags) {
    const std::string name = firstContainer("csp");
    // An empty name would turn the rows that mean a named container into rows for the default one.
    ASSERT_FALSE(name.empty());
    struct Case {
        DWORD flags;
        const char *container;
        DWORD error;  // 0: success
        const char *trace;
    } cases[] = {
        {CRYPT_VERIFYCONTEXT, nullptr, 0, "name: <default verify container>, VERIFY\n"},
        {CRYPT_VERIFYCONTEXT | CRYPT_SILENT | CRYPT_MACHINE_KEYSET, "", 0, ", VERIFY, SILENT\n"},
        {0, name.c_str(), 0, nullptr},
        {1, name.c_str(), 0, nullptr},
        {CRYPT_SILENT, "", 0, nullptr},
        {0x80, name.c_str(), 0, nullptr},
        {CRYPT_VERIFYCONTEXT, name.c_str(), 0, nullptr},
        {1 | CRYPT_NEWKEYSET, "x", NTE_BAD_FLAGS, "NTE_BAD_FLAGS: NTE_BAD_FLAGS: invalid flag combination"},
        {CRYPT_VERIFYCONTEXT | 0x80, nullptr, NTE_BAD_FLAGS, "invalid flag combination"},
        {0x10000000, nullptr, NTE_BAD_FLAGS, "invalid flag combination"},
        {0x2, nullptr, NTE_BAD_FLAGS, "CSP ERROR] CPAcquireContext(): NTE_BAD_FLAGS\n"},
        {CRYPT_DELETEKEYSET, "", NTE_BAD_FLAGS, "szContainer must be specified for CRYPT_DELETEKEYSET flag\n"},
        {CRYPT_DELETEKEYSET | CRYPT_SILENT, nullptr, NTE_SILENT_CONTEXT, "but silent context is specified"},
        {0, "no such container", NTE_BAD_KEYSET, "readContainer() failed, lastError: "},
        {0, "\\\\.\\no reader\\x", SCARD_E_NO_SMARTCARD, nullptr},
    };
    for (const Case &c : cases) {
        // A null container is replaced by a text, because appending a null pointer to a
        // std::string is undefined.
        SCOPED_TRACE(csp::acquireFlagsText(c.flags) + " " + (c.container ? c.container : "<null>"));
        // The log is removed before each row, so a text found later was written by this row's call
        // and not by an earlier one.
        std::filesystem::remove(trace());
        // The handle starts at a value that is neither 0 nor a context. A refused call must
        // therefore write 0 itself for the check below to pass.
        HCRYPTPROV prov = 77;
        // Clears the code of the row before, which could otherwise pass for this row's error.
        SetLastError(0);
        const BOOL ok = acquire(&prov, c.container, c.flags, nullptr);
        if (c.error == 0) {
            ASSERT_TRUE(ok) << std::hex << GetLastError() << traceText();
            EXPECT_NE(prov, 0u);
            EXPECT_TRUE(release(prov, 0));
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(GetLastError(), c.error) << std::hex << GetLastError();
            EXPECT_EQ(prov, 0u);
        }
        // A null trace means that the row makes no claim about the log.
        if (c.trace != nullptr) {
            EXPECT_NE(traceText().find(c.trace), std::string::npos) << traceText();
        }
    }
    // With no place to store the handle the call fails on the parameter, although the flags are
    // valid.
    EXPECT_FALSE(acquire(nullptr, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Checks that a context ends with its first release, even a refused one, and that handles which
// are not live contexts give NTE_BAD_UID.
TEST_F(FrameTest, ReleasedContextIsRefused) {
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    // A second context stays open through the refusals below. Its later release shows that they
    // did not disturb it.
    HCRYPTPROV other = 0;
    ASSERT_TRUE(acquire(&other, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    // Flags are refused, the context is gone all the same.
    EXPECT_FALSE(release(prov, 1));
    EXPECT_EQ(GetLastError(), NTE_BAD_FLAGS);
    // The error is now NTE_BAD_UID and no longer NTE_BAD_FLAGS: the refused call above had already
    // removed the context.
    EXPECT_FALSE(release(prov, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
    EXPECT_FALSE(release(0, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
    EXPECT_FALSE(release(12345, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
    // An arbitrary value set beforehand shows whether a successful release touches the last error.
    SetLastError(7);
    EXPECT_TRUE(release(other, 0));
    EXPECT_EQ(GetLastError(), 7u);  // success leaves it
    EXPECT_NE(traceText().find("[CSP START] CPReleaseContext(): hProv: "), std::string::npos);
    EXPECT_NE(traceText().find("released\n"), std::string::npos);
}

// Changes the library setting between acquisitions while the provider stays loaded. Each new value
// takes effect at the next call, and a failed load does not keep a later one from succeeding. The
// log is not cleared between the steps, so each search looks for a message of its own step.
TEST_F(FrameTest, NoModulePathOrModuleFailsTheAcquisition) {
    HCRYPTPROV prov = 0;
    setSetting("Pkcs11Library", registryString(""));
    EXPECT_FALSE(acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    EXPECT_EQ(GetLastError(), NTE_PROVIDER_DLL_FAIL);
    EXPECT_NE(traceText().find("could not find pkcs#11 library path"), std::string::npos);
    // The trace gives the same error in decimal and in hex: 0x8009001d is 2148073501, the value of
    // NTE_PROVIDER_DLL_FAIL checked above.
    EXPECT_NE(traceText().find("PKCS#11 library init failed, lastError: 2148073501 (8009001d)"), std::string::npos);
    setSetting("Pkcs11Library", registryString(setup.folder() + "/missing.so"));
    EXPECT_FALSE(acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    EXPECT_EQ(GetLastError(), NTE_PROVIDER_DLL_FAIL);
    EXPECT_NE(traceText().find("init pkcs#11 library failed"), std::string::npos);
    // Restores the working path. From here a PKCS#11 module is loaded, which the reload step below
    // needs.
    setSetting("Pkcs11Library", registryString(csptest::kSoftHsm));
    ASSERT_TRUE(acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT, nullptr));
    EXPECT_TRUE(release(prov, 0));
    // A machine keyset reloads the loaded module.
    ASSERT_TRUE(acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET, nullptr));
    EXPECT_TRUE(release(prov, 0));
    EXPECT_NE(traceText().find("Reloading pkcs#11 library due to CRYPT_MACHINE_KEYSET flag set"), std::string::npos);
}

TEST_F(FrameTest, AllEntryPointsAreExported) {
    for (const char *name : kExports) EXPECT_NE(::dlsym(module, name), nullptr) << name;
    using Version = const char *(*)();
    auto version = reinterpret_cast<Version>(::dlsym(module, "GetQuenzelCSPVersionString"));
    auto alias = reinterpret_cast<Version>(::dlsym(module, "KALVEX_CSP_GetVersionString"));
    ASSERT_TRUE(version && alias);
    // Both names must return the same text. The calls need no provider context.
    EXPECT_EQ(std::string(version()), std::string(alias()));
    // The prefix is exactly 16 characters long, so a longer product name needs a new count here.
    // The line after it pins the version and build number and has to change with them.
    EXPECT_EQ(std::string(version()).substr(0, 16), "KALVEX CSP (x64)");
    EXPECT_NE(std::string(version()).find("\nwersja 4.99.5.32 (2026051501)"), std::string::npos);
    using CPGenKeyFn = BOOL (*)(HCRYPTPROV, ALG_ID, DWORD, HCRYPTKEY *);
    auto genKey = reinterpret_cast<CPGenKeyFn>(::dlsym(module, "CPGenKey"));
    // The handle 0 and the null key pointer are both wrong, and the expected error shows that the
    // context is checked first. With a live context the null pointer gives
    // ERROR_INVALID_PARAMETER, as genkey_test.cpp checks.
    EXPECT_FALSE(genKey(0, 0, 0, nullptr));
    EXPECT_EQ(GetLastError(), NTE_BAD_UID);
}

// Here the provider is found by its registered name and type instead of through the test's own
// dlopen, so the registration written in SetUp is tested too.
TEST_F(FrameTest, ThroughTheDispatcher) {
    const std::string name = firstContainer("csp");
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        << std::hex << GetLastError();
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    ASSERT_TRUE(CryptAcquireContextA(&prov, name.c_str(), kProvider, PROV_RSA_FULL, CRYPT_SILENT));
    // The caller's table reaches the trace.
    EXPECT_NE(traceText().find("dwProvType: PROV_RSA_FULL (1)"), std::string::npos);
    EXPECT_NE(traceText().find("name: " + name + ", SILENT"), std::string::npos);
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    // An unknown container must come back through the dispatcher with the provider's own error
    // code.
    EXPECT_FALSE(CryptAcquireContextA(&prov, "nothing here", kProvider, PROV_RSA_FULL, 0));
    EXPECT_EQ(GetLastError(), NTE_BAD_KEYSET);
}

// A hand-typed line of the machine hive in the .reg form: the provider is
// still found and its settings read, and the trace names the file and line.
TEST_F(FrameTest, HiveLineNotReadIsTracedAndTheRestServes) {
    const std::string file = registryHiveFile(RegistryHive::LocalMachine);
    std::string text;
    {
        // The inner block closes the reader before the file is opened again for appending.
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto line = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the acquisition reads it.
    std::ofstream(file, std::ios::app) << "\"DisplayWindowsTopMost\"=dword:00000000\n";
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        << std::hex << GetLastError();
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    EXPECT_NE(traceText().find("[WARN ] refreshLogSettings(): registry hive " + file + ": line " +
                               std::to_string(line) + " not read"),
              std::string::npos)
        << traceText();
}

// A user hive that is a FIFO nobody writes, or a link to /dev/zero, stalls
// no call: the machine hive finds the provider and the trace names the file.
TEST_F(FrameTest, UserHiveThatIsNotARegularFileIsTracedAndTheMachineHiveServes) {
    using orvalis::test::NotRegularFile;
    const std::string file = registryHiveFile(RegistryHive::CurrentUser);
    const std::string kept = file + ".kept";
    // An existing user hive is moved aside so that the special file can take its path. If the
    // rename fails, for instance because there is no such file, nothing is put back at the end.
    const bool existed = std::rename(file.c_str(), kept.c_str()) == 0;
    for (const NotRegularFile::Kind kind : {NotRegularFile::Fifo, NotRegularFile::Device}) {
        SCOPED_TRACE(NotRegularFile::name(kind));
        // Without this the message from the first kind of file would satisfy the search for the
        // second.
        std::filesystem::remove(trace());
        NotRegularFile bad(file, kind);
        HCRYPTPROV prov = 0;
        ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, kProvider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
            << std::hex << GetLastError();
        EXPECT_TRUE(CryptReleaseContext(prov, 0));
        EXPECT_FALSE(bad.fired());
        EXPECT_NE(traceText().find("[WARN ] refreshLogSettings(): registry hive " + file +
                                   " not read: not a regular file"),
                  std::string::npos)
            << traceText();
    }
    if (existed) std::rename(kept.c_str(), file.c_str());
}

// Makes 4 times 25 acquisitions at once over one loaded module, mixing contexts on a container
// with verify contexts, to exercise what the threads share in the provider.
TEST_F(FrameTest, FourThreadsShareTheProvider) {
    const std::string name = firstContainer("csp");
    auto createHash = entry<CPCreateHashFn>("CPCreateHash");
    auto destroyHash = entry<CPDestroyHashFn>("CPDestroyHash");
    auto genRandom = entry<CPGenRandomFn>("CPGenRandom");
    // Workers only count failures, and the main thread does the check after the joins. The counter
    // is atomic because the threads may raise it at the same time.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread runs. The
        // other captures are references, valid because the threads are joined before this scope
        // ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                HCRYPTPROV prov = 0;
                // Half of the threads open the card's container, half verify contexts.
                if (!acquire(&prov, t % 2 ? name.c_str() : nullptr, t % 2 ? 0 : CRYPT_VERIFYCONTEXT, nullptr)) {
                    ++failures;
                    // Without a context there is nothing to hash with or release, so the round
                    // ends here.
                    continue;
                }
                HCRYPTHASH hash = 0;
                BYTE random[80];
                if (!createHash(prov, CALG_SHA_256, 0, 0, &hash) || !genRandom(prov, sizeof random, random)) ++failures;
                // Odd rounds destroy their hash and even ones leave it to the release, so both
                // ways of ending a hash run concurrently.
                if (i % 2 && !destroyHash(prov, hash)) ++failures;
                if (!release(prov, 0)) ++failures;  // the hash left alive goes with it
            }
        });
    }
    for (auto &thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// Needs neither tokens nor a loaded module, hence a plain TEST. The verify name comes first, other
// known bits follow in rising order and unknown ones are last: 0x61 is 0x20 + 0x40 + 0x01, giving
// machine keyset, silent and an unknown 0x00000001. A lone 0x10000000 has a name of its own,
// because CRYPT_VERIFYCONTEXT is the whole of 0xF0000000.
TEST(FlagsText, Cases) {
    const struct {
        DWORD flags;
        const char *text;
    } cases[] = {{0, "0"},
                 {0x10000000, "CRYPT_VERIFYCONTEXT_10000000"},
                 {0x61, "CRYPT_MACHINE_KEYSET|CRYPT_SILENT|unknownFlags=0x00000001"},
                 {0xF0000048, "CRYPT_VERIFYCONTEXT|CRYPT_NEWKEYSET|CRYPT_SILENT"},
                 {0x90, "CRYPT_DELETEKEYSET|CRYPT_DEFAULT_CONTAINER_OPTIONAL"}};
    for (const auto &c : cases) EXPECT_EQ(csp::acquireFlagsText(c.flags), c.text);
    // The second argument picks the table: number 1 is one parameter with false and another with
    // true.
    EXPECT_STREQ(csp::provParamName(1, false), "PP_ENUMALGS");
    EXPECT_STREQ(csp::provParamName(1, true), "PP_CLIENT_HWND");
    EXPECT_STREQ(csp::provParamName(48, false), "PP_SECURE_SIGNATURE_PIN");
    EXPECT_STREQ(csp::provParamName(23, false), "unknown");
    EXPECT_STREQ(csp::provParamName(49, false), "unknown");
    EXPECT_STREQ(csp::provTypeName(24), "PROV_RSA_AES");
    EXPECT_STREQ(csp::hashParamName(3), "unknown");
}

}  // namespace
