#pragma once

// Remote accounts for the manager's tests: account entries of a remote-token
// file over the service stubs' account certificates, the stored form of a
// seal password, and a manager whose sessions are opened and logged in as the
// module would.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cloud/cloud_manager.h"
#include "cloud/tests/cloud_service_stubs.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace remoteaccounts {

using orvalis::test::TempDir;

// Base64 of `bytes` on one line, made by OpenSSL.
inline std::string base64Of(const std::string &bytes)
{
    return orvalis::test::runChecked({"openssl", "base64", "-A"}, bytes);
}

// The account certificate as a CRT value: Base64 of its DER.
inline std::string accountCrt(const cloudtest::StubAccountKey &key)
{
    return base64Of(std::string(key.certDer.begin(), key.certDer.end()));
}

inline std::string zVeraEntry(const std::string &devId, const cloudtest::StubAccountKey &key)
{
    return "[[zVeraToken]]\nDEV_ID = \"" + devId + "\"\nCRT = \"" + accountCrt(key) + "\"\n\n";
}

// A sign-session service address where nothing answers.
inline const std::string kSilentSignUrl = "[zVera]\nURL = \"http://127.0.0.1:9/services/signEndpoint\"\n\n";

// The stored form of a seal password as the account's PWD holds it:
// AES-128-CBC without padding under SHA-1(PIN)[0..16) and a zero IV, made
// by OpenSSL, in upper-case hex.
inline std::string sealStoredHex(const std::string &pin, const std::string &clear)
{
    using orvalis::test::Bytes;
    Bytes key = orvalis::test::digest("SHA1", Bytes(pin.begin(), pin.end()));
    key.resize(16);
    std::string hex = orvalis::test::toHex(
        orvalis::test::cipher("AES-128-CBC", key, Bytes(16, 0), Bytes(clear.begin(), clear.end()), true, false));
    for (char &c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

// The stubs' RSA-2048 and P-256 account keys.
struct StubAccounts {
    const cloudtest::StubAccountKey &rsa = cloudtest::stubAccountKey(cloudtest::StubKey::Rsa2048);
    const cloudtest::StubAccountKey &ec = cloudtest::stubAccountKey(cloudtest::StubKey::P256);
};

// One manager over a remote-token file, with the slot list built after no
// card slots and helpers for the module's session and login calls.
class ManagerTest : public ::testing::Test {
protected:
    const StubAccounts accounts;

    // Writes the file and builds the manager's slots from it.
    void load(const std::string &toml)
    {
        std::ofstream(configPath(), std::ios::binary) << toml;
        manager = std::make_unique<quenzelcloud::CPkcs11ColudManager>();
        ASSERT_TRUE(manager->reload(configPath().string())) << toml;
        manager->getSlotList(0);
    }
    std::filesystem::path configPath() const { return dir.file("quenzelCloud.ini"); }

    // A read-write session as C_OpenSession makes it.
    CK_SESSION_HANDLE open(CK_SLOT_ID slotId)
    {
        const CK_SESSION_HANDLE handle = ++lastHandle;
        CK_STATE state = CKS_RW_PUBLIC_SESSION;
        manager->addSession(handle, slotId, state, CKF_SERIAL_SESSION | CKF_RW_SESSION, 0);
        return handle;
    }
    CK_RV login(CK_SESSION_HANDLE handle, const std::string &pin)
    {
        return manager->login(handle, CKU_USER, reinterpret_cast<const CK_UTF8CHAR *>(pin.data()),
                              static_cast<CK_ULONG>(pin.size()));
    }
    // A session logged in without sign rights (the dummy PIN).
    CK_SESSION_HANDLE openLoggedIn(CK_SLOT_ID slotId)
    {
        const CK_SESSION_HANDLE handle = open(slotId);
        EXPECT_EQ(login(handle, "592730"), CKR_OK);
        return handle;
    }
    CK_RV signInit(CK_SESSION_HANDLE handle, CK_MECHANISM_TYPE type)
    {
        CK_MECHANISM mechanism{type, nullptr, 0};
        return manager->signInit(handle, &mechanism, 1);
    }

    TempDir dir;
    std::unique_ptr<quenzelcloud::CPkcs11ColudManager> manager;
    CK_SESSION_HANDLE lastHandle = 0;
};

} // namespace remoteaccounts
