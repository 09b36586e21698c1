// Message passes: the processing mode, the digests and the content cipher
// of one pass, streamed in blocks of 4096 bytes (a pass that only digests
// reads larger blocks, and takes a memory stream's bytes where they lie).

#include <cstring>
#include <typeinfo>
#include <vector>

#include "labasic/laexception.h"
#include "labasic/lawiped.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/trvstepclbck.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/keymgr_msgprocess.cpp";
}  // namespace

namespace {

constexpr std::int32_t kBlock = 4096;
// Reads of this size go past the file's read-ahead straight from the system.
constexpr std::int32_t kDigestBlock = 256 * 1024;
constexpr std::uint32_t kModeMaximum = 0x79FF;
// MD5 is the only digest.
constexpr std::uint32_t kModeMd5Only = 0x0800;
constexpr std::int32_t kDigestMd5 = 8;

bool has(std::uint32_t mode, std::uint32_t flags) { return (mode & flags) != 0; }

bool both(std::uint32_t mode, std::uint32_t a, std::uint32_t b) { return has(mode, a) && has(mode, b); }

bool ciphers(std::uint32_t mode) { return has(mode, MSG_ENCRYPT | MSG_DECRYPT); }

// The combinations no pass allows.
bool forbiddenMode(std::uint32_t mode) {
    return mode == 0 || mode > kModeMaximum || both(mode, MSG_ENCRYPT, MSG_DECRYPT) ||
           both(mode, MSG_SIGN, MSG_VER_SIGN) || both(mode, MSG_ENCRYPT, MSG_VER_SIGN) ||
           both(mode, MSG_SIGN, MSG_DECRYPT) || both(mode, MSG_IS_TIME_STAMP, MSG_ADD_TIME_STAMP) ||
           (has(mode, MSG_TIME_STAMP_REQ) && !has(mode, MSG_SIGN));
}

// The streamed content goes into the digests.
bool digestsContent(std::uint32_t mode) {
    return has(mode, MSG_SIGN | MSG_SIGN_SIG_ONLY) || mode == MSG_VER_SIGN || mode == MSG_VER_SIG_ONLY ||
           mode == MSG_ADD_LONG || mode == MSG_ADD_ARCHIVE;
}

bool writeFailed(GenericFile *out, const std::uint8_t *data, std::int32_t length) {
    return length > 0 && (static_cast<std::uint16_t>(out->Write(length, data)) != 0);
}

// A cipher failure as a result: 18 a key error, 10 an encryption or
// decryption error; any other is a programming error.
int cipherFailure(const LaException &e) {
    if (dynamic_cast<const LaBadKeyLengthException *>(&e) || dynamic_cast<const LaInvalidKeyException *>(&e) ||
        dynamic_cast<const LaWeakKeyException *>(&e))
        return EKM_BAD_KEY;
    if (dynamic_cast<const LaEncryptionDecryptionException *>(&e)) return EKM_CIPHER;
    throw VididException(e.what());
}

// Cipher output of one block: into the digests when the pass verifies the
// decrypted content, then to `out`.
int emitCipherOutput(MsgProcessCtx &mctx, GenericFile *out, const std::uint8_t *data, std::int32_t length) {
    if (length <= 0) return EKM_OK;
    if (has(mctx.processMode, MSG_VER_SIGN)) mctx.digests.update(data, static_cast<unsigned int>(length));
    return writeFailed(out, data, length) ? EKM_WRITE : EKM_OK;
}

}  // namespace

int KeyManager::processMsgInit(MsgProcessCtx *mctx, std::uint32_t processMode,
                               const std::vector<std::int32_t> *hashAlgoList) {
    if (!mctx) return EKM_BAD_PARAM;
    mctx->writeTag();
    if (forbiddenMode(processMode)) return EKM_BAD_PARAM;
    const std::int32_t type = deviceType();
    if (type == KDEV_TIRVA && (both(processMode, MSG_ENCRYPT, MSG_SIGN) || both(processMode, MSG_VER_SIGN, MSG_DECRYPT)))
        return EKM_BAD_PARAM;
    if (type != KDEV_ZVERA && type != KDEV_JPELT) {
        if (!sgnCert && has(processMode, MSG_SIGN | MSG_SIGN_SIG_ONLY)) return EKM_BAD_STATE;
        if (!encCert && has(processMode, MSG_DECRYPT)) return EKM_BAD_STATE;
    }
    if (type == KDEV_TIRVA) {
        const int started = tirvaMsgInit(*mctx, processMode);
        if (started == EKM_OK) mctx->processMode = processMode;
        return started;
    }
    VIDID_UNIT_ASSERT(type == KDEV_KEY_FILE || (type >= KDEV_PKCS11 && type <= KDEV_JPELT));
    if (has(processMode, MSG_SIGN | MSG_VER_SIGN | MSG_SIGN_SIG_ONLY | MSG_VER_SIG_ONLY | MSG_ADD_LONG |
                             MSG_ADD_ARCHIVE)) {
        if (has(processMode, kModeMd5Only)) {
            mctx->digests.add(kDigestMd5);
            mctx->digests2.add(kDigestMd5);
        } else {
            // A digesting pass needs at least one digest.
            if (!hashAlgoList || hashAlgoList->empty()) return EKM_BAD_PARAM;
            for (std::int32_t algorithm : *hashAlgoList) {
                mctx->digests.add(algorithm);
                mctx->digests2.add(algorithm);
            }
        }
    }
    if (has(processMode, MSG_DECRYPT)) {
        if (mctx->sessionKeySet != 1) return EKM_BAD_STATE;
        try {
            mctx->keyCipher(1);
        } catch (const LaException &e) {
            throw VididException(e.what());
        }
    }
    mctx->processMode = processMode;
    return EKM_OK;
}

int KeyManager::processMsgStep(MsgProcessCtx *mctx, GenericFile *in, GenericFile *out) {
    if (!mctx || !in || !mctx->tagged()) return EKM_BAD_PARAM;
    const std::int32_t type = deviceType();
    // Device type 3 and unknown types have nothing to stream.
    if (type < KDEV_KEY_FILE || type == 3 || type > KDEV_JPELT) return EKM_OK;
    const std::uint32_t mode = mctx->processMode;
    const bool onTirva = type == KDEV_TIRVA;
    if (ciphers(mode)) {
        if (!out) return EKM_BAD_PARAM;
        if (onTirva ? !mctx->tirvaBuffer : !mctx->cipher) return EKM_BAD_STATE;
    }
    const std::int32_t blockSize = ciphers(mode) ? kBlock : kDigestBlock;
    // A plain memory stream (not one that reads in its own way).
    auto *memory = typeid(*in) == typeid(MemFile) ? static_cast<MemFile *>(in) : nullptr;
    LaWipedBytes block(memory ? 0 : blockSize);
    LaWipedBytes processed(ciphers(mode) ? 2 * kBlock : 0);
    for (;;) {
        const std::int32_t want = mctx->remaining == -1 ? blockSize : std::min(blockSize, mctx->remaining);
        std::int32_t got = 0;
        const std::uint8_t *data = block.data();
        if (memory) {
            data = memory->ReadInPlace(want, &got);
        } else if (static_cast<std::uint16_t>(in->Read(want, block.data(), &got)) != 0 || got < 0 ||
                   got > want) {
            return EKM_READ;
        }
        if (mctx->remaining != -1) mctx->remaining -= got;
        if (mctx->progress) mctx->progress(mctx->progressData);
        if (got > 0) {
            if (digestsContent(mode)) {
                mctx->digests.update(data, static_cast<unsigned int>(got));
                if (!ciphers(mode) && out && writeFailed(out, data, got)) return EKM_WRITE;
            }
            if (ciphers(mode) && onTirva) {
                const int handed = mctx->tirvaBuffer->processByTirva(data, got, *out, false, context_->report);
                if (handed != EKM_OK) return handed;
            } else if (ciphers(mode)) {
                std::int32_t produced = 0;
                try {
                    produced = static_cast<std::int32_t>(
                        mctx->cipher->step(data, static_cast<unsigned int>(got), processed.data()));
                } catch (const LaException &e) {
                    return cipherFailure(e);
                }
                const int emitted = emitCipherOutput(*mctx, out, processed.data(), produced);
                if (emitted != EKM_OK) return emitted;
            }
        }
        // A short read is no end: only a read that yields nothing is.
        if (got == 0 || mctx->remaining == 0) return EKM_OK;
    }
}

int KeyManager::processMsgFinish(MsgProcessCtx *mctx, GenericFile *out) {
    if (!mctx || !mctx->tagged()) return EKM_BAD_PARAM;
    const std::uint32_t mode = mctx->processMode;
    if (ciphers(mode) && !out) return EKM_BAD_PARAM;
    const std::int32_t type = deviceType();
    if (type == KDEV_JPELT) return EKM_OK;
    if (type == KDEV_TIRVA) return tirvaMsgFinish(*mctx, out);
    VIDID_UNIT_ASSERT(type == KDEV_KEY_FILE || (type >= KDEV_PKCS11 && type <= KDEV_ZVERA));
    if (!ciphers(mode)) return EKM_OK;
    if (!mctx->cipher) return EKM_BAD_STATE;
    LaWipedBytes last(mctx->cipher->getBlockOctets());
    std::int32_t produced = 0;
    try {
        produced = static_cast<std::int32_t>(mctx->cipher->finish(last.data()));
    } catch (const LaException &e) {
        return cipherFailure(e);
    }
    return emitCipherOutput(*mctx, out, last.data(), produced);
}
