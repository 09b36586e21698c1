#pragma once

// CommonKeyAttributes: the class attributes of every key record.

#include <cstdint>

#include "libasn/asnbitst.h"
#include "libasn/asnbool.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libx509/x509time.h"

// KeyUsageFlags.
constexpr unsigned PKCS15_USAGE_ENCRYPT = 0x001;
constexpr unsigned PKCS15_USAGE_DECRYPT = 0x002;
constexpr unsigned PKCS15_USAGE_SIGN = 0x004;
constexpr unsigned PKCS15_USAGE_SIGN_RECOVER = 0x008;
constexpr unsigned PKCS15_USAGE_WRAP = 0x010;
constexpr unsigned PKCS15_USAGE_UNWRAP = 0x020;
constexpr unsigned PKCS15_USAGE_VERIFY = 0x040;
constexpr unsigned PKCS15_USAGE_VERIFY_RECOVER = 0x080;
constexpr unsigned PKCS15_USAGE_DERIVE = 0x100;
constexpr unsigned PKCS15_USAGE_NON_REPUDIATION = 0x200;

// KeyAccessFlags.
constexpr unsigned PKCS15_ACCESS_SENSITIVE = 0x01;
constexpr unsigned PKCS15_ACCESS_EXTRACTABLE = 0x02;
constexpr unsigned PKCS15_ACCESS_ALWAYS_SENSITIVE = 0x04;
constexpr unsigned PKCS15_ACCESS_NEVER_EXTRACTABLE = 0x08;
constexpr unsigned PKCS15_ACCESS_LOCAL = 0x10;

class ASNPkcs15CommonKeyAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15CommonKeyAttributes(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15CommonKeyAttributes() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // -1 when absent, above 8 octets, or 0x7FFFFFFF and more.
    int getKeyReference();
    // A negative reference removes the field; false when memory fails.
    bool setKeyReference(int ref);
    // Absent means TRUE.
    bool isNative();

    ASNoctstr iD;
    ASNbitstr usage;
    ASNbool native;
    ASNbitstr accessFlags;
    ASNinteger keyReference;
    X509time startDate{TAG_GENERAL_TIME};
    X509time endDate{0x80};
    ASNsequenceList<ASNinteger> algReference{0xA1};

    bool wasNative = false;
    bool wasAccessFlags = false;
    bool wasKeyReference = false;
    bool wasStartDate = false;
    bool wasEndDate = false;
    bool wasAlgReference = false;

private:
    // Presence flags off; forms and taggings of a new record.
    void resetForms();
    // The members in encoding order with their presence; null-terminated.
    int presentMembers(ASNobject **out);
};
