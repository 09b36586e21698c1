#pragma once

// Internal to the group implementations: the window tables of the
// exponentiations and their width choices.

#include <cstddef>

#include "laalgebra/laabstractalgebra/lagroupelem.h"
#include "laalgebra/lanumbers/lan.h"

// Owns an array of element pointers (allocated by the caller, so that an
// allocation failure names the caller's site) and every element stored in
// it; entries start null and are deleted with the array.
class LaElemTable {
public:
    LaElemTable(LaGroupElem **slots, std::size_t count) noexcept : slots(slots), count(count) {
        for (std::size_t i = 0; i < count; ++i) slots[i] = nullptr;
    }
    LaElemTable(const LaElemTable &) = delete;
    LaElemTable &operator=(const LaElemTable &) = delete;
    ~LaElemTable() {
        for (std::size_t i = 0; i < count; ++i) delete slots[i];
        delete[] slots;
    }

    LaGroupElem *&operator[](std::size_t i) noexcept { return slots[i]; }

private:
    LaGroupElem **slots;
    std::size_t count;
};

// Window width of the fixed-window exponentiation for an exponent of `bits` bits.
unsigned int laFixedWindowWidth(unsigned int bits);
// Window width of the simultaneous exponentiation; `bits` of the larger exponent.
unsigned int laSimultaneousWindowWidth(unsigned int bits);
// The `w` bits of k starting at bit `pos` (w < 32).
unsigned int laWindowDigit(const LaN &k, unsigned int pos, unsigned int w);
