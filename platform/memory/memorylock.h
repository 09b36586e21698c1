#pragma once

// Keeping an object's memory out of swap and core dumps for its life. Pages
// are counted, so that objects sharing a page keep it locked until the last
// one is unlocked.

#include <cstddef>

namespace orvalis::platform {

// False when the system refused the lock (the memory is still usable).
bool lockObjectMemory(const void *address, std::size_t size);
void unlockObjectMemory(const void *address, std::size_t size);
// The pages held locked through lockObjectMemory.
std::size_t lockedObjectPages();

}  // namespace orvalis::platform
