#pragma once

#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "laasym/laasymkey.h"
#include "laasym/rsablinding.h"
#include "larbg/larbg.h"

// Option of the moduli of an RSA key: Montgomery arithmetic, and for the
// factors also the mark of a prime.
constexpr int LA_RSA_MODULUS_OPTION = LA_MODULUS_MONTGOMERY;
constexpr int LA_RSA_FACTOR_OPTION = LA_MODULUS_MONTGOMERY | LA_MODULUS_PRIME;

// RSA public key (n, e). Octet getters write the minimal big-endian form
// and return its length, or 0 when the buffer is too short; setters read
// big-endian octets or decimal / "0x" hexadecimal / "0"-octal text.
class LaRsaPublicKey : public LaPublicKey {
public:
    LaRsaPublicKey() = default;
    ~LaRsaPublicKey() override;

    unsigned int getKeyBits() const override;
    unsigned int getKeyOctets() const override;
    // n and e are non-zero.
    bool isInitialised() const override;
    bool isValid() const override;

    virtual unsigned int getN(LaOctet *oct, unsigned int len) const;
    virtual const LaModulus &getN() const;
    virtual unsigned int getE(LaOctet *oct, unsigned int len) const;
    virtual const LaN &getE() const;
    virtual void setN(const LaOctet *oct, unsigned int len);
    virtual void setN(const char *text);
    virtual void setE(const LaOctet *oct, unsigned int len);
    virtual void setE(const char *text);

private:
    LaModulus n;
    LaN e;
};

// RSA private key: the nine integers of PKCS#1 RSAPrivateKey. complete()
// gives n the CRT form from p, q and qinv with the halves of d beside it
// (d mod (p - 1), d mod (q - 1), computed from d); dp and dq are only kept.
// The key keeps the blinding pair of its masked private operations; setting
// n or e, or completing the key, drops it.
class LaRsaPrivateKey : public LaPrivateKey {
public:
    LaRsaPrivateKey() = default;
    ~LaRsaPrivateKey() override;

    unsigned int getKeyBits() const override;
    // n and e are non-zero.
    bool isPublicPartSet() const override;
    // n and d are non-zero.
    bool isPrivatePartSet() const override;
    // Needs n, p, q and qinv; does nothing while p, q or qinv is zero.
    void complete() override;
    unsigned int getPublicKeyBits() const override;

    virtual void setVersion(const LaOctet *oct, unsigned int len);
    virtual void setVersion(const char *text);
    virtual void setN(const LaOctet *oct, unsigned int len);
    virtual void setN(const char *text);
    virtual void setE(const LaOctet *oct, unsigned int len);
    virtual void setE(const char *text);
    virtual void setD(const LaOctet *oct, unsigned int len);
    virtual void setD(const char *text);
    virtual void setP(const LaOctet *oct, unsigned int len);
    virtual void setP(const char *text);
    virtual void setQ(const LaOctet *oct, unsigned int len);
    virtual void setQ(const char *text);
    virtual void setDP(const LaOctet *oct, unsigned int len);
    virtual void setDP(const char *text);
    virtual void setDQ(const LaOctet *oct, unsigned int len);
    virtual void setDQ(const char *text);
    virtual void setQInv(const LaOctet *oct, unsigned int len);
    virtual void setQInv(const char *text);

    virtual unsigned int getVersion(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getN(LaOctet *oct, unsigned int len) const;
    virtual const LaModulus &getN() const;
    virtual unsigned int getE(LaOctet *oct, unsigned int len) const;
    virtual const LaN &getE() const;
    virtual unsigned int getD(LaOctet *oct, unsigned int len) const;
    virtual const LaN &getD() const;
    virtual unsigned int getP(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getQ(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getDP(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getDQ(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getQInv(LaOctet *oct, unsigned int len) const;

    // The blinding pair (r^e, r^-1 mod n) for one masked private operation;
    // `rbg` is read when a fresh pair is due.
    void takeBlinding(LaRbg &rbg, LaZn &blind, LaZn &unblind) const;
    // Drops the pair, after a private operation that failed.
    void discardBlinding() const;

private:
    mutable LaRsaBlinding blinding;
    LaN version;
    LaModulus n;
    LaN e;
    LaN d;
    LaModulus p;
    LaModulus q;
    LaN dp;
    LaN dq;
    LaN qinv;
};

// Bit length of an RSA modulus; 0 for n = 0.
unsigned int laRsaModulusBits(const LaN &n);
