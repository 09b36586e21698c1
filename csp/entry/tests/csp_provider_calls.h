/*
 * Drives the provider as a calling program would, for tests that can't derive from the gtest
 * fixture of csp_entry_fixture.h. The constructor writes the settings, loads the module and
 * resolves the entry points; contexts from open() are recorded in opened_ until close() or the
 * destructor releases them. The TestCspSetup is held by reference and must outlive the object,
 * since trace() asks it for the folder.
 */
#pragma once

// The provider quenzelcsp-x64 loaded by dlopen, registered as
// "KALVEX CSP 1.1" (type 1) in the temporary registry of a TestCspSetup,
// over a given PKCS#11 module; the entry points the card tests call.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cryptoapi/cspinterface.h"
#include "lasterror/lasterror.h"
#include "registry/registry.h"
#include "testcsp_setup.h"

namespace csptest {

using namespace orvalis::platform;

class ProviderCalls {
public:
    // gtest's ASSERT macros can't be used in a constructor, so failures here are only recorded and
    // construction goes on. Callers find out with loaded().
    ProviderCalls(TestCspSetup &setup, const std::string &pkcs11Module) : setup_(setup) {
        setup.registerProvider("KALVEX CSP 1.1", QUENZELCSP_MODULE, PROV_RSA_FULL);
        RegistryKey key;
        EXPECT_EQ(RegistryKey::create(RegistryHive::LocalMachine, "Software\\Quenzel\\Kalvex\\CSP", key), 0);
        EXPECT_EQ(key.setValue("Pkcs11Library", registryString(pkcs11Module)), 0);
        EXPECT_EQ(key.setValue("TraceFile", registryString(setup.folder() + "/csp.log")), 0);
        EXPECT_EQ(key.setValue("TraceLevel", registryDword(5)), 0);
        module_ = ::dlopen(QUENZELCSP_MODULE, RTLD_NOW);
        EXPECT_NE(module_, nullptr) << ::dlerror();
        acquire = fn<CPAcquireContextFn>("CPAcquireContext");
        release = fn<CPReleaseContextFn>("CPReleaseContext");
        getProvParam = fn<CPGetProvParamFn>("CPGetProvParam");
        setProvParam = fn<CPSetProvParamFn>("CPSetProvParam");
        createHash = fn<CPCreateHashFn>("CPCreateHash");
        hashData = fn<CPHashDataFn>("CPHashData");
        signHash = fn<CPSignHashFn>("CPSignHash");
    }
    // The contexts go before dlclose, because release points into the module's code.
    ~ProviderCalls() {
        for (HCRYPTPROV p : opened_) release(p, 0);
        if (module_ != nullptr) ::dlclose(module_);
    }
    bool loaded() const { return module_ != nullptr && acquire && signHash; }

    // A refused acquisition returns 0 without failing the test, so the caller can check
    // GetLastError(). A refused PIN does fail the test, yet the context is still recorded and
    // returned.
    HCRYPTPROV open(const char *container, DWORD flags, const char *pin = nullptr) {
        HCRYPTPROV prov = 0;
        if (!acquire(&prov, container, flags, nullptr)) return 0;
        opened_.push_back(prov);
        if (pin != nullptr)
            EXPECT_TRUE(setProvParam(prov, PP_SIGNATURE_PIN, reinterpret_cast<const BYTE *>(pin), 0))
                << std::hex << GetLastError();
        return prov;
    }
    // The handle is taken off the list first, otherwise the destructor would release it a second
    // time.
    void close(HCRYPTPROV prov) {
        for (auto it = opened_.begin(); it != opened_.end(); ++it)
            if (*it == prov) {
                opened_.erase(it);
                break;
            }
        release(prov, 0);
    }
    // The first container name of the card, through a verify context.
    std::string firstContainer() {
        // A verify context needs no container name, which is what makes it usable for finding one.
        const HCRYPTPROV verify = open(nullptr, CRYPT_VERIFYCONTEXT);
        if (verify == 0) return {};
        char name[512] = {};
        DWORD length = sizeof name;
        // CRYPT_FIRST starts the enumeration, and one call is enough for the first name. The
        // result is kept in ok, so the context can be closed before it is looked at.
        const bool ok = getProvParam(verify, PP_ENUMCONTAINERS, reinterpret_cast<BYTE *>(name), &length, CRYPT_FIRST);
        close(verify);
        return ok ? std::string(name) : std::string();
    }
    // A SHA-256 signature of `data` (little-endian as returned); empty with
    // `error` set on failure.
    std::vector<BYTE> signSha256(HCRYPTPROV prov, const std::string &data, DWORD &error) {
        error = 0;
        HCRYPTHASH hash = 0;
        // hashData runs only when createHash succeeded, so the error read below belongs to the
        // call that failed.
        if (!createHash(prov, CALG_SHA_256, 0, 0, &hash) ||
            !hashData(prov, hash, reinterpret_cast<const BYTE *>(data.data()), static_cast<DWORD>(data.size()), 0)) {
            error = GetLastError();
            return {};
        }
        // 512 bytes hold the signature of a 4096-bit RSA key. signHash takes the capacity in
        // length and puts the real size there, for example 256 for a 2048-bit key, to which the
        // vector is then cut.
        std::vector<BYTE> signature(512);
        DWORD length = static_cast<DWORD>(signature.size());
        if (!signHash(prov, hash, AT_SIGNATURE, nullptr, 0, signature.data(), &length)) {
            error = GetLastError();
            return {};
        }
        signature.resize(length);
        return signature;
    }
    std::string trace() const {
        std::ifstream in(setup_.folder() + "/csp.log");
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    CPAcquireContextFn acquire = nullptr;
    CPReleaseContextFn release = nullptr;
    CPGetProvParamFn getProvParam = nullptr;
    CPSetProvParamFn setProvParam = nullptr;
    CPCreateHashFn createHash = nullptr;
    CPHashDataFn hashData = nullptr;
    CPSignHashFn signHash = nullptr;

private:
    template <class F>
    F fn(const char *name) {
        // With glibc a null handle means RTLD_DEFAULT, and dlsym would search the whole program
        // instead of failing. The check makes a failed load give null pointers.
        return module_ != nullptr ? reinterpret_cast<F>(::dlsym(module_, name)) : nullptr;
    }
    TestCspSetup &setup_;
    void *module_ = nullptr;
    // Contexts still to be released: open() adds a handle, close() removes it, the destructor
    // releases the rest.
    std::vector<HCRYPTPROV> opened_;
};

}  // namespace csptest
