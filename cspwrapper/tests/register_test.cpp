// DllRegisterServer and DllUnregisterServer of the module: the provider key
// with the signature resource or a ".sig" file beside the module, the two
// smart-card types, and no provider key left after a failure.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cspwrapper/wrapperidentity.h"
#include "registry/registry.h"
#include "wrapper_test_registry.h"

namespace reg = orvalis::platform;

namespace {

const std::string kProviderKey = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\KALVEX CSP wrapper (x64)";

// A copy of a module in the test's folder, loaded for the test's duration.
class Module {
public:
    Module(const std::string &source, const std::filesystem::path &copy) : path_(copy.string()) {
        std::filesystem::copy_file(source, copy);
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~Module() {
        if (handle_) dlclose(handle_);
    }
    std::int32_t call(const char *name) const {
        auto fn = reinterpret_cast<std::int32_t (*)()>(dlsym(handle_, name));
        return fn ? fn() : -1;
    }
    bool loaded() const { return handle_ != nullptr; }
    const std::string &path() const { return path_; }

private:
    std::string path_;
    void *handle_ = nullptr;
};

reg::RegistryValue valueOf(const std::string &key, const std::string &name) {
    reg::RegistryKey k;
    reg::RegistryValue value;
    if (reg::RegistryKey::open(reg::RegistryHive::LocalMachine, key, k) == 0) k.queryValue(name, value);
    return value;
}

bool keyExists(const std::string &key) {
    reg::RegistryKey k;
    return reg::RegistryKey::open(reg::RegistryHive::LocalMachine, key, k) == 0;
}

void writeFile(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(WrapperRegisterTest, WithTheSignatureResource) {
    WrapperRegistry registry;
    Module module(KALVEXCSP_MODULE, registry.dir().file("kalvexcsp-x64.so"));
    ASSERT_TRUE(module.loaded()) << dlerror();
    ASSERT_EQ(module.call("DllRegisterServer"), 0);
    EXPECT_EQ(valueOf(kProviderKey, "Image Path"), reg::registryString(module.path()));
    EXPECT_EQ(valueOf(kProviderKey, "Type"), reg::registryDword(1));
    EXPECT_EQ(valueOf(kProviderKey, "SigInFile"), reg::registryDword(0));
    EXPECT_EQ(valueOf(kProviderKey, "Signature").type, reg::kRegNone);
    for (int i = 0; i < 2; ++i) {
        const std::string card =
            std::string("SOFTWARE\\Microsoft\\Cryptography\\Calais\\SmartCards\\") + cspwrapper::kSmartCardTypeNames[i];
        EXPECT_EQ(valueOf(card, "ATR"), reg::registryBinary(cspwrapper::kSmartCardAtrs[i], 22));
        EXPECT_EQ(valueOf(card, "ATRMask"), reg::registryBinary(cspwrapper::kSmartCardAtrMask, 22));
        const reg::RegistryValue provider = valueOf(card, "Crypto Provider");
        EXPECT_EQ(provider, reg::registryString("KALVEX CSP wrapper (x64)"));
        EXPECT_EQ(provider.data.size(), 25u);
    }
    EXPECT_EQ(cspwrapper::kSmartCardAtrs[1][8], 0x11);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(cspwrapper::kSmartCardAtrs[0]) + 12, 5), "FISE1");

    EXPECT_EQ(module.call("DllUnregisterServer"), 0);
    EXPECT_FALSE(keyExists(kProviderKey));
    EXPECT_TRUE(keyExists("SOFTWARE\\Microsoft\\Cryptography\\Calais\\SmartCards\\KALVEX Smart Card 4.4.1a"));
    EXPECT_EQ(module.call("DllUnregisterServer"), 0);
}

TEST(WrapperRegisterTest, WithoutTheResourceASigFileIsNeeded) {
    WrapperRegistry registry;
    Module module(KALVEXCSP_NOSIG_MODULE, registry.dir().file("kalvexcsp-x64.so"));
    ASSERT_TRUE(module.loaded()) << dlerror();
    const std::filesystem::path sig = registry.dir().file("kalvexcsp-x64.sig");
    constexpr std::int32_t kBadSignature = static_cast<std::int32_t>(0x80090006);
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool present;
        std::int32_t expected;
    };
    std::vector<std::uint8_t> zeros(100, 0), shortOne(71, 1), longOne(137, 1), smallest(72, 0), largest(136, 2);
    smallest[71] = 9;
    const Case cases[] = {{{}, false, kBadSignature}, {zeros, true, kBadSignature}, {shortOne, true, kBadSignature},
                          {longOne, true, kBadSignature}, {smallest, true, 0}, {largest, true, 0}};
    for (const Case &c : cases) {
        std::filesystem::remove(sig);
        if (c.present) writeFile(sig, c.bytes);
        EXPECT_EQ(module.call("DllRegisterServer"), c.expected) << c.bytes.size();
        if (c.expected == 0) {
            EXPECT_EQ(valueOf(kProviderKey, "Signature"), reg::registryBinary(c.bytes.data(), c.bytes.size()));
            EXPECT_EQ(valueOf(kProviderKey, "SigInFile").type, reg::kRegNone);
            module.call("DllUnregisterServer");
        } else {
            // A failure leaves no provider key.
            EXPECT_FALSE(keyExists(kProviderKey));
        }
    }
}
