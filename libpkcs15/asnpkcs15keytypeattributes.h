#pragma once

// The type attributes of RSA keys (value, modulus length, key information)
// and of the DSA-family keys (value, key information), private and public.

#include <cstdint>

#include "libasn/asnbool.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libpkcs15/asnpkcs15keyinfo.h"
#include "libpkcs15/asnpkcs15objectvalue.h"
#include "libpkcs15/asnpkcs15publickeychoice.h"
#include "libpkcs15/asnpkcs15rsaprivatekeyobject.h"
#include "libx509/dhparams.h"
#include "libx509/ecparams.h"

// The optional key information after the mandatory fields: absent when
// they used the body, else it must use the rest exactly.
template <class KeyInfo>
int asnPkcs15ReadKeyInfo(GenericFile &in, int length, int consumed, std::uint8_t readFlags, KeyInfo &keyInfo,
                         bool &present) {
    present = false;
    if (consumed == length) return 1;
    const int r = keyInfo.read(in, length - consumed, readFlags);
    if (r <= 0) return r;
    present = true;
    return consumed + r == length ? 1 : 0;
}

template <class T>
class ASNPkcs15RsaKeyAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15RsaKeyAttributes(std::uint8_t t = 0x30) : ASNsequenceF(t) {}

    void clear() override {
        value.clear();
        modulusLength.clear();
        keyInfo.clear();
        wasKeyInfo = false;
    }
    int read_contents(GenericFile &in, int length) override {
        const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
        const int v = value.read(in, length, readFlags);
        if (v <= 0) return v;
        const int m = modulusLength.read(in, length - v, readFlags);
        if (m <= 0) return m;
        return asnPkcs15ReadKeyInfo(in, length, v + m, readFlags, keyInfo, wasKeyInfo);
    }
    int write_contents(GenericFile &out) override {
        int r = value.write(out);
        if (r > 0) r = modulusLength.write(out);
        if (r > 0 && wasKeyInfo) r = keyInfo.write(out);
        return r > 0 ? 1 : r;
    }
    int lenOfBody() override {
        return value.encodedLength() + modulusLength.encodedLength() + (wasKeyInfo ? keyInfo.encodedLength() : 0);
    }
    void hashContents(LaHash *hash) override {
        value.hashEncoding(hash);
        modulusLength.hashEncoding(hash);
        if (wasKeyInfo) keyInfo.hashEncoding(hash);
    }

    ASNPkcs15ObjectValue<T> value;
    ASNinteger modulusLength;  // bits
    ASNPkcs15KeyInfo<ASNnull> keyInfo;
    bool wasKeyInfo = false;
};

template <class V, class P>
class ASNPkcs15DsaKeyAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15DsaKeyAttributes(std::uint8_t t = 0x30) : ASNsequenceF(t) {}

    void clear() override {
        value.clear();
        keyInfo.clear();
        wasKeyInfo = false;
    }
    int read_contents(GenericFile &in, int length) override {
        const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
        const int v = value.read(in, length, readFlags);
        if (v <= 0) return v;
        return asnPkcs15ReadKeyInfo(in, length, v, readFlags, keyInfo, wasKeyInfo);
    }
    int write_contents(GenericFile &out) override {
        int r = value.write(out);
        if (r > 0 && wasKeyInfo) r = keyInfo.write(out);
        return r > 0 ? 1 : r;
    }
    int lenOfBody() override { return value.encodedLength() + (wasKeyInfo ? keyInfo.encodedLength() : 0); }
    void hashContents(LaHash *hash) override {
        value.hashEncoding(hash);
        if (wasKeyInfo) keyInfo.hashEncoding(hash);
    }

    ASNPkcs15ObjectValue<V> value;
    ASNPkcs15KeyInfo<P> keyInfo;
    bool wasKeyInfo = false;
};

class ASNPkcs15PrivateRSAKeyAttributes : public ASNPkcs15RsaKeyAttributes<ASNPkcs15RSAPrivateKeyObject> {
public:
    using ASNPkcs15RsaKeyAttributes::ASNPkcs15RsaKeyAttributes;
};

class ASNPkcs15PublicRSAKeyAttributes : public ASNPkcs15RsaKeyAttributes<ASNPkcs15RSAPublicKeyChoice> {
public:
    using ASNPkcs15RsaKeyAttributes::ASNPkcs15RsaKeyAttributes;
};

class ASNPkcs15PrivateECKeyAttributes : public ASNPkcs15DsaKeyAttributes<ASNinteger, ECDomainParameters> {
public:
    using ASNPkcs15DsaKeyAttributes::ASNPkcs15DsaKeyAttributes;
};

class ASNPkcs15PrivateDSAKeyAttributes : public ASNPkcs15DsaKeyAttributes<ASNinteger, X942DomainParameters> {
public:
    using ASNPkcs15DsaKeyAttributes::ASNPkcs15DsaKeyAttributes;
};

class ASNPkcs15PrivateDHKeyAttributes : public ASNPkcs15DsaKeyAttributes<ASNinteger, X942DomainParameters> {
public:
    using ASNPkcs15DsaKeyAttributes::ASNPkcs15DsaKeyAttributes;
};

class ASNPkcs15PrivateKEAKeyAttributes : public ASNPkcs15DsaKeyAttributes<ASNinteger, X942DomainParameters> {
public:
    using ASNPkcs15DsaKeyAttributes::ASNPkcs15DsaKeyAttributes;
};

class ASNPkcs15PublicECKeyAttributes
    : public ASNPkcs15DsaKeyAttributes<ASNPkcs15ECPublicKeyChoice, ECDomainParameters> {
public:
    using ASNPkcs15DsaKeyAttributes::ASNPkcs15DsaKeyAttributes;
};
