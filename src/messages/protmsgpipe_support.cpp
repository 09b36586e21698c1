/*
 * Turns results of the key manager, the DER writer and the base64 encoder into the
 * 0-or-engine-code form the processing stage returns, and finds the CMS structures and digests the
 * stage works on. writePiece() joins two of these mappings: the DER write is judged first, and the
 * base64 step runs on its output. For the key manager and the DER writer, a result outside the
 * expected set ends in assertionFailed(), which does not return. The lookups hand out pointers or
 * references into objects owned elsewhere, so callers must not delete them.
 */
#include "src/messages/protmsgpipe_support.h"

#include "libasn/asnbase.h"
#include "libcms/continfo.h"
#include "libcms/envdata.h"
#include "libcms/sgndata.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/engine/keymanager.h"
#include "src/engine/kmresults.h"
#include "src/engine/orvctx.h"
#include "src/messages/base64codec.h"
#include "src/messages/mimecodes.h"
#include "src/messages/smimectx.h"

namespace protmsgpipe {

namespace {

// sha1WithRSAEncryption.
constexpr char kSha1WithRsaOid[] = "1.2.840.113549.1.1.5";
constexpr std::int32_t kSha1 = 1;

// 9 and anything below 1 or above 13 is refused, so an OID that the digest table knows can still
// be skipped by appendDigestHashes().
bool engineDigest(int digest) { return (digest >= 1 && digest <= 8) || (digest >= 10 && digest <= 13); }

}  // namespace

void assertionFailed(const char *expression, int line) { vididAssertFailed(expression, kSource, line); }

int keyManagerResult(int result, int line) {
    if (result == EKM_OK) return 0;
    constexpr int kProcessResults[] = {EKM_BAD_STATE, EKM_READ, EKM_CIPHER, EKM_WRITE, EKM_BAD_KEY, EKM_DEVICE};
    const int mapped = kmEngineResult(result, kProcessResults);
    if (mapped == kNoEngineResult) assertionFailed("0", line);
    return mapped;
}

int keyManagerInitResult(int result, int line) {
    if (result == EKM_OK) return 0;
    if (result == EKM_DEVICE) return kmEngineResult(result);
    assertionFailed("0", line);
}

int derWriteResult(int result, bool last, int line) {
    // A zero length, or EASN_INCOMPLETE on the last piece, passes neither this test nor the next
    // and ends in the assertion.
    if (result > 0 || (result == EASN_INCOMPLETE && !last)) return 0;
    if (result == EASN_FILE || result == EASN_MEM) return EORV_MEM;
    assertionFailed("0", line);
}

int base64Result(int result) {
    if (result == MIME_OK || result == MIME_MORE_INPUT) return 0;
    if (result == MIME_WRITE_ERROR) return EORV_WR_OUTFILE;
    return EORV_MEM;
}

int writePiece(ASNobject &object, GenericFile &source, bool last, EncodeBase64 *base64, GenericFile &out,
               int line) {
    if (!base64) return derWriteResult(object.streamWrite(source, last, out), last, line);
    MemFile der;
    const int r = derWriteResult(object.streamWrite(source, last, der), last, line);
    if (r != 0) return r;
    // The DER write leaves the position at the end; without the rewind the encoder would find
    // nothing to read.
    der.Seek(0);
    return base64Result(base64->encode(&der, last, &out));
}

KeyManager &keyManagerOf(SMIMEctx &owner) {
    if (!owner.orvCtx) assertionFailed("owner->orvCtx != NULL", __LINE__);
    return owner.orvCtx->keyManager;
}

SignedData *signedDataOf(ASNobject *object) {
    // A null `object` also gives null, since dynamic_cast passes null through.
    if (auto *info = dynamic_cast<ContentInfo<SignedData> *>(object)) return &info->content.inner;
    return dynamic_cast<SignedData *>(object);
}

EncryptedContentInfo *encryptedContentOf(ASNobject *object) {
    if (auto *info = dynamic_cast<ContentInfo<EnvelopedData> *>(object))
        return &info->content.inner.encryptedContentInfo;
    if (auto *enveloped = dynamic_cast<EnvelopedData *>(object)) return &enveloped->encryptedContentInfo;
    return nullptr;
}

bool appendDigestHashes(SignedData &signedData, std::vector<std::int32_t> &list) {
    bool known = false;
    for (ListPosition pos = signedData.digestAlgorithms.GetHeadPosition(); pos;) {
        const AlgorithmIdentifier &id = *signedData.digestAlgorithms.GetNext(pos);
        int digest = 0;
        if (id.algorithm == kSha1WithRsaOid)
            digest = kSha1;
        else if (!oidToDigestAndLen(id.algorithm, nullptr, &digest, nullptr) || !engineDigest(digest))
            continue;
        // Duplicates are kept, and what the caller put in the list stays in front: {8} with a
        // sha1WithRSAEncryption entry becomes {8, 1}.
        list.push_back(digest);
        known = true;
    }
    return known;
}

const std::vector<std::int32_t> &defaultVerificationDigests() {
    static const std::vector<std::int32_t> list = {8, 1, 2, 3, 4, 5, 7};
    return list;
}

}  // namespace protmsgpipe
