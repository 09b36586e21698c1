#pragma once

// A PuKDF entry: the CHOICE of an RSA public key object (SEQUENCE) and an
// EC public key object ([0]), with accessors across the two.

#include <cstdint>

#include "libpkcs15/asnpkcs15commonpublickeyattributes.h"
#include "libpkcs15/asnpkcs15keychoice.h"
#include "libpkcs15/asnpkcs15keytypeattributes.h"
#include "libpkcs15/asnpkcs15object.h"

template <class T>
using ASNPkcs15PublicKeyObject = ASNPkcs15Object<ASNPkcs15CommonKeyAttributes, ASNPkcs15CommonPublicKeyAttributes, T>;

class ASNPkcs15PublicKeyType : public ASNPkcs15KeyChoice<ASNPkcs15CommonPublicKeyAttributes, 2> {
public:
    // Chooses the alternative whose tag is `t` (0x30 RSA, 0xA0 EC).
    explicit ASNPkcs15PublicKeyType(std::uint8_t t = 0x30);
    ~ASNPkcs15PublicKeyType() override;

    ASNobject **objectList() override { return list; }

    // Whether or not the entry holds them; null with no key chosen.
    ASNPkcs15CommonPublicKeyAttributes *getCommonPublicKeyAttributes();

    // The type attributes of that alternative when it is chosen, else null.
    ASNPkcs15PublicRSAKeyAttributes *getPublicRSAKeyAttributes();
    ASNPkcs15PublicECKeyAttributes *getPublicECKeyAttributes();
    // The type attributes of that alternative whatever is chosen.
    ASNPkcs15PublicRSAKeyAttributes &rsaTypeAttributes() { return publicRSAKey.typeAttributes; }
    ASNPkcs15PublicECKeyAttributes &ecTypeAttributes() { return publicECKey.typeAttributes; }

    ASNPkcs15PublicKeyObject<ASNPkcs15PublicRSAKeyAttributes> publicRSAKey{0x30};
    ASNPkcs15PublicKeyObject<ASNPkcs15PublicECKeyAttributes> publicECKey{0xA0};

private:
    ASNobject *list[3] = {&publicRSAKey, &publicECKey, nullptr};
};
