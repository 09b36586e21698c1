#pragma once

// Bases of SEQUENCE classes, SEQUENCE OF T, and components with a DEFAULT value.

#include <cstdint>
#include <new>

#include "libasn/asnbase.h"
#include "libasn/asnbool.h"
#include "libasn/asnint.h"
#include "libutils/src/ptrlist.h"

constexpr std::uint8_t TAG_SEQUENCE = 0x30;

// A SEQUENCE class holds its components as members and reads, writes,
// measures and hashes them itself.
class ASNsequenceF : public ASNobject {
public:
    explicit ASNsequenceF(std::uint8_t t = 0) : ASNobject(t < 0x40 ? TAG_SEQUENCE : t | 0x20) {
        flags |= ASN_FLAG_CONSTRUCTED;
    }
    std::uint8_t defaultTag() override { return TAG_SEQUENCE; }
};

// Elements read one after the other until `n` octets are consumed (`n` < 0
// with `untilEnd`: until the end-of-contents octets). Shared by the list templates.
template <class T, class List>
int asnReadElements(List &list, GenericFile &in, int n, bool untilEnd, std::uint8_t elementFlags) {
    int consumed = 0;
    while (untilEnd || consumed < n) {
        if (untilEnd) {
            if (n > 0 && n - consumed < 2) return 0;
            const int end = ASNobject::atEndOfContents(in);
            if (end < 0) return 0;
            if (end == 1) return 1;
        }
        T *element = new (std::nothrow) T();
        if (!element) return EASN_MEM;
        try {
            list.AddTail(element);
        } catch (const std::bad_alloc &) {
            delete element;
            return EASN_MEM;
        }
        const int r = element->read(in, n > 0 ? n - consumed : -1, elementFlags);
        if (r <= 0) {
            list.DeleteTail();
            return r;
        }
        consumed += r;
    }
    return consumed == n ? 1 : 0;
}

// SEQUENCE OF T: the elements in list order; the list owns them.
template <class T>
class ASNsequenceList : public ASNsequenceF, public TypedPointerList<T> {
public:
    explicit ASNsequenceList(std::uint8_t t = 0) : ASNsequenceF(t), TypedPointerList<T>(1) {}

    int read_contents(GenericFile &in, int n) override {
        clear();
        if (n == 0) return 1;
        return asnReadElements<T>(*this, in, n, false, static_cast<std::uint8_t>(flags));
    }

    int readIndefiniteContents(GenericFile &in, int maxLength) override {
        clear();
        return asnReadElements<T>(*this, in, maxLength, true, static_cast<std::uint8_t>(flags));
    }

    int write_contents(GenericFile &out) override {
        for (ListPosition pos = this->GetHeadPosition(); pos;) {
            const int r = this->GetNext(pos)->write(out);
            if (r <= 0) return r;
        }
        return 1;
    }

    int lenOfBody() override {
        int total = 0;
        for (ListPosition pos = this->GetHeadPosition(); pos;) total += this->GetNext(pos)->encodedLength();
        return total;
    }

    void hashContents(LaHash *hash) override {
        for (ListPosition pos = this->GetHeadPosition(); pos;) this->GetNext(pos)->hashEncoding(hash);
    }

    void clear() override { this->Clear(); }
};

// Initial values of DEFAULT components.
inline void asnSetDefault(ASNinteger &value, std::uint64_t v) { value.setUint64(v); }
inline void asnSetDefault(ASNbool &value, bool v) { value.set(v); }

// A component with a DEFAULT value: `value` starts as (and is left out of
// the DER when it equals) `defaultValue`, a T initialised from N.
template <class T, class D, D N>
class ASNdefaultBase {
public:
    ASNdefaultBase() {
        asnSetDefault(defaultValue, N);
        asnSetDefault(value, N);
    }
    virtual ~ASNdefaultBase() = default;

    T value;
    T defaultValue;
};
