#pragma once

// The hash object behind an HCRYPTHASH: its algorithm, the running digest
// state (two for CALG_SSL3_SHAMD5: SHA-1 and MD5 side by side) and, once
// finished, the value. Started: a digest state; finished: a value; empty:
// neither.

#include <cstddef>
#include <cstdint>

#include "cryptoapi/cryptoapitypes.h"
#include "csp/entry/cspcontext.h"

struct HashContext;

namespace csp {

class CSPhash : public CSPobject {
public:
    CSPhash(CSPcontext *owner, orvalis::platform::ALG_ID alg, bool registered);
    // A copy of the state (and of the value of a finished object).
    CSPhash(CSPcontext *owner, const CSPhash &other, bool registered);
    ~CSPhash() override;
    CSPhash(const CSPhash &) = delete;
    CSPhash &operator=(const CSPhash &) = delete;

    static bool isValidHashHandle(orvalis::platform::HCRYPTHASH handle);
    static unsigned getHashSerial(orvalis::platform::HCRYPTHASH handle);
    // The value length of an algorithm; 0 for one not supported.
    static std::size_t hashSizeOf(orvalis::platform::ALG_ID alg);
    // The digest id (libutils' digest service) of an algorithm; 0 for none.
    static int digestIdOf(orvalis::platform::ALG_ID alg);

    bool setAlgorithm(orvalis::platform::ALG_ID alg);
    orvalis::platform::ALG_ID getAlgorithm() const { return algId; }
    std::size_t getHashSize() const { return hashSizeOf(algId); }
    bool init();
    void update(const void *data, std::size_t length);
    void finish();
    void reset();
    bool setValue(const std::uint8_t *bytes, std::size_t length, bool anyLength);
    bool isStarted() const { return digest != nullptr; }
    bool isFinished() const { return valueLength != 0; }
    const std::uint8_t *getValue() const { return value; }
    std::size_t getValueLength() const { return valueLength; }
    // The PKCS#1 DigestInfo of the finished value; its length, 0 when none
    // (not finished, CALG_SSL3_SHAMD5) or when it does not fit `capacity`.
    std::size_t getDigestInfo(std::uint8_t *out, std::size_t capacity) const;

private:
    void copyFrom(const CSPhash &other);

    orvalis::platform::ALG_ID algId = 0;
    std::uint8_t value[64] = {};
    std::size_t valueLength = 0;
    HashContext *digest = nullptr;
    HashContext *secondDigest = nullptr;
    bool registered_;
};

}  // namespace csp
