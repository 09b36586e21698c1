#pragma once

// The attribute types of secret key objects: the key length of the
// subclass attributes, the value of a generic secret key, the value of a
// key of a type named by an OBJECT IDENTIFIER, and the other-key form that
// names the type of a whole generic secret key object.

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libpkcs15/asnpkcs15commonkeyattributes.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/asnpkcs15objectvalue.h"

class ASNPkcs15CommonSecretKeyAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15CommonSecretKeyAttributes(std::uint8_t t = 0x30);
    ~ASNPkcs15CommonSecretKeyAttributes() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger keyLen;  // bits
    bool wasKeyLen = false;
};

class ASNPkcs15GenericSecretKeyAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15GenericSecretKeyAttributes(std::uint8_t t = 0x30);
    ~ASNPkcs15GenericSecretKeyAttributes() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNPkcs15ObjectValue<ASNoctstr> value;
};

template <class T>
using ASNPkcs15SecretKeyObject = ASNPkcs15Object<ASNPkcs15CommonKeyAttributes, ASNPkcs15CommonSecretKeyAttributes, T>;

// SEQUENCE { keyType OBJECT IDENTIFIER, keyAttr K }: shared by the generic
// key attributes and the other key.
template <class K>
class ASNPkcs15TypedKey : public ASNsequenceF {
public:
    explicit ASNPkcs15TypedKey(std::uint8_t t) : ASNsequenceF(t) {}

    void clear() override {
        keyType.clear();
        keyAttr.clear();
    }
    int read_contents(GenericFile &in, int length) override {
        const auto readFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
        const int t = keyType.read(in, length, readFlags);
        if (t <= 0) return t;
        const int a = keyAttr.read(in, length - t, readFlags);
        if (a <= 0) return a;
        return t + a == length ? 1 : 0;
    }
    int write_contents(GenericFile &out) override {
        const int r = keyType.write(out);
        if (r <= 0) return r;
        const int a = keyAttr.write(out);
        return a <= 0 ? a : 1;
    }
    int lenOfBody() override { return keyType.encodedLength() + keyAttr.encodedLength(); }
    void hashContents(LaHash *hash) override {
        keyType.hashEncoding(hash);
        keyAttr.hashEncoding(hash);
    }

    ASNobjectId keyType;
    K keyAttr;
};

class ASNPkcs15GenericKeyAttributes : public ASNPkcs15TypedKey<ASNPkcs15ObjectValue<ASNoctstr>> {
public:
    explicit ASNPkcs15GenericKeyAttributes(std::uint8_t t = 0x30);
    ~ASNPkcs15GenericKeyAttributes() override;
};

// A nonzero tag gets the constructed bit; 0 gives a SEQUENCE.
class ASNPkcs15OtherKey : public ASNPkcs15TypedKey<ASNPkcs15SecretKeyObject<ASNPkcs15GenericSecretKeyAttributes>> {
public:
    explicit ASNPkcs15OtherKey(std::uint8_t t = 0);
    ~ASNPkcs15OtherKey() override;
};
