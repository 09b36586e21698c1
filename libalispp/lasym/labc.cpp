/*
 * Holds what the block ciphers have in common: key checks, key expansion on demand, block-by-block
 * fallbacks for the bulk modes, and creation of a cipher from its identifier. setKey stores the
 * key through the _setKey hook and marks the old schedules as stale; expandKey then makes the
 * schedules asked for, and encryptBlock and decryptBlock make a missing one when first needed. The
 * bulk hooks test neither the key nor the schedules, so a caller must have expanded the right one
 * before.
 */
#include "lasym/labc.h"

#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lasym/lades.h"
#include "lasym/ladeseee.h"
#include "lasym/ladesxeeex.h"
#include "lasym/larc2.h"
#include "lasym/larijndael.h"
#include "lasym/latdes.h"

namespace {

// The largest block of the ciphers (Rijndael with 8 words).
constexpr unsigned int MAX_BLOCK_OCTETS = 32;

// Works octet by octet, so out may be the same buffer as a or b; both CBC loops can rely on this.
void xorBlock(LaOctet *out, const LaOctet *a, const LaOctet *b, unsigned int octets) {
    for (unsigned int i = 0; i < octets; ++i) out[i] = a[i] ^ b[i];
}

// Counts in the last four octets, big-endian, and stops at the first one that does not wrap to
// zero. 00 00 00 FF becomes 00 00 01 00, while FF FF FF FF becomes zero with no carry into the
// octets before.
void incrementCounter32(LaOctet *counter, unsigned int blockOctets) {
    for (unsigned int i = blockOctets; i > blockOctets - 4; --i) {
        if (++counter[i - 1] != 0) break;
    }
}

}  // namespace

LaBc::~LaBc() {
    keySet = 0;
    encryptionKeyExpanded = 0;
    decryptionKeyExpanded = 0;
}

#define LA_SET_KEY_FUNCTION \
    "void LaBc::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets, LaKeyExpansionOption expOption)"

void LaBc::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets,
                  LaKeyExpansionOption expOption) {
    const unsigned int minOctets = getMinKeyOctets();
    const unsigned int maxOctets = getMaxKeyOctets();
    const unsigned int stepOctets = getStepKeyOctets();
    if (externalKeyOctets < minOctets) {
        LA_THROW_BAD_KEY_LENGTH(externalKeyOctets, minOctets, maxOctets, stepOctets, LA_SET_KEY_FUNCTION);
    }
    if (externalKeyOctets > maxOctets) {
        LA_THROW_BAD_KEY_LENGTH(externalKeyOctets, minOctets, maxOctets, stepOctets, LA_SET_KEY_FUNCTION);
    }
    // The length itself must be a multiple of the step, not its distance from the minimum. A step
    // of 0 or 1 allows every length in the range, and the first test keeps the division from a
    // zero step.
    if (stepOctets > 1 && externalKeyOctets % stepOctets != 0) {
        LA_THROW_BAD_KEY_LENGTH(externalKeyOctets, minOctets, maxOctets, stepOctets, LA_SET_KEY_FUNCTION);
    }
    // Reached after the length checks, so a rejected length leaves the previous key and its
    // schedules in place.
    _setKey(externalKey, externalKeyOctets);
    keySet = 1;
    // Both flags must be cleared before expandKey, which skips a schedule marked as ready and
    // would keep the one of the old key.
    encryptionKeyExpanded = 0;
    decryptionKeyExpanded = 0;
    expandKey(expOption);
}

#undef LA_SET_KEY_FUNCTION

void LaBc::expandKey(LaKeyExpansionOption expOption) {
    if (!keySet) LA_THROW(LaNotInitException, "Nie wprowadzony klucz.", "LaBc::expandKey");
    // A cipher with two schedules builds the requested ones that are not ready yet, so
    // LA_EXPAND_BOTH after LA_EXPAND_ENCRYPT adds just the decryption schedule.
    if (hasSeparateDecryptionKey()) {
        const bool encrypt = expOption == LA_EXPAND_ENCRYPT || expOption == LA_EXPAND_BOTH;
        const bool decrypt = expOption == LA_EXPAND_DECRYPT || expOption == LA_EXPAND_BOTH;
        if (encrypt && !encryptionKeyExpanded) {
            _expandEncryptionKey();
            encryptionKeyExpanded = 1;
        }
        if (decrypt && !decryptionKeyExpanded) {
            _expandDecryptionKey();
            decryptionKeyExpanded = 1;
        }
    } else {
        // One schedule serves both directions here, so the option is ignored and both flags are
        // set together.
        if (!encryptionKeyExpanded && !decryptionKeyExpanded) _expandKey();
        encryptionKeyExpanded = 1;
        decryptionKeyExpanded = 1;
    }
}

void LaBc::encryptBlock(const LaOctet *input, LaOctet *output) {
    if (!keySet) LA_THROW(LaNotInitException, "Nie wprowadzony klucz.", "LaBc::encryptBlock");
    if (!encryptionKeyExpanded) expandKey(LA_EXPAND_ENCRYPT);
    // A null output means in place: the const is cast away and the input is overwritten, so it
    // must then be writable memory.
    _encryptBlock(input, output != nullptr ? output : const_cast<LaOctet *>(input));
}

void LaBc::decryptBlock(const LaOctet *input, LaOctet *output) {
    if (!keySet) LA_THROW(LaNotInitException, "Nie wprowadzony klucz.", "LaBc::decryptBlock");
    if (!decryptionKeyExpanded) expandKey(LA_EXPAND_DECRYPT);
    _decryptBlock(input, output != nullptr ? output : const_cast<LaOctet *>(input));
}

// The key hooks do nothing by default; expandKey sets its flags all the same, so a cipher must
// override the hooks that its hasSeparateDecryptionKey result selects.
void LaBc::_setKey(const LaOctet *, unsigned int) {}
void LaBc::_expandEncryptionKey() {}
void LaBc::_expandDecryptionKey() {}
void LaBc::_expandKey() {}

void LaBc::_encryptBlocks(const LaOctet *in, LaOctet *out, std::size_t blocks) {
    const unsigned int b = getBlockOctets();
    for (std::size_t i = 0; i < blocks; ++i) _encryptBlock(in + i * b, out + i * b);
}

void LaBc::_decryptBlocks(const LaOctet *in, LaOctet *out, std::size_t blocks) {
    const unsigned int b = getBlockOctets();
    for (std::size_t i = 0; i < blocks; ++i) _decryptBlock(in + i * b, out + i * b);
}

void LaBc::_cbcEncryptBlocks(LaOctet *iv, const LaOctet *in, LaOctet *out, std::size_t blocks) {
    const unsigned int b = getBlockOctets();
    for (std::size_t i = 0; i < blocks; ++i) {
        LaOctet *c = out + i * b;
        // The XOR goes straight into the output and is encrypted there, so no scratch block is
        // needed and in may equal out.
        xorBlock(c, in + i * b, iv, b);
        _encryptBlock(c, c);
        // iv leaves as the last ciphertext block, so a following call continues the chain; with
        // zero blocks it is unchanged.
        std::memcpy(iv, c, b);
    }
}

void LaBc::_cbcDecryptBlocks(LaOctet *iv, const LaOctet *in, LaOctet *out, std::size_t blocks) {
    const unsigned int b = getBlockOctets();
    LaOctet c[MAX_BLOCK_OCTETS];
    for (std::size_t i = 0; i < blocks; ++i) {
        // The ciphertext is kept aside because decrypting in place would destroy it, and it is
        // needed as the chaining value of the next block.
        std::memcpy(c, in + i * b, b);
        _decryptBlock(c, out + i * b);
        xorBlock(out + i * b, out + i * b, iv, b);
        std::memcpy(iv, c, b);
    }
}

void LaBc::_ctr32EncryptBlocks(LaOctet *counter, const LaOctet *in, LaOctet *out,
                               std::size_t blocks) {
    const unsigned int b = getBlockOctets();
    LaOctet keyStream[MAX_BLOCK_OCTETS];
    for (std::size_t i = 0; i < blocks; ++i) {
        _encryptBlock(counter, keyStream);
        xorBlock(out + i * b, in + i * b, keyStream, b);
        // The counter is advanced after each use, so on return it holds the value for the next
        // block.
        incrementCounter32(counter, b);
    }
    // Key stream XORed with the ciphertext gives the plaintext, so the last block is not left on
    // the stack.
    laSecureZero(keyStream, sizeof keyStream);
}

bool LaBc::_gcmCryptBlocks(bool, LaOctet *, const LaGhashTable &, LaOctet *, const LaOctet *, LaOctet *,
                           std::size_t) {
    // No combined GCM routine by default; the arguments are untouched, and the caller must run
    // counter mode and hashing separately.
    return false;
}

LaBc *laBcCreateObject(unsigned int id) {
    switch (id) {
    case LA_BC_AES: return LA_NEW_OBJECT(LaAes);
    // The argument is the block size in words, the same four that LaAes uses; the other sizes
    // cannot be had through this function.
    case LA_BC_RIJNDAEL: return LA_NEW_OBJECT(LaRijndael, 4u);
    case LA_BC_DES: return LA_NEW_OBJECT(LaDes);
    case LA_BC_TDES: return LA_NEW_OBJECT(LaTdes);
    case LA_BC_DES_EEE: return LA_NEW_OBJECT(LaDesEee);
    case LA_BC_DES_XEEEX: return LA_NEW_OBJECT(LaDesXeeex);
    case LA_BC_RC2: return LA_NEW_OBJECT(LaRc2);
    default: break;
    }
    LA_THROW(LaLibNotImplementedException, "Nieznany identyfikator.", "laBcCreateObject");
}
