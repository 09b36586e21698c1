#pragma once

#include <cstdint>
#include <memory>

#include "libsmartcard/sc_secretbytes.h"

class LaBcBlockMode;

// Encryption or decryption with one key under an SC_ENC_ALGO_* mode, an
// SC_BC_ALGO_* cipher and an SC_PAD_ALGO_* padding. The context starts
// lazily on the first update; library failures are reported as false or 0.
// Update and finish return the bytes the operation produced and copy at most
// the room given.
class SCCipherCtx {
public:
    SCCipherCtx();
    SCCipherCtx(const SCCipherCtx &) = delete;
    SCCipherCtx &operator=(const SCCipherCtx &) = delete;
    ~SCCipherCtx();

    // Clears the context, then stores the choices and copies of key and IV.
    void set(int mode, int bc, int pad, const std::uint8_t *key, int keyLen, const std::uint8_t *iv, int ivLen);
    // RC-2 only: a non-zero count below the key's bit length takes effect at the next start.
    void setEffectiveKeyBits(int bits) { effectiveKeyBits = bits; }
    // Replaces the IV (null or 0: a zero IV) for the next start.
    void setIv(const std::uint8_t *iv, int ivLen);

    bool initEncrypt();
    bool initDecrypt();
    int encryptUpdate(const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen);
    int encryptFinish(std::uint8_t *out, int outLen);
    int decryptUpdate(const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen);
    int decryptFinish(std::uint8_t *out, int outLen);
    // Start, update, finish; a null `out` only counts.
    int encrypt(const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen);
    int decrypt(const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen);
    // encrypt or decrypt, with -1 for a failure so that an empty result stays apart.
    int process(bool encrypting, const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen);

    // The encrypted length of n bytes; 0 when they cannot be encrypted as they are.
    int cipherLength(int n) const;
    // Drops the cipher object.
    void release();
    // Wipes and drops everything.
    void clear();

    int getMode() const { return mode; }
    int getCipher() const { return bc; }
    int getPadding() const { return pad; }
    const std::uint8_t *getKey() const { return key.Data(); }
    int getKeyLength() const { return static_cast<int>(key.Length()); }
    bool hasKey() const { return key.Length() > 0; }
    int getBlockSize() const;

private:
    enum State { IDLE = -1, ENCRYPTING = 0, DECRYPTING = 1 };

    bool start(State direction);
    int update(State direction, const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen);
    int finish(State direction, std::uint8_t *out, int outLen);

    int mode = 0;
    int bc = 0;
    int pad = 0;
    SCSecretBytes key;
    SCSecretBytes iv;
    std::uint32_t pending = 0;
    std::uint32_t processed = 0;
    int effectiveKeyBits = 0;
    std::unique_ptr<LaBcBlockMode> object;
    State state = IDLE;
};
