// The card library's random generator and its seeding.
#include "libsmartcard/sc_rbg.h"

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lahash/lasha1.h"
#include "larbg/larbgdss.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>

#include <sys/random.h>

namespace {

constexpr std::size_t kPoolSize = 256;
constexpr std::size_t kSystemRandomSize = 64;
constexpr std::size_t kDigestSize = 20;
// Pool layout.
constexpr std::size_t kCounterAt = 0;
constexpr std::size_t kTimeAt = 4;
constexpr std::size_t kSystemRandomAt = 20;
// The random bytes fill 20 to 83, so 84 to 87 stay zero, as do the bytes after the frequency,
// which ends at 103.
constexpr std::size_t kClockAt = 88;
constexpr std::size_t kClockFrequencyAt = 96;

constexpr std::uint32_t kFirstCall = 0x5CA1AB1Eu;
constexpr std::uint32_t kFirstBlock = 0x0B5E55EDu;
constexpr std::uint64_t kClockFrequency = 1000000000u;
// 100-ns intervals from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kFileTimeOfUnixEpoch = 116444736000000000u;

// Shared by all seedings in the process. The atomic increment gives concurrent calls different
// values, so their pools differ even when the clocks read the same.
std::atomic<std::uint32_t> callCounter{kFirstCall};

// Writes the lowest byte first on any host: 0x5CA1AB1F becomes 1F AB A1 5C.
void putLe32(std::uint8_t *out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putLe64(std::uint8_t *out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t nanosecondsOf(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * kClockFrequency + static_cast<std::uint64_t>(now.tv_nsec);
}

// The system time as a file time.
std::uint64_t fileTimeNow()
{
    return kFileTimeOfUnixEpoch + nanosecondsOf(CLOCK_REALTIME) / 100;
}

}  // namespace

bool scSystemRandom(std::uint8_t *out, std::size_t len)
{
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // continues from what has arrived. A zero length succeeds without a call.
    while (got < len) {
        const ssize_t n = getrandom(out + got, len - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool scRbgInit(LaRbgDss32 &rbg, const std::uint8_t *seed, std::size_t len)
{
    try {
        rbg.init(seed, static_cast<unsigned int>(len));
        return true;
    } catch (const LaException &) {
        return false;
    }
}

bool scRbgGenerate(LaRbgDss32 &rbg, std::uint8_t *out, std::size_t len)
{
    try {
        rbg.fillOctets(out, static_cast<unsigned int>(len));
        return true;
    } catch (const LaException &) {
        return false;
    }
}

// The pool is filled with the counter, clocks and system randomness, then its first n bytes are
// XORed with SHA-1 digests, 20 at a time. Each digest covers a block number, the whole pool and
// the caller's data, so pool bytes beyond n still count and each block depends on those before it.
// Caller data only adds to the system randomness: without the latter nothing is seeded.
bool scRbgSeed(LaRbgDss32 &rbg, const std::uint8_t *seedData, std::size_t seedLen)
{
    const std::size_t n = std::min<std::size_t>(kPoolSize, rbg.getMaxSeedOctets());
    std::uint8_t pool[kPoolSize] = {};
    putLe32(pool + kCounterAt, ++callCounter);
    putLe64(pool + kTimeAt, fileTimeNow());
    // The cursor position (bytes 12-19) has no counterpart and stays zero.
    bool seeded = scSystemRandom(pool + kSystemRandomAt, kSystemRandomSize);
    putLe64(pool + kClockAt, nanosecondsOf(CLOCK_MONOTONIC));
    putLe64(pool + kClockFrequencyAt, kClockFrequency);

    std::uint8_t digest[kDigestSize] = {};
    if (seeded) {
        try {
            LaSha1 sha1;
            std::uint32_t block = kFirstBlock;
            for (std::size_t at = 0; at < n; at += kDigestSize, ++block) {
                std::uint8_t counter[4];
                putLe32(counter, block);
                sha1.init();
                sha1.step(counter, sizeof counter);
                sha1.step(pool, kPoolSize);
                if (seedData != nullptr && seedLen > 0)
                    sha1.step(seedData, static_cast<unsigned int>(seedLen));
                sha1.finish();
                sha1.getHash(0, digest);
                // The last block may be short: with n = 256 there are 13 blocks, and the one at
                // 240 takes only 16 bytes of its digest.
                const std::size_t take = std::min(kDigestSize, n - at);
                for (std::size_t i = 0; i < take; ++i)
                    pool[at + i] ^= digest[i];
            }
            seeded = scRbgInit(rbg, pool, n);
        } catch (const LaException &) {
            seeded = false;
        }
    }
    // The pool holds the seed itself, so both buffers are wiped after a failure too, which is why
    // errors set seeded instead of returning.
    laSecureZero(pool, sizeof pool);
    laSecureZero(digest, sizeof digest);
    return seeded;
}

std::unique_ptr<LaRbgDss32> scRbgCreate(const std::uint8_t *seedData, std::size_t seedLen)
{
    std::unique_ptr<LaRbgDss32> rbg(new (std::nothrow) LaRbgDss32);
    if (rbg == nullptr || !scRbgSeed(*rbg, seedData, seedLen))
        return nullptr;
    return rbg;
}

bool scRandomBytes(std::uint8_t *out, std::size_t len, const std::uint8_t *seedData, std::size_t seedLen)
{
    const std::unique_ptr<LaRbgDss32> rbg = scRbgCreate(seedData, seedLen);
    return rbg != nullptr && scRbgGenerate(*rbg, out, len);
}
