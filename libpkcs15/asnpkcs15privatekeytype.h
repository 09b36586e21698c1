#pragma once

// A PrKDF entry: the CHOICE of the RSA, EC, DH, DSA and KEA private key
// objects, with accessors across the alternatives.

#include <cstdint>

#include "libpkcs15/asnpkcs15commonprivatekeyattributes.h"
#include "libpkcs15/asnpkcs15keychoice.h"
#include "libpkcs15/asnpkcs15keytypeattributes.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/asnpkcs15path.h"

class SCPkcs15KeyObject;

template <class T>
using ASNPkcs15PrivateKeyObject = ASNPkcs15Object<ASNPkcs15CommonKeyAttributes, ASNPkcs15CommonPrivateKeyAttributes, T>;

class ASNPkcs15PrivateKeyType : public ASNPkcs15KeyChoice<ASNPkcs15CommonPrivateKeyAttributes, 5> {
public:
    // Chooses the alternative whose tag is `t` (0x30 RSA).
    explicit ASNPkcs15PrivateKeyType(std::uint8_t t = 0x30);
    ~ASNPkcs15PrivateKeyType() override;

    ASNobject **objectList() override { return list; }
    // Every alternative emptied, then RSA chosen.
    void clear() override;

    // Whether present or not; VididException when no key is chosen.
    ASNPkcs15CommonPrivateKeyAttributes &getCommonPrivateKeyAttributes();
    ASNPkcs15CommonPrivateKeyAttributes *getCommonPrivateKeyAttributesOrNull();

    // The type attributes of that alternative when it is chosen, else null.
    ASNPkcs15PrivateRSAKeyAttributes *getPrivateRSAKeyAttributes();
    ASNPkcs15PrivateECKeyAttributes *getPrivateECKeyAttributes();
    ASNPkcs15PrivateDSAKeyAttributes *getPrivateDSAKeyAttributes();
    // The type attributes of that alternative whatever is chosen.
    ASNPkcs15PrivateRSAKeyAttributes &rsaTypeAttributes() { return privateRSAKey.typeAttributes; }
    ASNPkcs15PrivateECKeyAttributes &ecTypeAttributes() { return privateECKey.typeAttributes; }
    ASNPkcs15PrivateDSAKeyAttributes &dsaTypeAttributes() { return privateDSAKey.typeAttributes; }

    // Alternative of the chosen key's value: 0 path, 1 direct, 2 protected
    // path, 3 protected value; -1 none.
    int getValueChoice();
    // -1 leaves no alternative chosen; nothing happens with no key chosen.
    void setValueChoice(int index);
    // The path of an indirect or indirect-protected value, else null.
    ASNPkcs15Path *getValuePath();
    bool setValuePath(const ASNPkcs15Path &path);
    bool setValuePath(const unsigned short *ids, int count);
    ASNobject *getDirectValue();
    ASNPkcs15RSAPrivateKeyObject *getRSAPrivateKeyObject();
    ASNinteger *getDirectECValue();
    ASNinteger *getDirectDHValue();
    ASNinteger *getDirectDSAValue();
    ECDomainParameters *getECDomainParameters();
    // In bits; 0 when it cannot be told.
    int getKeyLength();

    // The key object the private key list attached to the chosen alternative.
    SCPkcs15KeyObject *getKeyObject();
    void setKeyObject(SCPkcs15KeyObject *keyObject);

    // 0 RSA, 1 EC, 2 DH, 3 DSA, 4 KEA.
    void selectKeyType(int index);

    ASNPkcs15PrivateKeyObject<ASNPkcs15PrivateRSAKeyAttributes> privateRSAKey{0x30};
    ASNPkcs15PrivateKeyObject<ASNPkcs15PrivateECKeyAttributes> privateECKey{0xA0};
    ASNPkcs15PrivateKeyObject<ASNPkcs15PrivateDHKeyAttributes> privateDHKey{0xA1};
    ASNPkcs15PrivateKeyObject<ASNPkcs15PrivateDSAKeyAttributes> privateDSAKey{0xA2};
    ASNPkcs15PrivateKeyObject<ASNPkcs15PrivateKEAKeyAttributes> privateKEAKey{0xA3};

private:
    // The chosen value alternative when the key `index` is chosen and its value direct.
    ASNobject *directValueOf(int index);

    ASNobject *list[6] = {&privateRSAKey, &privateECKey, &privateDHKey, &privateDSAKey, &privateKEAKey, nullptr};
    SCPkcs15KeyObject *keyObjects[5] = {};
};
