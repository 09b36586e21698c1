#pragma once

// The device loaded over softhsm2 with a user session on one of its tokens.

#include <QString>

#include <cstdint>
#include <string>

#include "src/TokenDesk/p11device.h"
#include "testsupport/softhsm.h"

// Loads softhsm2 into `device`, opens a session on the token whose label
// starts with `labelPrefix` and logs the user in with `pin`: the token's
// slot index, or -1.
inline int OpenUserSessionOnSoftHsm(tokendesk::P11Device &device, const std::string &labelPrefix,
                                    const std::string &pin)
{
    const std::u16string module = QString(orvalis::test::kSoftHsmModule).toStdU16String();
    if (device.Reload(module.c_str()) != tokendesk::E_P11D_OK || device.ReadSlotList(true) != tokendesk::E_P11D_OK)
        return -1;
    for (int i = 0; i < static_cast<int>(device.GetSlotCount()); ++i) {
        CK_TOKEN_INFO info{};
        if (device.GetTokenInfo(i, &info) != tokendesk::E_P11D_OK)
            continue;
        if (std::string(reinterpret_cast<char *>(info.label), labelPrefix.size()) != labelPrefix)
            continue;
        if (device.OpenSession(i, false) != tokendesk::E_P11D_OK ||
            device.Login(i, reinterpret_cast<const std::uint8_t *>(pin.data()), pin.size(), CKU_USER) !=
                tokendesk::E_P11D_OK)
            return -1;
        return i;
    }
    return -1;
}
