#pragma once

// KeyIdentifier { idType INTEGER, idValue } and the SEQUENCE OF them.

#include <cstdint>
#include <memory>

#include "libasn/asnint.h"
#include "libasn/asnseql.h"

// Identifier types.
constexpr int PKCS15_KEYID_ISSUER_AND_SERIAL = 1;
constexpr int PKCS15_KEYID_ISSUER_AND_SERIAL_HASH = 2;
constexpr int PKCS15_KEYID_SUBJECT_KEY_ID = 3;
constexpr int PKCS15_KEYID_SUBJECT_KEY_HASH = 4;
constexpr int PKCS15_KEYID_ISSUER_KEY_HASH = 5;
constexpr int PKCS15_KEYID_ISSUER_NAME_HASH = 6;
constexpr int PKCS15_KEYID_SUBJECT_NAME_HASH = 7;
// The public key itself.
constexpr int PKCS15_KEYID_PUBLIC_KEY = 9999;

class ASNPkcs15KeyIdentifier : public ASNsequenceF {
public:
    explicit ASNPkcs15KeyIdentifier(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15KeyIdentifier() override;

    void clear() override;
    // Bytes left after idValue are no match.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // The value of idType; 0 when it does not fit an int.
    int getIdType();
    // idValue from the encoding of `value`: an OCTET STRING for the hash and
    // key-id types 2 to 7, a raw element otherwise.
    bool setValue(int type, ASNobject &value);
    // Types 2 to 7: the bytes are the OCTET STRING's value; other types: the
    // bytes must be exactly one DER element.
    bool setValue(int type, const std::uint8_t *bytes, unsigned length);

    ASNinteger idType;
    std::unique_ptr<ASNobject> idValue;
};

class ASNPkcs15KeyIdentifiers : public ASNsequenceList<ASNPkcs15KeyIdentifier> {
public:
    // A walk over the identifiers of one type (see findNext).
    struct Position {
        ListPosition next = nullptr;
        bool started = false;
    };

    explicit ASNPkcs15KeyIdentifiers(std::uint8_t t = TAG_SEQUENCE) : ASNsequenceList(t) {}

    bool add(int type, ASNobject &value);
    bool add(int type, const std::uint8_t *bytes, int length);
    // Deletes every identifier of the type; true when one was removed.
    bool removeType(int type);
    ASNPkcs15KeyIdentifier *find(int type);
    // The next identifier of the type after `pos` (from the first when the
    // walk has not started); null, and the walk ended, when none is left.
    ASNPkcs15KeyIdentifier *findNext(int type, Position &pos);
    // The idValue of the first identifier of the type.
    ASNobject *findValue(int type);

private:
    template <class V>
    bool addWith(V &&setter);
};
