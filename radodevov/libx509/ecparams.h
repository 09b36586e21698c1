#pragma once

// Elliptic-curve domain parameters (RFC 3279 EcpkParameters, X9.62 / SEC 1
// SpecifiedECDomain) and their key domains of the crypto library.

#include <cstdint>
#include <memory>

#include "laasym/lae2ndsakeydomain.h"
#include "laasym/laepdsakeydomain.h"
#include "libasn/asnany.h"
#include "libasn/asnbitst.h"
#include "libasn/asnbool.h"
#include "libasn/asnchoice.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libx509/algid.h"
#include "libx509/inttriple.h"

struct StandardCurve;

// Curve ::= SEQUENCE { a OCTET STRING, b OCTET STRING, seed BIT STRING OPTIONAL }
class ECCurve : public ASNsequenceF {
public:
    explicit ECCurve(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    bool equals(ECCurve &other);

    ASNoctstr a;
    ASNoctstr b;
    ASNbitstr seed;
    bool seedPresent = false;
};

// Pentanomial ::= SEQUENCE { k1 INTEGER, k2 INTEGER, k3 INTEGER }
class ECBasisPentanomial : public IntegerTriple {
public:
    explicit ECBasisPentanomial(std::uint8_t t = 0) : IntegerTriple(t) {}

    ASNinteger &k1 = values[0];
    ASNinteger &k2 = values[1];
    ASNinteger &k3 = values[2];
};

// CHOICE { NULL (normal basis), INTEGER (trinomial k), Pentanomial }
class ECE2NFileldParameters : public ASNchoice {
public:
    explicit ECE2NFileldParameters(std::uint8_t t);
    ASNobject **objectList() override { return list; }

    ASNnull normal;
    ASNinteger trinomial;
    ECBasisPentanomial pentanomial;

private:
    ASNobject *list[4] = {&normal, &trinomial, &pentanomial, nullptr};
};

// Characteristic-two ::= SEQUENCE { m INTEGER, basis OBJECT IDENTIFIER, parameters }
class ECE2NFileld : public ASNsequenceF {
public:
    explicit ECE2NFileld(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger m;
    ASNobjectId basis;
    ECE2NFileldParameters parameters{0x30};

private:
    ASNobject *members[3] = {&m, &basis, &parameters};
};

// FieldID ::= SEQUENCE { fieldType OBJECT IDENTIFIER, parameters ANY }
class ECFieldId : public ASNsequenceF {
public:
    explicit ECFieldId(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId fieldType;
    ASNany parameters;
};

class ECSpecifiedDomain : public ASNsequenceF {
public:
    explicit ECSpecifiedDomain(std::uint8_t t = 0x30);

    // Members with presence flags, then the key domain rebuilt from them;
    // std::bad_alloc when that fails.
    void assign(ECSpecifiedDomain &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // 0 built (keyDomain set), 1 out of memory (keyDomain unchanged),
    // 2 not possible (keyDomain null).
    int buildKeyDomain();
    bool setFromKeyDomain(LaGeneralDsaKeyDomain &domain);
    bool equals(ECSpecifiedDomain &other);
    int getFieldBits();
    // The standard curve with these values (the first in table order), or null.
    const StandardCurve *findStandardCurve();
    const ASNobjectId *getNamedCurve();
    // The explicit form of the first standard curve with that identifier.
    bool setFromNamedCurve(const ASNobjectId &oid);

    ASNinteger version;
    ECFieldId fieldID;
    ECCurve curve;
    ASNoctstr base;
    ASNinteger order;
    ASNinteger cofactor;
    AlgorithmIdentifier hash{0x30};
    bool cofactorPresent = false;
    bool hashPresent = false;

    // Made on the first build of a domain of their field (most parameters
    // are never built); keyDomain points at one of them.
    std::unique_ptr<LaEpDsaKeyDomain> primeDomain;
    std::unique_ptr<LaE2nDsaKeyDomain> binaryDomain;
    LaGeneralDsaKeyDomain *keyDomain = nullptr;

private:
    int buildPrimeDomain();
    int buildBinaryDomain();
    // Generator, order, cofactor and group order (order times cofactor, or
    // the order when none is given), then the domain check, which the values
    // of a standard curve pass as its built-in domain does; false when the
    // generator is not a curve point or the domain is not valid.
    bool setDomainPoints(LaGeneralDsaKeyDomain &domain);
    bool setPrimeField(LaEpDsaKeyDomain &domain);
    bool setBinaryField(LaE2nDsaKeyDomain &domain);

    ASNobject *required[5] = {&version, &fieldID, &curve, &base, &order};
};

// Equality of two X9.62 point encodings that tolerates the compressed,
// uncompressed and hybrid forms of one point.
bool ecPointsEqual(const std::uint8_t *p, int pLength, const std::uint8_t *q, int qLength);

// EcpkParameters ::= CHOICE { specifiedCurve, namedCurve OBJECT IDENTIFIER, implicitlyCA NULL }
class ECDomainParameters : public ASNchoice {
public:
    explicit ECDomainParameters(std::uint8_t t);
    ASNobject **objectList() override { return list; }

    using ASNchoice::assign;
    void assign(ECDomainParameters &other);
    // 1 specified, 2 named curve, 3 implicitlyCA, 0 none.
    int getParametersType();
    // The specified curve's key domain or the named curve's built-in one;
    // null otherwise.
    LaGeneralDsaKeyDomain *getKeyDomain();
    int getFieldBits();
    int getFieldBytes() { return (getFieldBits() + 7) / 8; }

    ECSpecifiedDomain specified;
    ASNobjectId namedCurve;
    ASNnull implicitlyCA;

private:
    ASNobject *list[4] = {&specified, &namedCurve, &implicitlyCA, nullptr};
};
