#pragma once

// CMS attributes (RFC 5652 5.3): Attribute with its SET OF values, the
// lookups over attribute lists, and IssuerAndSerialNumber (RFC 5652 10.2.4).

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libasn/asnstreamctx.h"
#include "libutils/src/ptrlist.h"
#include "libx509/dn.h"

// Attribute ::= SEQUENCE { attrType OBJECT IDENTIFIER, attrValues SET OF ANY }
// A tag of 0x40 or above is used with the constructed bit; any other gives SEQUENCE.
class Attribute : public ASNsequenceF {
public:
    // Incremental decoding: `stage` is the step (0 type, 1 values),
    // `consumed` the content octets taken by the finished members.
    using StreamCtx = ASNStreamCtx;

    explicit Attribute(std::uint8_t t = 0);

    using ASNobject::assign;
    // Deep copy keeping the as-received state of the values; std::bad_alloc
    // (values emptied) when memory fails.
    void assign(Attribute &source);
    // The encoding of `value` appended as a further value (the set is then
    // written in DER order); false when it cannot be encoded or appended.
    bool addValue(ASNobject &value);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;
    int streamReadContents(GenericFile &in, int length, GenericFile *sink) override;

    ASNobjectId attrType;
    ASNsetList<ASNany> attrValues;
};

// The type identifier of an attribute in a list (see findExtensionByOid).
inline const ASNobjectId &asnElementTypeId(const Attribute &a) { return a.attrType; }

// The first attribute of `type` in `list` (empty entries skipped), or null.
Attribute *findAttribute(TypedPointerList<Attribute> &list, const ASNobjectId &type);

// Value `index` (from 0) of the first attribute of `type`, decoded into
// `target` with readFromAny; true only when that gives 1.
bool getAttributeValue(TypedPointerList<Attribute> &list, const ASNobjectId &type, ASNobject &target, int index);

// Adds `value` to the first attribute of `type` (created at the tail when
// there is none; emptied first with `replace`); false when it fails.
bool setAttributeValue(TypedPointerList<Attribute> &list, const ASNobjectId &type, ASNobject &value, bool replace);

// IssuerAndSerialNumber ::= SEQUENCE { issuer Name, serialNumber INTEGER }
class IssuerAndSerialNumber : public ASNsequenceF {
public:
    explicit IssuerAndSerialNumber(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    DistinguishedName issuer;
    ASNinteger serialNumber;
};
