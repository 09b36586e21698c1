#pragma once

#include "labasic/latypes.h"

// Owning, growable octet buffer. `capacity` octets are allocated, the first
// `length` of them are in use. Every block is zeroed before it is freed.
class LaOctMem {
public:
    LaOctMem() noexcept = default;
    LaOctMem(const LaOctMem &src);
    // `length` octets in use (contents not cleared) in a block whose size is
    // the smallest power of two not below `length`.
    explicit LaOctMem(unsigned int length);
    // Hex text, unchecked: an odd first character forms an octet alone; null gives an empty buffer.
    explicit LaOctMem(const char *hex);
    // Copies `src` as it stands, or reversed when `msbFirst` is false.
    LaOctMem(const LaOctet *src, unsigned int length, bool msbFirst = true);
    ~LaOctMem();

    LaOctMem &operator=(const LaOctMem &src);
    bool operator==(const LaOctMem &other) const;

    // Checked access: LaNotInitException when empty, LaAccessException out of range.
    LaOctet &operator[](int i);
    LaOctet &operator[](unsigned int i);
    LaOctet *operator+(unsigned int offset);

    // Writes all `length` octets (reversed unless `msbFirst`) and returns
    // `length`; returns 0 and writes nothing when 0 <= len < length. A
    // negative `len` means the caller guarantees room.
    unsigned int get(LaOctet *oct, int len, bool msbFirst = true) const;
    unsigned int getLength() const noexcept { return length; }
    LaOctet *getBuffer() noexcept { return buf; }
    const LaOctet *getBuffer() const noexcept { return buf; }

    // Grows the block to exactly `n` octets (zeroed tail) when `n` exceeds
    // the capacity; the length becomes `n` in every case.
    void setLength(unsigned int n);
    // Zeroes the whole block; the length stays.
    void clear() noexcept;

private:
    void release() noexcept;

    LaOctet *buf = nullptr;
    unsigned int capacity = 0;
    unsigned int length = 0;
};
