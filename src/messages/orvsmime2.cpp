// The message API: a message context that the caller streams its data
// through, for signatures over data it holds itself (the PDF signer, the
// detached signatures of files) and for checking or extending existing ones.

#include <cstring>
#include <new>

#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libcms/tspinfo.h"
#include "src/base/api/apiguard.h"
#include "src/core/algutils.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/messages/existingsignature.h"
#include "src/messages/keysession.h"
#include "src/messages/orvapi_messages.h"
#include "src/messages/smimectx.h"
#include "src/messages/timestamptokenlist.h"

namespace {

// Permission bits of the engine context.
constexpr std::uint32_t kMayVerify = 1;
// These bits are tested against keyUsage. A value of 3 permits verifying and signing, but 3 & 4 is
// 0, so encryption is refused.
constexpr std::uint32_t kMaySign = 2;
constexpr std::uint32_t kMayEncrypt = 4;
constexpr std::uint32_t kMayDecrypt = 8;

// True when at least one of the bits is set, not only when all are: has(5, 6) holds because bit 4
// is shared.
bool has(std::uint32_t mode, std::uint32_t bits) { return (mode & bits) != 0; }

// With such a context the signing permission is not required and the finish opens no key device
// session.
bool externalSignature(const ORVctx *context) { return context->extSigCtx != nullptr; }

// A pass that only makes a new signature: its content digests serve that
// signature alone.
bool signingOnly(std::uint32_t mode) {
    // Adding a long or archive form also rules this out, because those forms need the digests
    // named by the existing signature as well.
    return has(mode, MSG_SIGN | MSG_SIGN_SIG_ONLY) &&
           !has(mode, MSG_VER_SIGN | MSG_VER_SIG_ONLY | MSG_ADD_LONG | MSG_ADD_ARCHIVE);
}

// A digest algorithm of an existing signature added to the list of the
// message context; an unknown one is reported and skipped.
void addSignatureDigest(SMIMEctx &msgCtx, const ASNobjectId &oid) {
    int digest = 0;
    if (oidToDigestAndLen(oid, nullptr, &digest, nullptr) && digest > 0) {
        msgCtx.primaryMsgCtx()->digests.add(digest);
        // Remembered apart from the running list so that orvProcessMsgInitAPI can narrow that list
        // to the named digests. Duplicates occur: an algorithm named by both the SignedData and
        // its signer is pushed twice.
        msgCtx.namedDigests.push_back(digest);
        return;
    }
    msgCtx.orvCtx->report.entry(ReportEntryTag::error())
        << "orvSetDigestAlgoFromMsgSignature(): nieznany algorytm skrótu";
}

// The imprint digest of every archive timestamp among the unsigned
// attributes of `signer`.
void addArchiveTimestampDigests(SMIMEctx &msgCtx, SignerInfo &signer) {
    if (!signer.unsignedAttrsPresent) return;
    // GetNext moves the position on before the attribute is examined, so each continue below goes
    // on to the next attribute.
    for (ListPosition pos = signer.unsignedAttrs.GetHeadPosition(); pos;) {
        Attribute *attribute = signer.unsignedAttrs.GetNext(pos);
        if (attribute->attrType != oids::id_aa_ets_archiveTimestamp &&
            attribute->attrType != oids::id_aa_ets_archiveTimestampV2)
            continue;
        if (attribute->attrValues.GetCount() != 1) continue;
        ContentInfo<SignedData> token;
        // A token that does not decode or has no content is passed over without a report entry,
        // and the remaining attributes are still examined.
        if (token.decodeFromAny(*attribute->attrValues.GetHead()) != 1 || !token.contentPresent) continue;
        TimeStampTokenInfo tokenInfo;
        int digest = 0;
        if (decodeTimeStampTokenInfo(token.content.inner, tokenInfo, digest)) {
            msgCtx.primaryMsgCtx()->digests.add(digest);
            msgCtx.namedDigests.push_back(digest);
        }
    }
}

}  // namespace

int checkMsgCtx(const SMIMEctx *msgCtx) {
    // The null test must come first, as the tag is read through the pointer. The tag comparison
    // then turns away memory that does not hold a message context.
    if (!msgCtx || std::memcmp(msgCtx->tag, kSmimeCtxTag, sizeof kSmimeCtxTag) != 0) return EORV_API_INV_PAR;
    return ORV_OK;
}

int orvCreateMsgCtxAPI(SMIMEctx **msgCtx, ORVctx *context) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (!msgCtx) return EORV_API_INV_PAR;
        if (const int check = orvCheckCtx(context)) return check;
        // Warnings left by an earlier operation on the same engine context must not count for the
        // new message.
        context->warnings = 0;
        const bool decryptOnly = context->cfgManager.getIntOption(ORVOPT_DECRYPT_ONLY) != 0;
        std::unique_ptr<SMIMEctx> created;
        try {
            // The unique_ptr owns the object until the release at the end, so a failure on the way
            // frees it and leaves the caller's pointer unchanged.
            created = std::make_unique<SMIMEctx>(decryptOnly, &context->report);
            created->orvCtx = context;
            created->rawCms = true;
            MessageDigestCtxList &digests = created->primaryMsgCtx()->digests;
            digests.add(1);
            const int hash = context->cfgManager.getHashAlgo(false, true, false);
            // Digest 1 is already in the list, so a profile hash of 1 gives one entry and another
            // hash gives two.
            if (hash != 1) digests.add(hash);
        } catch (const std::bad_alloc &) {
            return EORV_MEM;
        }
        *msgCtx = created.release();
        return ORV_OK;
    });
}

int orvProcessMsgInitAPI(SMIMEctx *msgCtx, int mode) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (checkMsgCtx(msgCtx)) return EORV_API_INV_PAR;
        const auto bits = static_cast<std::uint32_t>(mode);
        // Encapsulation says only how content is carried, so it needs signing or encryption beside
        // it.
        if ((bits & (MSG_ENCAPS | MSG_SIGN | MSG_ENCRYPT)) == MSG_ENCAPS) return EORV_API_INV_PAR;
        // The signature-only modes stand alone: neither may be joined with a mode from the low
        // eight bits or with MSG_SIGN_RAW.
        for (std::uint32_t alone : {MSG_SIGN_SIG_ONLY, MSG_VER_SIG_ONLY})
            if (has(bits, alone) && has(bits, 0xFFu | MSG_SIGN_RAW)) return EORV_INV_WRK_MODE;
        ORVctx *context = msgCtx->orvCtx;
        if (const int check = orvCheckCtx(context)) return check;
        // Kept in the context because orvProcessMsgFinishAPI and orvCreateMsgSignatureAPI take no
        // mode and read it from there.
        msgCtx->mode = mode;
        msgCtx->contentInfoOutput = context->cfgManager.getIntOption(ORVOPT_CONTENT_INFO_OUTPUT) != 0;
        const std::uint32_t allowed = context->keyUsage;
        if (has(bits, MSG_SIGN) && !has(allowed, kMaySign) && !externalSignature(context)) return EORV_KEYS_NOT_PRES;
        if (has(bits, MSG_VER_SIGN) && !has(allowed, kMayVerify)) return EORV_KEYS_NOT_PRES;
        if (has(bits, MSG_ENCRYPT) && !has(allowed, kMayEncrypt)) return EORV_KEYS_NOT_PRES;
        if (has(bits, MSG_DECRYPT)) {
            if (!has(allowed, kMayDecrypt)) return EORV_KEYS_NOT_PRES;
            // Decryption cannot start from this call alone: the session key must already have been
            // set in the primary context.
            if (msgCtx->primaryMsgCtx()->sessionKeySet != 1) return EORV_INV_WRK_MODE;
        }
        // A signing pass computes only the hashes the new signature takes; a
        // verification of a signature that named its digests, those and the
        // hash in force.
        MessageDigestCtxList &digests = msgCtx->primaryMsgCtx()->digests;
        if (signingOnly(bits)) {
            digests.retainOnly(msgCtx->signingHashes());
        } else if (bits == MSG_VER_SIGN && !msgCtx->namedDigests.empty()) {
            // Reached only when the mode is exactly MSG_VER_SIGN. The copy leaves namedDigests
            // untouched. With digests 1 and H from creation and N named by the signature, N and H
            // are kept and 1 is dropped.
            std::vector<int> kept = msgCtx->namedDigests;
            kept.push_back(context->cfgManager.getHashAlgo(false, true, false));
            digests.retainOnly(kept);
        }
        const int r = msgCtx->processInit(mode, nullptr);
        // Codes up to 10 are warnings and become ORV_OK: 7 returns as success, 11 is passed on.
        // The step and finish calls do the same.
        return r <= 10 ? ORV_OK : r;
    });
}

// May be called repeatedly between init and finish, once per chunk. Neither file is rewound here,
// so their positions are the caller's concern.
int orvProcessMsgStepAPI(SMIMEctx *msgCtx, GenericFile *in, GenericFile *out) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (!in || !out || checkMsgCtx(msgCtx)) return EORV_API_INV_PAR;
        if (const int check = orvCheckCtx(msgCtx->orvCtx)) return check;
        if (msgCtx->orvCtx->keyUsage == 0) return EORV_KEYS_NOT_PRES;
        const int r = msgCtx->processStep(in, out);
        return r <= 10 ? ORV_OK : r;
    });
}

int orvProcessMsgFinishAPI(SMIMEctx *msgCtx, GenericFile *out) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (!out || checkMsgCtx(msgCtx)) return EORV_API_INV_PAR;
        ORVctx *context = msgCtx->orvCtx;
        if (const int check = orvCheckCtx(context)) return check;
        if (context->keyUsage == 0) return EORV_KEYS_NOT_PRES;
        const auto bits = static_cast<std::uint32_t>(msgCtx->mode);
        // Verification works without a private key and an external signature is made elsewhere, so
        // neither opens the key device.
        const bool usesKey = !has(bits, MSG_VER_SIGN | MSG_VER_SIG_ONLY) && !externalSignature(context);
        // Declared outside the if so that it is still held while processFinish uses the key.
        KeyManagerSequenceGuard guard(usesKey ? sessionKeyManager(context) : nullptr);
        if (usesKey) {
            if (const int opened = openKeyDeviceSession(context, bits, EORV_DEC_PIN_NOT_PRES)) return opened;
        }
        const int r = msgCtx->processFinish(out);
        if (r > 10) return r;
        // Fetched certificates and CRLs are stored only once the finish has succeeded, and a
        // failure to store them fails the whole call.
        const int stored = context->storeFetchedCertsAndCrls();
        return stored > 10 ? stored : ORV_OK;
    });
}

// Writes out what the finish left in the message context and computes no signature itself, so it
// belongs after orvProcessMsgFinishAPI.
int orvCreateMsgSignatureAPI(SMIMEctx *msgCtx, GenericFile *out) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (!out || checkMsgCtx(msgCtx)) return EORV_API_INV_PAR;
        ORVctx *context = msgCtx->orvCtx;
        if (const int check = orvCheckCtx(context)) return check;
        if (!externalSignature(context)) {
            if (!context->initialised) return EORV_API_NOT_INITED;
            if (!has(context->keyUsage, kMaySign)) return EORV_KEYS_NOT_PRES;
        }
        if (out->Seek(0) != 0) return EORV_WR_OUTFILE;
        if (has(static_cast<std::uint32_t>(msgCtx->mode), MSG_SIGN_SIG_ONLY)) {
            const std::string &value = msgCtx->signatureValue;
            if (!value.empty() && out->Write(static_cast<std::int32_t>(value.size()), value.data()) != 0)
                return EORV_WR_OUTFILE;
        } else {
            // The choice between the whole ContentInfo and the bare SignedData inside it was fixed
            // at init; changing the option afterwards does not affect this message.
            ASNobject &built = msgCtx->contentInfoOutput ? static_cast<ASNobject &>(msgCtx->signedMsg)
                                                         : static_cast<ASNobject &>(msgCtx->signedMsg.content.inner);
            if (built.write(*out) <= 0) return EORV_WR_OUTFILE;
        }
        const int stored = context->storeFetchedCertsAndCrls();
        return stored > 10 ? stored : ORV_OK;
    });
}

// Belongs between creating the context and orvProcessMsgInitAPI, which narrows the digest list and
// starts the processing. The content is streamed through once, so a digest added later would miss
// octets.
int orvSetDigestAlgoFromMsgSignatureAPI(SMIMEctx *msgCtx, GenericFile *signature) {
    return orvApiGuard(ORV_CATCH_API, [&] {
        if (!signature || checkMsgCtx(msgCtx)) return EORV_API_INV_PAR;
        if (const int check = orvCheckCtx(msgCtx->orvCtx)) return check;
        if (signature->Seek(0) != 0) return EORV_RD_INFILE;
        ExistingSignature existing;
        if (const int decoded = existing.read(*signature)) return decoded;
        SignedData &signedData = existing.signedData();
        for (ListPosition pos = signedData.digestAlgorithms.GetHeadPosition(); pos;)
            addSignatureDigest(*msgCtx, signedData.digestAlgorithms.GetNext(pos)->algorithm);
        for (ListPosition pos = signedData.signerInfos.GetHeadPosition(); pos;) {
            SignerInfo *signer = signedData.signerInfos.GetNext(pos);
            addSignatureDigest(*msgCtx, signer->digestAlgorithm.algorithm);
            // An archive timestamp may use another hash than the signature it protects, so its
            // imprint algorithm has to be collected separately.
            addArchiveTimestampDigests(*msgCtx, *signer);
        }
        return ORV_OK;
    });
}
