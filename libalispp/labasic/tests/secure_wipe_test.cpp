#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "labasic/lasecure.h"
#include "labasic/lawiped.h"

namespace {

// The blocks handed back, as they were when freed.
std::vector<std::vector<unsigned char>> &freedBlocks() {
    static std::vector<std::vector<unsigned char>> blocks;
    return blocks;
}

template <class T>
struct Recording {
    using value_type = T;
    Recording() noexcept = default;
    template <class U>
    Recording(const Recording<U> &) noexcept {}
    T *allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T *p, std::size_t n) noexcept {
        const auto *bytes = reinterpret_cast<const unsigned char *>(p);
        freedBlocks().emplace_back(bytes, bytes + n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    template <class U>
    bool operator==(const Recording<U> &) const noexcept { return true; }
};

using RecordedText = std::basic_string<char, std::char_traits<char>, Recording<char>>;
using RecordedBytes = std::vector<std::uint8_t, Recording<std::uint8_t>>;

bool allZero(const std::vector<unsigned char> &block) {
    for (unsigned char b : block)
        if (b != 0) return false;
    return true;
}

// The one block freed since the start of the test, which must be all zero.
void expectOneZeroBlock(std::size_t atLeast) {
    ASSERT_EQ(freedBlocks().size(), 1u);
    EXPECT_GE(freedBlocks()[0].size(), atLeast);
    EXPECT_TRUE(allZero(freedBlocks()[0]));
}

class SecureWipe : public ::testing::Test {
protected:
    void SetUp() override { freedBlocks().clear(); }
};

// What was in the storage before a shrink is still there beyond the size;
// the wipe must reach it, not only the bytes in use.
TEST_F(SecureWipe, TextClearsTheWholeCapacityAfterAShrink) {
    {
        RecordedText text(200, 'S');
        text.resize(3);
        const std::size_t capacity = text.capacity();
        ASSERT_GE(capacity, 200u);
        laSecureWipe(text);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(text.capacity(), capacity);
        const char *storage = text.data();
        for (std::size_t i = 0; i <= capacity; ++i) ASSERT_EQ(storage[i], '\0') << "at " << i;
    }
    expectOneZeroBlock(201);
}

TEST_F(SecureWipe, ShortTextInTheStringItself) {
    std::string pin("1234");
    pin.assign("98765432109");
    pin.resize(2);
    laSecureWipe(pin);
    EXPECT_TRUE(pin.empty());
    for (std::size_t i = 0; i <= pin.capacity(); ++i) ASSERT_EQ(pin.data()[i], '\0') << "at " << i;
}

TEST_F(SecureWipe, BytesClearTheWholeCapacityAfterAShrink) {
    {
        RecordedBytes key(64, 0xA5);
        key.resize(5);
        laSecureWipe(key);
        EXPECT_TRUE(key.empty());
        EXPECT_GE(key.capacity(), 64u);
    }
    expectOneZeroBlock(64);
}

TEST_F(SecureWipe, EmptyAndNeverAllocatedAreFine) {
    std::string text;
    std::vector<std::uint8_t> bytes;
    laSecureWipe(text);
    laSecureWipe(bytes);
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(bytes.empty());
    laSecureZero(nullptr, 0);
}

// The self-wiping types: the storage is zero when it is given back, also
// what lay beyond the size.
TEST_F(SecureWipe, WipedContainersWipeWhenTheyGo) {
    {
        LaWiped<RecordedBytes> key(48, 0x5A);
        key.resize(1);
    }
    expectOneZeroBlock(48);

    freedBlocks().clear();
    {
        LaWiped<RecordedText> password;
        password.assign(100, 'p');
        password.resize(10);
    }
    expectOneZeroBlock(101);
}

// The guard wipes a container that outlives it, also when an exception
// leaves the scope.
TEST_F(SecureWipe, GuardWipesOnEveryWayOut) {
    RecordedBytes key(40, 0x77);
    key.resize(8);
    try {
        LaWipeGuard guard(key);
        throw std::runtime_error("out");
    } catch (const std::runtime_error &) {
    }
    EXPECT_TRUE(key.empty());
    const std::uint8_t *storage = key.data();
    for (std::size_t i = 0; i < key.capacity(); ++i) ASSERT_EQ(storage[i], 0) << "at " << i;
}

TEST_F(SecureWipe, WipedArrayStartsZeroAndWipesWhenItGoes) {
    alignas(LaWipedArray<32>) unsigned char storage[sizeof(LaWipedArray<32>)];
    auto *array = new (storage) LaWipedArray<32>;
    for (unsigned char b : array->bytes) ASSERT_EQ(b, 0);
    std::memset(array->bytes, 0xC3, sizeof array->bytes);
    array->~LaWipedArray<32>();
    for (unsigned char b : storage) ASSERT_EQ(b, 0);
}

}  // namespace
