#pragma once

// A softhsm2 token "desk" (user PIN 1234, security officer PIN 5678) made
// once for the process, and a device opened on it directly or through the
// fault-injecting shim.

#include <gtest/gtest.h>

#include <QString>

#include <string>

#include "src/TokenDesk/p11device.h"
#include "src/engine/tests/p11shim/p11shim_controls.h"
#include "testsupport/run_command.h"
#include "testsupport/softhsm.h"
#include "testsupport/tempdir.h"

namespace desktest {

using orvalis::test::kSoftHsmModule;
using tokendesk::ByteView;
using tokendesk::P11Device;

inline const std::string kPin = "1234";
inline const std::string kSoPin = "5678";

inline std::u16string wide(const std::string &text) {
    return QString::fromStdString(text).toStdU16String();
}

inline const std::uint8_t *bytes(const std::string &text) {
    return reinterpret_cast<const std::uint8_t *>(text.data());
}

inline ByteView view(const std::vector<std::uint8_t> &data) {
    return {data.data(), static_cast<CK_ULONG>(data.size())};
}

struct DeskToken {
    orvalis::test::TempDir dir;
    std::string why;
    DeskToken() {
        why = orvalis::test::SoftHsm::unavailable();
        if (!why.empty()) return;
        const orvalis::test::SoftHsm hsm(dir.path());
        hsm.initToken("desk", kPin);
    }
};

inline DeskToken &deskToken() {
    static DeskToken made;
    return made;
}

// pkcs11-tool on the desk token, logged in.
inline orvalis::test::CommandResult deskTool(std::vector<std::string> args) {
    args.insert(args.begin(), {"pkcs11-tool", "--module", kSoftHsmModule, "--token-label", "desk", "--login",
                               "--pin", kPin});
    return orvalis::test::runCommand(args);
}

class DeskTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!deskToken().why.empty()) GTEST_SKIP() << deskToken().why;
    }

    // Loads `module`, reads the slots and opens a read-write session on the
    // desk token's slot (logged in as user when asked); -1 on failure.
    int open(const char *module = kSoftHsmModule, bool login = true) {
        const std::u16string path = wide(module);
        EXPECT_EQ(device.Reload(path.c_str()), tokendesk::E_P11D_OK) << device.GetLastRv();
        EXPECT_EQ(device.ReadSlotList(false), tokendesk::E_P11D_OK);
        for (int i = 0; i < static_cast<int>(device.GetSlotCount()); ++i) {
            CK_TOKEN_INFO info{};
            if (device.GetTokenInfo(i, &info) != tokendesk::E_P11D_OK) continue;
            if (std::string(reinterpret_cast<char *>(info.label), 4) != "desk" || info.label[4] != ' ') continue;
            EXPECT_EQ(device.OpenSession(i, false), tokendesk::E_P11D_OK);
            if (login) {
                EXPECT_EQ(device.Login(i, bytes(kPin), kPin.size(), CKU_USER), tokendesk::E_P11D_OK);
            }
            return i;
        }
        ADD_FAILURE() << "no desk token";
        return -1;
    }

    P11Device device;
};

}  // namespace desktest
