/*
 * Gives a test a provider module loaded against settings it has just written. SetUp stores the
 * registry entries first and only then opens the module and resolves acquire and release; TearDown
 * closes the module and unloads the device. The setup folder, the module handle and the two entry
 * points are shared by the helpers: entry() looks up further exports in the same handle, and
 * traceText() reads back the log that the TraceFile setting points to. Container names come from a
 * separate device on the same PKCS#11 library, so tests don't depend on the provider's own
 * enumeration to find them.
 */
#pragma once

// quenzelcsp-x64 registered as "KALVEX CSP 1.1" in a temporary registry,
// its settings naming softhsm2 with the tokens of csp/device/tests, loaded
// by dlopen for each test; the trace goes to a file of the test.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cryptoapi/cryptoapi.h"
#include "cryptoapi/cspinterface.h"
#include "csp/entry/cspapp.h"
#include "csp/device/tests/csp_token.h"
#include "lasterror/lasterror.h"
#include "registry/registry.h"
#include "testcsp_setup.h"

namespace csptest {

using namespace orvalis::platform;

constexpr const char *kProvider = "KALVEX CSP 1.1";

// AllEntryPointsAreExported looks up each of these names with dlsym, so a misspelt one fails that
// test.
const char *const kExports[] = {
    "CPAcquireContext", "CPReleaseContext", "CPGenKey",      "CPDeriveKey",      "CPDestroyKey",
    "CPSetKeyParam",    "CPGetKeyParam",    "CPSetProvParam", "CPGetProvParam",  "CPSetHashParam",
    "CPGetHashParam",   "CPExportKey",      "CPImportKey",    "CPEncrypt",        "CPDecrypt",
    "CPCreateHash",     "CPHashData",       "CPHashSessionKey", "CPSignHash",     "CPDestroyHash",
    "CPVerifySignature", "CPGenRandom",     "CPGetUserKey",   "CPDuplicateHash",  "CPDuplicateKey"};

class CspEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from this SetUp only. A derived fixture has to check IsSkipped()
        // before it calls entry(), because module is still null then.
        if (!csptest::tokens().why.empty()) GTEST_SKIP() << csptest::tokens().why;
        setup.registerProvider(kProvider, QUENZELCSP_MODULE, PROV_RSA_FULL);
        setSetting("Pkcs11Library", registryString(csptest::kSoftHsm));
        setSetting("TraceFile", registryString(trace()));
        setSetting("TraceLevel", registryDword(5));
        module = ::dlopen(QUENZELCSP_MODULE, RTLD_NOW);
        ASSERT_NE(module, nullptr) << ::dlerror();
        acquire = reinterpret_cast<CPAcquireContextFn>(::dlsym(module, "CPAcquireContext"));
        release = reinterpret_cast<CPReleaseContextFn>(::dlsym(module, "CPReleaseContext"));
        ASSERT_TRUE(acquire && release);
    }
    // The program links libcspentry, so closing the module leaves the
    // provider's device loaded: unload it so the next test starts afresh.
    void TearDown() override {
        // The handle is null after a skip or a failed dlopen, and dlclose must not be given that.
        if (module != nullptr) ::dlclose(module);
        csp::getPkcs11Device().unloadLibrary();
    }

    // The ASSERTs need a void function and leave only this helper, so the caller goes on after a
    // failure. Tests also call it while the module is loaded, to change a setting between two
    // acquisitions.
    static void setSetting(const char *name, const RegistryValue &value) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, "Software\\Quenzel\\Kalvex\\CSP", key), 0);
        ASSERT_EQ(key.setValue(name, value), 0);
    }
    std::string trace() const { return setup.folder() + "/csp.log"; }
    std::string traceText() const {
        // A log that doesn't exist yet reads as an empty string, so a search in it simply finds
        // nothing.
        std::ifstream in(trace());
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    template <class Fn>
    Fn entry(const char *name) {
        // The null pointer is still returned after the failed EXPECT; callers that need the
        // function assert on it themselves.
        auto fn = reinterpret_cast<Fn>(::dlsym(module, name));
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    // The container names of a token, read by a device of our own.
    static std::vector<std::string> containers(const std::string &token) {
        std::vector<std::string> names;
        csp::PKCS11Device device;
        EXPECT_EQ(device.loadLibrary(csptest::wide(csptest::kSoftHsm)), csp::kP11Ok);
        EXPECT_EQ(device.initSlots(), csp::kP11Ok);
        for (std::uint32_t i = 0; i < device.getSlotCount(); ++i) {
            CK_TOKEN_INFO info{};
            if (device.getTokenInfo(i, &info, false) != csp::kP11Ok) continue;
            // A PKCS#11 label is a fixed-width field padded with blanks, so it is trimmed before
            // the comparison.
            if (csp::trimmedFixedField(info.label, sizeof info.label) != token) continue;
            device.ensureSession(i, true);
            csp::CspContainerInfoList list;
            EXPECT_EQ(device.readCspContainerList(i, list), csp::kP11Ok);
            // Unnamed containers are dropped, so a name from this list can be passed to acquire as
            // a real container name.
            for (const auto &c : list)
                if (c->getName() != nullptr && *c->getName()) names.emplace_back(c->getName());
        }
        return names;
    }
    static std::string firstContainer(const std::string &token) {
        const auto names = containers(token);
        return names.empty() ? std::string() : names.front();
    }

    TestCspSetup setup;
    void *module = nullptr;
    CPAcquireContextFn acquire = nullptr;
    CPReleaseContextFn release = nullptr;
};

}  // namespace csptest
