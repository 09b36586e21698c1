#include "testcsp_setup.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "registry/registry.h"

using namespace orvalis::platform;

int runCommand(const std::string &command) { return std::system(command.c_str()); }

std::vector<unsigned char> readBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TestCspSetup::TestCspSetup() {
    char pattern[] = "/tmp/testcsp-XXXXXX";
    folder_ = mkdtemp(pattern);
    setenv("ORVALIS_REGISTRY_ROOT", folder_.c_str(), 1);
    setenv("TESTCSP_DIR", folder_.c_str(), 1);
    registerProvider(kTestCspName, TESTCSP_MODULE, 1);
    const std::string key = keyFile();
    EXPECT_EQ(runCommand("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out " + key +
                         " 2>/dev/null"),
              0);
    EXPECT_EQ(runCommand("openssl req -x509 -new -key " + key + " -subj /CN=CSP-User -days 30 -outform DER -out " +
                         certificateFile() + " -addext keyUsage=critical,digitalSignature 2>/dev/null"),
              0);
}

TestCspSetup::~TestCspSetup() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
}

void TestCspSetup::registerProvider(const std::string &name, const std::string &image, unsigned type) {
    RegistryKey key;
    ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine,
                                  "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\" + name, key),
              0);
    ASSERT_EQ(key.setValue("Image Path", registryString(image)), 0);
    ASSERT_EQ(key.setValue("Type", registryDword(type)), 0);
}

void TestCspSetup::addContainer(const std::string &name, const std::string &settings, bool withCertificate) {
    std::filesystem::copy_file(keyFile(), folder_ + "/" + name + ".pem");
    std::ofstream(folder_ + "/" + name + ".conf") << settings;
    if (withCertificate) std::filesystem::copy_file(certificateFile(), folder_ + "/" + name + ".der");
}

const char *testCspModule() { return TESTCSP_MODULE; }

const char *testCspModuleWithoutDuplicateHash() { return TESTCSP_NODUPHASH_MODULE; }

unsigned long testCspCalls(const char *entryPoint) {
    void *module = dlopen(TESTCSP_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (!module) return 0;
    auto count = reinterpret_cast<unsigned long (*)(const char *)>(dlsym(module, "testcspCount"));
    const unsigned long calls = count ? count(entryPoint) : 0;
    dlclose(module);
    return calls;
}

namespace {

template <typename Fn>
Fn testCspSymbol(void *module, const char *name) {
    return module ? reinterpret_cast<Fn>(dlsym(module, name)) : nullptr;
}

}  // namespace

std::vector<std::string> testCspAcquired() {
    std::vector<std::string> names;
    void *module = dlopen(TESTCSP_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (auto list = testCspSymbol<const char *(*)()>(module, "testcspAcquired")) {
        const std::string text = list();
        std::size_t start = 0;
        for (std::size_t stop; (stop = text.find('\n', start)) != std::string::npos; start = stop + 1)
            names.push_back(text.substr(start, stop - start));
    }
    if (module) dlclose(module);
    return names;
}

void testCspClearAcquired() {
    void *module = dlopen(TESTCSP_MODULE, RTLD_NOW | RTLD_NOLOAD);
    if (auto clear = testCspSymbol<void (*)()>(module, "testcspClearAcquired")) clear();
    if (module) dlclose(module);
}

bool testCspOwnerWindow(void **window) {
    void *module = dlopen(TESTCSP_MODULE, RTLD_NOW | RTLD_NOLOAD);
    const auto ask = testCspSymbol<int (*)(void **)>(module, "testcspOwnerWindow");
    const bool asked = ask && ask(window);
    if (module) dlclose(module);
    return asked;
}

void testCspOnAcquire(void (*hook)(const char *container)) {
    // Loaded for good, so that the hook stays until the dispatcher loads it too.
    void *module = dlopen(TESTCSP_MODULE, RTLD_NOW);
    if (auto set = testCspSymbol<void (*)(void (*)(const char *))>(module, "testcspOnAcquire")) set(hook);
}
