/*
 * Locks the pages under an object into memory and leaves them out of core dumps. mlock does not
 * nest and small objects may share a page, so a count per page, guarded by one mutex, decides when
 * the system is called. Each lock needs one unlock with the same range.
 */
#include "memory/memorylock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace orvalis::platform {

namespace {

std::mutex &pagesMutex() {
    static std::mutex mutex;
    return mutex;
}

// Lock count of each locked page, by page address.
std::map<std::uintptr_t, std::size_t> &lockedPages() {
    static std::map<std::uintptr_t, std::size_t> pages;
    return pages;
}

std::uintptr_t pageSize() {
    static const std::uintptr_t size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

template <class Each>
void forEachPage(const void *address, std::size_t size, Each each) {
    if (size == 0) return;
    const std::uintptr_t page = pageSize();
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(address) & ~(page - 1);
    // With 4096-byte pages, 32 bytes at 0x1FF0 end at 0x200F, so pages 0x1000 and 0x2000 are both
    // visited.
    const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(address) + size - 1) & ~(page - 1);
    for (std::uintptr_t at = first; at <= last; at += page) each(at);
}

}  // namespace

bool lockObjectMemory(const void *address, std::size_t size) {
    const std::lock_guard<std::mutex> lock(pagesMutex());
    bool locked = true;
    forEachPage(address, size, [&](std::uintptr_t page) {
        std::size_t &count = lockedPages()[page];
        if (count++ > 0) return;
        void *start = reinterpret_cast<void *>(page);
        // A failure does not stop the loop: the remaining pages are still tried, and the counts
        // stay in step with the later unlock.
        if (mlock(start, pageSize()) != 0) locked = false;
        madvise(start, pageSize(), MADV_DONTDUMP);
    });
    return locked;
}

void unlockObjectMemory(const void *address, std::size_t size) {
    const std::lock_guard<std::mutex> lock(pagesMutex());
    forEachPage(address, size, [&](std::uintptr_t page) {
        const auto found = lockedPages().find(page);
        // Unknown pages are ignored, and a page still used by another object stays locked.
        if (found == lockedPages().end() || --found->second > 0) return;
        lockedPages().erase(found);
        void *start = reinterpret_cast<void *>(page);
        munlock(start, pageSize());
        madvise(start, pageSize(), MADV_DODUMP);
    });
}

std::size_t lockedObjectPages() {
    const std::lock_guard<std::mutex> lock(pagesMutex());
    return lockedPages().size();
}

}  // namespace orvalis::platform
