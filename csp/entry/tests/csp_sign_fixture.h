#pragma once

// Signing through the provider's entry points (loaded by dlopen) with the
// softhsm2 tokens of csp/device/tests, and the signatures checked by openssl
// against the tokens' public keys.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "csp/entry/tests/csp_entry_fixture.h"
#include "testsupport/run_command.h"

namespace csptest {

class CspSignTest : public CspEntryTest {
protected:
    void SetUp() override {
        // No display: every dialog takes its failed path.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
        CspEntryTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        setProvParam = entry<CPSetProvParamFn>("CPSetProvParam");
        createHash = entry<CPCreateHashFn>("CPCreateHash");
        hashData = entry<CPHashDataFn>("CPHashData");
        setHashParam = entry<CPSetHashParamFn>("CPSetHashParam");
        destroyHash = entry<CPDestroyHashFn>("CPDestroyHash");
        signHash = entry<CPSignHashFn>("CPSignHash");
        getUserKey = entry<CPGetUserKeyFn>("CPGetUserKey");
        destroyKey = entry<CPDestroyKeyFn>("CPDestroyKey");
        ASSERT_TRUE(setProvParam && createHash && hashData && setHashParam && destroyHash && signHash && getUserKey &&
                    destroyKey);
    }
    void TearDown() override {
        for (HCRYPTPROV p : opened) release(p, 0);
        CspEntryTest::TearDown();
    }

    // A context on the container, with the PIN cached when one is given.
    HCRYPTPROV open(const std::string &name, DWORD flags, const std::string &pin = "") {
        HCRYPTPROV prov = 0;
        EXPECT_TRUE(acquire(&prov, name.empty() ? nullptr : name.c_str(), flags, nullptr))
            << name << " " << std::hex << GetLastError();
        if (prov == 0) return 0;
        opened.push_back(prov);
        if (!pin.empty())
            EXPECT_TRUE(setProvParam(prov, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(pin.c_str()), 0))
                << std::hex << GetLastError();
        return prov;
    }
    void close(HCRYPTPROV prov) {
        opened.erase(std::remove(opened.begin(), opened.end(), prov), opened.end());
        EXPECT_TRUE(release(prov, 0));
    }
    HCRYPTHASH hashOf(HCRYPTPROV prov, ALG_ID alg, const std::string &data) {
        HCRYPTHASH hash = 0;
        EXPECT_TRUE(createHash(prov, alg, 0, 0, &hash)) << std::hex << GetLastError();
        if (hash != 0 && !data.empty())
            EXPECT_TRUE(hashData(prov, hash, reinterpret_cast<const BYTE *>(data.data()),
                                 static_cast<DWORD>(data.size()), 0));
        return hash;
    }
    // The signature (little-endian, as returned); empty with `error` set on failure.
    std::vector<BYTE> sign(HCRYPTPROV prov, HCRYPTHASH hash, DWORD keySpec, DWORD flags, DWORD *error = nullptr) {
        std::vector<BYTE> signature(512);
        DWORD length = static_cast<DWORD>(signature.size());
        if (!signHash(prov, hash, keySpec, u"a description", flags, signature.data(), &length)) {
            if (error != nullptr) *error = GetLastError();
            return {};
        }
        signature.resize(length);
        return signature;
    }

    void writeFile(const std::string &path, const std::string &bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string bytes(const std::vector<BYTE> &v) { return std::string(v.begin(), v.end()); }
    // The digest of `data` by openssl ("sha256", "md5"...).
    std::string digest(const std::string &name, const std::string &data) const {
        const std::string in = setup.folder() + "/digest.in";
        writeFile(in, data);
        return orvalis::test::runChecked({"openssl", "dgst", "-" + name, "-binary", in});
    }
    // The token key (S, X, L, P) whose public key verifies the little-endian
    // signature: of `data` under `digestName`, or of the bare `data` when
    // `digestName` is empty. Empty when none does.
    std::string verifyingKey(const std::vector<BYTE> &littleEndian, const std::string &data,
                             const std::string &digestName) const {
        std::vector<BYTE> bigEndian(littleEndian.rbegin(), littleEndian.rend());
        const std::string sig = setup.folder() + "/sig.bin", in = setup.folder() + "/data.bin";
        writeFile(sig, bytes(bigEndian));
        writeFile(in, data);
        for (const char *key : {"S", "X", "L", "P"}) {
            const std::string pub = tokens().file(std::string(key) + ".pub");
            const auto result =
                digestName.empty()
                    ? orvalis::test::runCommand(
                          {"openssl", "pkeyutl", "-verify", "-pubin", "-inkey", pub, "-in", in, "-sigfile", sig})
                    : orvalis::test::runCommand(
                          {"openssl", "dgst", "-" + digestName, "-verify", pub, "-signature", sig, in});
            if (result.ok()) return key;
        }
        return "";
    }

    CPSetProvParamFn setProvParam = nullptr;
    CPCreateHashFn createHash = nullptr;
    CPHashDataFn hashData = nullptr;
    CPSetHashParamFn setHashParam = nullptr;
    CPDestroyHashFn destroyHash = nullptr;
    CPSignHashFn signHash = nullptr;
    CPGetUserKeyFn getUserKey = nullptr;
    CPDestroyKeyFn destroyKey = nullptr;
    std::vector<HCRYPTPROV> opened;
};

}  // namespace csptest
