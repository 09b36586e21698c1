/*
 * Turns a protected message on one stream into its content on another and hands back a MsgInfo
 * with the signers' verdicts. unprotectCmsStream runs the work under the API exception guard and
 * gives unprotectCmsMessage as the callback to unprotectInFrame, which checks, rewinds, detects
 * the format and holds the key session around the callback. The callback drives one SMIMEctx
 * through decodeInit, decodeStep and decodeFinish, in that order, and then verifies the signers
 * found. The result pointer is emptied first and filled last, so a refusal on the way leaves it
 * null.
 */
#include "src/messages/cmsunprotect.h"

#include <cstdint>
#include <memory>
#include <optional>

#include "libutils/src/b64file.h"
#include "src/base/api/apiguard.h"
#include "src/base/api/orvmsgflags.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/cmsformat.h"
#include "src/messages/keysession.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/signerverdict.h"
#include "src/messages/smimectx.h"

namespace {

// The key manager holds the decryption key and its certificate.
constexpr std::uint32_t kDecryptionKeys = KeyManager::FLAG_DECRYPT_KEY | KeyManager::FLAG_DECRYPT_CERT;

// The verdict of every signer that decoding `message` found, appended to
// `list`; an API exception of a verifier is returned as its code.
int verifyDecodedSigners(ORVctx *context, SMIMEctx &message, MsgInfo &list, int digestOptional) {
    // The mode is read from the message after decoding, because an S/MIME message starts with mode
    // 0.
    if (!(message.mode & MSG_VER_SIGN)) return ORV_OK;
    try {
        verifyAllSigners(context, &message, message.existingMsg.content.inner, digestOptional != 0, list);
    } catch (const OrvApiException &e) {
        return e.code;
    }
    return ORV_OK;
}

// The decoding mode of a plain CMS message of `kind` and the checks before
// anything is read: 0 with `mode`, or the refusal.
int plainCmsMode(ORVctx *context, int kind, bool decryptOnly, int &mode) {
    if (kind == SIG_PKCS7_SIGNED_DATA) {
        // Signed data has nothing to decrypt, so the decrypt-only option contradicts this kind and
        // is refused before any reading.
        if (decryptOnly) {
            context->report.entry(ReportEntryTag::error())
                << "Aktywna jest opcja 'TYLKO DESZYFRUJ' podczas gdy wiadomość nie jest zaszyfrowana";
            return EORV_INV_WRK_MODE;
        }
        mode = MSG_VER_SIGN;
    } else {
        mode = decryptOnly ? MSG_DECRYPT : MSG_DECRYPT | MSG_VER_SIGN;
    }
    const KeyManager &keys = context->keyManager;
    if (!keys.configurationPresent()) return EORV_CONF_NOT_PRES;
    // Comparing with the whole mask refuses a key without its certificate as well as a certificate
    // without its key.
    if ((mode & MSG_DECRYPT) && (keys.flags & kDecryptionKeys) != kDecryptionKeys) return EORV_EKEYS_NOT_PRES;
    // Only decrypt-only mode gets here without a verify bit, so this is the one case in which the
    // device session is opened before decoding.
    if (!(mode & (MSG_VER_SIGN | MSG_VER_SIG_ONLY)))
        return openKeyDeviceSession(context, static_cast<std::uint32_t>(mode), EORV_DEC_PIN_NOT_PRES);
    return ORV_OK;
}

}  // namespace

int unprotectInFrame(ORVctx *context, GenericFile &in, GenericFile &out, MsgInfo **list, MessageDetection detect,
                     const KindUnprotection &unprotect) {
    if (list) *list = nullptr;
    if (const int check = orvCheckCtx(context)) return check;
    if (!list) return EORV_API_INV_PAR;
    if (in.Seek(0) != 0) return EORV_RD_INFILE;
    if (out.Seek(0) != 0) return EORV_WR_OUTFILE;
    int kind = 0;
    bool base64 = false;
    if (const int r = detect(in, kind, base64)) return r;
    std::optional<Base64File> decoded;
    // The decoder lives in this frame because `source` refers to it until the callback returns.
    if (base64) decoded.emplace(&in, 64);
    GenericFile &source = base64 ? static_cast<GenericFile &>(*decoded) : in;
    // Held until the callback's result is known, so every return after this point releases the
    // session; a null key manager makes the guard do nothing.
    KeyManagerSequenceGuard session(sessionKeyManager(context));
    const bool decryptOnly = context->cfgManager.getIntOption(ORVOPT_DECRYPT_ONLY) != 0;
    return unprotect(kind, decryptOnly, source);
}

int unprotectCmsMessage(ORVctx *context, int kind, bool decryptOnly, GenericFile &in, GenericFile &out,
                        MsgInfo **list, int digestOptional) {
    auto message = std::make_shared<SMIMEctx>(decryptOnly, &context->report);
    auto info = std::make_unique<MsgInfoPkcs7>();
    // The result shares ownership of the context, so the decoded message outlives this call for as
    // long as the list does.
    info->cmsContext = message;
    message->cmsMode = true;
    message->orvCtx = context;
    int mode = 0;
    if (kind == SIG_SMIME) {
        message->rawCms = false;
        message->readerSwitch = context->cfgManager.getIntOption(ORVOPT_SMIME_READER_SWITCH) != 0;
    } else {
        message->rawCms = true;
        if (const int r = plainCmsMode(context, kind, decryptOnly, mode)) return r;
    }
    // Codes up to WORV_GENERIC_WARNING let decoding go on; a higher one ends the call, and the
    // unreleased result is destroyed with its context.
    if (const int r = message->decodeInit(mode); r > WORV_GENERIC_WARNING) return r;
    if (const int r = message->decodeStep(&in, &out); r > WORV_GENERIC_WARNING) return r;
    if (const int r = message->decodeFinish(&out); r > WORV_GENERIC_WARNING) return r;
    // The content is already written here; leaving now skips the signer verdicts too, and `*list`
    // stays null.
    if (context->skipMsgInfo) return ORV_OK;
    info->format = kind;
    info->status = SGN_OK;
    // Taken from the context, since the local `mode` is still 0 for S/MIME.
    info->type = message->mode;
    if (const int r = verifyDecodedSigners(context, *message, *info, digestOptional)) return r;
    *list = info.release();
    return ORV_OK;
}

int unprotectCmsStream(ORVctx *context, GenericFile &in, GenericFile &out, MsgInfo **list, int digestOptional) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        return unprotectInFrame(context, in, out, list, detectCmsFormat,
                                [&](int kind, bool decryptOnly, GenericFile &source) {
                                    return unprotectCmsMessage(context, kind, decryptOnly, source, out, list,
                                                               digestOptional);
                                });
    });
}
