#pragma once

// Owner of the key copies that a table read hands out.

#include <cstddef>

class PtrArrayGuard {
public:
    explicit PtrArrayGuard(std::size_t length);
    ~PtrArrayGuard();
    PtrArrayGuard(const PtrArrayGuard &) = delete;
    PtrArrayGuard &operator=(const PtrArrayGuard &) = delete;

    // Element i; an index outside 0..length-1 is an assertion failure.
    char *&operator[](std::size_t i);
    // The array itself, for a read to fill.
    char **array() { return ptrs_; }
    std::size_t length() const { return length_; }

private:
    std::size_t length_;
    char **ptrs_;
};
