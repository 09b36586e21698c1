#pragma once

// Private keys held in software (key files, PKCS#12): signing of messages
// and digests, the signature algorithm they produce, RSA decryption.
// Every failure throws std::runtime_error with a fixed message.

#include <cstdint>
#include <vector>

#include "larbg/larbg.h"
#include "libasn/asnbitst.h"
#include "libx509/algid.h"
#include "libx509/ecprvkey.h"
#include "libx509/rsaprvkey.h"

using ByteVector = std::vector<std::uint8_t>;

class IPrivateKey {
public:
    // The signMessage result as the bits of `target` (no unused bits).
    virtual void signToBitString(int hashId, const ByteVector &message, ASNbitstr &target);
    // The same; `extra` is not used.
    virtual void signToBitString(int hashId, const ByteVector &message, const ByteVector &extra, ASNbitstr &target);
    // Hashes the message with `hashId` and signs the digest.
    virtual ByteVector signMessage(int hashId, const ByteVector &message) = 0;
    // The signature algorithm signMessage uses with `hashId`.
    virtual void attrFor(int hashId, AlgorithmIdentifier &out) = 0;
    virtual ~IPrivateKey();
};

class IRSAPrivateKey : public IPrivateKey {
public:
    virtual ByteVector signPkcs(int hashId, const ByteVector &digest) = 0;
    virtual ByteVector signPss(int hashId, const ByteVector &digest) = 0;
    // RSAES-PKCS1-v1_5 decryption.
    virtual ByteVector decrypt(const std::uint8_t *data, int length) = 0;
    virtual int keyBits() = 0;
};

class IECDSAPrivateKey : public IPrivateKey {
public:
    virtual ECPrivateKey &getKey() = 0;
};

class SoftIRSAPrivateKey : public IRSAPrivateKey {
public:
    SoftIRSAPrivateKey() = default;
    ~SoftIRSAPrivateKey() override;

    ByteVector signMessage(int hashId, const ByteVector &message) override;
    void attrFor(int hashId, AlgorithmIdentifier &out) override;
    ByteVector signPkcs(int hashId, const ByteVector &digest) override;
    ByteVector signPss(int hashId, const ByteVector &digest) override;
    ByteVector decrypt(const std::uint8_t *data, int length) override;
    int keyBits() override;

    RSAPrivateKey key;
    LaRbg *rbg = nullptr;  // not owned; set before signing
    bool usePss = false;
    // 1: MGF1 over the signature's hash; any other value: MGF1 over SHA-256.
    int mgfKind = 1;

private:
    // The hash of the MGF1 that signPss uses with `hashId`.
    int maskHashFor(int hashId) const;
};

class SoftIECDSAPrivateKey : public IECDSAPrivateKey {
public:
    SoftIECDSAPrivateKey() = default;
    ~SoftIECDSAPrivateKey() override;

    ByteVector signMessage(int hashId, const ByteVector &message) override;
    void attrFor(int hashId, AlgorithmIdentifier &out) override;
    ECPrivateKey &getKey() override { return key; }
    // ECDSA over a digest of `hashId`; the DER of the signature value.
    ByteVector sign(int hashId, const ByteVector &digest);

    ECPrivateKey key;
    LaRbg *rbg = nullptr;  // not owned; set before signing
};
