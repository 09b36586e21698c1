/*
 * Wraps and unwraps key data under a key-encrypting key by six rounds over its 64-bit halves. Each
 * step joins the running value A with one half, passes the 16 octets through AES and mixes a step
 * number into A. Wrapping puts the final A in front of the result; unwrapping runs the same steps
 * backwards and compares the recovered A with the initial value. Both build a cipher for the call
 * and wipe their working blocks before they return.
 */
#include "lasym/laaeswrap.h"

#include <cstring>

#include "labasic/lasecure.h"
#include "lasym/laecb.h"
#include "lasym/larijndael.h"
#include "lasym/lasymenc.h"

namespace {

constexpr unsigned int HALF = 8;  // one 64-bit register of RFC 3394
constexpr unsigned int MIN_KEY_DATA_OCTETS = 16;
// At this limit the output length, 2^31 + 8, still fits in 32 bits.
constexpr unsigned int MAX_KEY_DATA_OCTETS = 0x80000000u;

// The KEK keyed ECB over AES without padding; every block operation is one
// ECB message, and the object wipes its cipher when it goes.
class KekCipher {
public:
    KekCipher(const LaOctet *kek, unsigned int kekOctets) : ecb(LaAes(), LA_SYM_PAD_NONE) {
        ecb.setKey(kek, kekOctets);
    }

    // Starts a new message for each block, so nothing carries over from the block before. Whatever
    // finish writes goes right after the n octets that step produced.
    void encrypt(const LaOctet *in, LaOctet *out) {
        ecb.init(0, nullptr, 0);
        const unsigned int n = ecb.step(in, 2 * HALF, out);
        ecb.finish(out + n);
    }

    void decrypt(const LaOctet *in, LaOctet *out) {
        ecb.init(1, nullptr, 0);
        const unsigned int n = ecb.step(in, 2 * HALF, out);
        ecb.finish(out + n);
    }

private:
    LaEcb ecb;
};

// A XOR t, t as a 64-bit big-endian number.
void xorCounter(LaOctet *a, unsigned long long t) {
    // The lowest octet of t goes into a[7] and the higher ones before it: t = 0x0102 changes a[7]
    // by 0x02 and a[6] by 0x01.
    for (unsigned int k = HALF; k > 0; --k, t >>= 8) a[k - 1] ^= static_cast<LaOctet>(t);
}

}  // namespace

LaAesKeyWrap::LaAesKeyWrap(const LaOctet *kek, unsigned int kekOctets)
    : IV("A6A6A6A6A6A6A6A6"), kek(kek), kekOctets(kekOctets) {}

int LaAesKeyWrap::wrap(const LaOctet *keyData, unsigned int keyDataOctets, LaOctet *output) {
    std::memset(IV.getBuffer(), 0xA6, HALF);
    if (keyDataOctets % HALF != 0 || keyDataOctets < MIN_KEY_DATA_OCTETS || keyDataOctets > MAX_KEY_DATA_OCTETS) {
        return LA_AES_WRAP_BAD_LENGTH;
    }
    KekCipher cipher(kek, kekOctets);
    const unsigned int n = keyDataOctets / HALF;
    // The key data may overlap the output, hence memmove; the first 8 octets stay free for A.
    std::memmove(output + HALF, keyData, keyDataOctets);

    // in = A | R[i], out = B.
    LaOctet in[2 * HALF], out[2 * HALF];
    std::memcpy(in, IV.getBuffer(), HALF);
    unsigned long long t = 1;
    for (unsigned int j = 0; j < 6; ++j) {
        // t is not reset between rounds. For 16 octets of key data n is 2, and t runs from 1 to
        // 12.
        for (unsigned int i = 1; i <= n; ++i, ++t) {
            LaOctet *r = output + HALF * i;
            std::memcpy(in + HALF, r, HALF);
            cipher.encrypt(in, out);
            // A for the next step is the first half of this result with t mixed in; it stays in
            // `in`, ready for the next block.
            std::memcpy(in, out, HALF);
            xorCounter(in, t);
            std::memcpy(r, out + HALF, HALF);
        }
    }
    std::memcpy(output, in, HALF);
    laSecureZero(in, sizeof in);
    laSecureZero(out, sizeof out);
    return LA_AES_WRAP_OK;
}

int LaAesKeyWrap::unwrap(LaOctet *output, unsigned int outputOctets, const LaOctet *wrapped,
                         unsigned int wrappedOctets) {
    // The tests go in this order because wrappedOctets - HALF would wrap around for a length below
    // 8; the minimum test stops that first.
    if (wrappedOctets % HALF != 0 || wrappedOctets < MIN_KEY_DATA_OCTETS + HALF ||
        outputOctets < wrappedOctets - HALF) {
        return LA_AES_WRAP_BAD_LENGTH;
    }
    KekCipher cipher(kek, kekOctets);
    const unsigned int n = (wrappedOctets - HALF) / HALF;

    // in = (A XOR t) | R[i], out = B.
    LaOctet in[2 * HALF], out[2 * HALF];
    // A must be saved before the move, which may overwrite it when output and wrapped are the same
    // buffer.
    std::memcpy(out, wrapped, HALF);
    std::memmove(output, wrapped + HALF, wrappedOctets - HALF);
    // The last step number used by wrap, 12 for n = 2; the loop counts it down to 1.
    unsigned long long t = 6ull * n;
    for (unsigned int j = 6; j > 0; --j) {
        for (unsigned int i = n; i > 0; --i, --t) {
            // The output has no slot for A, so half i lies at i - 1, one place lower than in wrap.
            LaOctet *r = output + HALF * (i - 1);
            std::memcpy(in, out, HALF);
            xorCounter(in, t);
            std::memcpy(in + HALF, r, HALF);
            cipher.decrypt(in, out);
            std::memcpy(r, out + HALF, HALF);
        }
    }
    // The first half of `out` holds the recovered A, so the comparison must come before the wipe.
    // It takes constant time, so timing does not tell how many octets matched.
    const bool intact = laConstTimeEqual(out, IV.getBuffer(), HALF);
    laSecureZero(in, sizeof in);
    laSecureZero(out, sizeof out);
    return intact ? LA_AES_WRAP_OK : LA_AES_WRAP_INTEGRITY;
}
