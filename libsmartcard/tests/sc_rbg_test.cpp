/*
 * Replaces getrandom for the whole test program and checks how the card random generator behaves
 * when the system delivers in pieces or not at all. A SystemRandomAs object picks the behaviour
 * for one test and clears the log of requested lengths; the replacement reads that shared state
 * and adds to the log. The tests compare results and log, so the object must exist before the
 * first generator call.
 */
#include "libsmartcard/sc_card.h"
#include "libsmartcard/sc_dh.h"
#include "libsmartcard/sc_rbg.h"

#include "larbg/larbgdss.h"
#include "testsupport/dh_oracle.h"
#include "testsupport/hex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

using orvalis::test::Bytes;

namespace {

// How this program's system randomness behaves.
enum class SystemRandom { Kernel, Pieces, Missing };
SystemRandom systemRandom = SystemRandom::Kernel;
std::vector<std::size_t> requested;
bool interrupted = false;

struct SystemRandomAs {
    explicit SystemRandomAs(SystemRandom behaviour)
    {
        systemRandom = behaviour;
        requested.clear();
        interrupted = false;
    }
    // Only the mode goes back; the log stays as it is until the next object clears it.
    ~SystemRandomAs() { systemRandom = SystemRandom::Kernel; }
};

}  // namespace

// The system randomness of this program: the kernel's, in pieces of at most
// 10 bytes after one interruption, or none.
extern "C" ssize_t getrandom(void *buffer, size_t length, unsigned int flags)
{
    // Logged before the mode is looked at, so failed calls count too.
    requested.push_back(length);
    switch (systemRandom) {
    case SystemRandom::Missing:
        errno = ENOSYS;
        return -1;
    case SystemRandom::Pieces:
        if (!interrupted) {
            interrupted = true;
            errno = EINTR;
            return -1;
        }
        return syscall(SYS_getrandom, buffer, length < 10 ? length : 10, flags);
    default:
        return syscall(SYS_getrandom, buffer, length, flags);
    }
}

namespace {

TEST(CardRandom, NoSystemRandomnessSeedsNothing)
{
    SystemRandomAs missing(SystemRandom::Missing);
    EXPECT_EQ(scRbgCreate(nullptr, 0), nullptr);
    const Bytes seed(32, 0x42);
    // A caller's 32 bytes do not stand in for system randomness: creation fails with them as well.
    EXPECT_EQ(scRbgCreate(seed.data(), seed.size()), nullptr);
    std::uint8_t out[16] = {};
    EXPECT_FALSE(scRandomBytes(out, sizeof out, nullptr, 0));
    LaRbgDss32 rbg;
    EXPECT_FALSE(scRbgSeed(rbg, seed.data(), seed.size()));
    EXPECT_FALSE(scRbgGenerate(rbg, out, sizeof out));  // still unseeded
    // Shows that the replacement above was really asked.
    EXPECT_FALSE(requested.empty());

    // No session key pair, so no DH set-up.
    const auto domain = orvalis::test::dhGenerate("dh_1024_160");
    SCDhParams params;
    for (auto [buffer, name] : {std::pair{&params.P, "p"}, {&params.Q, "q"}, {&params.G, "g"}}) {
        const Bytes value = orvalis::test::keyParam(domain, name);
        buffer->Assign(value.data(), static_cast<std::uint32_t>(value.size()));
    }
    SCCard card;
    EXPECT_EQ(card.SetupDhSecureMessagingWithNewKey(params, 0x81, -1, nullptr, -1, 0, -1, -1, -1, -1, -1, -1, -1,
                                                    nullptr, 0),
              SC_E_INCONSISTENT_DATA);
    EXPECT_EQ(card.GetSmCtx(), nullptr);
}

// 64 bytes of system randomness, however the system hands them out.
TEST(CardRandom, SeededFromSystemRandomness)
{
    SystemRandomAs pieces(SystemRandom::Pieces);
    const auto rbg = scRbgCreate(nullptr, 0);
    ASSERT_NE(rbg, nullptr);
    // Asked again after the interruption, then for what is still missing.
    EXPECT_EQ(requested, (std::vector<std::size_t>{64, 64, 54, 44, 34, 24, 14, 4}));
    Bytes a(32), b(32);
    ASSERT_TRUE(scRbgGenerate(*rbg, a.data(), a.size()));
    ASSERT_TRUE(scRandomBytes(b.data(), b.size(), a.data(), a.size()));
    EXPECT_NE(a, b);
    EXPECT_NE(a, Bytes(32, 0));
}

}  // namespace
