/*
 * Owns strings allocated with new[]; slots start null, so the destructor can delete each one
 * whether or not it was filled.
 */
#include "src/base/guards.h"

#include "libutils/src/vidid.h"

PtrArrayGuard::PtrArrayGuard(std::size_t length) : length_(length), ptrs_(new char *[length == 0 ? 1 : length]()) {}

PtrArrayGuard::~PtrArrayGuard() {
    for (std::size_t i = 0; i < length_; ++i) delete[] ptrs_[i];
    delete[] ptrs_;
}

char *&PtrArrayGuard::operator[](std::size_t i) {
    if (!(i < length_)) vididAssertFailed("i < length", "guards", __LINE__);
    return ptrs_[i];
}
