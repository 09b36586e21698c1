#pragma once

#include <cstdint>
#include <memory>

#include "lasym/laansimac.h"
#include "libsmartcard/sc_secretbytes.h"

class LaMac;

// The retail MAC object of the MAC contexts: LaAnsiMac whose destructor
// releases the second-key cipher before the base destructor runs.
class LaAnsiMacEx : public LaAnsiMac {
public:
    LaAnsiMacEx(int cipherId, int padding);
    ~LaAnsiMacEx() override;
};

// A MAC of an SC_MAC_ALGO_* type over an SC_BC_ALGO_* cipher with an
// SC_PAD_ALGO_* padding, keyed with a copy of the key and started from an
// initial chaining value (ICV). Library failures are reported as false or 0.
class SCMacCtx {
public:
    SCMacCtx();
    SCMacCtx(const SCMacCtx &) = delete;
    SCMacCtx &operator=(const SCMacCtx &) = delete;
    ~SCMacCtx();

    // Zeroes the context and stores the choices; HMAC and a non-AES CMAC
    // raise the assertion "setupCBCMac( mac, bc, pad, macLen )".
    void setupCBCMac(int mac, int bc, int pad, int macLen);
    // Clears the context and stores choices, key and ICV; false for HMAC and
    // for CMAC over a non-AES cipher.
    bool set(int mac, int bc, int pad, const std::uint8_t *key, int keyLen, const std::uint8_t *icv, int icvLen,
             int macLen);
    // Replaces the stored ICV (the start value of a lazily started MAC).
    void setIcv(const std::uint8_t *icv, int icvLen);
    // Starts a MAC from `icv` when it is one MAC block with a non-zero byte,
    // otherwise from zeros.
    bool init(const std::uint8_t *icv, int icvLen);
    // Starts lazily from the stored ICV.
    bool update(const std::uint8_t *data, int len);
    // The final MAC, truncated to the MAC length and to `outLen`; the count, 0 on failure.
    int finish(std::uint8_t *out, int outLen);
    // Finishes and compares the first `len` (at least one) MAC bytes in constant time.
    bool verify(const std::uint8_t *mac, int len);
    // The MAC bytes finish produces in full.
    int getMacBytes() const;
    // Drops the MAC object.
    void release();
    // Wipes and drops everything.
    void clear();

    int getType() const { return type; }
    int getCipher() const { return bc; }
    int getPadding() const { return pad; }
    int getHash() const { return hash; }
    int getMacLength() const { return macLength; }
    const std::uint8_t *getKey() const { return key.Data(); }
    int getKeyLength() const { return static_cast<int>(key.Length()); }
    bool hasKey() const { return key.Length() > 0; }
    const std::uint8_t *getIcv() const { return icv.Data(); }
    int getIcvLength() const { return static_cast<int>(icv.Length()); }
    // Bytes fed since the last start.
    std::uint32_t getProcessed() const { return processed; }
    // The MAC block length of the type and cipher.
    int getBlockSize() const;

private:
    bool createObject();

    int type = 0;
    int bc = 0;
    int pad = 0;
    int hash = 0;
    SCSecretBytes key;
    SCSecretBytes icv;
    std::uint32_t processed = 0;
    std::unique_ptr<LaMac> object;
    int macLength = 0;
};
