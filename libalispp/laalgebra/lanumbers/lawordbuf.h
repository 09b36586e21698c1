#pragma once

#include "labasic/lacommon/lawordmem.h"
#include "labasic/latypes.h"

// A LaWordMem that knows its word count and hands out its words without the
// checked offset operator, for the inner loops of moduli and residues. The
// words are wiped when the buffer is freed (by LaWordMem).
class LaWordBuf {
public:
    LaWordBuf() noexcept = default;
    // `n` zero words.
    explicit LaWordBuf(LaWordLen n) { grow(n); }
    LaWordBuf(const LaWordBuf &src) : mem(src.mem), count(src.count), p(count != 0 ? mem + 0 : nullptr) {}

    LaWordBuf &operator=(const LaWordBuf &src) {
        if (this != &src) {
            mem = src.mem;
            count = src.count;
            p = count != 0 ? mem + 0 : nullptr;
        }
        return *this;
    }

    LaWord *data() noexcept { return p; }
    const LaWord *data() const noexcept { return p; }
    LaWordLen size() const noexcept { return count; }
    const LaWordMem &words() const noexcept { return mem; }

    // Grows to at least `n` words, keeping the words held; new words are zero.
    void grow(LaWordLen n) {
        if (n <= count) return;
        mem.resize(n);
        count = n;
        p = mem + 0;
    }

private:
    LaWordMem mem;
    LaWordLen count = 0;
    LaWord *p = nullptr;
};
