#pragma once

#include "labasic/latypes.h"

// Owning array of machine words (a number, least significant word first).
// The words are zeroed before the block is freed.
class LaWordMem {
public:
    LaWordMem() noexcept = default;
    LaWordMem(const LaWordMem &src);
    // `n` words, contents not cleared.
    explicit LaWordMem(unsigned int n);
    // The number held by an octet string: big-endian when `msbFirst`, else
    // little-endian; rounded up to whole words, zero-padded at the top.
    LaWordMem(const LaOctet *src, unsigned int length, bool msbFirst = true);
    ~LaWordMem();

    LaWordMem &operator=(const LaWordMem &src);

    // Checked access: LaNotInitException when empty, LaAccessException out of range.
    LaWord *operator+(unsigned int offset);
    const LaWord *operator+(unsigned int offset) const;

    // Writes the number's octets, least significant first, until `len` octets
    // or all words are written: right-aligned in `oct` when `msbFirst`, from
    // `oct[0]` up otherwise. Returns the count written.
    unsigned int get(LaOctet *oct, unsigned int len, bool msbFirst = true) const;

    // The number of words.
    unsigned int getLength() const noexcept { return length; }

    // Grows to `n` words, the new ones zero; never shrinks.
    void resize(unsigned int n);

    friend void copy(LaWordMem &dst, const LaWordMem &src, unsigned int n);

private:
    void release() noexcept;

    LaWord *buf = nullptr;
    unsigned int length = 0;
};

// Copies words 0 to n-1 of `src` into `dst`, growing `dst` to `n` words when
// shorter; LaArgumentRangeException when `src` has fewer than `n` words.
void copy(LaWordMem &dst, const LaWordMem &src, unsigned int n);
