/*
 * Computes message digests as steps of an XML transform chain, either over octets in memory or
 * over a detached file read in blocks. Each transform keeps its finished digest in a vector of its
 * own, which outputData and outputLength expose, so the output means something only after
 * transformData or transformFile has run. The file transform feeds its own digest and up to two
 * digest lists from one pass over the file. Read failures leave as OrvApiException, broken
 * preconditions as assertion failures.
 */
#include "src/xml/libxmlsignature/xmlsha1transform.h"

#include <string>

#include "labasic/laexception.h"
#include "lahash/lagenerichash.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/xmlctx.h"

namespace {
constexpr const char *kVididUnit = "src/xml/libxmlsignature/xmlsha1transform";
constexpr std::int32_t kFileBlock = 16384;

// The digest length of an engine hash number; the library's refusal of an
// unknown number becomes the assertion exception with its text.
std::int32_t digestLengthOf(int hashId) {
    try {
        return static_cast<std::int32_t>(LaGenericHash::getGenericHashOctets(static_cast<LaHashAlgo>(hashId)));
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
}

// The digest must be finished before its result is fetched. The octets replace whatever `out`
// held.
void takeDigest(MessageDigestCtx &digest, std::vector<std::uint8_t> &out) {
    digest.finish();
    std::string value;
    VIDID_UNIT_ASSERT(digest.result(value));
    out.assign(value.begin(), value.end());
}
}  // namespace

XmlHashMemoryTransform::XmlHashMemoryTransform(int hashId)
    : XmlTransform(XMLT_DIGEST, XMLD_OCTETS, XMLD_OCTETS), hashId_(hashId), digestLength_(digestLengthOf(hashId)) {}

const std::uint8_t *XmlHashMemoryTransform::outputData() { return digest_.data(); }

std::int32_t XmlHashMemoryTransform::outputLength() { return static_cast<std::int32_t>(digest_.size()); }

void XmlHashMemoryTransform::transformData(const std::uint8_t *data, std::int32_t length) {
    // Empty input is an assertion failure here, whereas an empty file is digested by
    // XmlHashFileTransform.
    VIDID_UNIT_ASSERT_TEXT(length != 0, "dataLen != 0");
    VIDID_UNIT_ASSERT(data != nullptr && length > 0);
    MessageDigestCtx digest(hashId_);
    digest.update(data, static_cast<unsigned int>(length));
    takeDigest(digest, digest_);
    // The length was looked up in the constructor, so a digest of another size shows that the hash
    // number and the digest context disagree.
    VIDID_UNIT_ASSERT(static_cast<std::int32_t>(digest_.size()) == digestLength_);
}

XmlHashFileTransform::XmlHashFileTransform(int hashId, MessageDigestCtxList *first, MessageDigestCtxList *second)
    : XmlTransform(XMLT_DIGEST, hashId != 0 ? XMLD_OCTETS : XMLD_NONE, XMLD_DETACHED_FILE),
      hashId_(hashId),
      first_(first),
      second_(second) {}

const std::uint8_t *XmlHashFileTransform::outputData() { return digest_.data(); }

std::int32_t XmlHashFileTransform::outputLength() { return static_cast<std::int32_t>(digest_.size()); }

void XmlHashFileTransform::transformFile(OVxmlDoc *detachedDocument) {
    VIDID_UNIT_ASSERT_TEXT(detachedDocument != nullptr, "detachedDoc != NULL");
    VIDID_UNIT_ASSERT(detachedDocument->file != nullptr);
    // Cleared before the first read, so a run that throws midway leaves no digest of an earlier
    // file behind.
    digest_.clear();
    digestLength_ = 0;
    std::unique_ptr<MessageDigestCtx> digest;
    if (hashId_ != 0) digest = std::make_unique<MessageDigestCtx>(hashId_);

    GenericFile *file = detachedDocument->file;
    // Another step may have moved the file position; the digest has to cover the file from its
    // first byte.
    if (file->Seek(0) != 0) throw OrvApiException(EORV_RD_INFILE);
    std::vector<std::uint8_t> block(kFileBlock);
    for (;;) {
        std::int32_t got = 0;
        const std::int16_t status = file->Read(kFileBlock, block.data(), &got);
        if (status == -1) throw OrvApiException(EORV_RD_INFILE);
        if (status != 0) VIDID_UNIT_ASSERT_TEXT(false, "0");
        // A read of no bytes is the end: 40000 bytes arrive as 16384, 16384, 7232 and then 0.
        if (got <= 0) break;
        VIDID_UNIT_ASSERT(got <= kFileBlock);
        const auto count = static_cast<unsigned int>(got);
        // The lists are only updated, never finished here, so their owner can add more data. After
        // a failed read they already contain the earlier blocks.
        if (first_) first_->update(block.data(), count);
        if (second_) second_->update(block.data(), count);
        if (digest) digest->update(block.data(), count);
    }
    if (digest) {
        takeDigest(*digest, digest_);
        digestLength_ = static_cast<std::int32_t>(digest_.size());
    }
}
