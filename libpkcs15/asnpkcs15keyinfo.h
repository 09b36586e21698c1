#pragma once

// KeyInfo: a key's parameters and operations in place, or a reference number.

#include <cstdint>
#include <type_traits>

#include "libasn/asnbool.h"
#include "libasn/asnchoice.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libpkcs15/asnpkcs15operations.h"

// SEQUENCE { parameters P, supportedOperations O OPTIONAL }
template <class P, class O>
class ASNPkcs15ParamsAndOps : public ASNsequenceF {
public:
    explicit ASNPkcs15ParamsAndOps(std::uint8_t t = TAG_SEQUENCE) : ASNsequenceF(t), parameters(makeParameters()) {}
    ~ASNPkcs15ParamsAndOps() override = default;

    void clear() override {
        parameters.clear();
        supportedOperations.clear();
        wasSupportedOperations = false;
    }

    int read_contents(GenericFile &in, int n) override {
        clear();
        const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
        const int r = parameters.read(in, n, readFlags);
        if (r <= 0) return r;
        if (r == n) return 1;
        const int ro = supportedOperations.read(in, n - r, readFlags);
        if (ro <= 0) return ro;
        wasSupportedOperations = true;
        return r + ro == n ? 1 : 0;
    }

    int write_contents(GenericFile &out) override {
        int r = parameters.write(out);
        if (r <= 0) return r;
        if (wasSupportedOperations) {
            r = supportedOperations.write(out);
            if (r <= 0) return r;
        }
        return 1;
    }

    int lenOfBody() override {
        return parameters.encodedLength() + (wasSupportedOperations ? supportedOperations.encodedLength() : 0);
    }

    void hashContents(LaHash *hash) override {
        parameters.hashEncoding(hash);
        if (wasSupportedOperations) supportedOperations.hashEncoding(hash);
    }

    P parameters;
    O supportedOperations;
    bool wasSupportedOperations = false;

private:
    // NULL parameters keep their own tag; the others are SEQUENCE-tagged.
    static P makeParameters() {
        if constexpr (std::is_same_v<P, ASNnull>)
            return P();
        else
            return P(TAG_SEQUENCE);
    }
};

// CHOICE { reference INTEGER, paramsAndOps SEQUENCE }
template <class P, class O>
class ASNPkcs15KeyInfoT : public ASNchoice {
public:
    explicit ASNPkcs15KeyInfoT(std::uint8_t t = 0) : ASNchoice(t) { chooseByTag(TAG_SEQUENCE); }
    ~ASNPkcs15KeyInfoT() override = default;

    ASNobject **objectList() override { return list; }

    ASNinteger reference;
    ASNPkcs15ParamsAndOps<P, O> paramsAndOps;

private:
    ASNobject *list[3] = {&reference, &paramsAndOps, nullptr};
};

template <class P>
class ASNPkcs15KeyInfo : public ASNPkcs15KeyInfoT<P, ASNPkcs15Operations> {
public:
    explicit ASNPkcs15KeyInfo(std::uint8_t t = 0) : ASNPkcs15KeyInfoT<P, ASNPkcs15Operations>(t) {}
};
