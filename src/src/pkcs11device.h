#pragma once

// One PKCS#11 library used through its function list, as the engine's API
// reads it: the return value of the last call and the remote-token error.

#include <cstdint>

class PKCS11Device {
public:
    PKCS11Device() = default;
    virtual ~PKCS11Device() = default;

    // The remote-token service's last error as the loaded module reports it;
    // 0 when no module is loaded or it does not tell.
    virtual int getCloudLastError() { return 0; }

    // CK_RV of the last PKCS#11 call the device made.
    std::uint32_t lastCkr = 0;
};
