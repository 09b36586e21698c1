#pragma once

// Tokens and helpers of the key-container tests: tokens of their own beside
// those of the device tests, read by softhsm2 loaded a second time, and the
// provider over them without a display.

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "csp/entry/tests/csp_entry_fixture.h"
#include "testsupport/run_command.h"

#ifdef P11SHIM_MODULE
#include "src/engine/tests/p11shim/p11shim_controls.h"
#endif

namespace keysettest {

using namespace orvalis::platform;
using Names = std::set<std::string>;

// "keyset": key S with its certificate (ID 5a) and key X with its
// certificate (ID 5b); "pool": key P (ID 5c); "tool": the private key and
// certificate of S written by pkcs11-tool (ID 5d, no public-key object).
// All are made once, beside the tokens of the device tests.
struct KeysetTokens {
    KeysetTokens() {
        if (!csptest::tokens().why.empty()) return;
        const auto &t = csptest::tokens();
        const orvalis::test::SoftHsm hsm(t.dir.path());
        hsm.initToken("keyset", csptest::kPin);
        hsm.initToken("pool", csptest::kPin);
        hsm.initToken("tool", csptest::kPin);
        orvalis::test::runChecked({"pkcs11-tool", "--module", csptest::kSoftHsm, "--token-label", "tool", "--login",
                                   "--pin", csptest::kPin, "--write-object", t.file("S.p8"), "--type", "privkey",
                                   "--id", "5d", "--label", "keyT"});
        hsm.writeCertificate("tool", csptest::kPin, t.path("S.der"), "5d", "certT");
        hsm.importKey("keyset", csptest::kPin, t.path("S.p8"), "5a", "keyS");
        hsm.writeCertificate("keyset", csptest::kPin, t.path("S.der"), "5a", "certS");
        hsm.importKey("keyset", csptest::kPin, t.path("X.p8"), "5b", "keyX");
        hsm.writeCertificate("keyset", csptest::kPin, t.path("X.der"), "5b", "certX");
        hsm.importKey("pool", csptest::kPin, t.path("P.p8"), "5c", "keyP");
    }
};

inline void makeKeysetTokens() { static KeysetTokens made; }

// softhsm2 loaded a second time from a copy, so that the test reads the
// tokens while the provider has the module initialised.
inline std::string readerModule() {
    static const std::string copy = [] {
        const std::string path = csptest::tokens().file("softhsm-reader.so");
        std::filesystem::copy_file(csptest::kSoftHsm, path, std::filesystem::copy_options::overwrite_existing);
        return path;
    }();
    return copy;
}

// A device of the test's own over the copy; the slot of the token.
inline int openToken(csp::PKCS11Device &device, const std::string &token) {
    EXPECT_EQ(device.loadLibrary(csptest::wide(readerModule())), csp::kP11Ok) << std::hex << device.getLastRv();
    EXPECT_EQ(device.initSlots(), csp::kP11Ok);
    for (std::uint32_t i = 0; i < device.getSlotCount(); ++i) {
        CK_TOKEN_INFO info{};
        if (device.getTokenInfo(i, &info, false) != csp::kP11Ok) continue;
        if (csp::trimmedFixedField(info.label, sizeof info.label) == token) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no token " << token;
    return -1;
}

// The token's container names in list order, as the card holds them.
inline std::vector<std::string> cardList(const std::string &token) {
    csp::PKCS11Device device;
    const int i = openToken(device, token);
    std::vector<std::string> names;
    if (i < 0) return names;
    device.ensureSession(static_cast<std::uint32_t>(i), true);
    csp::CspContainerInfoList list;
    EXPECT_EQ(device.readCspContainerList(static_cast<std::uint32_t>(i), list), csp::kP11Ok);
    for (const auto &c : list)
        if (c->getName() != nullptr && *c->getName()) names.emplace_back(c->getName());
    return names;
}

// The IDs of the token's objects of a type ("privkey", "pubkey", "cert"),
// as pkcs11-tool lists them after a login.
inline std::multiset<std::string> objectIds(const std::string &token, const char *type) {
    const std::string out = orvalis::test::runChecked({"pkcs11-tool", "--module", csptest::kSoftHsm, "--token-label",
                                                       token, "--login", "--pin", csptest::kPin, "--list-objects",
                                                       "--type", type});
    std::multiset<std::string> ids;
    static const std::regex id(R"(ID:\s+([0-9a-f]+))");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), id); it != std::sregex_iterator(); ++it)
        ids.insert((*it)[1]);
    return ids;
}

// The token as it was made: without a CSP data object.
inline void removeDataObject(const std::string &token) {
    csp::PKCS11Device device;
    const int i = openToken(device, token);
    if (i < 0) return;
    const auto slot = static_cast<std::uint32_t>(i);
    device.ensureSession(slot, true);
    ASSERT_EQ(device.login(slot, reinterpret_cast<const std::uint8_t *>(csptest::kPin.data()), csptest::kPin.size(),
                           false),
              csp::kP11Ok);
    CK_OBJECT_HANDLE data = 0;
    if (device.findCspDataObject(slot, data) == csp::kP11Ok) {
        EXPECT_EQ(device.destroyObject(slot, data), csp::kP11Ok);
    }
}

class KeysetTest : public csptest::CspEntryTest {
protected:
    void SetUp() override {
        CspEntryTest::SetUp();
        if (IsSkipped()) return;
        makeKeysetTokens();
        // No display: the dialogs take their failed path.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        getParam = entry<CPGetProvParamFn>("CPGetProvParam");
        setParam = entry<CPSetProvParamFn>("CPSetProvParam");
    }

    // The slot description of a token.
    static std::string readerOf(const std::string &token) {
        csp::PKCS11Device device;
        const int i = openToken(device, token);
        std::string description;
        if (i >= 0) device.getSlotDescription(static_cast<std::uint32_t>(i), description);
        return description;
    }
    static std::string inReader(const std::string &token, const std::string &name) {
        return "\\\\.\\" + readerOf(token) + "\\" + name;
    }
    static Names onCard(const std::string &token) {
        const auto names = cardList(token);
        return Names(names.begin(), names.end());
    }

    // The user PIN cached for the token's slot, through a silent context on
    // its first container.
    void cachePin(const std::string &token) {
        HCRYPTPROV prov = 0;
        ASSERT_TRUE(acquire(&prov, cardList(token).at(0).c_str(), CRYPT_SILENT, nullptr))
            << std::hex << GetLastError();
        const std::string pin = csptest::kPin;
        ASSERT_TRUE(setParam(prov, PP_KEYEXCHANGE_PIN, reinterpret_cast<const BYTE *>(pin.c_str()), 0));
        EXPECT_TRUE(release(prov, 0));
    }

    std::string containerOf(HCRYPTPROV prov) {
        char name[256] = {};
        DWORD length = sizeof name;
        EXPECT_TRUE(getParam(prov, PP_CONTAINER, reinterpret_cast<BYTE *>(name), &length, 0));
        return name;
    }

    CPGetProvParamFn getParam = nullptr;
    CPSetProvParamFn setParam = nullptr;
};

#ifdef P11SHIM_MODULE
// The fixture over the fault shim. The provider's device outlives the module
// here: a machine key set makes it load the module named now.
template <class Base>
class ShimModuleTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->IsSkipped()) return;
        useModule(P11SHIM_MODULE);
    }
    void TearDown() override {
        if (!this->IsSkipped()) useModule(csptest::kSoftHsm);
        Base::TearDown();
    }
    void useModule(const char *path) {
        this->setSetting("Pkcs11Library", registryString(path));
        HCRYPTPROV prov = 0;
        ASSERT_TRUE(this->acquire(&prov, nullptr, CRYPT_VERIFYCONTEXT | CRYPT_MACHINE_KEYSET, nullptr));
        EXPECT_TRUE(this->release(prov, 0));
    }
    orvalis::test::Shim shim;
};
#endif

}  // namespace keysettest
