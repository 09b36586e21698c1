#pragma once

// Structures built from the constructed types and templates the way the
// X.509 and CMS classes use them, for the DER and incremental targets.

#include <cstdint>
#include <vector>

#include "libasn/asnany.h"
#include "libasn/asnbitst.h"
#include "libasn/asnchoice.h"
#include "libasn/asnexpl.h"
#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libx509/x509time.h"

namespace fuzz {

// CHOICE { number INTEGER, data [0] IMPLICIT OCTET STRING,
//          list [1] EXPLICIT SEQUENCE OF ANY, time Time }
class SampleChoice : public ASNchoice {
public:
    explicit SampleChoice(std::uint8_t t = 0) : ASNchoice(t) {}
    ASNobject **objectList() override { return alternatives; }

    ASNinteger number;
    ASNoctstr data{0x80};
    ASNexpl<ASNsequenceList<ASNany>> list{0xA1};
    X509time time;
    ASNobject *alternatives[5] = {&number, &data, &list, &time, nullptr};
};

// Sample ::= SEQUENCE {
//   id      OBJECT IDENTIFIER,
//   version INTEGER DEFAULT 0,
//   when    [0] EXPLICIT GeneralizedTime OPTIONAL,
//   bits    [1] IMPLICIT BIT STRING OPTIONAL,
//   numbers SET OF INTEGER OPTIONAL,
//   serial  [2] EXPLICIT INTEGER OPTIONAL,
//   choice  [3] SampleChoice OPTIONAL }
class Sample : public ASNsequenceF {
public:
    Sample() { serial.setExplicit(); }

    int read_contents(GenericFile &in, int n) override {
        clear();
        const auto own = static_cast<std::uint8_t>(flags);
        int consumed = id.read(in, n, own);
        if (consumed <= 0) return consumed;
        if (consumed < n) {
            const int start = in.Tell();
            const int r = version.value.read(in, n - consumed, own);
            if (r > 0)
                consumed += r;
            else if (in.Seek(start) != 0)
                return EASN_FILE;
        }
        while (consumed < n) {
            ASNany any(TAG_ANY);
            const int r = any.read(in, n - consumed, own);
            if (r <= 0) return r;
            consumed += r;
            if (!take(any)) return 0;
        }
        return consumed == n ? 1 : 0;
    }

    int write_contents(GenericFile &out) override {
        for (ASNobject *component : present()) {
            const int r = component->write(out);
            if (r <= 0) return r;
        }
        return 1;
    }

    int lenOfBody() override {
        int total = 0;
        for (ASNobject *component : present()) {
            total += component->encodedLength();
        }
        return total;
    }

    void hashContents(LaHash *hash) override {
        for (ASNobject *component : present()) {
            component->hashEncoding(hash);
        }
    }

    void clear() override {
        id.clear();
        version.value.setUint64(0);
        when.clear();
        bits.clear();
        numbers.clear();
        serial.clear();
        choice.clear();
        hasWhen = hasBits = hasNumbers = hasSerial = hasChoice = false;
    }

    ASNobjectId id;
    ASNdefaultBase<ASNinteger, std::uint64_t, 0> version;
    ASNexpl<ASNgenTime> when{0xA0};
    ASNbitstr bits{0x81};
    ASNsetList<ASNinteger> numbers;
    ASNinteger serial{0x82};
    SampleChoice choice{0xA3};
    bool hasWhen = false, hasBits = false, hasNumbers = false, hasSerial = false, hasChoice = false;

private:
    // Dispatches an optional component by its tag; false for one that is
    // unknown, repeated or unreadable.
    bool take(ASNany &any) {
        const auto into = [&any](ASNobject &member, bool &present) {
            if (present) return false;
            present = member.decodeFromAny(any) == 1;
            return present;
        };
        switch (any.tag) {
        case 0xA0:
            return into(when, hasWhen);
        case 0x81:
            return into(bits, hasBits);
        case TAG_SET:
            return into(numbers, hasNumbers);
        case 0xA2:
            return into(serial, hasSerial);
        case 0xA3:
            return into(choice, hasChoice);
        default:
            return false;
        }
    }

    // The components to write, in order.
    std::vector<ASNobject *> present() {
        std::vector<ASNobject *> components{&id};
        if (!version.value.equals(version.defaultValue)) components.push_back(&version.value);
        if (hasWhen) components.push_back(&when);
        if (hasBits) components.push_back(&bits);
        if (hasNumbers) components.push_back(&numbers);
        if (hasSerial) components.push_back(&serial);
        if (hasChoice) components.push_back(&choice);
        return components;
    }
};

// Node ::= CHOICE { leaf INTEGER, children SEQUENCE OF Node, data OCTET STRING }
// nested as deep as the input goes.
class Node : public ASNchoice {
public:
    Node() : ASNchoice(0) {}
    ASNobject **objectList() override { return alternatives; }

    ASNinteger leaf;
    ASNsequenceList<Node> children;
    ASNoctstr data;
    ASNobject *alternatives[4] = {&leaf, &children, &data, nullptr};
};

}  // namespace fuzz
