#pragma once

// softhsm2 tokens for the provider's device tests, made once per process:
// "csp" with four RSA keys (S: a certificate for signatures, X: one for key
// exchange, L: one with the smart-card logon usage, all issued by a test CA;
// P: a key without certificate), "empty" with key P only, and the empty
// tokens "blank", "spare" and "bad". Certificate B (both usages) is kept
// as a file only.
// User PIN 1234 everywhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "csp/device/pkcs11device.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace csptest {

inline const std::string kPin = "1234";
inline constexpr const char *kSoftHsm = orvalis::test::kSoftHsmModule;

struct CspTokens {
    orvalis::test::TempDir dir;
    std::string why;
    std::filesystem::path path(const std::string &name) const { return dir.file(name); }
    std::string file(const std::string &name) const { return dir.file(name).string(); }

    CspTokens() {
        using orvalis::test::runChecked;
        why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty()) return;
        const orvalis::test::SoftHsm hsm(dir.path());
        hsm.initToken("csp", kPin);
        hsm.initToken("blank", kPin);
        hsm.initToken("spare", kPin);
        hsm.initToken("empty", kPin);
        hsm.initToken("bad", kPin);
        runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", file("ca.pem"), "-subj",
                    "/CN=Test CA", "-days", "30", "-out", file("ca.crt")});
        const std::vector<std::pair<std::string, std::string>> keys = {
            {"S", "keyUsage=critical,digitalSignature,nonRepudiation\nsubjectKeyIdentifier=hash"},
            {"X", "keyUsage=critical,keyEncipherment\nsubjectKeyIdentifier=hash"},
            {"L", "extendedKeyUsage=1.3.6.1.4.1.311.20.2.2,clientAuth\nkeyUsage=digitalSignature\n"
                  "subjectKeyIdentifier=hash"},
            {"B", "keyUsage=digitalSignature,keyEncipherment\nsubjectKeyIdentifier=hash"},
            {"P", ""}};
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::string &key = keys[k].first;
            const std::string id = "0" + std::to_string(k + 1);
            runChecked({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                        file(key + ".pem")});
            runChecked({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", file(key + ".pem"), "-out", file(key + ".p8")});
            runChecked({"openssl", "pkey", "-in", file(key + ".pem"), "-pubout", "-out", file(key + ".pub")});
            if (key == "P") hsm.importKey("empty", kPin, path(key + ".p8"), id, "key" + key);
            if (key != "B") hsm.importKey("csp", kPin, path(key + ".p8"), id, "key" + key);
            if (keys[k].second.empty()) continue;
            std::filesystem::path ext = path(key + ".ext");
            runChecked({"sh", "-c", "printf '%s\\n' \"$1\" > \"$2\"", "sh", keys[k].second, ext.string()});
            runChecked({"openssl", "req", "-new", "-key", file(key + ".pem"), "-subj", "/CN=" + key, "-out",
                        file(key + ".csr")});
            runChecked({"openssl", "x509", "-req", "-in", file(key + ".csr"), "-CA", file("ca.crt"), "-CAkey",
                        file("ca.pem"), "-CAcreateserial", "-days", "30", "-extfile", ext.string(), "-outform", "DER",
                        "-out", file(key + ".der")});
            if (key != "B") hsm.writeCertificate("csp", kPin, path(key + ".der"), id, "cert" + key);
        }
    }
};

inline CspTokens &tokens() {
    static CspTokens made;
    return made;
}

inline std::u16string wide(const std::string &text) { return std::u16string(text.begin(), text.end()); }

class CspDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tokens().why.empty()) GTEST_SKIP() << tokens().why;
    }

    // Loads the module and the slots; the slot index of the token `label`.
    int open(const std::string &label, const char *module = kSoftHsm) {
        EXPECT_EQ(device.loadLibrary(wide(module)), csp::kP11Ok) << device.getLastRv();
        EXPECT_EQ(device.initSlots(), csp::kP11Ok);
        return slotOf(label);
    }

    int slotOf(const std::string &label) {
        for (std::uint32_t i = 0; i < device.getSlotCount(); ++i) {
            CK_TOKEN_INFO info{};
            if (device.getTokenInfo(i, &info, false) != csp::kP11Ok) continue;
            if (csp::trimmedFixedField(info.label, sizeof info.label) == label) return static_cast<int>(i);
        }
        ADD_FAILURE() << "no token " << label;
        return -1;
    }

    // A session on the slot, logged in as user when asked.
    void session(int slot, bool login) {
        ASSERT_GE(slot, 0);
        ASSERT_NE(device.ensureSession(static_cast<std::uint32_t>(slot), true), 0);
        if (login) {
            ASSERT_EQ(device.login(static_cast<std::uint32_t>(slot), reinterpret_cast<const std::uint8_t *>(kPin.data()),
                                   kPin.size(), false),
                      csp::kP11Ok);
        }
    }

    csp::PKCS11Device device;
};

}  // namespace csptest
