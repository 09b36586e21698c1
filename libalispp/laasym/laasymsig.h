#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "laasym/laasymscheme.h"
#include "lahash/lahash.h"

// Base of the signature schemes. `sign` and `verify` take a digest; the
// long-message operations hash a message with the scheme's own hash object
// and pass the first `digestOctets` octets of the digest on. The streaming
// calls (signInit ... verifyMessage) only forward to the long-message slots.
class LaAsymSig : public LaAsymScheme {
public:
    LaAsymSig() = default;
    LaAsymSig(const LaAsymSig &) = delete;
    LaAsymSig &operator=(const LaAsymSig &) = delete;
    ~LaAsymSig() override;

    virtual void setHashAlgo(LaHashAlgo algo);
    virtual LaHashAlgo getHashAlgo() const;
    // Room a caller must give sign().
    virtual unsigned int getMaxSignatureOctets() const = 0;

    virtual void signInit(LaHashAlgo algo);
    virtual void verifyInit(LaHashAlgo algo);
    virtual void signUpdate(const LaOctet *msg, unsigned int msgLen);
    virtual void verifyUpdate(const LaOctet *msg, unsigned int msgLen);
    virtual unsigned int signFinal(LaOctet *signature, unsigned int signatureLen);
    virtual bool verifyFinal(const LaOctet *signature, unsigned int signatureLen);
    virtual unsigned int signMessage(const LaOctet *msg, unsigned int msgLen, LaOctet *signature,
                                     unsigned int signatureLen, LaHashAlgo algo);
    virtual bool verifyMessage(const LaOctet *msg, unsigned int msgLen, const LaOctet *signature,
                               unsigned int signatureLen, LaHashAlgo algo);

    // algo 0 takes hashAlgo; LaNotInitException when no hash object results.
    virtual void longMsgHashInit(LaHashAlgo algo);
    virtual void longMsgHashUpdate(const LaOctet *msg, unsigned int msgLen);
    virtual unsigned int longMsgSignFinal(LaOctet *signature, unsigned int signatureLen);
    virtual bool longMsgVerifyFinal(const LaOctet *signature, unsigned int signatureLen);
    virtual unsigned int longMsgSign(const LaOctet *msg, unsigned int msgLen, LaOctet *signature,
                                     unsigned int signatureLen, LaHashAlgo algo);
    // Returns the signature length.
    virtual unsigned int sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature,
                              unsigned int signatureLen) = 0;
    virtual bool longMsgVerify(const LaOctet *msg, unsigned int msgLen, const LaOctet *signature,
                               unsigned int signatureLen, LaHashAlgo algo);
    virtual bool verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *signature,
                        unsigned int signatureLen) = 0;
    // The octets sign() would process for `digest`, into the caller's buffer.
    virtual unsigned int encodeDigest(const LaOctet *digest, unsigned int digestLen, LaOctet *encoding,
                                      unsigned int encodingMaxLen);
    // Makes `hash` an object of `algo` (kept when it already is one) and sets
    // digestOctets: `digestOctets` when non-zero and below the digest
    // length, else the whole digest.
    virtual void setHash(LaHashAlgo algo, unsigned int digestOctets);
    // The encoding sign() processes; here a copy of the digest.
    virtual unsigned int encode(LaOctMem &encoding, const LaOctet *digest, unsigned int digestLen);

    unsigned int getDigestOctets() const noexcept { return digestOctets; }

protected:
    LaHashAlgo hashAlgo = static_cast<LaHashAlgo>(0);
    LaHash *hash = nullptr;
    unsigned int digestOctets = 0;

private:
    // Finishes `hash` and copies the digest out.
    LaOctMem finishDigest();
};
