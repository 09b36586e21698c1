#pragma once

// What the PKCS#11 device's operations share: the module lock held around
// their module calls, and their log lines.

#include <string>

#include "libutils/src/logger.h"
#include "src/base/filesemaphore.h"
#include "src/keydevices/pkcs11device.h"

// Holds the module's file semaphore exclusively for its life; does nothing
// for a module that locks itself.
class P11Guard {
public:
    explicit P11Guard(const PKCS11Device &device) : semaphore_(device.syncName, device.syncByLib) {
        semaphore_.p(true);
    }
    ~P11Guard() { semaphore_.v(); }
    P11Guard(const P11Guard &) = delete;
    P11Guard &operator=(const P11Guard &) = delete;

private:
    FileSemaphore semaphore_;
};

// A log line at `level` (kLog*) when the logger admits that level.
void p11dLog(int level, const std::string &text);
// "0x" and at least four lower-case hexadecimal digits.
std::string p11dHandleText(unsigned long handle);
