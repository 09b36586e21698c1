#pragma once

// The adapters between the Tirva library's callback-driven streaming calls
// and the engine's block-by-block message processing: the synchronisation
// object of a processing thread, the step callbacks of message signatures
// and random samples, and the library's cipher and digest codes.

#include <cstdint>
#include <memory>
#include <vector>

#include "libasn/asnobjid.h"
#include "libutils/src/memfile.h"
#include "src/keydevices/trvlib.h"
#include "src/quenzellibs/abs_sync.h"

struct ORVctx;
class ReportStream;

// The library's code of a content-encryption algorithm identifier, 0 for
// one it does not know.
std::int32_t tirvaCipherCode(const ASNobjectId &algorithm);
// The library's code of an engine digest number (1 SHA-1, 8 MD5), else 0.
std::int32_t tirvaDigestCode(std::int32_t digest);

// What the processing thread of one pass shares with the engine thread. It
// lives as long as either of them holds it, so that a pass abandoned by the
// engine never frees it under the library call.
struct TirvaPassState {
    explicit TirvaPassState(std::uint32_t mode);
    ~TirvaPassState();
    TirvaPassState(const TirvaPassState &) = delete;
    TirvaPassState &operator=(const TirvaPassState &) = delete;

    // Mode bits: 1 encrypt and sign, 8 decrypt.
    std::uint32_t mode;
    std::int32_t reserved = 0;
    // 0, or the key-manager result the processing thread set.
    std::int32_t err = 0;
    // The current input block, wiped when replaced and on release.
    std::vector<std::uint8_t> block;
    bool isLast = false;
    // The area the library writes its output into.
    std::uint8_t outArea[TV_CHUNK_SIZE] = {};
    // What the library produced since the last read.
    MemFile output;
    QUENZELLIBS::Abs_Semaphore hDataReadyEv{0, 1, 0};
    QUENZELLIBS::Abs_Semaphore hDataProcessedEv{0, 1, 0};
    QUENZELLIBS::Abs_Semaphore hTirvaFinishEv{0, 1, 0};
    // Guards err, the input block, the output stream, deviceError and abandoned.
    QUENZELLIBS::Abs_Mutex mutex{true};

    // The pass, set before the thread starts: the device sequence, the
    // content cipher, the engine digest of the signature, the IV (the device
    // may rewrite it) and, for decryption, the block the device takes first.
    std::uint32_t sequence = 0;
    ASNobjectId contentAlgorithm;
    std::int32_t digest = 0;
    std::uint8_t iv[32] = {};
    std::vector<std::uint8_t> decryptInput;
    // Derived by TirvaSynchronizedBuffer::start.
    std::int32_t cipherCode = 0;
    std::int32_t ivLength = 0;

    // Results of the library call, stable once hTirvaFinishEv is posted.
    std::uint8_t signature[TV_SIGNATURE_SIZE] = {};
    std::int32_t signatureLength = 0;
    std::uint8_t decrypted[TV_DECRYPT_OUT_SIZE] = {};
    std::int32_t decryptedLength = 0;
    // TvGetLastError after a failed library call.
    std::int32_t deviceError = 0;
    // The engine has given the pass up: a request for input answers 522.
    bool abandoned = false;
};

// The synchronisation object of one Tirva message pass, owned by the message
// context. Destroying it abandons the pass: a processing thread that waits
// for input gets 522 and ends, and releases the shared state after it.
class TirvaSynchronizedBuffer {
public:
    // `mode`: the message context's mode bits.
    TirvaSynchronizedBuffer(ORVctx *context, std::uint32_t mode);
    ~TirvaSynchronizedBuffer();
    TirvaSynchronizedBuffer(const TirvaSynchronizedBuffer &) = delete;
    TirvaSynchronizedBuffer &operator=(const TirvaSynchronizedBuffer &) = delete;

    // The pass to fill before start().
    TirvaPassState &pass() { return *state_; }
    // Starts tirvaProcessingThread, detached: 0; 1 when the content
    // algorithm has no block cipher or the thread was started already;
    // 4 when no thread can be created.
    int start();

    // Hands one input block to the library and writes what it produced so
    // far to `out`: 0, 20, 11 when `out` cannot be written, or the error the
    // processing thread set. The last block (which may be empty) waits for
    // the library call to return.
    int processByTirva(const std::uint8_t *p_inbuf, std::int32_t inBufLen, GenericFile &out, bool isLast,
                       ReportStream &report);

    // After the last block: the signature, IV and decrypted block the
    // library returned.
    const TirvaPassState &result() const { return *state_; }

private:
    int writeToTirva(const std::uint8_t *p_inbuf, std::int32_t inBufLen, bool isLast, ReportStream &report);
    int readFromTirva(GenericFile &out, ReportStream &report);
    // The thread's error with the device's error number stored in the context.
    int threadError(const char *text, ReportStream &report);

    ORVctx *context_;
    std::shared_ptr<TirvaPassState> state_;
    bool started_ = false;
};

// The body of the processing thread: runs the library call of the pass,
// always posts hTirvaFinishEv; returns 0.
int tirvaProcessingThread(std::shared_ptr<TirvaPassState> state);

// Step callback of TvEncryptSignMsg and TvDecryptMsg; the context is the
// TirvaPassState.
std::int32_t tirvaStepCallback(TvBuffer *descriptor, void *ignored, std::int32_t type, std::int32_t bufferWanted,
                               std::int32_t producedLen, void *context);

// The context of a message signature's callback: the input it reads in
// blocks of 4096 bytes and the output it writes.
struct TirvaMsgSignatureContext {
    TirvaMsgSignatureContext(GenericFile *input, GenericFile *output) : in(input), out(output) {}
    ~TirvaMsgSignatureContext();
    TirvaMsgSignatureContext(const TirvaMsgSignatureContext &) = delete;
    TirvaMsgSignatureContext &operator=(const TirvaMsgSignatureContext &) = delete;

    // Input half (0-4095) and output half (4096-8191).
    std::uint8_t area[2 * TV_CHUNK_SIZE] = {};
    void (*progress)(void *) = nullptr;
    void *progressData = nullptr;
    GenericFile *in;
    GenericFile *out;
    // 0, EKM_READ or EKM_WRITE: why the callback aborted the call.
    std::int32_t error = 0;
};

std::int32_t tirvaMsgSignatureCallback(TvBuffer *descriptor, void *ignored, std::int32_t type,
                                       std::int32_t bufferWanted, std::int32_t producedLen, void *context);

// The caller's buffer that TvGetRBGSamples fills front to back.
struct TirvaRbgFill {
    std::uint8_t *buffer;
    std::int32_t size;
    std::int32_t filled;
};

std::int32_t tirvaRbgFillCallback(TvBuffer *descriptor, void *ignored, std::int32_t type, std::int32_t bufferWanted,
                                  std::int32_t producedLen, void *context);
