/*
 * Derives key octets from a password by iterating HMAC, with the salt and the iteration count
 * fixed at construction. The password arrives through the info parameters of step, which computes
 * the output from block 1 on each call, so a second step repeats the stream and does not continue
 * it. laPbKdf2Derive wraps one such step for vectors and works in a local buffer, so that its
 * inputs stay intact until the result is ready.
 */
#include "lasym/lapbkdf2.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/lahashobject.h"
#include "lasym/lahmac.h"
#include "lasym/lai2osp.h"

namespace {

constexpr unsigned int kIndexOctets = 4;

// A vector length as a 32-bit count; longer ones saturate (and are refused
// as too long by the callee).
unsigned int octetCount(const std::vector<LaOctet> &v) {
    // A plain cast would wrap: on a 64-bit platform a length of 2^32 + 8 would pass as 8.
    return static_cast<unsigned int>(std::min<std::size_t>(v.size(), UINT_MAX));
}

}  // namespace

LaPbKdf2::LaPbKdf2(LaHashAlgo id, const LaOctet *saltOctetsPtr, unsigned int saltOctets, unsigned int iterations)
    : LaPbKdf2(laMakeHash(id), iterations) {
    // An empty vector may hand over a null pointer; the salt then stays empty, which step accepts.
    if (saltOctetsPtr == nullptr) return;
    // step copies the salt into a stack buffer of fixed size, so this limit is what keeps that
    // copy in bounds.
    if (saltOctets > LA_PBKDF2_MAX_SALT_OCTETS)
        LA_THROW(LaArgumentRangeException, "Zbyt długa sól (najwyżej 64 oktety).", "LaPbKdf2::LaPbKdf2");
    salt = LaOctMem(saltOctetsPtr, saltOctets);
}

LaPbKdf2::LaPbKdf2(std::unique_ptr<LaHash> ownedHash, unsigned int iterations) : hash(std::move(ownedHash)) {
    laIteratedBlockOctets(*hash);  // refuses at once a hash HMAC cannot use
    // The inherited block counter serves as the iteration count; step reads it but does not
    // advance it.
    counter = iterations;
}

LaPbKdf2::~LaPbKdf2() = default;

LaPbKdf2 *LaPbKdf2::clone() const {
    std::unique_ptr<LaPbKdf2> copy(LA_NEW_OBJECT(LaPbKdf2, laCloneHash(*hash), counter));
    copy->processing = processing;
    copy->salt = salt;
    return copy.release();
}

void LaPbKdf2::generateMask(LaOctet *, unsigned int, const LaOctet *, unsigned int) {
    LA_THROW(LaLibNotImplementedException, "generateMask not implemented for LaPbKdf2", "LaPbKdf2::generateMask");
}

void LaPbKdf2::xorMask(LaOctet *, unsigned int, const LaOctet *, unsigned int) {
    LA_THROW(LaLibNotImplementedException, "xorMask not implemented for LaPbKdf2", "LaPbKdf2::xorMask");
}

void LaPbKdf2::init(const LaOctet *, unsigned int) {
    // The seed is ignored and nothing is stored, since the password comes with step.
    processing = true;
}

void LaPbKdf2::step(LaOctet *out, unsigned int outOctets, const LaOctet *password, unsigned int passwordOctets) {
    const unsigned int hLen = hash->getHashOctets();
    if (outOctets == 0) LA_THROW(LaArgumentRangeException, "Zbyt maly bufor wyjsciowy", "LaPbKdf2::step");
    // Without this check a count of 0 would give the same output as 1, because the first HMAC is
    // computed outside the iteration loop.
    if (counter == 0)
        LA_THROW(LaArgumentRangeException, "Liczba iteracji musi być dodatnia.", "LaPbKdf2::step");
    LaHmac hmac(hash->getId());
    // Keyed once for all blocks: LaHmac keeps its pad states, so the iterations do not hash the
    // key again. A password longer than a hash block is refused here, not shortened.
    hmac.setKey(password, passwordOctets);

    // salt || block index
    LaOctet work[LA_PBKDF2_MAX_SALT_OCTETS + kIndexOctets];
    const unsigned int saltOctets = salt.getLength();
    // Written once, as only the four index octets behind the salt change from block to block.
    if (saltOctets > 0) std::memcpy(work, salt.getBuffer(), saltOctets);
    LaOctMem u(hLen);
    LaOctMem t(hLen);
    LaOctet *uOctets = u.getBuffer();
    LaOctet *tOctets = t.getBuffer();
    // For 40 octets and a 32-octet hash, block 1 gives 32 octets and block 2 the remaining 8.
    for (unsigned int i = 1, done = 0; done < outOctets; ++i) {
        laI2osp(i, work + saltOctets, kIndexOctets);
        hmac.compute(work, saltOctets + kIndexOctets);
        hmac.getMac(0, uOctets);
        // `t` gathers the XOR of all HMAC values of the block, while `u` holds just the latest
        // one, the input of the next.
        std::memcpy(tOctets, uOctets, hLen);
        // Starts at 2 because the first value is already in `t`; a count of 1 skips the loop.
        for (unsigned int j = 2; j <= counter; ++j) {
            hmac.compute(uOctets, hLen);
            hmac.getMac(0, uOctets);
            for (unsigned int k = 0; k < hLen; ++k) tOctets[k] ^= uOctets[k];
        }
        const unsigned int take = std::min(hLen, outOctets - done);
        std::memcpy(out + done, tOctets, take);
        done += take;
    }
    laSecureZero(work, sizeof work);
}

int LaPbKdf2::getKind() const {
    return 0;
}

void laPbKdf2Derive(LaHashAlgo id, const std::vector<LaOctet> &password, const std::vector<LaOctet> &salt,
                    unsigned int iterations, int outOctets, std::vector<LaOctet> &out) {
    if (outOctets < 0) LA_THROW(LaArgumentRangeException, "Ujemna długość wyniku.", "laPbKdf2Derive");
    // The limit is the size of `work`, which step fills without knowing its bounds. A length of 0
    // passes here and is refused by step.
    if (outOctets > LA_PBKDF2_MAX_DERIVE_OCTETS)
        LA_THROW(LaArgumentRangeException, "Zbyt duży bufor wyjściowy (najwyżej 64 oktety).", "laPbKdf2Derive");
    LaPbKdf2 kdf(id, salt.data(), octetCount(salt), iterations);
    LaOctet work[LA_PBKDF2_MAX_DERIVE_OCTETS];
    kdf.step(work, static_cast<unsigned int>(outOctets), password.data(), octetCount(password));
    kdf.finish();
    // `out` may be the password: it is replaced only now.
    laSecureWipe(out);
    out.reserve(static_cast<std::size_t>(outOctets));
    out.assign(work, work + outOctets);
    laSecureZero(work, sizeof work);
}
