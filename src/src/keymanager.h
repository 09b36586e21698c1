#pragma once

// The signing and decryption devices of an engine context.

#include "src/src/pkcs11device.h"

struct ORVctx;

class KeyManager {
public:
    KeyManager() = default;
    KeyManager(const KeyManager &) = delete;
    KeyManager &operator=(const KeyManager &) = delete;

    void setContext(ORVctx *context) { context_ = context; }
    ORVctx *context() const { return context_; }

    PKCS11Device &pkcs11Device() { return pkcs11Device_; }

private:
    ORVctx *context_ = nullptr;
    PKCS11Device pkcs11Device_;
};
