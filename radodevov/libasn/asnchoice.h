#pragma once

// CHOICE: one of the alternatives a subclass holds as members.

#include <cstdint>

#include "libasn/asnbase.h"

class ASNchoice : public ASNobject {
public:
    // A non-universal tag makes the CHOICE explicitly tagged (its wrapper
    // identifier is kept in explTag as well).
    explicit ASNchoice(std::uint8_t t = 0);

    // Chooses by the next identifier octet, or by trying every alternative.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;
    int write(GenericFile &out) override;
    void hashEncoding(LaHash *hash) override;
    int encodedLength() override;
    int readFromAny(ASNany &any) override;
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    std::uint8_t defaultTag() override;
    void hashContents(LaHash *hash) override;
    int streamReadHeader(GenericFile &in, int &length) override;

    // The alternatives, null-terminated, in declaration order.
    virtual ASNobject **objectList() = 0;
    // The same alternative as `other`'s, its value copied by encoding.
    virtual ASNchoice *assign(ASNchoice &other);

    void chooseByTag(std::uint8_t t);
    void chooseByIndex(int i);
    void setChosen(ASNobject *alternative);
    int chosenIndex();
    std::uint8_t chosenTag();
    bool equals(ASNchoice &other);

    ASNobject *m_chosenObject = nullptr;

private:
    ASNobject **alternatives();
    ASNobject *chosen();
    // The alternative for an identifier octet: an explicit one first.
    ASNobject *alternativeFor(std::uint8_t id);
    bool isExplicit() const { return (flags & ASN_FLAG_EXPLICIT) != 0; }
    int wrapperHeader(std::uint8_t *header, int alternativeLength);
    // 1 when the next identifier octet is this CHOICE's wrapper (the stream
    // stays where it was), 0 when not, -1 on a stream failure.
    int peekWrapper(GenericFile &in);
};
