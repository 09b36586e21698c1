#pragma once

// Bases of SET classes, and SET OF T written in DER order.

#include <cstdint>
#include <vector>

#include "libasn/asnbase.h"
#include "libasn/asnincr.h"
#include "libasn/asnseql.h"
#include "libutils/src/ptrlist.h"

constexpr std::uint8_t TAG_SET = 0x31;

class ASNsetF : public ASNobject {
public:
    explicit ASNsetF(std::uint8_t t = 0) : ASNobject(t < 0x40 ? TAG_SET : t | 0x20) { flags |= ASN_FLAG_CONSTRUCTED; }
    std::uint8_t defaultTag() override { return TAG_SET; }
};

// The X.690 order of SET OF encodings: octet by octet, the shorter as if
// padded with zero octets. Negative, 0 or positive.
int asnDerOrder(const std::uint8_t *a, int aLength, const std::uint8_t *b, int bLength);

// Writes the encodings of `elements` (`length` octets in all) in DER order:
// 1, -1 on a stream failure, -2 when memory fails.
int asnWriteInDerOrder(const std::vector<ASNobject *> &elements, int length, GenericFile &out);

// The element an ASNsetList takes over must have a tag of its own.
void asnCheckSetElement(const ASNobject *i);

// SET OF T. A list read from input keeps the order received (written and
// hashed as read); after any change it is written in DER order.
template <class T>
class ASNsetList : public ASNsetF, public TypedPointerList<T> {
public:
    explicit ASNsetList(std::uint8_t t = 0) : ASNsetF(t), TypedPointerList<T>(1) {}

    int read_contents(GenericFile &in, int n) override {
        clear();
        if (n == 0) {
            asRead = true;
            return 1;
        }
        const std::uint8_t elementFlags =
            copyElements ? ASN_FLAG_CONST | ASN_FLAG_COPY : static_cast<std::uint8_t>(flags);
        const int r = asnReadElements<T>(*this, in, n, false, elementFlags);
        asRead = r == 1;
        return r;
    }

    int write_contents(GenericFile &out) override {
        if (asRead || this->GetCount() <= 1) return writeInListOrder(out);
        const int len = lenOfBody();
        if (len == 0) return 1;
        std::vector<ASNobject *> elements;
        try {
            elements.reserve(this->GetCount());
            for (ListPosition pos = this->GetHeadPosition(); pos;) elements.push_back(this->GetNext(pos));
        } catch (const std::bad_alloc &) {
            return EASN_MEM;
        }
        return asnWriteInDerOrder(elements, len, out);
    }

    int lenOfBody() override {
        int total = 0;
        for (ListPosition pos = this->GetHeadPosition(); pos;) total += this->GetNext(pos)->encodedLength();
        return total;
    }

    void hashContents(LaHash *hash) override {
        if (asRead || this->GetCount() <= 1) {
            for (ListPosition pos = this->GetHeadPosition(); pos;) this->GetNext(pos)->hashEncoding(hash);
            return;
        }
        MemFile sorted;
        if (write_contents(sorted) != 1) throw std::bad_alloc();
        hashBytes(sorted.GetSize() > 0 ? sorted.GetPointer(0) : nullptr, sorted.GetSize(), hash);
    }

    void clear() override {
        this->Clear();
        asRead = false;
    }

    void createStreamContext() override {
        if (!streamCtx) streamCtx = std::make_unique<ASNsetListStreamCtx<T>>();
    }
    int streamReadContents(GenericFile &in, int n, GenericFile *sink) override {
        return asnStreamReadSetOf<T>(*this, in, n, sink);
    }

    // Takes `i` over; the list is then written in DER order.
    int addItem(T *i) {
        asnCheckSetElement(i);
        try {
            this->AddTail(i);
        } catch (const std::bad_alloc &) {
            return EASN_MEM;
        }
        asRead = false;
        return 1;
    }

    // Copies of the elements of `other`, with its as-read state.
    void copyFrom(ASNsetList<T> &other) {
        clear();
        for (ListPosition pos = other.GetHeadPosition(); pos;) {
            T *source = other.GetNext(pos);
            T *element = this->AddNew();
            if (!element || element->ASNobject::assign(*source, 0) != 1) {
                clear();
                throw std::bad_alloc();
            }
        }
        asRead = other.asRead;
    }

    bool asRead = false;
    // Elements read from now on keep a private copy of their encoding.
    bool copyElements = false;

private:
    int writeInListOrder(GenericFile &out) {
        for (ListPosition pos = this->GetHeadPosition(); pos;) {
            const int r = this->GetNext(pos)->write(out);
            if (r <= 0) return r;
        }
        return 1;
    }
};
