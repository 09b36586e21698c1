#pragma once

// EF(AODF): the list of PIN objects. It adds the PIN attributes to the
// common object attributes; its records are never private and never
// modifiable as objects, and are told apart by their authId.

#include "libasn/asnbool.h"
#include "libpkcs15/asnpkcs15commonauthenticationobjectattributes.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/asnpkcs15pinattributes.h"
#include "libpkcs15/scpkcs15objectlist.h"

using SCPkcs15PinObject = ASNPkcs15Object<ASNPkcs15CommonAuthObjectAttributes, ASNnull, ASNPkcs15PinAttributes>;

// Object class of PIN objects; attribute ids of the authentication family.
constexpr std::uint32_t SC_PKCS15_CLASS_PIN = 0x01000700;
constexpr std::uint32_t SC_PKCS15_ATTR_AUTH_OBJECT_ID = 0x701;
constexpr std::uint32_t SC_PKCS15_ATTR_PIN_FLAGS = 0x1000701;
constexpr std::uint32_t SC_PKCS15_ATTR_PIN_TYPE = 0x1000702;
constexpr std::uint32_t SC_PKCS15_ATTR_PIN_MIN_LENGTH = 0x1000703;
constexpr std::uint32_t SC_PKCS15_ATTR_PIN_STORED_LENGTH = 0x1000704;
constexpr std::uint32_t SC_PKCS15_ATTR_PIN_MAX_LENGTH = 0x1000705;
constexpr std::uint32_t SC_PKCS15_ATTR_PIN_REFERENCE = 0x1000706;
constexpr std::uint32_t SC_PKCS15_ATTR_PIN_PAD_CHAR = 0x1000707;
constexpr std::uint32_t SC_PKCS15_ATTR_PIN_PATH = 0x1000709;

class SCPkcs15AuthObjectList : public SCPkcs15ObjectList<SCPkcs15PinObject> {
public:
    explicit SCPkcs15AuthObjectList(SCCard *card);
    ~SCPkcs15AuthObjectList() override;

    ScStatus GetAttribute(const ASNobject *record, SCPkcs15ObjectAttribute *attribute) override;
    ScStatus GetObjectType(const ASNobject *record) override;
    ScStatus IsPrivate(const ASNobject *record) override;
    ScStatus IsReadOnly(const ASNobject *record) override;
    // PIN records carry no value path: they are the same object when their
    // authIds are equal, so that a merge pairs them.
    ScStatus CompareRecords(ASNobject *first, ASNobject *second) override;
};
