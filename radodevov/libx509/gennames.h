#pragma once

// GeneralName and its companions OtherName, Name and EDIPartyName.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnchoice.h"
#include "libasn/asnexpl.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnu8str.h"
#include "libx509/dn.h"
#include "libx509/oraddress.h"

// AnotherName: SEQUENCE { type-id OBJECT IDENTIFIER, value [0] EXPLICIT ANY }.
class OtherName : public ASNsequenceF {
public:
    explicit OtherName(std::uint8_t t = 0);
    bool operator==(OtherName &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId typeId;
    ASNexpl<ASNany> value;
};

// Name: CHOICE { rdnSequence RDNSequence }, chosen from the start.
class Name : public ASNchoice {
public:
    explicit Name(std::uint8_t t = 0);
    ASNobject **objectList() override { return list; }

    DistinguishedName rdnSequence;

private:
    ASNobject *list[2] = {&rdnSequence, nullptr};
};

// The directoryName alternative: [4] EXPLICIT Name.
class ASNexplName : public ASNexpl<Name> {
public:
    explicit ASNexplName(std::uint8_t t) : ASNexpl<Name>(t) {}
    // Copies `name` into the rdnSequence and chooses it.
    void setName(DistinguishedName &name);
};

// EDIPartyName: SEQUENCE { nameAssigner [0] OPTIONAL, partyName [1] },
// each kept as the tagged element read.
class EDIPartyName : public ASNsequenceF {
public:
    explicit EDIPartyName(std::uint8_t t = 0);
    bool operator==(EDIPartyName &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNany nameAssigner;
    bool nameAssignerPresent = false;
    ASNany partyName;
};

class GeneralName : public ASNchoice {
public:
    explicit GeneralName(std::uint8_t t = 0);
    ASNobject **objectList() override { return list; }
    // Only the nine tags of the alternatives match.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;
    int readFromAny(ASNany &any) override;

    // Compares by the chosen alternative; ASNexception for x400Address and
    // for nothing chosen.
    bool operator==(GeneralName &other);

    OtherName otherName;
    IA5String rfc822Name;
    IA5String dNSName;
    ORAddress x400Address;
    ASNexplName directoryName;
    EDIPartyName ediPartyName;
    IA5String uniformResourceIdentifier;
    ASNoctstr iPAddress;
    ASNobjectId registeredID;

private:
    // After a read: false (and the alternative's own tag restored) when the
    // element's tag is not that of the alternative that took it.
    bool chosenTagExpected();

    ASNobject *list[10];
};
