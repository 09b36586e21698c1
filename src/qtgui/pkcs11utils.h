#pragma once

// PKCS#11 helpers of the signing program (loading the signing device's
// library, remote-token sessions). Until the token utilities land every
// operation answers that the device is not there.

#include <QString>

class Pkcs11Utils {
public:
    using Pkcs11Ret = int;
    static constexpr Pkcs11Ret kDeviceNotThere = 11;

    static Pkcs11Utils &instance()
    {
        static Pkcs11Utils utilities;
        return utilities;
    }

    Pkcs11Ret loadDevice(const QString &) { return kDeviceNotThere; }
    void unloadDevice() {}
    Pkcs11Ret tokenValidityTime(QString &validTo, const QString &)
    {
        validTo.clear();
        return kDeviceNotThere;
    }
};
