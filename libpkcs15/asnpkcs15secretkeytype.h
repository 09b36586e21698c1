#pragma once

// An SKDF entry: the secret key CHOICE, held in three members. The generic
// secret key object also stands for the fourteen algorithm-tagged
// alternatives [0]..[13] (its tag tells which); [14] is the other-key form
// and [15] the generic key object.

#include <cstdint>

#include "libasn/asnbase.h"
#include "libpkcs15/asnpkcs15path.h"
#include "libpkcs15/asnpkcs15secretkeyattributes.h"

class ASNPkcs15SecretKeyType : public ASNobject {
public:
    explicit ASNPkcs15SecretKeyType(std::uint8_t t = 0x30);
    ~ASNPkcs15SecretKeyType() override;

    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;
    int write(GenericFile &out) override;
    void hashEncoding(LaHash *hash) override;
    int encodedLength() override;
    // An explicitly tagged entry takes no element this way (0).
    int readFromAny(ASNany &any) override;
    void clear() override;
    // The entry is read and written only as a whole through its member.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    std::uint8_t defaultTag() override;

    // Key type 0..15 (see keyTypeFromOid for the OIDs), kind -1 automatic,
    // 0 generic secret key object, 1 other key, 2 generic key object; the
    // key value becomes the path given (none: an empty path). False for a
    // refused combination or when memory fails; chosenKind then unchanged.
    bool selectKeyType(int keyType, int kind, const ASNPkcs15Path *path);

    ASNPkcs15CommonObjectAttributes *getCommonObjectAttributes();
    ASNPkcs15CommonKeyAttributes *getCommonKeyAttributes();
    // Null when the chosen member has no subclass attributes.
    ASNPkcs15CommonSecretKeyAttributes *getCommonSecretKeyAttributes();
    ASNPkcs15ObjectValue<ASNoctstr> *getValue();
    // 0..15, or -1 when it cannot be told.
    int getKeyType();
    // In bits: keyLen, else the direct value's length, else the key type's
    // default; 0 when none tells.
    int getKeyLength();

    // 15 AES, 5 DES3, 1 RC2, 3 DES, -1 any other.
    static int keyTypeFromOid(const ASNobjectId &oid);
    // The default length in bits of a key type; 0 when it has none.
    static int keyTypeDefaultLength(int keyType);

    ASNPkcs15SecretKeyObject<ASNPkcs15GenericSecretKeyAttributes> genericSecretKey;
    ASNPkcs15OtherKey otherKey{0xAE};
    ASNPkcs15SecretKeyObject<ASNPkcs15GenericKeyAttributes> genericKey;
    std::int32_t chosenKind = 0;

private:
    // The chosen member; VididException "Nie wybrano obiektu" for none.
    ASNobject &chosen();
    // The chosen member's subclass presence and attributes; false for none.
    bool chosenSubClass(bool *&present, ASNPkcs15CommonSecretKeyAttributes *&attributes);
    // The outer header of an explicit entry; its octet count.
    int outerHeader(std::uint8_t *header, int innerLength);
    // The generic secret key object expects the universal SEQUENCE (0x30)
    // or any context tag.
    void markGenericSecretKey(std::uint8_t id);
    // Hands an element read raw to the member its tag selects; 1 taken.
    int takeElement(ASNany &any);
    // Reads the member the tag `id` selects from `in`.
    int readMember(GenericFile &in, std::uint8_t id, int budget, std::uint8_t readFlags);
};
