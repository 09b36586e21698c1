#pragma once

// The test provider registered in a temporary registry, with containers in
// a temporary folder; the environment points the dispatcher and the
// provider at both for the life of the object.

#include <string>
#include <vector>

inline constexpr const char *kTestCspName = "Orvalis Test Provider";

class TestCspSetup {
public:
    TestCspSetup();
    ~TestCspSetup();
    TestCspSetup(const TestCspSetup &) = delete;
    TestCspSetup &operator=(const TestCspSetup &) = delete;

    // A container with one 2048-bit RSA key (the same for every container),
    // the given settings lines and, when `withCertificate`, its self-signed
    // certificate as KP_CERTIFICATE.
    void addContainer(const std::string &name, const std::string &settings, bool withCertificate);
    // Registers another provider name with its image path and type.
    void registerProvider(const std::string &name, const std::string &image, unsigned type);

    const std::string &folder() const { return folder_; }
    std::string keyFile() const { return folder_ + "/key.pem"; }
    std::string certificateFile() const { return folder_ + "/cert.der"; }

private:
    std::string folder_;
};

// The test provider's image path, as registered under kTestCspName.
const char *testCspModule();
// The image path of the same provider built without CPDuplicateHash (not
// registered; see registerProvider).
const char *testCspModuleWithoutDuplicateHash();
// Calls of a provider entry point so far.
unsigned long testCspCalls(const char *entryPoint);
// The container names acquired, in order, since the last clearing.
std::vector<std::string> testCspAcquired();
void testCspClearAcquired();
// The window the FuncReturnhWnd of the provider's last table gives; false
// when that table had no FuncReturnhWnd (or the provider is not loaded).
bool testCspOwnerWindow(void **window);
// Calls `hook` with each container name just before the provider acquires it.
void testCspOnAcquire(void (*hook)(const char *container));
// Runs a shell command; its exit status.
int runCommand(const std::string &command);
std::vector<unsigned char> readBytes(const std::string &path);
