#pragma once

// PKCS#15 Path: file identifiers of two bytes each (high byte first),
// optionally narrowed to a part of the file by an index and a length.

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"

class ASNPkcs15Path : public ASNsequenceF {
public:
    // 0x30, or a context tag where the path is a tagged alternative.
    explicit ASNPkcs15Path(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15Path() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // The presence flags, the path and the present index and length (in
    // the source's tagging); std::bad_alloc when memory fails.
    ASNPkcs15Path &operator=(const ASNPkcs15Path &other);

    // -1 odd number of path bytes; with ids null the number of identifiers;
    // -2 when maxIds identifiers do not hold them; 0 no path; otherwise the
    // identifiers and their number.
    int getFileIds(unsigned short *ids, int maxIds);
    // Null ids or count 0 clear the path. False when memory fails.
    bool setFileIds(const unsigned short *ids, int count);
    // Both present; false when memory fails.
    bool setIndexAndLength(unsigned index, unsigned partLength);
    // The identifiers, and index and length when either is not 0 (both
    // absent otherwise). False when a step fails.
    bool set(const unsigned short *ids, int count, unsigned index, unsigned partLength);

    ASNoctstr path;
    ASNinteger index;
    ASNinteger length;  // [0], implicit unless read in explicit form

    bool wasIndex = false;
    bool wasLength = false;
};
