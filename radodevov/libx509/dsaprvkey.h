#pragma once

// DSA private key: SEQUENCE { version, p, q, g, y, x } (six INTEGERs), with
// DSA signing.

#include <cstdint>

#include "laasym/ladsasig.h"
#include "laasym/lagfpkeydomain.h"
#include "laasym/lagfpprivatekey.h"
#include "larbg/larbg.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libx509/dsapukey.h"

class DSAPrivateKey : public ASNsequenceF {
public:
    explicit DSAPrivateKey(std::uint8_t t = 0x30);
    ~DSAPrivateKey() override;

    // The six values; the copy is not loaded. std::bad_alloc when memory fails.
    void assign(DSAPrivateKey &other);
    bool operator==(DSAPrivateKey &other);
    bool operator!=(DSAPrivateKey &other) { return !(*this == other); }

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    void setP(ASNinteger &value);
    void setQ(ASNinteger &value);
    void setG(ASNinteger &value);
    void setPublicValue(ASNinteger &value);
    void setPrivateValue(ASNinteger &value);

    void getParameters(DSAParameters &out);
    // y when present, else g^x mod p.
    bool getPublicValue(ASNinteger &out);
    // Computes y into publicValue when it is empty.
    bool ensurePublicValue();

    bool load();
    // 0 signed, 2 the key cannot be loaded, 3 the digest length is not the
    // hash's, 5 the signature cannot be stored in `out`.
    int signDigest(const std::uint8_t *digest, int digestLength, int hashId, DSASignature &out, LaRbg *rbg);

    ASNinteger version;
    ASNinteger p;
    ASNinteger q;
    ASNinteger g;
    ASNinteger publicValue;
    ASNinteger privateValue;

    bool loaded = false;
    LaDsaPrivateKey key;
    LaDsaKeyDomain domain;
    LaDsaSig signer;

private:
    ASNinteger *members[6] = {&version, &p, &q, &g, &publicValue, &privateValue};
};
