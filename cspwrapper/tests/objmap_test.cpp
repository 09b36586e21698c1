// The handle map: numbering per kind, properties, releasing a provider with
// its keys and hashes; the internal-error handler of the list code.

#include <gtest/gtest.h>

#include <cstring>

#include "cspwrapper/objmap.h"
#include "cspwrapper/wrapperassert.h"
#include "lasterror/lasterror.h"

using namespace cspwrapper;

TEST(ObjMapTest, NumbersPerKindAndProperties) {
    ObjMap map;
    EXPECT_EQ(map.addProvider(0x100, "kontener", 0), 1u);
    EXPECT_EQ(map.addProvider(0x200, nullptr, 0xF0000000), 2u);
    EXPECT_EQ(map.addKey(0x300, 0x660e, 128, 0x100), 1u);
    EXPECT_EQ(map.addHash(0x400, 0x8004, 0x100), 1u);
    EXPECT_EQ(map.addKey(0x500, 2, -1, 0x200), 2u);
    EXPECT_EQ(map.numberOf(0x300), 1u);
    EXPECT_EQ(map.numberOf(0), 0u);
    EXPECT_EQ(map.numberOf(0x999), 0u);
    EXPECT_EQ(map.algIdOf(0x400), 0x8004u);
    EXPECT_EQ(map.textProperty(0x100, "container"), "kontener");
    EXPECT_FALSE(map.textProperty(0x200, "container").has_value());
    EXPECT_EQ(static_cast<std::uint32_t>(map.intProperty(0x200, "flags")), 0xF0000000u);
    EXPECT_EQ(map.intProperty(0x100, "flags"), 0);
    EXPECT_EQ(map.intProperty(0x300, "keylen"), 128);
    EXPECT_FALSE(map.removeProperty(0x500, "keylen"));
    EXPECT_TRUE(map.setIntProperty(0x500, "saltlen", 11));
    EXPECT_EQ(map.intProperty(0x500, "saltlen"), 11);
    EXPECT_TRUE(map.removeProperty(0x500, "saltlen"));
    EXPECT_FALSE(map.setIntProperty(0x999, "saltlen", 1));
    // Names compare case-sensitively.
    EXPECT_EQ(map.intProperty(0x300, "KeyLen"), 0);

    // Releasing provider #1 forgets its key and hash; numbers are not reused.
    map.removeProvider(0x100);
    EXPECT_EQ(map.numberOf(0x100), 0u);
    EXPECT_EQ(map.numberOf(0x300), 0u);
    EXPECT_EQ(map.numberOf(0x400), 0u);
    EXPECT_EQ(map.numberOf(0x500), 2u);
    EXPECT_EQ(map.addProvider(0x100, nullptr, 0), 3u);
    EXPECT_TRUE(map.remove(0x500));
    EXPECT_FALSE(map.remove(0x500));
}

TEST(ObjMapTest, TheFirstRegistrationOfAHandleIsFound) {
    ObjMap map;
    map.addKey(0x10, 0x6610, 256, 0x1);
    map.addKey(0x10, 0x6801, 40, 0x1);
    EXPECT_EQ(map.numberOf(0x10), 1u);
    EXPECT_EQ(map.algIdOf(0x10), 0x6610u);
    EXPECT_EQ(map.intProperty(0x10, "keylen"), 40);  // set on the first entry
    EXPECT_TRUE(map.remove(0x10));
    EXPECT_EQ(map.numberOf(0x10), 2u);
    map.clear();
    EXPECT_EQ(map.GetCount(), 0);
}

TEST(ObjMapTest, CountersWrapToOne) {
    ObjMap map;
    map.setCountersForTest(0xFFFFFFFFu, 0, 0);
    EXPECT_EQ(map.addProvider(0x1, nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(map.addProvider(0x2, nullptr, 0), 1u);
}

TEST(WrapperAssertTest, ABrokenListInvariantBecomesTheWrappersError) {
    orvalis::platform::SetLastError(0);
    try {
        TypedPointerList<int> list(1);
        guardedListCall(__FILE__, 77, [&] { return list.RemoveTail(); });
        FAIL() << "no exception";
    } catch (const VididException &e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Błąd wewnętrzny biblioteki KALVEX CSP wrapper (x64): ", 0), 0u) << text;
        EXPECT_NE(text.find("(77),naruszenie niezmiennika: Assertion "), std::string::npos) << text;
    }
    EXPECT_EQ(orvalis::platform::GetLastError(), 31u);
    EXPECT_NO_THROW(testAssertionEx(true, "f.cpp", 1, "x", nullptr));
    EXPECT_THROW(testAssertionEx(false, "f.cpp", 1, "x", "more"), VididException);
}
