// Tirva message passes on a processing thread, and the step callbacks of the
// library's streaming calls.

#include "src/engine/trvstepclbck.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "labasic/lasecure.h"
#include "libutils/src/vidid.h"
#include "src/core/algutils.h"
#include "src/core/reportstream.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/trvstepclbck.cpp";
}  // namespace

namespace {

// Bounds the engine thread's two waits, for a request for input and for the end of the library
// call; a pass that stays silent for 300 seconds ends in EKM_TRV_COM.
constexpr std::int32_t kWaitSeconds = 300;

struct CipherCodeRow {
    const char *oid;
    std::int32_t code;
};

constexpr CipherCodeRow kCipherCodes[] = {
    {"1.3.14.3.2.7", 1},           {"1.2.840.113549.3.6", 2},       {"1.2.840.113549.3.40", 3},
    {"1.3.6.1.4.1.32473.4.6", 3},  {"1.2.840.113549.3.7", 4},       {"1.3.6.1.4.1.32473.4.5", 4},
    {"1.2.840.113549.3.41", 5},    {"1.3.6.1.4.1.32473.4.7", 5},    {"1.2.840.113549.3.2", 11},
    {"1.3.6.1.4.1.32473.4.3", 12},
};

class Locked {
public:
    explicit Locked(QUENZELLIBS::Abs_Mutex &mutex) : mutex_(mutex) { mutex_.lock(); }
    ~Locked() { mutex_.unlock(); }
    Locked(const Locked &) = delete;
    Locked &operator=(const Locked &) = delete;

private:
    QUENZELLIBS::Abs_Mutex &mutex_;
};

// Waits until `signal` is 1; takes it when `take`. False on time-out.
bool waitFor(QUENZELLIBS::Abs_Semaphore &signal, std::int32_t seconds, bool take) {
    // A result of 0 means the signal came. Taking it lowers the count again, so the next wait
    // needs a fresh post; without taking, later waits pass at once.
    if (signal.waitEqual(1, seconds) != 0) return false;
    if (take) signal.decrease();
    return true;
}

}  // namespace

std::int32_t tirvaCipherCode(const ASNobjectId &algorithm) {
    for (const CipherCodeRow &row : kCipherCodes)
        if (algorithm == row.oid) return row.code;
    return 0;
}

std::int32_t tirvaDigestCode(std::int32_t digest) {
    // The two numberings cross: engine digest 1 becomes 2 and engine digest 8 becomes 1, so a
    // number must not be passed on unmapped.
    switch (digest) {
        case 1: return 2;
        case 8: return 1;
        default: return 0;
    }
}

TirvaPassState::TirvaPassState(std::uint32_t processMode) : mode(processMode) {}

TirvaPassState::~TirvaPassState() {
    // Runs when the last holder of the shared pointer lets go. A running library call still uses
    // these buffers and semaphores, but then its thread is a holder, so nothing is released under
    // it.
    laSecureZero(outArea, sizeof outArea);
    laSecureWipe(block);
    laSecureWipe(decryptInput);
    laSecureZero(decrypted, sizeof decrypted);
    hDataReadyEv.close();
    hDataProcessedEv.close();
    hTirvaFinishEv.close();
    mutex.close();
}

TirvaSynchronizedBuffer::TirvaSynchronizedBuffer(ORVctx *context, std::uint32_t mode)
    : context_(context), state_(std::make_shared<TirvaPassState>(mode)) {}

TirvaSynchronizedBuffer::~TirvaSynchronizedBuffer() {
    {
        // The flag is set before the post and under the mutex: a callback woken by the post takes
        // the mutex next and must find the pass abandoned, or it would hand in the old block
        // again.
        const Locked lock(state_->mutex);
        state_->abandoned = true;
    }
    // Wakes a callback that waits for a block that will not come.
    state_->hDataReadyEv.post();
}

int TirvaSynchronizedBuffer::start() {
    if (started_) return EKM_BAD_PARAM;
    TirvaPassState &pass = *state_;
    if (pass.mode & (1u | 8u)) {
        int blockSize = 0;
        // The block size serves as the IV length, so it must fit the 32-byte iv field: a cipher
        // with 16-byte blocks gives ivLength 16. A refusal leaves started_ false, so start() may
        // be called again.
        if (!bcOidToParameters(pass.contentAlgorithm, &blockSize, nullptr, nullptr, nullptr, nullptr) ||
            blockSize <= 0 || blockSize > static_cast<int>(sizeof pass.iv))
            return EKM_BAD_PARAM;
        pass.ivLength = blockSize;
        pass.cipherCode = tirvaCipherCode(pass.contentAlgorithm);
    }
    // The library must be bound before a thread calls into it.
    (void)tirvaFunctions();
    try {
        std::thread(tirvaProcessingThread, state_).detach();
    } catch (const std::exception &) {
        return EKM_MEM;
    }
    started_ = true;
    return EKM_OK;
}

// Reads err and deviceError without locking, so the caller must hold the pass mutex.
int TirvaSynchronizedBuffer::threadError(const char *text, ReportStream &report) {
    report << text;
    if (context_ != nullptr) context_->trvErrorCode = state_->deviceError;
    return state_->err;
}

int TirvaSynchronizedBuffer::writeToTirva(const std::uint8_t *p_inbuf, std::int32_t inBufLen, bool isLast,
                                          ReportStream &report) {
    TirvaPassState &pass = *state_;
    // The callback posts this signal when the library asks for input, which also means that it is
    // done with the previous block. Replacing the block earlier would pull memory from under the
    // library, since the descriptor points straight into it.
    if (!waitFor(pass.hDataProcessedEv, kWaitSeconds, true)) {
        report << "TirvaSynchronizedBuffer::writeToTirva: hDataProcessedEv.wait_eq != EVENT_OK";
        return EKM_TRV_COM;
    }
    {
        const Locked lock(pass.mutex);
        // A failed processing thread posts the same signal to end the wait, so err tells a request
        // for input from a failure.
        if (pass.err != EKM_OK)
            return threadError("TirvaSynchronizedBuffer::writeToTirva: err != EKM_OK, set by Tirva callback", report);
        laSecureWipe(pass.block);
        if (inBufLen > 0) pass.block.assign(p_inbuf, p_inbuf + inBufLen);
        pass.isLast = isLast;
    }
    pass.hDataReadyEv.post();
    return EKM_OK;
}

int TirvaSynchronizedBuffer::readFromTirva(GenericFile &out, ReportStream &report) {
    TirvaPassState &pass = *state_;
    // Holding the mutex over both the write and the Clear keeps the callback from appending in
    // between; such bytes would be cleared unwritten.
    const Locked lock(pass.mutex);
    if (pass.err != EKM_OK)
        return threadError("TirvaSynchronizedBuffer::readFromTirva: err != EKM_OK, set by Tirva callback", report);
    const std::int32_t size = pass.output.GetSize();
    if (size > 0) {
        // The caller's stream sees the whole output or the pass fails.
        if (out.Write(size, pass.output.GetPointer(0)) < 0) {
            pass.output.Clear();
            return EKM_WRITE;
        }
    }
    pass.output.Clear();
    return EKM_OK;
}

int TirvaSynchronizedBuffer::processByTirva(const std::uint8_t *p_inbuf, std::int32_t inBufLen, GenericFile &out,
                                            bool isLast, ReportStream &report) {
    VIDID_UNIT_ASSERT(p_inbuf != nullptr || inBufLen == 0);
    VIDID_UNIT_ASSERT(inBufLen >= 0);
    // Output lags behind input: a block that is not the last returns with whatever has been
    // produced by then, possibly nothing, and the rest comes out in later calls. After the last
    // block the finish signal is awaited first, so the final read gets all that remains.
    if (const int result = writeToTirva(p_inbuf, inBufLen, isLast, report); result != EKM_OK) return result;
    if (isLast) {
        TirvaPassState &pass = *state_;
        if (!waitFor(pass.hTirvaFinishEv, kWaitSeconds, false)) {
            report << "TirvaSynchronizedBuffer::processByTirva: hTirvaFinishEv.wait_eq != EVENT_OK";
            return EKM_TRV_COM;
        }
        const Locked lock(pass.mutex);
        if (pass.err != EKM_OK)
            return threadError("TirvaSynchronizedBuffer::processByTirva: err != EKM_OK, set by Tirva callback",
                               report);
    }
    return readFromTirva(out, report);
}

int tirvaProcessingThread(std::shared_ptr<TirvaPassState> state) {
    TirvaPassState &pass = *state;
    // Encryption wins when both bits are set: mode 9 encrypts.
    const bool encrypt = (pass.mode & 1u) != 0;
    const bool decrypt = !encrypt && (pass.mode & 8u) != 0;
    if (encrypt || decrypt) {
        const TirvaFunctions &tv = tirvaFunctions();
        std::int32_t called = 0;
        if (encrypt) {
            std::int32_t ivLength = pass.ivLength;
            called = tv.TvEncryptSignMsg(0, pass.sequence, pass.cipherCode, 3, 2, tirvaDigestCode(pass.digest), 1,
                                         pass.signature, TV_SIGNATURE_SIZE, &pass.signatureLength, pass.iv,
                                         pass.ivLength, &ivLength, tirvaStepCallback, &pass);
        } else {
            called = tv.TvDecryptMsg(0, pass.sequence, pass.cipherCode, 3, 2, 2, pass.decryptInput.data(),
                                     static_cast<std::int32_t>(pass.decryptInput.size()), pass.iv, pass.ivLength,
                                     pass.decrypted, TV_DECRYPT_OUT_SIZE, &pass.decryptedLength, tirvaStepCallback,
                                     &pass);
        }
        if (called == 0) {
            const std::int32_t error = tv.TvGetLastError();
            const Locked lock(pass.mutex);
            pass.deviceError = error;
            // An abort comes from the callback, which has either stored its own reason in err,
            // such as EKM_MEM, or stopped an abandoned pass. Overwriting err here would lose that
            // reason.
            if (error != TV_ERR_CALLBACK_ABORT) pass.err = EKM_TRV_COM;
            // Releases an engine thread that waits to hand in a block.
            if (pass.err != EKM_OK) pass.hDataProcessedEv.post();
        }
    }
    pass.hTirvaFinishEv.post();
    return 0;
}

namespace {

std::int32_t stepCallback(TvBuffer *descriptor, std::int32_t type, std::int32_t bufferWanted, std::int32_t producedLen,
                          TirvaPassState &pass) {
    if (type == TV_STEP_INPUT) {
        {
            const Locked lock(pass.mutex);
            if (pass.abandoned) return TV_CB_ABORT;
        }
        // The order is a handshake: first tell the engine that the old block is free, then wait
        // for the new one. Waiting first would leave both threads waiting for each other.
        pass.hDataProcessedEv.post();
        waitFor(pass.hDataReadyEv, 0, true);
        const Locked lock(pass.mutex);
        // Checked again because the wait may have been ended by the destructor's post rather than
        // by a new block.
        if (pass.abandoned) return TV_CB_ABORT;
        // No copy is made: the bytes stay valid because writeToTirva touches the block only after
        // the next hDataProcessedEv.
        descriptor->data = pass.block.data();
        descriptor->length = static_cast<std::int32_t>(pass.block.size());
        return pass.isLast ? TV_CB_LAST_BLOCK : TV_CB_MORE_INPUT;
    }
    if (bufferWanted) {
        descriptor->data = pass.outArea;
        descriptor->length = TV_CHUNK_SIZE;
        return TV_CB_CONTINUE;
    }
    if (producedLen > 0) {
        const Locked lock(pass.mutex);
        // The library writes into the output area, never beyond it.
        const std::int32_t length = std::min(producedLen, TV_CHUNK_SIZE);
        if (pass.output.Write(length, pass.outArea) < 0) {
            pass.err = EKM_MEM;
            return TV_CB_ABORT;
        }
    }
    return TV_CB_CONTINUE;
}

std::int32_t msgSignatureCallback(TvBuffer *descriptor, std::int32_t type, std::int32_t bufferWanted,
                                  std::int32_t producedLen, TirvaMsgSignatureContext &ctx) {
    if (type == TV_STEP_INPUT) {
        // Taken before the read, so that size minus position is what was left. With 10000 bytes
        // the reads give 4096, 4096 and 1808; the third equals 10000 - 8192 and goes out as the
        // last block, with no extra empty read.
        const std::int32_t position = ctx.in->Tell();
        std::int32_t got = 0;
        if (ctx.in->Read(TV_CHUNK_SIZE, ctx.area, &got) < 0 || got < 0) {
            ctx.error = EKM_READ;
            return TV_CB_ABORT;
        }
        descriptor->data = ctx.area;
        descriptor->length = got;
        if (ctx.progress != nullptr) ctx.progress(ctx.progressData);
        // A stream that cannot tell its size ends at its first empty read.
        return got == 0 || got == ctx.in->GetSize() - position ? TV_CB_LAST_BLOCK : TV_CB_MORE_INPUT;
    }
    if (bufferWanted) {
        descriptor->data = ctx.area + TV_CHUNK_SIZE;
        descriptor->length = TV_CHUNK_SIZE;
        return TV_CB_CONTINUE;
    }
    if (producedLen > 0 && ctx.out->Write(producedLen, descriptor->data) < 0) {
        ctx.error = EKM_WRITE;
        return TV_CB_ABORT;
    }
    return TV_CB_CONTINUE;
}

}  // namespace

// The callbacks run inside the library's C frames: no exception leaves them.
std::int32_t tirvaStepCallback(TvBuffer *descriptor, void *, std::int32_t type, std::int32_t bufferWanted,
                               std::int32_t producedLen, void *context) {
    auto &pass = *static_cast<TirvaPassState *>(context);
    try {
        return stepCallback(descriptor, type, bufferWanted, producedLen, pass);
    } catch (...) {
        // Locking can throw as well, and that exception must not escape either. The lock held by
        // stepCallback was released while its frame unwound.
        try {
            const Locked lock(pass.mutex);
            pass.err = EKM_TRV_COM;
        } catch (...) {
        }
        return TV_CB_ABORT;
    }
}

TirvaMsgSignatureContext::~TirvaMsgSignatureContext() { laSecureZero(area, sizeof area); }

std::int32_t tirvaMsgSignatureCallback(TvBuffer *descriptor, void *, std::int32_t type, std::int32_t bufferWanted,
                                       std::int32_t producedLen, void *context) {
    auto &ctx = *static_cast<TirvaMsgSignatureContext *>(context);
    try {
        return msgSignatureCallback(descriptor, type, bufferWanted, producedLen, ctx);
    } catch (...) {
        // The step in which the exception arose tells which stream failed: the input step reads,
        // the others write.
        ctx.error = type == TV_STEP_INPUT ? EKM_READ : EKM_WRITE;
        return TV_CB_ABORT;
    }
}

std::int32_t tirvaRbgFillCallback(TvBuffer *descriptor, void *, std::int32_t type, std::int32_t bufferWanted,
                                  std::int32_t producedLen, void *context) {
    if (type != TV_STEP_RBG_OUTPUT) return TV_CB_CONTINUE;
    auto &fill = *static_cast<TirvaRbgFill *>(context);
    std::uint8_t *next = fill.buffer + fill.filled;
    const std::int32_t room = fill.size - fill.filled;
    if (bufferWanted) {
        descriptor->data = next;
        descriptor->length = room;
    } else if (producedLen > 0 && room > 0) {
        // With size 100 and chunks of 64, the first call takes 64 and the second only the 36 that
        // still fit; the surplus is dropped.
        const std::int32_t taken = std::min(producedLen, room);
        if (descriptor->data != next) std::memmove(next, descriptor->data, static_cast<std::size_t>(taken));
        fill.filled += taken;
    }
    return TV_CB_CONTINUE;
}
