/*
 * Runs the Keccak sponge on a caller-held LaKeccak record. A rate must be set before the first
 * absorb, because keccakInit leaves it 0 and the absorb loop could then never end. Absorbing may
 * be split over many calls, padding closes the message once, and squeezing then reads the lanes.
 */
#include "lahash/lakeccak.h"

#include <bit>
#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/lasecure.h"
#include "lahash/keccak_permute.h"
#include "lahash/keccak_routines.h"

namespace {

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

}  // namespace

void keccakPermute(LaKeccak &k) {
    // The routine is chosen once, on the first call, and kept in the static for later calls.
    static const auto routine = laKeccakPermuteBmiSupported() ? laKeccakPermuteBmi : laKeccakPermutePortable;
    routine(k.lanes);
}

void laKeccakPermutePortable(std::uint64_t *lanes) { lakeccak::permuteLanes<true>(lanes); }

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
    // For 256 bits the rate is 1088 / 64 = 17 words, or 136 octets, and the output 32 octets.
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
        // Strictly less: a queue that becomes full is absorbed at once, so queued stays below r
        // and keccakPad has room for the suffix. With r 136, 100 queued and 50 new octets, 36
        // complete the block and 14 are queued again.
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
    // XOR, not assignment: with r - 1 octets queued the suffix is in this same octet, and 0x06
    // becomes 0x86.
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
    // Strictly greater, so no permutation runs after the last octets. Each call reads from lane 0,
    // so take all output in one call.
    for (; octets > r; out += r, octets -= r) {
        copyOut(out, r);
        keccakPermute(k);
    }
    if (octets > 0) copyOut(out, octets);
}

// unique_ptr calls its deleter only for a non-null pointer, so k can be dereferenced.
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
