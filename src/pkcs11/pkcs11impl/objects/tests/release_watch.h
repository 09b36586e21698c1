#pragma once

#include <cstddef>
#include <vector>

// The test program's array new and delete go through malloc and free so that
// a watched block can be looked at as it is released.

// Watches the block at `p`; its first `length` bytes are recorded when it
// is released.
void WatchRelease(const void *p, std::size_t length);
bool WatchedBlockReleased();
// The recorded bytes (empty until the release).
std::vector<unsigned char> WatchedBytes();
