#pragma once

// The four-part shape of every PKCS#15 object record: common object
// attributes, class attributes, optional [0] subclass attributes and [1]
// type attributes. Both context members are explicit when built or
// cleared and keep the form in which a read found them.

#include <cstdint>

#include "libasn/asnseql.h"
#include "libpkcs15/asnpkcs15commonobjectattributes.h"
#include "libpkcs15/asnpkcs15read.h"

namespace pkcs15asn {

constexpr std::uint8_t TAG_SUBCLASS_ATTRIBUTES = 0x80;
constexpr std::uint8_t TAG_TYPE_ATTRIBUTES = 0x81;

// Steps after the class attributes: at most the [0] and then the [1]
// element, filling the record from `consumed` to `length` exactly.
// `subClass` and `type` are explicit on entry. 1, 0 no match, < 0 failure.
int readTaggedAttributes(GenericFile &in, int length, int consumed, std::uint32_t recordFlags,
                         ASNobject &subClass, bool &wasSubClass, ASNobject &type);

}  // namespace pkcs15asn

template <class ClassAttributes, class SubClassAttributes, class TypeAttributes>
class ASNPkcs15Object : public ASNsequenceF {
public:
    // A universal tag gives a SEQUENCE; a context or application tag is
    // used with the constructed bit.
    explicit ASNPkcs15Object(std::uint8_t t = TAG_SEQUENCE)
        : ASNsequenceF(t),
          commonObjectAttributes(TAG_SEQUENCE),
          classAttributes(TAG_SEQUENCE),
          subClassAttributes(pkcs15asn::TAG_SUBCLASS_ATTRIBUTES),
          typeAttributes(pkcs15asn::TAG_TYPE_ATTRIBUTES) {
        pkcs15asn::setExplicitForm(subClassAttributes, true);
        pkcs15asn::setExplicitForm(typeAttributes, true);
    }
    ~ASNPkcs15Object() override = default;

    void clear() override {
        commonObjectAttributes.clear();
        classAttributes.clear();
        subClassAttributes.clear();
        typeAttributes.clear();
        pkcs15asn::setExplicitForm(subClassAttributes, true);
        pkcs15asn::setExplicitForm(typeAttributes, true);
        wasSubClassAttributes = false;
    }

    int read_contents(GenericFile &in, int length) override {
        const auto readFlags = static_cast<std::uint8_t>(flags);
        const int r1 = commonObjectAttributes.read(in, length, readFlags);
        if (r1 <= 0) return r1;
        const int r2 = classAttributes.read(in, length - r1, readFlags);
        if (r2 <= 0) return r2;
        wasSubClassAttributes = false;
        pkcs15asn::setExplicitForm(subClassAttributes, true);
        pkcs15asn::setExplicitForm(typeAttributes, true);
        return pkcs15asn::readTaggedAttributes(in, length, r1 + r2, flags, subClassAttributes,
                                               wasSubClassAttributes, typeAttributes);
    }

    int write_contents(GenericFile &out) override {
        int r = commonObjectAttributes.write(out);
        if (r <= 0) return r;
        if ((r = classAttributes.write(out)) <= 0) return r;
        if (wasSubClassAttributes && (r = subClassAttributes.write(out)) <= 0) return r;
        if ((r = typeAttributes.write(out)) <= 0) return r;
        return 1;
    }

    int lenOfBody() override {
        int total = commonObjectAttributes.encodedLength() + classAttributes.encodedLength();
        if (wasSubClassAttributes) total += subClassAttributes.encodedLength();
        return total + typeAttributes.encodedLength();
    }

    void hashContents(LaHash *hash) override {
        commonObjectAttributes.hashEncoding(hash);
        classAttributes.hashEncoding(hash);
        if (wasSubClassAttributes) subClassAttributes.hashEncoding(hash);
        typeAttributes.hashEncoding(hash);
    }

    ASNPkcs15CommonObjectAttributes commonObjectAttributes;
    ClassAttributes classAttributes;
    SubClassAttributes subClassAttributes;
    TypeAttributes typeAttributes;
    bool wasSubClassAttributes = false;
};
