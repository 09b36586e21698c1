#pragma once

// [n] EXPLICIT T: an outer context tag around a T.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnbase.h"
#include "libasn/asnincr.h"

// The inner element of an explicitly tagged `wrapper` from the content of
// `any`; 1 on success.
int asnReadInnerFromAny(ASNobject &wrapper, ASNobject &inner, ASNany &any);

// Copies the tag and flags of the wrapper `source` (read-only state left
// out) onto `target`, which must not be read-only.
void asnCopyWrapper(ASNobject &target, const ASNobject &source);

template <class T>
class ASNexpl : public ASNobject {
public:
    explicit ASNexpl(std::uint8_t t) : ASNobject(t | 0x20) { flags |= ASN_FLAG_CONTEXT | ASN_FLAG_CONSTRUCTED; }

    // The inner element fills the outer length exactly.
    int read_contents(GenericFile &in, int n) override {
        const int r = inner.read(in, n, flags & ASN_FLAG_CONST);
        if (r <= 0) return r;
        return r == n ? 1 : 0;
    }

    int readIndefiniteContents(GenericFile &in, int maxLength) override {
        const int r = inner.read(in, maxLength, 0);
        if (r <= 0) return r;
        if (maxLength > 0 && maxLength - r < 2) return 0;
        return atEndOfContents(in);
    }

    int write_contents(GenericFile &out) override {
        const int r = inner.write(out);
        return r > 0 ? 1 : r;
    }

    int lenOfBody() override { return inner.encodedLength(); }
    std::uint8_t defaultTag() override { return TAG_ANY; }
    void hashContents(LaHash *hash) override { inner.hashEncoding(hash); }
    void clear() override { inner.clear(); }

    int streamReadContents(GenericFile &in, int n, GenericFile *sink) override {
        return asnincr::streamReadExplicit(*this, inner, in, n, sink);
    }
    int streamWriteContents(GenericFile &source, bool last, GenericFile &out) override {
        return asnincr::streamWriteExplicit(*this, inner, source, last, out);
    }

    int readFromAny(ASNany &any) override { return asnReadInnerFromAny(*this, inner, any); }

    T inner;
};
