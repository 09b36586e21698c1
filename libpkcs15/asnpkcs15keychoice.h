#pragma once

// The accessors that the private and the public key entries share: the
// common object, common key and subclass attributes of the chosen key
// object, whatever its alternative.

#include <cstdint>
#include <string>

#include "libasn/asnany.h"
#include "libasn/asnchoice.h"
#include "libpkcs15/asnpkcs15commonkeyattributes.h"
#include "libpkcs15/asnpkcs15commonobjectattributes.h"
#include "libutils/src/vidid.h"

template <class SubClass, int N>
class ASNPkcs15KeyChoice : public ASNchoice {
public:
    // Only an element with the tag of one of the alternatives is read (the
    // context-tagged objects would take any context number); after a failed
    // read no alternative is chosen.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override {
        const int start = in.Tell();
        std::uint8_t id = 0;
        std::int32_t got = 0;
        if (in.Read(1, &id, &got) != 0 || in.Seek(start) != 0) return EASN_FILE;
        int r = 0;
        if (got == 1 && hasAlternativeFor(id)) r = ASNchoice::read(in, maxLength, readFlags);
        if (r <= 0) m_chosenObject = nullptr;
        return r;
    }
    int readFromAny(ASNany &any) override {
        const int r = ASNchoice::readFromAny(any);
        if (r != 1) m_chosenObject = nullptr;
        return r;
    }

    // VididException "<class>::<accessor>(): nie wybrano obiektu!!!" when
    // no key is chosen.
    ASNPkcs15CommonObjectAttributes &getCommonObjectAttributes() {
        return *required("getCommonObjectAttributes").common;
    }
    ASNPkcs15CommonKeyAttributes &getCommonKeyAttributes() { return *required("getCommonKeyAttributes").key; }
    ASNPkcs15CommonObjectAttributes *getCommonObjectAttributesOrNull() {
        const Parts *chosen = chosenParts();
        return chosen ? chosen->common : nullptr;
    }
    ASNPkcs15CommonKeyAttributes *getCommonKeyAttributesOrNull() {
        const Parts *chosen = chosenParts();
        return chosen ? chosen->key : nullptr;
    }

    bool setSubClassAttributesPresent(bool present) {
        const Parts *chosen = chosenParts();
        if (!chosen) return false;
        *chosen->wasSubClass = present;
        return true;
    }
    bool hasSubClassAttributes() {
        const Parts *chosen = chosenParts();
        return chosen && *chosen->wasSubClass;
    }

protected:
    struct Parts {
        ASNPkcs15CommonObjectAttributes *common = nullptr;
        ASNPkcs15CommonKeyAttributes *key = nullptr;
        SubClass *subClass = nullptr;
        bool *wasSubClass = nullptr;
        ASNchoice *value = nullptr;
    };

    // An untagged CHOICE.
    explicit ASNPkcs15KeyChoice(const char *className) : ASNchoice(0), name(className) {}

    // Alternative `index` is the key object `key`.
    template <class K>
    void setParts(int index, K &key) {
        parts[index] = {&key.commonObjectAttributes, &key.classAttributes, &key.subClassAttributes,
                        &key.wasSubClassAttributes, &key.typeAttributes.value};
    }
    // The chosen alternative's members; null with none chosen.
    const Parts *chosenParts() {
        const int index = chosenIndex();
        return index < 0 || index >= N ? nullptr : &parts[index];
    }
    const Parts &required(const char *accessor) {
        const Parts *chosen = chosenParts();
        if (!chosen) throw VididException(std::string(name) + "::" + accessor + "(): nie wybrano obiektu!!!");
        return *chosen;
    }

private:
    bool hasAlternativeFor(std::uint8_t id) {
        ASNobject **list = objectList();
        for (int i = 0; list[i]; ++i)
            if (((list[i]->tag ^ id) & ~0x20) == 0) return true;
        return false;
    }

    const char *name;
    Parts parts[N];
};
