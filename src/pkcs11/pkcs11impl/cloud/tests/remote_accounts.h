#pragma once

// Remote-signature accounts for the manager's signing tests: the service
// stubs' RSA-2048 and P-256 account certificates, a remote-token file naming
// them, and sessions opened and logged in as the module would.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cloud/cloud_manager.h"
#include "cloud_service_stubs.h"
#include "testsupport/tempdir.h"

namespace remoteaccounts {

using orvalis::test::TempDir;

inline std::string readText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An account certificate of the service stubs' keys (RSA-2048, P-256).
struct Account {
    std::string pem;
    std::vector<std::uint8_t> der;
};

class AccountFiles {
public:
    static const AccountFiles &get()
    {
        static const AccountFiles files;
        return files;
    }
    Account rsa = of(cloudtest::StubKey::Rsa2048), ec = of(cloudtest::StubKey::P256);

private:
    static Account of(cloudtest::StubKey kind)
    {
        const cloudtest::StubAccountKey &key = cloudtest::stubAccountKey(kind);
        return {readText(key.certPem), key.certDer};
    }
};

// A TOML basic string holding `text` (PEM line breaks escaped).
inline std::string tomlString(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out += c;
    }
    return out + "\"";
}

inline std::string zVeraEntry(const std::string &devId, const Account &account)
{
    return "[[zVeraToken]]\nDEV_ID = " + tomlString(devId) + "\nCRT = " + tomlString(account.pem) + "\n\n";
}

// One manager over a remote-token file, with the slot list built after no
// card slots and helpers for the module's session and login calls.
class ManagerTest : public ::testing::Test {
protected:
    const AccountFiles &accounts = AccountFiles::get();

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

// A sign-session service address where nothing answers.
inline const std::string kSilentSignUrl = "[zVera]\nURL = \"http://127.0.0.1:9/services/signEndpoint\"\n\n";

} // namespace remoteaccounts
