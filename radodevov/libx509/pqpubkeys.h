#pragma once

// Holders of post-quantum public keys that the key factory does not decode:
// FALCON, SPHINCS+ and Kyber, each a SEQUENCE of OCTET STRINGs.

#include <cstdint>

#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"

// A SEQUENCE of N OCTET STRINGs read, written and measured member by member.
template <int N>
class OctetStringSequence : public ASNsequenceF {
public:
    explicit OctetStringSequence(std::uint8_t t = 0x30) : ASNsequenceF(t) {}

    void clear() override {
        for (ASNoctstr &v : values) v.clear();
    }

    int read_contents(GenericFile &in, int length) override {
        clear();
        int used = 0;
        for (ASNoctstr &v : values) {
            const int r = v.read(in, length - used, 0);
            if (r <= 0) return r;
            used += r;
        }
        return used == length ? 1 : 0;
    }

    int write_contents(GenericFile &out) override {
        for (ASNoctstr &v : values) {
            const int r = v.write(out);
            if (r <= 0) return r;
        }
        return 1;
    }

    int lenOfBody() override {
        int total = 0;
        for (ASNoctstr &v : values) total += v.encodedLength();
        return total;
    }

    void hashContents(LaHash *hash) override {
        for (ASNoctstr &v : values) v.hashEncoding(hash);
    }

    ASNoctstr values[N];
};

// SEQUENCE { OCTET STRING }
class FALCONPublicKey : public OctetStringSequence<1> {
public:
    explicit FALCONPublicKey(std::uint8_t t = 0x30) : OctetStringSequence<1>(t) {}
};

// SEQUENCE { OCTET STRING, OCTET STRING }
class SPHINCSPPLUSPublicKey : public OctetStringSequence<2> {
public:
    explicit SPHINCSPPLUSPublicKey(std::uint8_t t = 0x30) : OctetStringSequence<2>(t) {}
};

// SEQUENCE { OCTET STRING, OCTET STRING }
class KyberPublicKey : public OctetStringSequence<2> {
public:
    explicit KyberPublicKey(std::uint8_t t = 0x30) : OctetStringSequence<2>(t) {}
};
