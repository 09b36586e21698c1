#include "libsmartcard/sc_smalg_cipher.h"

#include <cstring>
#include <new>
#include <vector>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "labasic/lawiped.h"
#include "lasym/labc.h"
#include "lasym/lacbc.h"
#include "lasym/lades.h"
#include "lasym/laecb.h"
#include "lasym/larc2.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smalg_bytes.h"
#include "libsmartcard/sc_smalg_libmap.h"

namespace {

// A mode object whose block cipher can be reached, to switch off the
// weak-key refusal and to key RC-2 with its effective bits.
template <class Mode>
class SmMode : public Mode {
public:
    SmMode(int cipherId, int padding) : Mode(cipherId, padding) {}
    LaBc &blockCipher() { return *this->cipher; }
};

// The library's padding for encryption; -1 for none usable.
int libraryPadding(int pad) {
    switch (pad) {
    case SC_PAD_ALGO_NONE:
    case SC_PAD_ALGO_NOPAD: return LA_SYM_PAD_NONE;
    case SC_PAD_ALGO_GUARD: return LA_SYM_PAD_ISO7816;
    case SC_PAD_ALGO_PKCS5: return LA_SYM_PAD_PKCS7;
    default: return -1;
    }
}

bool unpadded(int pad) {
    return pad == SC_PAD_ALGO_NONE || pad == SC_PAD_ALGO_NOPAD;
}

}  // namespace

SCCipherCtx::SCCipherCtx() = default;

SCCipherCtx::~SCCipherCtx() {
    clear();
}

void SCCipherCtx::set(int newMode, int newBc, int newPad, const std::uint8_t *newKey, int keyLen,
                      const std::uint8_t *newIv, int ivLen) {
    clear();
    mode = newMode;
    bc = newBc;
    pad = newPad;
    scSetOwnedBytes(key, newKey, keyLen > 0 ? static_cast<std::size_t>(keyLen) : 0);
    setIv(newIv, ivLen);
}

void SCCipherCtx::setIv(const std::uint8_t *newIv, int ivLen) {
    scSetOwnedBytes(iv, newIv, newIv != nullptr && ivLen > 0 ? static_cast<std::size_t>(ivLen) : 0);
}

int SCCipherCtx::getBlockSize() const {
    return scBcBlockSize(bc);
}

bool SCCipherCtx::start(State direction) {
    const int cipherId = scLibraryCipher(bc);
    const int padding = libraryPadding(pad);
    const int block = scBcBlockSize(bc);
    if (cipherId == 0 || padding < 0) return false;
    if (mode == SC_ENC_ALGO_CBC && iv.Length() != 0 && iv.Length() != static_cast<std::uint64_t>(block)) return false;
    const std::size_t keyLen = key.Length();
    if (bc == SC_BC_ALGO_RC2 ? (keyLen == 0 || keyLen > 128) : keyLen != static_cast<std::size_t>(scBcKeyLength(bc)))
        return false;
    std::uint8_t expanded[24];
    bool started = false;
    try {
        if (!object) {
            if (mode == SC_ENC_ALGO_ECB)
                object = std::make_unique<SmMode<LaEcb>>(cipherId, padding);
            else if (mode == SC_ENC_ALGO_CBC)
                object = std::make_unique<SmMode<LaCbc>>(cipherId, padding);
        }
        if (object) {
            LaBc &cipher = mode == SC_ENC_ALGO_ECB ? static_cast<SmMode<LaEcb> &>(*object).blockCipher()
                                                   : static_cast<SmMode<LaCbc> &>(*object).blockCipher();
            if (auto *des = dynamic_cast<LaDes *>(&cipher)) des->setCheckWeakKeys(false);
            const std::uint8_t *k = scExpandTdes112(bc, key.Data(), keyLen, expanded);
            const unsigned int kLen = k == expanded ? 24u : static_cast<unsigned int>(keyLen);
            object->setKey(k, kLen);
            const unsigned int keyBits = static_cast<unsigned int>(8 * keyLen);
            if (bc == SC_BC_ALGO_RC2 && effectiveKeyBits > 0 && static_cast<unsigned int>(effectiveKeyBits) < keyBits)
                static_cast<LaRc2 &>(cipher).setKey(k, kLen, static_cast<unsigned int>(effectiveKeyBits),
                                                    LA_EXPAND_BOTH);
            const std::uint8_t zeros[16] = {};
            const std::uint8_t *startIv = iv.Length() != 0 ? iv.Data() : zeros;
            object->init(direction == ENCRYPTING ? 0 : 1, startIv, static_cast<unsigned int>(block));
            started = true;
        }
    } catch (const LaException &) {
    } catch (const std::bad_alloc &) {
    }
    laSecureZero(expanded, sizeof expanded);
    if (!started) {
        object.reset();
        state = IDLE;
        return false;
    }
    pending = 0;
    processed = 0;
    state = direction;
    return true;
}

bool SCCipherCtx::initEncrypt() {
    return start(ENCRYPTING);
}

bool SCCipherCtx::initDecrypt() {
    return start(DECRYPTING);
}

// The produced count, or -1 on failure.
int SCCipherCtx::update(State direction, const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen) {
    if (inLen < 0 || (inLen > 0 && in == nullptr)) return -1;
    if (!object && !start(direction)) return -1;
    if (state != direction) return -1;
    const unsigned int block = static_cast<unsigned int>(scBcBlockSize(bc));
    const std::size_t expected = block * ((static_cast<std::size_t>(inLen) + pending) / block);
    const bool overlapping = out != nullptr && in != nullptr && out < in + inLen && in < out + block;
    try {
        unsigned int n;
        if (out != nullptr && outLen >= 0 && static_cast<std::size_t>(outLen) >= expected && !overlapping) {
            n = object->step(in, static_cast<unsigned int>(inLen), out);
        } else {
            LaWipedBytes temp(expected + block);
            n = object->step(in, static_cast<unsigned int>(inLen), temp.data());
            if (out != nullptr && outLen > 0) std::memcpy(out, temp.data(), n < unsigned(outLen) ? n : unsigned(outLen));
        }
        pending += static_cast<std::uint32_t>(inLen) - n;
        processed += static_cast<std::uint32_t>(inLen);
        return static_cast<int>(n);
    } catch (const LaException &) {
        return -1;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// The produced count, or -1 on failure.
int SCCipherCtx::finish(State direction, std::uint8_t *out, int outLen) {
    if (!object || state != direction) return -1;
    const std::uint32_t block = static_cast<std::uint32_t>(scBcBlockSize(bc));
    if (unpadded(pad) && pending % block != 0) return -1;
    std::uint8_t last[64];
    int result = -1;
    try {
        const unsigned int n = object->finish(last);
        if (out != nullptr && outLen > 0) std::memcpy(out, last, n < unsigned(outLen) ? n : unsigned(outLen));
        result = static_cast<int>(n);
    } catch (const LaException &) {
    }
    laSecureZero(last, sizeof last);
    pending = 0;
    state = IDLE;
    return result;
}

int SCCipherCtx::encryptUpdate(const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen) {
    const int n = update(ENCRYPTING, in, inLen, out, outLen);
    return n < 0 ? 0 : n;
}

int SCCipherCtx::decryptUpdate(const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen) {
    const int n = update(DECRYPTING, in, inLen, out, outLen);
    return n < 0 ? 0 : n;
}

int SCCipherCtx::encryptFinish(std::uint8_t *out, int outLen) {
    const int n = finish(ENCRYPTING, out, outLen);
    return n < 0 ? 0 : n;
}

int SCCipherCtx::decryptFinish(std::uint8_t *out, int outLen) {
    const int n = finish(DECRYPTING, out, outLen);
    return n < 0 ? 0 : n;
}

int SCCipherCtx::process(bool encrypting, const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen) {
    const State direction = encrypting ? ENCRYPTING : DECRYPTING;
    if (inLen < 0 || !start(direction)) return -1;
    const std::size_t block = static_cast<std::size_t>(scBcBlockSize(bc));
    const std::size_t most = static_cast<std::size_t>(inLen) + block;
    const bool overlapping = out != nullptr && in != nullptr && out < in + inLen && in < out + most;
    if (out != nullptr && outLen >= 0 && static_cast<std::size_t>(outLen) >= most && !overlapping) {
        const int body = update(direction, in, inLen, out, outLen);
        if (body < 0) return -1;
        const int tail = finish(direction, out + body, outLen - body);
        return tail < 0 ? -1 : body + tail;
    }
    LaWipedBytes temp(static_cast<std::size_t>(inLen) + 2 * block);
    const int body = update(direction, in, inLen, temp.data(), inLen + static_cast<int>(2 * block));
    if (body < 0) return -1;
    const int tail = finish(direction, temp.data() + body, static_cast<int>(block));
    if (tail < 0) return -1;
    const int total = body + tail;
    if (out != nullptr && outLen > 0) std::memcpy(out, temp.data(), static_cast<std::size_t>(total < outLen ? total : outLen));
    return total;
}

int SCCipherCtx::encrypt(const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen) {
    const int n = process(true, in, inLen, out, outLen);
    return n < 0 ? 0 : n;
}

int SCCipherCtx::decrypt(const std::uint8_t *in, int inLen, std::uint8_t *out, int outLen) {
    const int n = process(false, in, inLen, out, outLen);
    return n < 0 ? 0 : n;
}

int SCCipherCtx::cipherLength(int n) const {
    const int block = scBcBlockSize(bc);
    if (block == 0 || n < 0) return 0;
    if (pad >= SC_PAD_ALGO_GUARD) return block * (n / block + 1);
    if (unpadded(pad)) return n % block == 0 ? n : 0;
    return 0;
}

void SCCipherCtx::release() {
    object.reset();
    state = IDLE;
    pending = 0;
    processed = 0;
}

void SCCipherCtx::clear() {
    release();
    key.Clear();
    iv.Clear();
    mode = bc = pad = 0;
    effectiveKeyBits = 0;
}
