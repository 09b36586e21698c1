/*
 * Declares the object tree of an X.400 address: an outer SEQUENCE holds the standard attributes by
 * value and an optional list of type and value pairs. Optional parts are unique_ptr members, where
 * null means absent, so presence needs no separate flag. Each SEQUENCE class overrides the same
 * four content methods for reading, writing, measuring and hashing, and these must agree on which
 * members exist and in what order.
 */
#pragma once

// The X.400 originator/recipient address of GeneralName (x400Address).

#include <cstdint>
#include <memory>

#include "libasn/asnany.h"
#include "libasn/asnchoice.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnu8str.h"

// CHOICE { OCTET STRING, PrintableString }: the form of the country,
// administration-domain and private-domain names.
class OctetOrPrintableChoice : public ASNchoice {
public:
    explicit OctetOrPrintableChoice(std::uint8_t t);
    ASNobject **objectList() override { return list; }

    ASNoctstr octets;
    ASNprintableString printable;

private:
    // Points at the two members of this same object and ends with null; the alternatives are not
    // separately allocated.
    ASNobject *list[3] = {&octets, &printable, nullptr};
};

// Adds nothing to its base but a type of its own; the identifier is passed in by the reader, which
// uses 0x61 here.
class CountryName : public OctetOrPrintableChoice {
public:
    explicit CountryName(std::uint8_t t = 0) : OctetOrPrintableChoice(t) {}
};

// Read with identifier 0x62.
class AdministrationDomainName : public OctetOrPrintableChoice {
public:
    explicit AdministrationDomainName(std::uint8_t t = 0) : OctetOrPrintableChoice(t) {}
};

// Read with identifier 0xA2 through takeTagged, so unlike the two names above its inner element is
// not examined beforehand.
class PrivateDomainName : public OctetOrPrintableChoice {
public:
    explicit PrivateDomainName(std::uint8_t t = 0) : OctetOrPrintableChoice(t) {}
};

class BuiltInStandardAttributes : public ASNsequenceF {
public:
    explicit BuiltInStandardAttributes(std::uint8_t t = 0) : ASNsequenceF(t) {}

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    std::unique_ptr<CountryName> countryName;
    std::unique_ptr<AdministrationDomainName> administrationDomainName;
    // From here to the last member the identifiers run from 0xA0 to 0xA6 in order of declaration.
    std::unique_ptr<ASNoctstr> networkAddress;
    std::unique_ptr<ASNprintableString> terminalIdentifier;
    std::unique_ptr<PrivateDomainName> privateDomainName;
    std::unique_ptr<ASNprintableString> organizationName;
    std::unique_ptr<ASNoctstr> numericUserIdentifier;
    // Kept as a generic element, so its inner fields are not split up here.
    std::unique_ptr<ASNany> personalName;
    std::unique_ptr<ASNsequenceList<ASNprintableString>> organizationalUnitNames;

private:
    // The present members in order (null for the absent ones).
    void members(ASNobject *out[9]);
};

// SEQUENCE { type PrintableString, value PrintableString }.
class BuiltInDomainDefinedAttribute : public ASNsequenceF {
public:
    explicit BuiltInDomainDefinedAttribute(std::uint8_t t = 0) : ASNsequenceF(t) {}

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // Both strings are held by value because neither is optional.
    ASNprintableString type;
    ASNprintableString value;
};

// ORAddress without extension-attributes (an address that has them is no match).
class ORAddress : public ASNsequenceF {
public:
    explicit ORAddress(std::uint8_t t = 0) : ASNsequenceF(t) {}

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    BuiltInStandardAttributes builtInStandardAttributes;
    // Null when the address ends after the standard attributes.
    std::unique_ptr<ASNsequenceList<BuiltInDomainDefinedAttribute>> builtInDomainDefinedAttributes;
};
