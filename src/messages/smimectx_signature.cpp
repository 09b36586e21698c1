// The signature value of a SignerInfo (over its signed attributes) and the
// bare signature of the content digest, made by the key manager.

#include <memory>
#include <string>
#include <vector>

#include "labasic/lawiped.h"
#include "libasn/asnoids.h"
#include "libutils/src/hexcodec.h"
#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/extsigctx.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/messages/cadessignedattrs.h"
#include "src/messages/smimectx.h"
#include "src/messages/smimectx_signing.h"

namespace {
// Makes two kinds of signature value: one over a SignerInfo's signed attributes, stored in that
// SignerInfo, and one directly over the content digest, stored in signatureValue. Both start from
// the content digest finished in the active message state, though the attribute path can reuse a
// digest kept from an earlier call. That path adds the messageDigest attribute, puts the
// attributes under a SET tag, and then either leaves the result for an outside signer or has the
// key manager sign. Key manager failures from both paths pass through the mapping helpers into
// signingFailure.
constexpr const char kVididUnit[] = "src/api/smimectx";

// Capacity handed to the key manager through the in/out length, which afterwards holds the real
// signature size.
constexpr int kSignatureBuffer = 32768;
constexpr int kBareSignatureBuffer = 8192;
constexpr int kSchemeRsa = 0;
constexpr int kSchemeEcdsa = 2;

// The key manager's signature results both signatures translate; 31 and 36
// both stand for a library not initialised.
constexpr int kSigningResults[] = {
    EKM_BAD_PARAM, EKM_BAD_STATE, EKM_MEM, EKM_WRONG_PIN, EKM_CRYPTO, EKM_TRV_COM, EKM_CRD_COM,
    EKM_CRD_BLOCKED, EKM_PKCS_NOT_INIT, EKM_KEY_NOT_FOUND, EKM_SGN_KEY_PIN_NOT_PRES, EKM_SGN_KEY_PASSWORD,
    EKM_CANCELLED,
};
// createMsgSignature's further results (tokens and remote signing services).
constexpr int kMsgSigningResults[] = {
    EKM_KEY_TYPE, EKM_SESSION_LOST, EKM_ZVERA_CANCELLED, EKM_ZVERA_KEY_NOT_FOUND, EKM_ZVERA_INTERNAL,
    EKM_SIGN_SESSION_STATUS, EKM_SEAL_RESULT_UNKNOWN, EKM_SIGN_SERVICE, EKM_KEY_BLOCKED,
    EKM_REMOTE_KEY_NOT_FOUND, EKM_SESSION_NOT_FOUND, EKM_SEAL_KEY_ID_NOT_FOUND, EKM_INVALID_AUTH_TOKEN,
    EKM_WRONG_KEY_USAGE_TIME, EKM_KEY_CERT_STATUS, EKM_RATE_LIMIT, EKM_ZVERA_SESSION_NOT_FOUND,
    EKM_ZVERA_SSL_CERT, EKM_ZVERA_SSL, EKM_MALFORMED_URL, EKM_HOST_NOT_RESOLVED, EKM_TIMEOUT, EKM_CURL,
    EKM_KLOMA_CANCELLED, EKM_KLOMA_KEY_NOT_FOUND, EKM_SEAL_EMPTY_SIGNATURE,
};

// Engine codes of the key manager's signature results; 0 for a code
// without a mapping.
int mapCommonSigningResult(int code) {
    // This code is absent from kSigningResults, so it has to be translated before the table is
    // searched.
    if (code == EKM_PKCS_LIB_INIT) return EORV_PKCS_NOT_INIT;
    const int mapped = kmEngineResult(code, kSigningResults);
    // Callers get here only with a nonzero code, so 0 cannot be mistaken for a successful
    // signature.
    return mapped == kNoEngineResult ? 0 : mapped;
}

int mapMsgSignatureResult(int code) {
    // The second table is searched only when the common mapping yields 0. createBareSignature
    // skips this function, so a code listed only in kMsgSigningResults counts as unlisted there.
    if (const int common = mapCommonSigningResult(code)) return common;
    const int mapped = kmEngineResult(code, kMsgSigningResults);
    return mapped == kNoEngineResult ? 0 : mapped;
}

// The engine code of a failed signature; an unlisted code is an assertion.
int signingFailure(ORVctx *ctx, int code, int mapped) {
    // The raw code goes into the assertion text because mapped is 0 here and no longer identifies
    // it.
    if (!mapped) vididAssertFailed(("key manager signature result " + std::to_string(code)).c_str(),
                                   kVididUnit, __LINE__);
    // Tests the engine code, so whichever key manager result translates to EORV_PASSWORD drops the
    // cached PINs before the next attempt.
    if (mapped == EORV_PASSWORD) ctx->clearPinCache();
    return mapped;
}

// The signed attributes with the SET tag for one encoding.
class SetTagged {
public:
    // CMS signs the attributes as a plain SET OF, while inside the SignerInfo they carry a context
    // tag. The list itself is retagged, so the guard must live exactly as long as the encoding or
    // digesting.
    explicit SetTagged(ASNsetList<Attribute> &attributes) : attributes_(attributes), saved_(attributes.tag) {
        attributes_.tag = TAG_SET;
    }
    // Runs on exceptions too; a tag left at SET would spoil the later encoding of the SignerInfo.
    ~SetTagged() { attributes_.tag = saved_; }
    // A copy would write the saved tag back a second time, at the end of another scope.
    SetTagged(const SetTagged &) = delete;
    SetTagged &operator=(const SetTagged &) = delete;

private:
    ASNsetList<Attribute> &attributes_;
    std::uint8_t saved_;
};

}  // namespace

// Tries the kept digest first, then the active message state. With neither available for hashId,
// it reports the failure and leaves the kept digest alone.
int SMIMEctx::contentDigest(int hashId, std::vector<std::uint8_t> &out) {
    // The kept digest serves a later signature only for its own hash.
    if (messageDigestAlgo != 0 && messageDigestAlgo == hashId) {
        out = messageDigest;
        return 0;
    }
    MsgProcessCtx *state = activeMsgCtx();
    MessageDigestCtx *digest = state ? state->digests.find(hashId) : nullptr;
    if (!digest) return reportSigningFailure(orvCtx, "Brak obliczonego skrótu z wiadomości", EORV_INV_WRK_MODE);
    digest->finish();
    std::string value;
    VIDID_UNIT_ASSERT(digest->result(value));
    out.assign(value.begin(), value.end());
    // 0 means nothing is kept yet. Only the first hash asked for is kept: after a call for hash 2,
    // a call for hash 3 reads the message state and leaves the kept value in place.
    if (messageDigestAlgo == 0) {
        messageDigest = out;
        messageDigestAlgo = hashId;
    }
    return 0;
}

// Expects the other signed attributes and the signature algorithm to be filled in already, because
// an attribute added after this call would not be covered by the signature.
int SMIMEctx::createSignature(SignedData &, SignerInfo &signerInfo, int hashId,
                              const AlgorithmIdentifier *certKeyAlgorithm) {
    ORVctx *ctx = orvCtx;
    std::vector<std::uint8_t> digest;
    if (const int rc = contentDigest(hashId, digest)) return rc;
    if (Logger *logger = getLogger(); logger && logger->isLevelEnabled(kLogDebug)) {
        std::string digits;
        binaryToHexString(digest.data(), static_cast<std::int32_t>(digest.size()), nullptr, digits);
        logger->debug(("SMIMEctx::createSignature digest: " + digits).c_str());
    }

    ASNoctstr value;
    if (value.setValue(digest.data(), static_cast<int>(digest.size())) != 1) return EORV_MEM;
    // Binds the attributes to the content: the signature covers the attributes, and this one
    // carries the content digest.
    appendAttribute(signerInfo.signedAttrs, oids::messageDigest, value);
    // The list has just changed, so its as-read mark is dropped before it is encoded or digested
    // below.
    signerInfo.signedAttrs.asRead = false;
    signerInfo.signedAttrsPresent = true;

    std::vector<std::uint8_t> toSign;
    if (ctx->cfgManager.getDevType() == KDEV_TIRVA) {
        // The device hashes the signed attributes itself and signs with the content digest.
        MsgProcessCtx *state = activeMsgCtx();
        VIDID_UNIT_ASSERT(state != nullptr);
        std::vector<std::uint8_t> encoding;
        {
            // The inner block ends the guard, and so restores the tag, as soon as the encoding is
            // taken.
            SetTagged setTagged(signerInfo.signedAttrs);
            VIDID_UNIT_ASSERT(signerInfo.signedAttrs.encode(encoding) > 0);
        }
        state->signedAttributes.Clear();
        VIDID_UNIT_ASSERT(state->signedAttributes.Write(static_cast<std::int32_t>(encoding.size()), encoding.data()) == 0);
        // Rewinds after writing, so that reading starts at the first byte of the encoding.
        state->signedAttributes.Seek(0);
        state->isAttributesToSign = 1;
        toSign = digest;
    } else {
        SetTagged setTagged(signerInfo.signedAttrs);
        // Here toSign is the hash of the SET encoding, not the content digest used in the branch
        // above.
        signerInfo.signedAttrs.digest(hashId, toSign);
    }

    if (ExtSigCtx *ext = ctx->extSigCtx.get()) {
        // First pass of an outside signature: the signer gets the digest.
        auto copy = std::make_unique<SignerInfo>();
        // The context gets its own copy, since the caller keeps signerInfo. The second pass
        // resumes from it, so the returned signature meets the very attributes that were digested
        // here.
        copy->assign(signerInfo);
        ext->signerInfo = std::move(copy);
        ext->digest.assign(toSign.begin(), toSign.end());
        return 0;
    }

    LaWipedBytes buffer(kSignatureBuffer);
    std::int32_t length = kSignatureBuffer;
    // A plain RSA key signs RSASSA-PSS where the scheme in force is RSASSA-PSS:
    // the key manager takes that from the mode of the message state.
    MsgProcessCtx &state = stage1.msgCtx;
    // Saved because the mode is switched for this one call only. The switch needs both a PSS
    // signature algorithm and a plain RSA key; other keys sign in the mode already set.
    const std::uint32_t processMode = state.processMode;
    if (signerInfo.signatureAlgorithm.algorithm == oids::id_RSASSA_PSS &&
        ctx->keyManager.getSigningKeyType() == kSchemeRsa)
        state.processMode = KeyManager::kModeRsaPss;
    const int rc = ctx->keyManager.createMsgSignature(&state, toSign.data(), static_cast<std::int32_t>(toSign.size()),
                                                      buffer.data(), &length, hashId, certKeyAlgorithm);
    // Restored before rc is examined, so a failed signature also leaves the message state in its
    // former mode.
    state.processMode = processMode;
    if (rc != 0) return signingFailure(ctx, rc, mapMsgSignatureResult(rc));
    if (signerInfo.signature.setValue(buffer.data(), length) != 1) return EORV_MEM;
    return 0;
}

// Signs the content digest with no attributes around it. The old signatureValue is cleared first,
// so a failure leaves it empty instead of holding an earlier signature.
int SMIMEctx::createBareSignature(int hashId) {
    ORVctx *ctx = orvCtx;
    signatureValue.clear();
    MsgProcessCtx *state = activeMsgCtx();
    MessageDigestCtx *digest = state ? state->digests.find(hashId) : nullptr;
    if (!digest) return reportSigningFailure(ctx, "Brak obliczonego skrótu z wiadomości", EORV_INV_WRK_MODE);
    digest->finish();
    std::string value;
    VIDID_UNIT_ASSERT(digest->result(value));

    KeyManager &km = ctx->keyManager;
    LaWipedBytes buffer(kBareSignatureBuffer);
    std::int32_t length = kBareSignatureBuffer;
    const auto *data = reinterpret_cast<const std::uint8_t *>(value.data());
    const auto dataLength = static_cast<std::int32_t>(value.size());
    // ECDSA keys have their own entry point; every other key type takes createRawSignature, with
    // the same arguments.
    const int rc = km.getSigningKeyType() == kSchemeEcdsa
                       ? km.createECDSARawSignature(static_cast<std::uint32_t>(mode), data, dataLength,
                                                    buffer.data(), &length, hashId)
                       : km.createRawSignature(static_cast<std::uint32_t>(mode), data, dataLength, buffer.data(),
                                               &length, hashId);
    if (rc != 0) return signingFailure(ctx, rc, mapCommonSigningResult(rc));
    signatureValue.assign(reinterpret_cast<const char *>(buffer.data()), static_cast<std::size_t>(length));
    return 0;
}
