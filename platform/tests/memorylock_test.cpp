// Page-counted memory locks: a page shared by two objects stays locked until
// both are unlocked.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memory/memorylock.h"

namespace {

using orvalis::platform::lockedObjectPages;
using orvalis::platform::lockObjectMemory;
using orvalis::platform::unlockObjectMemory;

// Whether the page holding `address` is locked, from its mapping's flags in
// /proc/self/smaps. The address sanitizer turns mlock into nothing: there the
// pages count only.
bool pageLocked(const void *address) {
#if defined(__SANITIZE_ADDRESS__)
    (void)address;
    return lockedObjectPages() > 0;
#endif
    const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(address) & ~(sysconf(_SC_PAGESIZE) - 1);
    FILE *maps = std::fopen("/proc/self/smaps", "r");
    if (maps == nullptr) return false;
    char line[512];
    bool inside = false, locked = false;
    while (std::fgets(line, sizeof line, maps)) {
        std::uintptr_t from = 0, to = 0;
        if (std::sscanf(line, "%lx-%lx ", &from, &to) == 2 && std::strchr(line, ':') != nullptr &&
            std::strstr(line, "kB") == nullptr) {
            inside = page >= from && page < to;
            continue;
        }
        if (inside && std::strncmp(line, "VmFlags:", 8) == 0) {
            locked = std::strstr(line, " lo") != nullptr;
            break;
        }
    }
    std::fclose(maps);
    return locked;
}

TEST(MemoryLock, SharedPageStaysLockedUntilTheLastObject) {
    const long page = sysconf(_SC_PAGESIZE);
    void *block = std::aligned_alloc(static_cast<std::size_t>(page), static_cast<std::size_t>(page) * 2);
    ASSERT_NE(block, nullptr);
    char *first = static_cast<char *>(block);
    char *second = first + 256;
    if (!lockObjectMemory(first, 128)) {
        unlockObjectMemory(first, 128);
        std::free(block);
        GTEST_SKIP() << "the system refuses memory locks here";
    }
    ASSERT_TRUE(lockObjectMemory(second, 128));
    EXPECT_EQ(lockedObjectPages(), 1u);
    EXPECT_TRUE(pageLocked(first));
    unlockObjectMemory(first, 128);
    EXPECT_TRUE(pageLocked(second));
    unlockObjectMemory(second, 128);
    EXPECT_EQ(lockedObjectPages(), 0u);
    EXPECT_FALSE(pageLocked(first));
    // An object across a page boundary locks both pages.
    ASSERT_TRUE(lockObjectMemory(first + page - 8, 16));
    EXPECT_EQ(lockedObjectPages(), 2u);
    EXPECT_TRUE(pageLocked(first));
    EXPECT_TRUE(pageLocked(first + page));
    unlockObjectMemory(first + page - 8, 16);
    EXPECT_EQ(lockedObjectPages(), 0u);
    EXPECT_FALSE(pageLocked(first + page));
    // Unlocking what was never locked changes nothing.
    unlockObjectMemory(first, 16);
    EXPECT_EQ(lockedObjectPages(), 0u);
    std::free(block);
}

}  // namespace
