/*
 * Replaces the program's array new and delete with malloc and free, so that one watched block can
 * be copied at the moment it is freed. The state is global and unlocked: one watch at a time, on
 * one thread.
 */
#include "release_watch.h"

#include <cstdlib>
#include <new>

namespace {

const void *watched = nullptr;
std::size_t watchedLength = 0;
bool released = false;
std::vector<unsigned char> recorded;

void release(void *p) noexcept {
    if (p && p == watched) {
        auto *bytes = static_cast<unsigned char *>(p);
        recorded.assign(bytes, bytes + watchedLength);
        released = true;
        // Disarmed after one hit, because malloc may hand out the same address again and a later
        // release would overwrite the record.
        watched = nullptr;
    }
    std::free(p);
}

} // namespace

void WatchRelease(const void *p, std::size_t length) {
    watched = p;
    watchedLength = length;
    released = false;
    recorded.clear();
}

bool WatchedBlockReleased() { return released; }

std::vector<unsigned char> WatchedBytes() { return recorded; }

void *operator new[](std::size_t size) {
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return std::malloc(size ? size : 1); }

void operator delete[](void *p) noexcept { release(p); }
void operator delete[](void *p, std::size_t) noexcept { release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p); }
