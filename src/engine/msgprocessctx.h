#pragma once

// The state of one pass over a message: the processing mode, the running
// digests, the content cipher with its session key, and the Tirva device's
// sequence and signature.

#include <cstdint>
#include <memory>

#include "lasym/lacbc.h"
#include "libasn/asnobjid.h"
#include "libutils/src/memfile.h"
#include "libx509/ecpubkey.h"
#include "libx509/rsapukey.h"
#include "src/base/api/orvmsgflags.h"
#include "src/misc/messagedigests.h"

class TirvaSynchronizedBuffer;

struct MsgProcessCtx {
    // Called with `progressData` after every block read.
    using ProgressCallback = void (*)(void *progressData);

    MsgProcessCtx();
    ~MsgProcessCtx();
    MsgProcessCtx(const MsgProcessCtx &) = delete;
    MsgProcessCtx &operator=(const MsgProcessCtx &) = delete;

    void writeTag();
    // All 17 bytes of the tag are those a constructor writes.
    bool tagged() const;
    // A fresh cipher for `bcAlgo` keyed with the session key and the IV for
    // `direction` (0 encrypts, 1 decrypts). An unknown algorithm is an
    // assertion failure; the cipher's own exceptions pass through.
    void keyCipher(int direction);

    char tag[17] = {};
    std::uint8_t iv[32] = {};
    std::uint8_t sessionKey[256] = {};
    std::int32_t sessionKeyLength = 0;
    std::int32_t sessionKeySet = 0;
    ASNobjectId bcAlgo;
    // The content cipher's padding method (LA_SYM_PAD_*).
    std::int32_t padding = LA_SYM_PAD_PKCS7;
    std::uint32_t processMode = 0;
    // Bytes the step still reads; -1: to the end of the input.
    std::int32_t remaining = -1;
    ProgressCallback progress = nullptr;
    void *progressData = nullptr;
    std::unique_ptr<LaCbc> cipher;
    // The streaming feeds `digests`; `digests2` has the same algorithms for the caller.
    MessageDigestCtxList digests;
    MessageDigestCtxList digests2;
    // Set where `digests2` would be fed the very bytes `digests` is fed: it
    // is left unfed and `digests` stands for it.
    bool digests2AsDigests = false;
    // `digests2`, or `digests` where that stands for it.
    MessageDigestCtxList &secondDigests() { return digests2AsDigests ? digests : digests2; }

    // Session-key encryption and the bare signature checks of the message
    // API: the recipient's (or signer's) key, set by the caller before any
    // session-key operation or check: `typeOfKey` 0 RSA (key transport) with
    // `rsaRecipientKey`, 1 EC (key agreement) with `ecRecipientKey`.
    std::uint8_t typeOfKey = 0xFF;
    RSAPublicKey rsaRecipientKey;
    ECPublicKey ecRecipientKey;
    // The curve of `ecRecipientKey` for a check (a named curve or explicit parameters).
    ECDomainParameters ecRecipientParameters{0x30};

    // The Tirva device: the sequence of this pass (0: none), the signature
    // it made, the synchronisation object of the processing thread (its
    // state outlives an abandoned pass while the thread holds it), the
    // encoded signed attributes the device signs.
    std::uint32_t tirvaSeqId = 0;
    std::uint8_t signature[512] = {};
    std::int32_t signatureLength = 0;
    std::unique_ptr<TirvaSynchronizedBuffer> tirvaBuffer;
    MemFile signedAttributes;
    std::uint8_t isAttributesToSign = 0;
};
