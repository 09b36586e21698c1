#pragma once

// Reading the members of a SEQUENCE in order from its contents of definite
// length, or of indefinite length up to and including the end-of-contents.

#include <cstdint>

#include "libasn/asnbase.h"

class MemberReader {
public:
    // Contents of exactly `length` octets.
    static MemberReader definite(GenericFile &in, int length, std::uint32_t elementFlags) {
        return MemberReader(in, length, false, elementFlags);
    }
    // Contents ended by end-of-contents; `maxLength` > 0 bounds them
    // (end-of-contents included).
    static MemberReader indefinite(GenericFile &in, int maxLength, std::uint32_t elementFlags) {
        return MemberReader(in, maxLength, true, elementFlags);
    }

    // The next member: 1, or the member's result (0 when no octets remain
    // or, with a bound on indefinite contents, fewer than two remain after it).
    int read(ASNobject &member) {
        if (!indefiniteForm && consumed >= limit) return 0;
        const int r = member.read(in, bounded() ? limit - consumed : -1, readFlags);
        if (r <= 0) return r;
        consumed += r;
        if (!indefiniteForm) return consumed <= limit ? 1 : 0;
        return bounded() && limit - consumed < 2 ? 0 : 1;
    }
    // Definite: whether the contents are consumed. Indefinite: 1 when the
    // end-of-contents octets follow (they are consumed), 0 when not, -1 on
    // a stream failure.
    int atEnd() {
        if (!indefiniteForm) return consumed == limit ? 1 : 0;
        const int r = ASNobject::atEndOfContents(in);
        if (r == 1) consumed += 2;
        return r;
    }
    // The identifier octet of the next element, not taken; false when none.
    bool peekIdentifier(std::uint8_t &id) {
        if (!indefiniteForm && consumed >= limit) return false;
        const std::int32_t at = in.Tell();
        std::int32_t got = 0;
        if (in.Read(1, &id, &got) != 0 || got != 1) return false;
        return in.Seek(at) == 0;
    }
    int taken() const { return consumed; }

private:
    MemberReader(GenericFile &in, int limit, bool indefiniteForm, std::uint32_t elementFlags)
        : in(in), limit(limit), indefiniteForm(indefiniteForm),
          readFlags(static_cast<std::uint8_t>(elementFlags & ASN_FLAG_CONST)) {}

    bool bounded() const { return !indefiniteForm || limit > 0; }

    GenericFile &in;
    const int limit;
    const bool indefiniteForm;
    const std::uint8_t readFlags;
    int consumed = 0;
};
