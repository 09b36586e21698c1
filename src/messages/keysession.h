#pragma once

// The key-device session of an operation that signs or decrypts with the
// context's key: opened for the operation's mode, released on every way out.

#include <cstdint>

struct ORVctx;
class KeyManager;

// On destruction, unless the PIN of the key in use is entered outside the
// program, lets the key manager forget the PINs and close its token session.
// An empty guard (null) releases nothing.
class KeyManagerSequenceGuard {
public:
    explicit KeyManagerSequenceGuard(KeyManager *keys) : keys_(keys) {}
    ~KeyManagerSequenceGuard();
    KeyManagerSequenceGuard(const KeyManagerSequenceGuard &) = delete;
    KeyManagerSequenceGuard &operator=(const KeyManagerSequenceGuard &) = delete;

private:
    KeyManager *keys_;
};

// The key manager a guard of `context` releases: null when the profile keeps
// the device session.
KeyManager *sessionKeyManager(ORVctx *context);

// Opens the device session for the MSG_* `mode`: 0, or the API result of the
// key manager's answer; a missing decryption PIN gives `decryptionPinMissing`
// (EORV_DEC_PIN_NOT_PRES where the operation decrypts, EORV_SGN_PIN_NOT_PRES
// where it protects or signs). A wrong PIN empties the context's PIN cache.
// An answer outside the table is an assertion failure.
int openKeyDeviceSession(ORVctx *context, std::uint32_t mode, int decryptionPinMissing);

// The key manager holds the signing key with its certificate.
bool hasSigningKey(const KeyManager &keys);
