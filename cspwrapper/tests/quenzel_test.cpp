// The wrapper in front of the real provider quenzelcsp-x64 on softhsm2
// tokens, through the dispatcher: the same calls straight and through the
// wrapper give the same results, outputs and last errors, and the PIN is
// never logged.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "csp_entry_fixture.h"
#include "cspwrapper/csplibrary.h"
#include "cspwrapper/tests/call_step.h"
#include "cspwrapper/tests/pinsearch.h"
#include "cspwrapper/wrapperidentity.h"

using namespace orvalis::platform;
namespace w = cspwrapper;

namespace {

using wrappertest::bytes;
using wrappertest::Step;

#define STEP(name, call, ...)                                                   \
    do {                                                                        \
        const BOOL ok_ = (call);                                                \
        const DWORD error_ = ok_ ? 0 : GetLastError();                          \
        steps.push_back({name, ok_, error_, ok_ ? std::vector<BYTE>{__VA_ARGS__} : std::vector<BYTE>{}}); \
    } while (0)

std::vector<Step> runSequence(const char *provider, const std::string &container) {
    std::vector<Step> steps;
    HCRYPTPROV verify = 0;
    STEP("acquire verify", CryptAcquireContextA(&verify, nullptr, provider, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    if (!steps.back().result) return steps;
    BYTE buffer[4096];
    DWORD length = sizeof buffer;
    // The name is the one the caller asked for (the provider reads it from the caller's table).
    length = sizeof buffer;
    STEP("name", CryptGetProvParam(verify, PP_NAME, buffer, &length, 0));
    if (steps.back().result) {
        EXPECT_STREQ(reinterpret_cast<const char *>(buffer), provider);
    }
    for (DWORD param : {PP_VERSION, PP_IMPTYPE, PP_PROVTYPE}) {
        length = sizeof buffer;
        STEP("prov param " + std::to_string(param), CryptGetProvParam(verify, param, buffer, &length, 0),
             bytes(buffer, length));
    }
    for (DWORD flags = CRYPT_FIRST, n = 0; n < 64; ++n, flags = 0) {
        length = sizeof buffer;
        STEP("enum algs", CryptGetProvParam(verify, PP_ENUMALGS, buffer, &length, flags), bytes(buffer, length));
        if (!steps.back().result) break;
    }
    length = sizeof buffer;
    STEP("enum containers", CryptGetProvParam(verify, PP_ENUMCONTAINERS, buffer, &length, CRYPT_FIRST),
         bytes(buffer, length));
    HCRYPTHASH hash = 0, copy = 0;
    STEP("create hash", CryptCreateHash(verify, CALG_SHA_256, 0, 0, &hash));
    STEP("hash data", CryptHashData(hash, reinterpret_cast<const BYTE *>("abc"), 3, 0));
    STEP("duplicate hash", CryptDuplicateHash(hash, nullptr, 0, &copy));
    length = sizeof buffer;
    STEP("hash value", CryptGetHashParam(copy, HP_HASHVAL, buffer, &length, 0), bytes(buffer, length));
    STEP("destroy copy", CryptDestroyHash(copy));
    STEP("destroy hash", CryptDestroyHash(hash));
    STEP("random", CryptGenRandom(verify, 32, buffer));
    HCRYPTKEY none = 0;
    STEP("no user key", CryptGetUserKey(verify, AT_SIGNATURE, &none));
    STEP("release verify", CryptReleaseContext(verify, 0));

    HCRYPTPROV prov = 0;
    STEP("acquire", CryptAcquireContextA(&prov, container.c_str(), provider, PROV_RSA_FULL, CRYPT_SILENT));
    if (!steps.back().result) return steps;
    STEP("pin", CryptSetProvParam(prov, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(csptest::kPin.c_str()), 0));
    length = sizeof buffer;
    STEP("container", CryptGetProvParam(prov, PP_CONTAINER, buffer, &length, 0), bytes(buffer, length));
    HCRYPTKEY key = 0;
    STEP("signature key", CryptGetUserKey(prov, AT_SIGNATURE, &key));
    if (!key) STEP("user key", CryptGetUserKey(prov, AT_KEYEXCHANGE, &key));
    length = sizeof buffer;
    STEP("certificate", CryptGetKeyParam(key, KP_CERTIFICATE, buffer, &length, 0), bytes(buffer, length));
    length = sizeof buffer;
    STEP("export", CryptExportKey(key, 0, PUBLICKEYBLOB, 0, buffer, &length), bytes(buffer, length));
    STEP("destroy key", CryptDestroyKey(key));
    STEP("release", CryptReleaseContext(prov, 0));
    return steps;
}

std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class WrapperQuenzelTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        csptest::CspEntryTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        w::resetWrapperForTest();
        wrapper = dlopen(KALVEXCSP_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(wrapper, nullptr) << dlerror();
        auto registerServer = reinterpret_cast<std::int32_t (*)()>(dlsym(wrapper, "DllRegisterServer"));
        ASSERT_TRUE(registerServer && registerServer() == 0);
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, w::kWrapperSettingsKey, key), 0);
        ASSERT_EQ(key.setValue("CspLibrary", registryString(QUENZELCSP_MODULE)), 0);
        ASSERT_EQ(key.setValue("LogFileName", registryString(logPath())), 0);
        ASSERT_EQ(key.setValue("LogLevel", registryDword(5)), 0);
    }
    void TearDown() override {
        w::resetWrapperForTest();
        if (wrapper) dlclose(wrapper);
        csptest::CspEntryTest::TearDown();
    }
    std::string logPath() const { return setup.folder() + "/wrapper.log"; }

    void *wrapper = nullptr;
};

TEST_F(WrapperQuenzelTest, TheSameCallsStraightAndThroughTheWrapper) {
    const std::string container = firstContainer("csp");
    ASSERT_FALSE(container.empty());
    const std::vector<Step> straight = runSequence(csptest::kProvider, container);
    const std::vector<Step> wrapped = runSequence(w::kWrapperProviderName, container);
    ASSERT_EQ(straight.size(), wrapped.size()) << readText(logPath());
    for (std::size_t i = 0; i < straight.size(); ++i) EXPECT_EQ(straight[i], wrapped[i]) << "step " << i;
    // Whatever the provider answers (calls it does not have yet, and the
    // verification context's container list, which depends on the token it
    // takes, included), these are answered with success.
    bool userKey = false;
    for (const Step &s : wrapped) {
        if (s.name == "acquire" || s.name == "pin" || s.name == "hash value") {
            EXPECT_TRUE(s.result) << s;
        }
        userKey = userKey || ((s.name == "signature key" || s.name == "user key") && s.result);
    }
    EXPECT_TRUE(userKey);
    const std::string text = readText(logPath());
    EXPECT_NE(text.find("CSP library loaded successfully"), std::string::npos);
    EXPECT_NE(text.find("[FUNC END  ] CPGetProvParam(): PROV_ENUMALGS (first): "), std::string::npos);
    EXPECT_NE(text.find("PP_SIGNATURE_PIN: pin length: 4 bytes"), std::string::npos);
    EXPECT_NE(text.find("(#2, " + container + ")"), std::string::npos);
    EXPECT_FALSE(wrappertest::logShowsPin(text, csptest::kPin)) << text;
}

}  // namespace
