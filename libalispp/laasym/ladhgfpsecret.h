#pragma once

#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "larbg/larbg.h"
#include "laasym/laasymsecret.h"
#include "laasym/lagfpkeydomain.h"
#include "laasym/lagfpprivatekey.h"
#include "laasym/lagfppublickey.h"

// Diffie-Hellman over GF(p) with the ANSI X9.42 (RFC 2631) key derivation
// over SHA-1.
class LaDhGFpSecret : public LaAsymSecret {
public:
    LaDhGFpSecret();
    LaDhGFpSecret(const LaDhGFpSecret &) = delete;
    LaDhGFpSecret &operator=(const LaDhGFpSecret &) = delete;
    ~LaDhGFpSecret() override;

    unsigned int getKeyBits(int which) const override;
    // Z := y^x mod p, leading zero octets dropped; refuses a peer value y
    // outside 1 < y < p - 1.
    void generateSecret() override;
    virtual void setPublicKey(const LaDhGFpPublicKey *key);
    virtual void setPrivateKey(const LaDhGFpPrivateKey *key);
    virtual const LaDhGFpPublicKey *getPublicKey() const;
    virtual const LaDhGFpPrivateKey *getPrivateKey() const;
    // out := first outLen octets of the blocks
    // H(secret || info1 || j || info2 || info3 || info5 || info4), j = 1, 2, ...;
    // info2 to info5 enter only when not empty.
    virtual void deriveKeyX942(LaOctet *out, unsigned int outLen, const LaOctet *info1, unsigned int info1Len,
                               const LaOctet *info2, unsigned int info2Len, const LaOctet *info3,
                               unsigned int info3Len, const LaOctet *info4, unsigned int info4Len,
                               const LaOctet *info5, unsigned int info5Len);

private:
    const LaDhGFpPublicKey *publicKey = nullptr;
    const LaDhGFpPrivateKey *privateKey = nullptr;
    LaHash *hash = nullptr;
};

// Fills both keys with a new pair on `domain`: 2 <= x <= q - 2, y = g^x mod p.
void generateKeyPair(LaDhGFpPublicKey &publicKey, LaDhGFpPrivateKey &privateKey, const LaDhGFpKeyDomain *domain,
                     LaRbg *rbg);

// GF(p) Diffie-Hellman of the TLS key exchange: holds p, g and both public
// values itself, draws a short private exponent sized to the security level
// of p, and keeps the secret with leading zero octets stripped.
class LaDhGFpSecret_CTLSV1 : public LaAsymSecret {
public:
    LaDhGFpSecret_CTLSV1() = default;
    LaDhGFpSecret_CTLSV1(const LaDhGFpSecret_CTLSV1 &) = delete;
    LaDhGFpSecret_CTLSV1 &operator=(const LaDhGFpSecret_CTLSV1 &) = delete;
    ~LaDhGFpSecret_CTLSV1() override;

    // which 0: the peer value's bits when set, else the exponent's; 1: the
    // peer value's; 2: the exponent's; other values 0.
    unsigned int getKeyBits(int which) const override;
    // Z := peerValue^x mod p; refuses a peer value outside 1 < y < p - 1.
    void generateSecret() override;
    unsigned int getSecretOctets() const override;
    // 0 and nothing written when len is smaller than the secret.
    unsigned int getSecret(LaOctet *oct, unsigned int len) const override;

    void setP(const LaOctet *oct, int len);
    void setG(const LaOctet *oct, int len);
    void setPeerValue(const LaOctet *oct, int len);
    // x below 2^b (b from 160 to 512 bits by the size of p), x > 1;
    // ownValue and the public key's value := g^x mod p.
    void generateKeyPair(LaDhGFpPublicKey_CTLSV1 &publicKey, LaRbg *rbg);

private:
    LaModulus p;
    LaN g;
    LaN peerValue;
    LaN x;
    LaN ownValue;
    LaOctMem tlsSecret;
};

// True when 1 < y < p - 1 (RFC 7919): y = 0, 1 and p - 1 give a secret an
// attacker knows, y >= p is no residue.
bool laIsDhPeerValueInRange(const LaN &y, const LaN &p);

// y^e mod p in minimal big-endian form.
LaOctMem laDhMinimalSecret(const LaN &y, const LaN &e, const LaModulus &p);
