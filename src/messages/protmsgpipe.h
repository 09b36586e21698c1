#pragma once

// One processing stage of a CMS message: the key manager's run (digests,
// cipher, device sequence), the streaming DER object being written or read
// and a base64 output stage. Three families (create, update, read) of three
// phases (init, step, finish).

#include <cstdint>

#include "src/engine/msgprocessctx.h"
#include "src/messages/base64codec.h"

class ASNobject;
class GenericFile;
class SMIMEctx;

class ProtMsgPipe {
public:
    ProtMsgPipe() = default;
    ProtMsgPipe(const ProtMsgPipe &) = delete;
    ProtMsgPipe &operator=(const ProtMsgPipe &) = delete;

    // Results: 0, or an engine result code above 10. Key-manager and DER
    // results outside the stage's tables throw VididException.

    // Creating: the plaintext in chunks; in CMS mode `content` (the
    // ContentInfo written) receives the content or its ciphertext.
    int initCreate(SMIMEctx *owner, int mode, ASNobject *content, GenericFile *out);
    int stepCreate(GenericFile *in, GenericFile *out);
    int finishCreate(GenericFile *out);

    // Updating: an existing SignedData in chunks, written anew by `newWriter`
    // with what the finish adds.
    int initUpdate(SMIMEctx *owner, int mode, ASNobject *existingReader, ASNobject *newWriter);
    int stepUpdate(GenericFile *in, GenericFile *out, bool restart);
    int finishUpdate(GenericFile *out);

    // Reading (CMS mode only): an encoded message in chunks, `last` on the
    // final one; the decrypted or verified content goes to the output.
    int initRead(SMIMEctx *owner, int mode, ASNobject *reader);
    int stepRead(GenericFile *in, GenericFile *out, bool last);
    int finishRead(GenericFile *out);

    SMIMEctx *owner = nullptr;
    MsgProcessCtx msgCtx;
    ASNobject *content = nullptr;
    ASNobject *writer = nullptr;
    int mode = 0;
    std::int64_t startPos = 0;
    std::int64_t endPos = 0;
    EncodeBase64 base64;
    bool cmsMode = false;
    bool decryptReady = false;
    bool digestsReady = false;
    bool updatePrepared = false;
    // The reader of the existing or encoded message reached its end.
    bool ended = false;

private:
    // Starts the digests of a verifying read: those the SignedData names.
    int startVerification();
    // Starts the digests of an update that adds forms: the profile's hash
    // and those the existing SignedData names.
    int startFormDigests();
    // The new SignedData takes the existing one's version and digest
    // algorithms, once per run.
    void prepareUpdate();
};
