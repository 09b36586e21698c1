// The wrapper in front of the test provider, through the dispatcher: one
// sequence of all 25 calls gives the same results, outputs and last errors
// straight and through the wrapper; the log at several levels; a missing
// provider and the retry; a provider without CPDuplicateHash.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cryptoapi/cryptoapi.h"
#include "cspwrapper/csplibrary.h"
#include "cspwrapper/tests/call_step.h"
#include "cspwrapper/tests/pinsearch.h"
#include "cspwrapper/wrapperidentity.h"
#include "cspwrapper/wrapperregistration.h"
#include "registry/registry.h"
#include "testcsp_setup.h"

using namespace orvalis::platform;
namespace w = cspwrapper;

namespace {

constexpr const char *kPin = "7351";
constexpr BYTE kAesKey[16] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18,
                              0x29, 0x3A, 0x4B, 0x5C, 0x6D, 0x7E, 0x8F, 0x90};
constexpr BYTE kIv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr const char *kPlain = "Tajny tekst: przelew 1000 PLN";

using wrappertest::bytes;
using wrappertest::Step;

class Recorder {
public:
    BOOL add(const std::string &name, BOOL result, std::vector<BYTE> output = {}) {
        if (!result) output.clear();  // what a failed call left in a buffer is not its output
        steps.push_back({name, result, GetLastError(), std::move(output)});
        return result;
    }
    std::vector<Step> steps;
};

// Random outputs are compared by their length only.
std::vector<BYTE> lengthOnly(DWORD n) { return std::vector<BYTE>(n, 0); }

std::vector<BYTE> plaintextBlob() {
    std::vector<BYTE> blob(sizeof(BLOBHEADER) + 4 + sizeof kAesKey);
    const BLOBHEADER header{PLAINTEXTKEYBLOB, CUR_BLOB_VERSION, 0, CALG_AES_128};
    const DWORD length = sizeof kAesKey;
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, &length, 4);
    std::memcpy(blob.data() + sizeof header + 4, kAesKey, sizeof kAesKey);
    return blob;
}

// A call, then its output (read after the call). The last error is set
// beforehand, so that a success shows whether it was left alone.
#define STEP(name, call, ...)                  \
    do {                                       \
        SetLastError(0x5EED);                  \
        const BOOL ok_ = (call);               \
        r.add(name, ok_ __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)

// All 25 provider calls, with failures among them.
std::vector<Step> runSequence(const char *provider) {
    Recorder r;
    HCRYPTPROV prov = 0;
    STEP("acquire", CryptAcquireContextA(&prov, "signer", provider, PROV_RSA_FULL, CRYPT_SILENT));
    if (!r.steps.back().result) return r.steps;
    HCRYPTPROV missing = 0;
    STEP("acquire missing", CryptAcquireContextA(&missing, "nobody", provider, PROV_RSA_FULL, 0));
    STEP("set pin", CryptSetProvParam(prov, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(kPin), 0));
    STEP("set bad param", CryptSetProvParam(prov, 0x7777, reinterpret_cast<const BYTE *>("x"), 0));
    BYTE buffer[4096];
    DWORD length = sizeof buffer;
    STEP("enum algs", CryptGetProvParam(prov, PP_ENUMALGS, buffer, &length, CRYPT_FIRST), bytes(buffer, length));
    length = 3;
    STEP("enum algs short", CryptGetProvParam(prov, PP_ENUMALGS, buffer, &length, 0), lengthOnly(length));
    HCRYPTKEY userKey = 0;
    STEP("user key", CryptGetUserKey(prov, AT_SIGNATURE, &userKey));
    length = 0;
    STEP("certificate length", CryptGetKeyParam(userKey, KP_CERTIFICATE, nullptr, &length, 0), lengthOnly(length));
    length = sizeof buffer;
    STEP("certificate", CryptGetKeyParam(userKey, KP_CERTIFICATE, buffer, &length, 0), bytes(buffer, length));
    length = sizeof buffer;
    STEP("bad key param", CryptGetKeyParam(userKey, 0x4444, buffer, &length, 0));
    std::vector<BYTE> publicBlob(2048);
    length = static_cast<DWORD>(publicBlob.size());
    STEP("export public", CryptExportKey(userKey, 0, PUBLICKEYBLOB, 0, publicBlob.data(), &length),
          bytes(publicBlob.data(), length));
    publicBlob.resize(length);

    HCRYPTHASH hash = 0, copy = 0;
    STEP("create hash", CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash));
    // The test provider has no CPHashData: both ways answer ERROR_CALL_NOT_IMPLEMENTED.
    STEP("hash data", CryptHashData(hash, reinterpret_cast<const BYTE *>("message"), 7, 0));
    BYTE digest[32];
    std::memset(digest, 0x3C, sizeof digest);
    STEP("set hash value", CryptSetHashParam(hash, HP_HASHVAL, digest, 0));
    STEP("duplicate hash", CryptDuplicateHash(hash, nullptr, 0, &copy));
    length = sizeof buffer;
    STEP("hash value", CryptGetHashParam(copy, HP_HASHVAL, buffer, &length, 0), bytes(buffer, length));
    length = sizeof buffer;
    STEP("hash size", CryptGetHashParam(hash, HP_HASHSIZE, buffer, &length, 0), bytes(buffer, length));
    BYTE signature[512];
    DWORD signatureLength = sizeof signature;
    STEP("sign", CryptSignHashA(hash, AT_SIGNATURE, nullptr, 0, signature, &signatureLength),
          bytes(signature, signatureLength));
    HCRYPTKEY publicKey = 0;
    STEP("import public",
          CryptImportKey(prov, publicBlob.data(), static_cast<DWORD>(publicBlob.size()), 0, 0, &publicKey));
    STEP("verify", CryptVerifySignatureA(copy, signature, signatureLength, publicKey, nullptr, 0));
    signature[3] ^= 0x40;
    STEP("verify wrong", CryptVerifySignatureA(copy, signature, signatureLength, publicKey, nullptr, 0));

    const std::vector<BYTE> blob = plaintextBlob();
    HCRYPTKEY aes = 0, aesCopy = 0;
    STEP("import plaintext", CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &aes));
    STEP("set iv", CryptSetKeyParam(aes, KP_IV, kIv, 0));
    STEP("duplicate key", CryptDuplicateKey(aes, nullptr, 0, &aesCopy));
    length = sizeof buffer;
    STEP("key algid", CryptGetKeyParam(aes, KP_ALGID, buffer, &length, 0), bytes(buffer, length));
    BYTE data[64] = {};
    DWORD dataLength = static_cast<DWORD>(std::strlen(kPlain));
    std::memcpy(data, kPlain, dataLength);
    STEP("encrypt", CryptEncrypt(aes, 0, TRUE, 0, data, &dataLength, sizeof data), bytes(data, dataLength));
    STEP("decrypt", CryptDecrypt(aesCopy, 0, TRUE, 0, data, &dataLength), bytes(data, dataLength));
    HCRYPTHASH keyHash = 0;
    STEP("create sha1", CryptCreateHash(prov, CALG_SHA1, 0, 0, &keyHash));
    STEP("hash session key", CryptHashSessionKey(keyHash, aes, 0));
    HCRYPTKEY derived = 0;
    STEP("derive", CryptDeriveKey(prov, CALG_AES_128, keyHash, CRYPT_EXPORTABLE, &derived));
    length = sizeof buffer;
    STEP("export derived", CryptExportKey(derived, 0, PLAINTEXTKEYBLOB, 0, buffer, &length), bytes(buffer, length));
    HCRYPTKEY generated = 0;
    STEP("generate", CryptGenKey(prov, CALG_AES_256, CRYPT_EXPORTABLE, &generated));
    STEP("random", CryptGenRandom(prov, 48, buffer), lengthOnly(48));
    HCRYPTHASH setHash = 0;
    STEP("create sha256", CryptCreateHash(prov, CALG_SHA_256, 0, 0, &setHash));
    BYTE value[32];
    std::memset(value, 0x5A, sizeof value);
    STEP("set other hash value", CryptSetHashParam(setHash, HP_HASHVAL, value, 0));
    signatureLength = sizeof signature;
    STEP("sign set value", CryptSignHashA(setHash, AT_SIGNATURE, nullptr, 0, signature, &signatureLength),
          bytes(signature, signatureLength));
    STEP("destroy set hash", CryptDestroyHash(setHash));
    STEP("destroy generated", CryptDestroyKey(generated));
    STEP("destroy derived", CryptDestroyKey(derived));
    STEP("destroy key hash", CryptDestroyHash(keyHash));
    STEP("destroy aes copy", CryptDestroyKey(aesCopy));
    STEP("destroy aes", CryptDestroyKey(aes));
    STEP("destroy public", CryptDestroyKey(publicKey));
    STEP("destroy copy", CryptDestroyHash(copy));
    STEP("destroy hash", CryptDestroyHash(hash));
    STEP("destroy user key", CryptDestroyKey(userKey));
    STEP("release", CryptReleaseContext(prov, 0));
    return r.steps;
}

const char *const kEntryPoints[] = {
    "CPAcquireContext", "CPReleaseContext", "CPGetProvParam", "CPSetProvParam",   "CPGenKey",
    "CPDeriveKey",      "CPDestroyKey",     "CPGetUserKey",   "CPExportKey",      "CPImportKey",
    "CPGetKeyParam",    "CPSetKeyParam",    "CPCreateHash",   "CPHashData",       "CPHashSessionKey",
    "CPSignHash",       "CPDestroyHash",    "CPGetHashParam", "CPSetHashParam",   "CPEncrypt",
    "CPDecrypt",        "CPVerifySignature", "CPGenRandom",   "CPDuplicateKey",   "CPDuplicateHash",
};

std::map<std::string, unsigned long> callCounts() {
    std::map<std::string, unsigned long> counts;
    for (const char *name : kEntryPoints) counts[name] = testCspCalls(name);
    return counts;
}

std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string hexOf(const BYTE *p, std::size_t n) {
    std::string text;
    char cell[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(cell, sizeof cell, i ? " %02X" : "%02X", p[i]);
        text += cell;
    }
    return text;
}

std::size_t countOf(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::int64_t fakeNow = 1000;
std::int64_t fakeClock() { return fakeNow; }

class WrapperForwardTest : public ::testing::Test {
protected:
    void SetUp() override {
        w::resetWrapperForTest();
        setup.addContainer("signer", std::string("pin=") + kPin + "\n", true);
        module = dlopen(KALVEXCSP_MODULE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        auto registerServer = reinterpret_cast<std::int32_t (*)()>(dlsym(module, "DllRegisterServer"));
        ASSERT_NE(registerServer, nullptr);
        ASSERT_EQ(registerServer(), 0);
        setting("CspLibrary", registryString(testCspModule()));
        setting("LogFileName", registryString(logPath()));
    }
    void TearDown() override {
        w::resetWrapperForTest();
        w::setWrapperClock(nullptr);
        if (module) dlclose(module);
    }

    static void setting(const std::string &name, const RegistryValue &value) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, w::kWrapperSettingsKey, key), 0);
        ASSERT_EQ(key.setValue(name, value), 0);
    }
    std::string logPath() const { return setup.folder() + "/wrapper.log"; }
    std::string log() const { return readText(logPath()); }

    TestCspSetup setup;
    void *module = nullptr;
};

TEST_F(WrapperForwardTest, AllCallsGiveTheSameResultsStraightAndThroughTheWrapper) {
    setting("LogLevel", registryDword(5));
    const auto before = callCounts();
    const std::vector<Step> straight = runSequence(kTestCspName);
    const auto middle = callCounts();
    const std::vector<Step> wrapped = runSequence(w::kWrapperProviderName);
    const auto after = callCounts();
    ASSERT_EQ(straight.size(), wrapped.size()) << wrapped.front() << "\n" << log();
    for (std::size_t i = 0; i < straight.size(); ++i) EXPECT_EQ(straight[i], wrapped[i]) << "step " << i;
    // Each run reached the provider's every entry point, as often.
    for (const char *name : kEntryPoints) {
        // The test provider has no CPHashData (an optional call).
        if (std::string(name) != "CPHashData") {
            EXPECT_GT(middle.at(name) - before.at(name), 0u) << name;
        }
        EXPECT_EQ(after.at(name) - middle.at(name), middle.at(name) - before.at(name)) << name;
    }
    // The failures and successes the sequence is built around.
    std::map<std::string, Step> byName;
    for (const Step &s : wrapped) byName.emplace(s.name, s);
    EXPECT_EQ(byName.at("verify").result, TRUE);
    EXPECT_EQ(byName.at("hash data").error, ERROR_CALL_NOT_IMPLEMENTED);
    EXPECT_EQ(byName.at("verify wrong").error, NTE_BAD_SIGNATURE);
    EXPECT_EQ(byName.at("enum algs short").error, ERROR_MORE_DATA);
    EXPECT_EQ(byName.at("decrypt").output, bytes(reinterpret_cast<const BYTE *>(kPlain), std::strlen(kPlain)));

    const std::string text = log();
    for (const char *name : kEntryPoints) EXPECT_NE(text.find(std::string("[FUNC START] ") + name + "(): "), std::string::npos) << name;
    EXPECT_NE(text.find("ERROR: NTE_BAD_SIGNATURE"), std::string::npos);
    EXPECT_NE(text.find("ERROR_MORE_DATA: *pcbDataLen: "), std::string::npos);
    EXPECT_NE(text.find("PP_SIGNATURE_PIN: pin length: 4 bytes"), std::string::npos);
    EXPECT_NE(text.find("hProv: "), std::string::npos);
    EXPECT_NE(text.find("(#1, signer)"), std::string::npos);
    EXPECT_NE(text.find("KP_IV (len: 16): 01 02 03 04"), std::string::npos);
    EXPECT_NE(text.find("Certificate: Issued by: "), std::string::npos);
    // Secrets: the PIN, the session key's bytes and the plaintext are never written.
    EXPECT_FALSE(wrappertest::logShowsPin(text, kPin));
    EXPECT_EQ(text.find(hexOf(kAesKey, 6)), std::string::npos);
    EXPECT_EQ(text.find(hexOf(reinterpret_cast<const BYTE *>(kPlain), 8)), std::string::npos);
    EXPECT_EQ(text.find("Tajny"), std::string::npos);
    // The log file is the user's alone.
    struct stat st {};
    ASSERT_EQ(stat(logPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(WrapperForwardTest, LogLevels) {
    struct Case {
        std::uint32_t level;
        bool starts, debug, errors;
    };
    const Case cases[] = {{3, false, false, true}, {4, true, false, true}, {5, true, true, true},
                          {256, false, false, false}};
    for (const Case &c : cases) {
        w::resetWrapperForTest();
        const std::string path = setup.folder() + "/level" + std::to_string(c.level) + ".log";
        setting("LogFileName", registryString(path));
        setting("LogLevel", registryDword(c.level));
        runSequence(w::kWrapperProviderName);
        const std::string text = readText(path);
        SCOPED_TRACE(c.level);
        EXPECT_EQ(countOf(text, "Log start: KALVEX CSP wrapper (x64) 3.1.0.27 (2011052901)"), 1u);
        EXPECT_EQ(text.find("[FUNC START]") != std::string::npos, c.starts);
        EXPECT_EQ(text.find("[FUNC END  ]") != std::string::npos, c.starts);
        EXPECT_EQ(text.find("[DEBUG   ]") != std::string::npos, c.debug);
        EXPECT_EQ(text.find("[FUNC ERROR] CPGetKeyParam(): last error: ") != std::string::npos, c.errors);
        // The header's lines, only the first with a time stamp.
        EXPECT_NE(text.find("\nRegistry root: Software\\Quenzel\\Kalvex\\CSPwrapper\n"), std::string::npos);
        EXPECT_NE(text.find("\nCSP Library:   " + std::string(testCspModule()) + "\n"), std::string::npos);
        EXPECT_NE(text.find("\nLog pathname:  " + path + "\n"), std::string::npos);
    }
}

TEST_F(WrapperForwardTest, DebugWithUnsafeParametersOffWritesNoDetails) {
    setting("LogLevel", registryDword(5));
    setting("LogUnsafeParameters", registryString("nie"));
    runSequence(w::kWrapperProviderName);
    const std::string text = log();
    EXPECT_EQ(text.find("pin length"), std::string::npos);
    EXPECT_EQ(text.find("KP_IV (len"), std::string::npos);
    EXPECT_NE(text.find("[DEBUG   ] CPHashData(): pbData (len: 7): 6D 65 73"), std::string::npos);
    EXPECT_NE(text.find("[FUNC ERROR] CPHashData(): Library '"), std::string::npos);
}

TEST_F(WrapperForwardTest, AMissingProviderIsRetriedAfterFiveSeconds) {
    w::setWrapperClock(fakeClock);
    fakeNow = 1000;
    const std::string missing = setup.folder() + "/absent/quenzelcsp-x64.so";
    setting("CspLibrary", registryString(missing));
    setting("LogLevel", registryDword(4));
    HCRYPTPROV prov = 0;
    auto attempt = [&] {
        SetLastError(0);
        EXPECT_FALSE(CryptAcquireContextA(&prov, "signer", w::kWrapperProviderName, PROV_RSA_FULL, 0));
        EXPECT_EQ(GetLastError(), NTE_PROVIDER_DLL_FAIL);
    };
    attempt();
    EXPECT_EQ(countOf(log(), "loading CSP library '" + missing + "'"), 1u);
    EXPECT_NE(log().find("[FUNC ERROR] CPAcquireContext(): Library '" + missing + "' not loaded ("), std::string::npos);
    fakeNow = 1005;
    attempt();
    EXPECT_EQ(countOf(log(), "loading CSP library"), 1u);
    fakeNow = 1006;
    attempt();
    EXPECT_EQ(countOf(log(), "loading CSP library"), 2u);
    // A clock that went back counts as due.
    fakeNow = 900;
    attempt();
    EXPECT_EQ(countOf(log(), "loading CSP library"), 3u);
    // Once the provider is there, the next due attempt loads it.
    setting("CspLibrary", registryString(testCspModule()));
    fakeNow = 906;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "signer", w::kWrapperProviderName, PROV_RSA_FULL, 0));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    EXPECT_NE(log().find("CSP library loaded successfully"), std::string::npos);
}

TEST_F(WrapperForwardTest, AProviderWithoutDuplicateHash) {
    setting("CspLibrary", registryString(testCspModuleWithoutDuplicateHash()));
    setting("LogLevel", registryDword(4));
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "signer", w::kWrapperProviderName, PROV_RSA_FULL, 0));
    HCRYPTHASH hash = 0, copy = 0;
    ASSERT_TRUE(CryptCreateHash(prov, CALG_SHA_256, 0, 0, &hash));
    SetLastError(0);
    EXPECT_FALSE(CryptDuplicateHash(hash, nullptr, 0, &copy));
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
    const std::vector<BYTE> blob = plaintextBlob();
    HCRYPTKEY key = 0, keyCopy = 0;
    ASSERT_TRUE(CryptImportKey(prov, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &key));
    EXPECT_TRUE(CryptDuplicateKey(key, nullptr, 0, &keyCopy));
    EXPECT_TRUE(CryptDestroyKey(keyCopy));
    EXPECT_TRUE(CryptDestroyKey(key));
    EXPECT_TRUE(CryptDestroyHash(hash));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    const std::string text = log();
    EXPECT_NE(text.find("[FUNC WARN ] CspLibrary::getFunc(): function 'CPDuplicateHash' not found in"), std::string::npos);
    EXPECT_NE(text.find("[FUNC WARN ] CspLibrary::bindFunctions(): optional symbols not found"), std::string::npos);
    EXPECT_NE(text.find("does not contain CPDuplicateHash() function, last error: ERROR_CALL_NOT_IMPLEMENTED"),
              std::string::npos);
}

TEST_F(WrapperForwardTest, HandlesInTheLog) {
    setting("LogLevel", registryDword(4));
    HCRYPTPROV verify = 0;
    // The first call opens the log; acquiring writes its start line again.
    ASSERT_TRUE(CryptAcquireContextA(&verify, nullptr, w::kWrapperProviderName, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "signer", w::kWrapperProviderName, PROV_RSA_FULL, 0x48 & ~0x8));
    BYTE random[8];
    EXPECT_TRUE(CryptGenRandom(verify, sizeof random, random));
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptGenKey(prov, CALG_AES_128, 0x00800000 | CRYPT_EXPORTABLE, &key));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    EXPECT_TRUE(CryptReleaseContext(verify, 0));
    const std::string text = log();
    EXPECT_EQ(countOf(text, "[FUNC START] CPAcquireContext(): phProv: "), 2u);
    EXPECT_NE(text.find("dwFlags: CRYPT_VERIFYCONTEXT (0xf0000000)"), std::string::npos);
    EXPECT_NE(text.find("dwFlags: CRYPT_SILENT (0x00000040)"), std::string::npos);
    EXPECT_NE(text.find("(#1, <default verify>), cbLen: 8"), std::string::npos);
    EXPECT_NE(text.find("Algid: CALG_AES_128, dwFlags: 0x00800001"), std::string::npos);
    EXPECT_NE(text.find("OK, new *phKey: "), std::string::npos);
}

// A container name with a line feed, as the provider lists it: the caller
// gets the name as it stands, the log writes it \n within one line, so that
// the name cannot add a record of its own.
TEST_F(WrapperForwardTest, ALineFeedInANameStaysInsideItsLogLine) {
    const std::string forged = "2027-01-01, 00:00:00.000 [     1,      1]: root: [FUNC END  ] CPSignHash(): OK";
    const std::string name = "kontener\n" + forged;
    setup.addContainer(name, "", false);
    setting("LogLevel", registryDword(4));
    HCRYPTPROV verify = 0;
    ASSERT_TRUE(CryptAcquireContextA(&verify, nullptr, w::kWrapperProviderName, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    BYTE buffer[512];
    DWORD length = sizeof buffer;
    ASSERT_TRUE(CryptGetProvParam(verify, PP_ENUMCONTAINERS, buffer, &length, CRYPT_FIRST));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(buffer)), name);
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, name.c_str(), w::kWrapperProviderName, PROV_RSA_FULL, CRYPT_SILENT));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    EXPECT_TRUE(CryptReleaseContext(verify, 0));
    const std::string text = log();
    EXPECT_NE(text.find("container (first): kontener\\n" + forged + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("kontener\\n" + forged + ", "), std::string::npos) << text;
    EXPECT_EQ(text.find("\n" + forged), std::string::npos) << text;
}

TEST_F(WrapperForwardTest, ALogInAMissingFolderStaysOffUntilItsNameChanges) {
    const std::string folder = setup.folder() + "/logs";
    setting("LogFileName", registryString(folder + "/a.log"));
    setting("LogLevel", registryDword(4));
    BYTE random[4];
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, nullptr, w::kWrapperProviderName, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT));
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_TRUE(CryptGenRandom(prov, sizeof random, random));
    EXPECT_FALSE(std::ifstream(folder + "/a.log").good());
    setting("LogFileName", registryString(folder + "/b.log"));
    EXPECT_TRUE(CryptGenRandom(prov, sizeof random, random));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
    const std::string text = readText(folder + "/b.log");
    EXPECT_NE(text.find("Log start: "), std::string::npos);
    EXPECT_NE(text.find("[FUNC START] CPReleaseContext(): "), std::string::npos);
}

// Only a blob that is exactly an RSA public key is dumped; a first byte that
// says PUBLICKEYBLOB proves nothing about the rest.
TEST_F(WrapperForwardTest, OnlyWholePublicKeyBlobsAreDumped) {
    setting("LogLevel", registryDword(5));
    HCRYPTPROV prov = 0;
    ASSERT_TRUE(CryptAcquireContextA(&prov, "signer", w::kWrapperProviderName, PROV_RSA_FULL, 0));
    HCRYPTKEY userKey = 0;
    ASSERT_TRUE(CryptGetUserKey(prov, AT_SIGNATURE, &userKey));
    std::vector<BYTE> publicBlob(2048);
    DWORD length = static_cast<DWORD>(publicBlob.size());
    ASSERT_TRUE(CryptExportKey(userKey, 0, PUBLICKEYBLOB, 0, publicBlob.data(), &length));
    publicBlob.resize(length);
    EXPECT_NE(log().find("[DEBUG   ] CPExportKey(): pbData (len: " + std::to_string(length) + "): " +
                         hexOf(publicBlob.data(), publicBlob.size())),
              std::string::npos);

    // Secret bytes behind a header whose first byte is PUBLICKEYBLOB.
    std::vector<BYTE> secret(288);
    for (std::size_t i = 0; i < secret.size(); ++i) secret[i] = static_cast<BYTE>(0x80 + i * 7);
    auto blob = [&](BYTE type, ALG_ID alg, const std::vector<BYTE> &body) {
        std::vector<BYTE> out(sizeof(BLOBHEADER));
        const BLOBHEADER header{type, CUR_BLOB_VERSION, 0, alg};
        std::memcpy(out.data(), &header, sizeof header);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    };
    auto rsaBody = [&](DWORD magic, DWORD bits, std::size_t secretBytes) {
        std::vector<BYTE> body(sizeof(RSAPUBKEY));
        const RSAPUBKEY rsa{magic, bits, 65537};
        std::memcpy(body.data(), &rsa, sizeof rsa);
        body.insert(body.end(), secret.begin(), secret.begin() + static_cast<std::ptrdiff_t>(secretBytes));
        return body;
    };
    std::vector<BYTE> aes = {32, 0, 0, 0};
    aes.insert(aes.end(), secret.begin(), secret.begin() + 32);
    std::vector<BYTE> longer = publicBlob;
    longer.push_back(0x77);
    const struct {
        const char *what;
        std::vector<BYTE> bytes;
        std::size_t secretBytes;  // the secret's bytes that must not show
    } refused[] = {
        {"AES-256 key", blob(PUBLICKEYBLOB, CALG_AES_256, aes), 32},
        {"RSA2 private key", blob(PUBLICKEYBLOB, CALG_RSA_KEYX, rsaBody(0x32415352, 512, 288)), 288},
        {"RSA1 with a private key's length", blob(PUBLICKEYBLOB, CALG_RSA_KEYX, rsaBody(RSA1_MAGIC, 512, 288)), 288},
        {"public key with a byte more", longer, 0},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        const std::size_t before = log().size();
        HCRYPTKEY key = 0;
        CryptImportKey(prov, r.bytes.data(), static_cast<DWORD>(r.bytes.size()), 0, 0, &key);
        if (key != 0) CryptDestroyKey(key);
        const std::string text = log().substr(before);
        EXPECT_NE(text.find("[DEBUG   ] CPImportKey(): pbData (len: " + std::to_string(r.bytes.size()) + "): <not logged>"),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find(hexOf(r.bytes.data() + 8, 16)), std::string::npos) << text;
        if (r.secretBytes > 0) {
            EXPECT_EQ(text.find(hexOf(secret.data(), 8)), std::string::npos) << text;
        }
    }
    // The public key itself is dumped on import as well.
    const std::size_t before = log().size();
    HCRYPTKEY imported = 0;
    ASSERT_TRUE(CryptImportKey(prov, publicBlob.data(), static_cast<DWORD>(publicBlob.size()), 0, 0, &imported));
    EXPECT_NE(log().substr(before).find("[DEBUG   ] CPImportKey(): pbData (len: " + std::to_string(publicBlob.size()) + "): " +
                         hexOf(publicBlob.data(), publicBlob.size())),
              std::string::npos);
    EXPECT_TRUE(CryptDestroyKey(imported));
    EXPECT_TRUE(CryptDestroyKey(userKey));
    EXPECT_TRUE(CryptReleaseContext(prov, 0));
}

// Without "LogFileName" the default folder ~/log is made (0700) and the log
// written there; an existing log file is made 0600.
TEST_F(WrapperForwardTest, TheDefaultLogFolderIsMadeAndTheFileIs0600) {
    const std::string home = setup.folder() + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0755), 0);
    const char *oldHome = getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::LocalMachine, w::kWrapperSettingsKey, key), 0);
        ASSERT_EQ(key.deleteValue("LogFileName"), 0);
    }
    setting("LogLevel", registryDword(4));
    HCRYPTPROV prov = 0;
    const bool acquired =
        CryptAcquireContextA(&prov, nullptr, w::kWrapperProviderName, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT);
    if (acquired) CryptReleaseContext(prov, 0);
    if (oldHome) {
        setenv("HOME", savedHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    ASSERT_TRUE(acquired);
    struct stat st {};
    ASSERT_EQ(stat((home + "/log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::directory_iterator(home + "/log")) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(readText(files[0]).find("[FUNC START] CPReleaseContext(): "), std::string::npos);
    ASSERT_EQ(stat(files[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The secret checks above find a PIN however it is written, and are not
// set off by the hex that the log rightly holds.
TEST(WrapperLogPinSearch, FindsThePinNotPointersOrCertificateBytes) {
    const struct {
        const char *line;
        bool shows;
    } cases[] = {
        {"  [DEBUG   ] CPSetProvParam(): pbData (len: 4): 37 33 35 31", true},
        {"  [DEBUG   ] CPSetProvParam(): pbData: 7351", true},
        {"[FUNC START] CPSetProvParam(): hProv: 0x7ffd7351ab20, dwParam: PP_SIGNATURE_PIN", false},
        {"[FUNC END  ] CPGetKeyParam(): KP_CERTIFICATE (len: 5): 17 0D 32 37 30 31 30 33 31 37 33 35 31 32 5A", false},
        {"  [INFO    ] CPSetProvParam(): PP_SIGNATURE_PIN: pin length: 4 bytes", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(wrappertest::logShowsPin(std::string("header\n") + c.line + "\nlast", kPin), c.shows) << c.line;
    }
}

}  // namespace
