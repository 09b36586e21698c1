#pragma once

// ObjectValue: where an object's value lives (a path, the value itself, a
// protected path, or a protected value, which is refused).

#include <cstdint>
#include <type_traits>

#include "libasn/asnany.h"
#include "libasn/asnchoice.h"
#include "libpkcs15/asnpkcs15path.h"
#include "libpkcs15/asnunsupported.h"

template <class T>
class ASNPkcs15ObjectValue : public ASNchoice {
public:
    // A non-universal tag makes the choice explicitly tagged.
    explicit ASNPkcs15ObjectValue(std::uint8_t t = 0) : ASNchoice(t), direct(makeDirect()) {
        if constexpr (!std::is_base_of_v<ASNchoice, T>) {
            // [0] IMPLICIT, keeping the value's own constructed bit.
            direct.tag = static_cast<std::uint8_t>(0x80 | (direct.tag & 0x20));
            direct.flags |= ASN_FLAG_CONTEXT;
            if constexpr (std::is_same_v<T, ASNany>) direct.expectedTag = 0x80;
        }
        setChosen(&indirect);
    }
    ~ASNPkcs15ObjectValue() override = default;

    ASNobject **objectList() override { return list; }
    // Every alternative emptied, the path chosen.
    void clear() override {
        ASNchoice::clear();
        setChosen(&indirect);
    }

    ASNPkcs15Path indirect{TAG_SEQUENCE};
    T direct;
    ASNPkcs15Path indirectProtected{0xA1};
    ASNunsupported directProtected{0x82};

private:
    // A CHOICE value is [0] EXPLICIT, every other one [0] IMPLICIT.
    static T makeDirect() {
        if constexpr (std::is_base_of_v<ASNchoice, T>)
            return T(0xA0);
        else
            return T();
    }

    ASNobject *list[5] = {&indirect, &direct, &indirectProtected, &directProtected, nullptr};
};
