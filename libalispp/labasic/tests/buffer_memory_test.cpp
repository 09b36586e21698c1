// Wiping of released blocks and behaviour on failed allocations of the octet,
// word and conversion buffers. This program replaces the array forms of
// operator new and delete to see each block as it is freed and to make a
// chosen allocation fail.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "labasic/laconv/laconv.h"
#include "labasic/lacommon/laoctmem.h"
#include "labasic/lacommon/lawordmem.h"
#include "labasic/laexception.h"
#include "testsupport/hex.h"

using orvalis::test::toHex;

namespace {

// release() receives a bare pointer, so the size travels in front of the block. The alignment pads
// the header to 16 octets, which keeps the caller's part as well aligned as the malloc result up
// to that bound.
struct alignas(16) BlockHeader {
    std::size_t size;
};

struct FreedBlock {
    std::size_t size;
    bool zeroed;
};

bool watching = false;
// One shot: allocate() clears it while failing, so a single array allocation fails and the ones
// after it succeed again.
bool failNextAllocation = false;
std::vector<FreedBlock> *freed = nullptr;  // filled while watching

// Serves both forms of new[]: the throwing one turns a null result into std::bad_alloc, the
// nothrow one passes it on.
void *allocate(std::size_t n) {
    if (failNextAllocation) {
        failNextAllocation = false;
        return nullptr;
    }
    auto *header = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + n));
    if (header == nullptr) return nullptr;
    header->size = n;
    return header + 1;
}

void release(void *p) {
    if (p == nullptr) return;
    BlockHeader *header = static_cast<BlockHeader *>(p) - 1;
    if (watching && freed != nullptr) {
        const unsigned char *octets = static_cast<const unsigned char *>(p);
        bool zeroed = true;
        // Scans the full requested size, not the length the owner last used, so stale octets
        // behind a shortened value count as unwiped. This has to happen before std::free, after
        // which the block may not be read.
        for (std::size_t i = 0; i < header->size; ++i) zeroed &= octets[i] == 0;
        watching = false;  // the vector itself allocates
        freed->push_back({header->size, zeroed});
        watching = true;
    }
    std::free(header);
}

}  // namespace

void *operator new[](std::size_t n) {
    void *p = allocate(n);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete[](void *p, std::size_t) noexcept { release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { release(p); }

namespace {

// The blocks freed while `action` runs.
std::vector<FreedBlock> blocksFreedBy(const std::function<void()> &action) {
    std::vector<FreedBlock> blocks;
    blocks.reserve(16);
    freed = &blocks;
    watching = true;
    action();
    watching = false;
    // The vector is local to this call, so the pointer to it must not outlive the function.
    freed = nullptr;
    return blocks;
}

// The count matters as much as the zeroes: with no block freed at all the loop would pass without
// checking anything.
void expectAllZeroed(const std::vector<FreedBlock> &blocks, std::size_t expectedCount) {
    EXPECT_EQ(blocks.size(), expectedCount);
    for (const FreedBlock &b : blocks) EXPECT_TRUE(b.zeroed) << "block of " << b.size << " octets not wiped";
}

// 32 non-zero octets.
const LaOctet SECRET[] = {0x5a, 0xa5, 0x5a, 0xa5, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                          0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x01, 0x02, 0x03,
                          0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d};

}  // namespace

TEST(BufferWipe, OctetBlocksAreZeroedBeforeTheyAreFreed) {
    auto *m = new LaOctMem(SECRET, sizeof SECRET);
    // The object itself comes from the scalar new, which is not replaced here, so the one block
    // counted is its octet buffer.
    expectAllZeroed(blocksFreedBy([&] { delete m; }), 1);

    LaOctMem grown(SECRET, 4);
    // Going from 4 to 64 octets needs a new block, and the old one is freed inside the watched
    // call. The new block goes when the test ends, after watching has stopped.
    expectAllZeroed(blocksFreedBy([&] { grown.setLength(64); }), 1);

    LaOctMem small(SECRET, 2);
    const LaOctMem large(SECRET, sizeof SECRET);
    expectAllZeroed(blocksFreedBy([&] { small = large; }), 1);

    // Old data past the length is wiped too.
    auto *shrunk = new LaOctMem(SECRET, sizeof SECRET);
    shrunk->setLength(1);
    const auto blocks = blocksFreedBy([&] { delete shrunk; });
    expectAllZeroed(blocks, 1);
    // The size shows that setLength(1) kept the 32-octet block. A wipe that went by the length
    // would clear 1 octet and leave 31 behind.
    EXPECT_EQ(blocks.at(0).size, sizeof SECRET);
}

TEST(BufferWipe, WordBlocksAreZeroedBeforeTheyAreFreed) {
    auto *w = new LaWordMem(SECRET, sizeof SECRET);
    expectAllZeroed(blocksFreedBy([&] { delete w; }), 1);

    LaWordMem grown(SECRET, sizeof SECRET);
    // With 8-octet words the 32 octets fill 4 words, so a fifth word forces a new block.
    expectAllZeroed(blocksFreedBy([&] { grown.resize(5); }), 1);

    LaWordMem other(SECRET, 3);
    // Three octets take one word, too little for the value of `grown`, so the assignment has to
    // replace the block.
    expectAllZeroed(blocksFreedBy([&] { other = grown; }), 1);

    LaWordMem target(SECRET, 3);
    expectAllZeroed(blocksFreedBy([&] { copy(target, grown, 4); }), 1);
}

TEST(BufferWipe, ConversionValuesWipeTheirStorage) {
    auto *value = new LaConvOS(SECRET, sizeof SECRET);
    *value += LaConvOS(SECRET, sizeof SECRET);
    // The append above ran before watching began, so whatever it freed is not counted here, just
    // the final storage.
    expectAllZeroed(blocksFreedBy([&] { delete value; }), 1);

    auto *text = new LaConvASCII("secret pass phrase");
    // The append moves the text to larger storage and frees the old one; the delete below then
    // frees the new one.
    expectAllZeroed(blocksFreedBy([&] { text->append(" and more of it"); }), 1);
    expectAllZeroed(blocksFreedBy([&] { delete text; }), 1);
}

namespace {

// One way of reaching an allocation, with the size and source file that its exception must name.
struct AllocationSite {
    const char *what;
    unsigned int octets;  // requested size named by the exception
    const char *file;
    std::function<void()> action;
};

}  // namespace

TEST(BufferAllocation, EveryFailedAllocationThrowsLaMemExceptionWithItsSize) {
    const char *oct = "libalispp/labasic/lacommon/laoctmem.cpp";
    const char *word = "libalispp/labasic/lacommon/lawordmem.cpp";
    // Built before a failure is armed, so that the rows using them as a source fail in the copy
    // under test and not here.
    const LaOctMem five(SECRET, 5);
    const LaWordMem three(SECRET, 3 * LA_WORD_OCTETS);
    // The size is that of the request, not of the argument: a length of 5 asks for 8 octets, the
    // three hex digits "abc" for 2, and one octet more than a word for two whole words.
    const AllocationSite sites[] = {
        {"octet copy", 5, oct, [&] { LaOctMem m(five); }},
        {"octet sized", 8, oct, [] { LaOctMem m(5u); }},
        {"octet hex", 2, oct, [] { LaOctMem m("abc"); }},
        {"octet string", 3, oct, [] { LaOctMem m(SECRET, 3); }},
        {"octet assign", 5, oct, [&] { LaOctMem m; m = five; }},
        {"octet setLength", 9, oct, [] { LaOctMem m; m.setLength(9); }},
        {"word copy", 3 * LA_WORD_OCTETS, word, [&] { LaWordMem w(three); }},
        {"word sized", 2 * LA_WORD_OCTETS, word, [] { LaWordMem w(2u); }},
        {"word octets", 2 * LA_WORD_OCTETS, word, [] { LaWordMem w(SECRET, LA_WORD_OCTETS + 1); }},
        {"word assign", 3 * LA_WORD_OCTETS, word, [&] { LaWordMem w; w = three; }},
        {"word resize", 4 * LA_WORD_OCTETS, word, [] { LaWordMem w; w.resize(4); }},
        {"word copy()", 2 * LA_WORD_OCTETS, word, [&] { LaWordMem w; copy(w, three, 2); }},
    };
    for (const AllocationSite &site : sites) {
        SCOPED_TRACE(site.what);
        try {
            failNextAllocation = true;
            site.action();
            ADD_FAILURE() << "nothing thrown";
        } catch (const LaMemException &e) {
            EXPECT_EQ(e.getSize(), site.octets);
            char size[16];
            // The message gives the size as eight hex digits, so 8 octets read 00000008 and 24
            // read 00000018.
            std::snprintf(size, sizeof size, "%08x", site.octets);
            const std::string prefix = std::string("LIBRARY: libalispp\nEXCEPTION: LaMemException\n"
                                                   "REASON: out of memory during allocation 0x") +
                                       size + " octets\nFILE: " + site.file + "\nLINE: ";
            // The comparison ends before the line number, so moving code within the source file
            // does not break the test.
            EXPECT_EQ(std::string(e.what()).substr(0, prefix.size()), prefix);
        }
        // If the action made no array allocation, the flag would still be set and would hit an
        // unrelated one later.
        failNextAllocation = false;
    }
}

TEST(BufferAllocation, GrowingKeepsTheOldContentWhenAllocationFails) {
    LaOctMem m(SECRET, 4);
    failNextAllocation = true;
    EXPECT_THROW(m.setLength(100), LaMemException);
    // The old octets survive because the new block must be obtained before the old one is given
    // up.
    EXPECT_EQ(toHex(m.getBuffer(), m.getLength()), "5aa55aa5");

    LaWordMem w(SECRET, LA_WORD_OCTETS);
    const LaWord before = *(w + 0u);
    const LaWordMem longer(SECRET, 3 * LA_WORD_OCTETS);
    failNextAllocation = true;
    EXPECT_THROW(w.resize(3), LaMemException);
    failNextAllocation = true;
    EXPECT_THROW(copy(w, longer, 3), LaMemException);
    EXPECT_EQ(*(w + 0u), before);
    // Word 1 is still out of range, so the failed calls left the length at one word as well as the
    // content.
    EXPECT_THROW((void)(w + 1u), LaAccessException);

    LaConvOS value(SECRET, 4);
    failNextAllocation = true;
    EXPECT_THROW(value += LaConvOS(SECRET, 2), LaMemException);
    EXPECT_EQ(toHex(value.getData(), value.getLength()), "5aa55aa5");

    LaConvASCII text("keep");
    failNextAllocation = true;
    EXPECT_THROW(text.append(" this"), LaMemException);
    EXPECT_TRUE(text == "keep");
}

// Assignment promises less than growing: after a failure the old content is gone, but the target
// is a valid empty buffer and not one that points at freed storage.
TEST(BufferAllocation, FailedReallocatingAssignmentLeavesTheTargetEmpty) {
    LaOctMem m(SECRET, 2);
    const LaOctMem large(SECRET, 8);
    failNextAllocation = true;
    EXPECT_THROW(m = large, LaMemException);
    EXPECT_EQ(m.getLength(), 0u);
    EXPECT_EQ(m.getBuffer(), nullptr);

    LaWordMem w(SECRET, LA_WORD_OCTETS);
    const LaWordMem longer(SECRET, 2 * LA_WORD_OCTETS);
    failNextAllocation = true;
    EXPECT_THROW(w = longer, LaMemException);
    // An empty word buffer reports LaNotInitException even for index 0, unlike the
    // LaAccessException for an index past a filled one.
    EXPECT_THROW((void)(w + 0u), LaNotInitException);
}
