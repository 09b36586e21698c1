#include "lahash/lakeccak.h"

#include <array>
#include <bit>
#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/lasecure.h"

namespace {

// Round constants of Keccak-f[1600] from the LFSR rc(t) of FIPS 202
// (Algorithms 5 and 6): bit 2^j - 1 of constant i is rc(j + 7i).
constexpr std::array<std::uint64_t, 24> makeRoundConstants() {
    std::array<std::uint64_t, 24> out{};
    unsigned int r = 1;  // LFSR state, x^8 + x^6 + x^5 + x^4 + 1
    for (int i = 0; i < 24; ++i) {
        for (int j = 0; j < 7; ++j) {
            if (r & 1) out[i] |= std::uint64_t{1} << ((1u << j) - 1);
            r = (r & 0x80) ? ((r << 1) ^ 0x171) : (r << 1);
        }
    }
    return out;
}

// Rho offsets by lane index x + 5y: lane (1, 0) first, then along the
// path (x, y) -> (y, 2x + 3y) with offsets (t + 1)(t + 2) / 2 mod 64.
constexpr std::array<unsigned int, 25> makeRhoOffsets() {
    std::array<unsigned int, 25> out{};
    unsigned int x = 1, y = 0;
    for (unsigned int t = 0; t < 24; ++t) {
        out[x + 5 * y] = ((t + 1) * (t + 2) / 2) % 64;
        const unsigned int nx = y, ny = (2 * x + 3 * y) % 5;
        x = nx;
        y = ny;
    }
    return out;
}

constexpr auto ROUND_CONSTANTS = makeRoundConstants();
constexpr auto RHO = makeRhoOffsets();

static_assert(ROUND_CONSTANTS[0] == 0x0000000000000001 && ROUND_CONSTANTS[1] == 0x0000000000008082 &&
              ROUND_CONSTANTS[23] == 0x8000000080008008);
static_assert(RHO[1] == 1 && RHO[2] == 62 && RHO[24] == 14);

inline std::uint64_t loadLane(const LaOctet *p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    } else {
        std::uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
        return v;
    }
}

// Lane complementing: between rounds the lanes (1, 0), (2, 0), (3, 1),
// (2, 2), (2, 3) and (0, 4) are held inverted. Theta, rho and pi carry the
// inversions along, and chi then needs one NOT per plane instead of five:
// output lane x of a plane is t0 ^ (t1 op t2), op AND or OR, where t0, t1
// and t2 are its inputs x, x + 1 and x + 2, each inverted where `notN` is
// set. These forms give the true chi of the true lanes and leave the same
// six lanes inverted.
constexpr bool isComplemented(int lane) {
    return lane == 1 || lane == 2 || lane == 8 || lane == 12 || lane == 17 || lane == 20;
}

struct ChiForm {
    bool useOr;
    bool not0, not1, not2;
};

constexpr ChiForm CHI[25] = {
    {true, 0, 0, 0},  {true, 0, 1, 0},  {false, 0, 0, 0}, {true, 0, 0, 0},  {false, 0, 0, 0},
    {true, 0, 0, 0},  {false, 0, 0, 0}, {true, 0, 0, 1},  {true, 0, 0, 0},  {false, 0, 0, 0},
    {true, 0, 0, 0},  {false, 0, 0, 0}, {false, 0, 1, 0}, {true, 1, 0, 0},  {false, 0, 0, 0},
    {false, 0, 0, 0}, {true, 0, 0, 0},  {true, 0, 1, 0},  {false, 1, 0, 0}, {true, 0, 0, 0},
    {false, 0, 1, 0}, {true, 1, 0, 0},  {false, 0, 0, 0}, {true, 0, 0, 0},  {false, 0, 0, 0},
};

constexpr std::uint64_t invertIf(bool flag) { return flag ? ~std::uint64_t{0} : 0; }

// One round from `a` into `e`: theta, rho and pi combined, then chi and iota.
// Output plane Y takes B[X] = rot(A[(X + 3Y) mod 5, X] ^ D[(X + 3Y) mod 5]).
inline void keccakRound(const std::uint64_t *a, std::uint64_t *e, std::uint64_t rc) {
    std::uint64_t c[5], d[5];
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x) d[x] = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
#pragma GCC unroll 5
    for (int y = 0; y < 5; ++y) {
        std::uint64_t b[5];
#pragma GCC unroll 5
        for (int x = 0; x < 5; ++x) {
            const int sx = (x + 3 * y) % 5;
            const int i = sx + 5 * x;
            b[x] = std::rotl(a[i] ^ d[sx], static_cast<int>(RHO[i]));
        }
#pragma GCC unroll 5
        for (int x = 0; x < 5; ++x) {
            const ChiForm &f = CHI[x + 5 * y];
            const std::uint64_t t0 = b[x] ^ invertIf(f.not0);
            const std::uint64_t t1 = b[(x + 1) % 5] ^ invertIf(f.not1);
            const std::uint64_t t2 = b[(x + 2) % 5] ^ invertIf(f.not2);
            e[x + 5 * y] = t0 ^ (f.useOr ? (t1 | t2) : (t1 & t2));
        }
    }
    e[0] ^= rc;
}

}  // namespace

void keccakPermute(LaKeccak &k) {
    std::uint64_t a[25], e[25];
#pragma GCC unroll 25
    for (int i = 0; i < 25; ++i) a[i] = k.lanes[i] ^ invertIf(isComplemented(i));
    for (int i = 0; i < 24; i += 2) {
        keccakRound(a, e, ROUND_CONSTANTS[i]);
        keccakRound(e, a, ROUND_CONSTANTS[i + 1]);
    }
#pragma GCC unroll 25
    for (int i = 0; i < 25; ++i) k.lanes[i] = a[i] ^ invertIf(isComplemented(i));
}

void keccakInit(LaKeccak &k) { std::memset(&k, 0, sizeof k); }

void keccakReset(LaKeccak &k) {
    laSecureZero(k.lanes, sizeof k.lanes);
    laSecureZero(k.queue, sizeof k.queue);
    k.queued = 0;
}

void keccakSetSha3(LaKeccak &k, int bits) {
    if (bits != 224 && bits != 384 && bits != 512) bits = 256;
    // Capacity of twice the digest: rate = (1600 - 2 bits) / 64 words.
    keccakSetRate(k, (1600 - 2 * bits) / 64);
    k.outputOctets = bits / 8;
    k.suffix = 0x06;
}

void keccakSetRate(LaKeccak &k, int words) { k.rateWords = words; }

namespace {

void xorBlock(LaKeccak &k, const LaOctet *block) {
    for (int i = 0; i < k.rateWords; ++i) k.lanes[i] ^= loadLane(block + 8 * i);
}

}  // namespace

void keccakAbsorb(LaKeccak &k, const LaOctet *data, unsigned int octets) {
    const unsigned int r = 8u * static_cast<unsigned int>(k.rateWords);
    if (k.queued > 0) {
        const unsigned int room = r - static_cast<unsigned int>(k.queued);
        if (octets < room) {
            if (octets > 0) std::memcpy(k.queue + k.queued, data, octets);
            k.queued += static_cast<std::int32_t>(octets);
            return;
        }
        std::memcpy(k.queue + k.queued, data, room);
        data += room;
        octets -= room;
        xorBlock(k, k.queue);
        k.queued = 0;
        keccakPermute(k);
    }
    for (; octets >= r; data += r, octets -= r) {
        xorBlock(k, data);
        keccakPermute(k);
    }
    if (octets > 0) std::memcpy(k.queue, data, octets);
    k.queued = static_cast<std::int32_t>(octets);
}

void keccakPad(LaKeccak &k) {
    const unsigned int r = 8u * static_cast<unsigned int>(k.rateWords);
    k.queue[k.queued] = k.suffix;
    std::memset(k.queue + k.queued + 1, 0, r - static_cast<unsigned int>(k.queued) - 1);
    k.queue[r - 1] ^= 0x80;
    xorBlock(k, k.queue);
    k.queued = 0;
    keccakPermute(k);
}

void keccakSqueeze(LaKeccak &k, LaOctet *out, unsigned int octets) {
    const unsigned int r = 8u * static_cast<unsigned int>(k.rateWords);
    auto copyOut = [&k](LaOctet *dst, unsigned int n) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(dst, k.lanes, n);
        } else {
            for (unsigned int i = 0; i < n; ++i) dst[i] = static_cast<LaOctet>(k.lanes[i / 8] >> (8 * (i % 8)));
        }
    };
    for (; octets > r; out += r, octets -= r) {
        copyOut(out, r);
        keccakPermute(k);
    }
    if (octets > 0) copyOut(out, octets);
}

void LaKeccakDeleter::operator()(LaKeccak *k) const noexcept {
    keccakReset(*k);
    delete k;
}

LaKeccakPtr laKeccakCreate() {
    LaKeccakPtr k(LA_NEW_OBJECT(LaKeccak));
    keccakInit(*k);
    return k;
}

LaKeccakPtr laKeccakCopy(const LaKeccak &k) { return LaKeccakPtr(LA_NEW_OBJECT(LaKeccak, k)); }
