/*
 * Supplies the values needed to verify and timestamp one CMS SignerInfo: the digest its signature
 * covers, the message-digest comparison, the signature octets and the signer's identity. The
 * constructors decide where content digests come from, and digestsInUse() applies that choice for
 * checkMessageDigest() and computeSignedDataDigest(). With signed attributes the signature covers
 * the attributes, and checkMessageDigest() ties the content to them, so both results matter;
 * without them the content digest is used directly. The message and context pointers are borrowed,
 * while a countersignature's SignerInfo is deleted with the object.
 */
#include "src/messages/signaturepropertiespkcs7.h"

#include <string>
#include <utility>

#include "labasic/lasecure.h"
#include "libcms/sgndata.h"
#include "libcms/sgnrinfo.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/smimectx.h"
#include "src/misc/messagedigests.h"

namespace {
constexpr const char kVididUnit[] = "src/api/signaturepropertiespkcs7";
}  // namespace

int SignedAttributesPkcs7::getCount() { return signedAttributesPresent ? attributes.GetCount() : 0; }

// The other constructors delegate here, so signedAttributes is set from the start and
// checkMessageDigest() can read it without a null test.
SignaturePropertiesPkcs7::SignaturePropertiesPkcs7(ORVctx *context, SMIMEctx *msgCtx, SignedData *message,
                                                   SignerInfo *signer, bool requireSigningCert, bool optionalDigest)
    : ctx(context),
      digestOptional(optionalDigest),
      m_msgCtx(msgCtx),
      signedData(message),
      signerInfo(signer),
      signedAttributes(std::make_unique<SignedAttributesPkcs7>()) {
    requireSigningCertificate = requireSigningCert;
}

SignaturePropertiesPkcs7::SignaturePropertiesPkcs7(ORVctx *context, SignedData *message, SignerInfo *signer,
                                                   bool requireSigningCert, bool optionalDigest)
    : SignaturePropertiesPkcs7(context, nullptr, message, signer, requireSigningCert, optionalDigest) {}

SignaturePropertiesPkcs7::SignaturePropertiesPkcs7(ORVctx *context, MessageDigestCtxList *runDigests,
                                                   SignedData *message, SignerInfo *signer, bool optionalDigest)
    : SignaturePropertiesPkcs7(context, nullptr, message, signer, false, optionalDigest) {
    digests = runDigests;
}

SignaturePropertiesPkcs7::SignaturePropertiesPkcs7(ORVctx *context, SignedData *message,
                                                   const std::uint8_t *parentValue, std::size_t parentLength,
                                                   SignerInfo *signer, bool optionalDigest)
    : SignaturePropertiesPkcs7(context, nullptr, message, signer, false, optionalDigest) {
    if (parentLength) parentSignatureValue.assign(parentValue, parentValue + parentLength);
    // Set after the copy: should assign() throw, the destructor still runs, because the delegated
    // constructor has completed, and with the flag false it leaves signerInfo to the caller.
    isCounterSig = true;
}

SignaturePropertiesPkcs7::~SignaturePropertiesPkcs7() {
    signedAttributes.reset();
    ownDigests.reset();
    if (isCounterSig) delete signerInfo;
    counterSigInfos.clear();
}

ReportStream *SignaturePropertiesPkcs7::report() const { return ctx ? &ctx->report : nullptr; }

int SignaturePropertiesPkcs7::analysisError(const std::string &text, int code) {
    if (ReportStream *r = report()) r->entry(ReportEntryTag::error()) << "Błąd podczas analizy podpisu: " + text;
    return code;
}

int SignaturePropertiesPkcs7::analysisWarning(const std::string &text) {
    if (ReportStream *r = report()) r->entry(ReportEntryTag::warning()) << "Błąd podczas analizy podpisu: " + text;
    return ORV_OK;
}

// With a message context the result is `digests` even when that is null; ownDigests is no fallback
// then, so callers assert the result before using it.
MessageDigestCtxList *SignaturePropertiesPkcs7::digestsInUse() const {
    return m_msgCtx || digests ? digests : ownDigests.get();
}

int SignaturePropertiesPkcs7::getSignatureValue(std::uint8_t *buffer, int *size) {
    VIDID_UNIT_ASSERT_TEXT(size != nullptr, "signatureLen != NULL");
    ASNoctstr &value = signerInfo->signature;
    const std::uint8_t *octets = value.valueData();
    return copySignatureValue(octets, octets ? static_cast<std::size_t>(value.length) : 0, buffer, *size);
}

// The SigInfo stays owned by this object; a negative index converted to unsigned is out of range
// and gives null.
SigInfo *SignaturePropertiesPkcs7::getCounterSigInfo(unsigned index) {
    return index < counterSigInfos.size() ? counterSigInfos[index].get() : nullptr;
}

CertificateSet *SignaturePropertiesPkcs7::getCertificates() {
    return signedData && signedData->certificatesPresent ? &signedData->certificates : nullptr;
}

bool SignaturePropertiesPkcs7::identifySignerByKeyIdentifier(SignedCertificate &certificate) {
    // A serial number with octets means the signer is already known; once a match has filled it in
    // below, further certificates are turned down.
    if (!signerInfo || !signerInfo->useSubjectKeyIdentifier || signerId.serialNumber.length > 0 ||
        !signerInfo->isFor(certificate))
        return false;
    signerId.issuer = certificate.tbsCertificate.issuer;
    signerId.serialNumber.copyFrom(certificate.tbsCertificate.serialNumber);
    return true;
}

SignatureCrtRefs *SignaturePropertiesPkcs7::getCertificateRefs() {
    return certificateRefs.items.empty() ? nullptr : &certificateRefs;
}

bool SignaturePropertiesPkcs7::checkMessageDigest() {
    const std::vector<std::uint8_t> &expected = signedAttributes->messageDigest;
    // Without a message-digest attribute there is nothing to compare, so true does not by itself
    // mean that the content was compared.
    if (expected.empty()) return true;
    MessageDigestCtxList *md = digestsInUse();
    VIDID_UNIT_ASSERT_TEXT(md != nullptr, "md != NULL");
    MessageDigestCtx *running = digestAlgorithms.empty() ? nullptr : md->find(digestAlgorithms.front());
    if (!running) {
        if (ReportStream *r = report())
            r->entry(ReportEntryTag::error()) << "Błąd podczas weryfikacji podpisu: Brak obliczonego skrótu z wiadomości";
        return false;
    }
    std::vector<std::uint8_t> computed = finishedCopy(*running);
    // Vector comparison includes the length, so 20 computed octets do not equal 32 expected ones.
    const bool equal = computed == expected;
    laSecureZero(computed.data(), computed.size());
    return equal;
}

void SignaturePropertiesPkcs7::computeSignedDataDigest(int digest, std::vector<std::uint8_t> &out) {
    if (signerInfo->signedAttrsPresent) {
        int length = 0;
        VIDID_UNIT_ASSERT(digestToOidAndLen(digest, nullptr, &length, nullptr) && length > 0);
        // The digest is taken over the SET OF encoding (RFC 5652 5.4).
        ASNsetList<Attribute> &attributes = signerInfo->signedAttrs;
        // In a SignerInfo the attributes carry the implicit [0] tag (0xA0), while the digest needs
        // the SET OF tag (0x31). The change is made on the borrowed signerInfo itself, so the old
        // tag is put back on both the normal and the throwing path; otherwise a later encoding of
        // the message would be altered.
        const std::uint8_t tag = attributes.tag;
        attributes.tag = TAG_SET;
        try {
            attributes.digest(digest, out);
        } catch (...) {
            attributes.tag = tag;
            throw;
        }
        attributes.tag = tag;
        return;
    }
    MessageDigestCtxList *md = digestsInUse();
    VIDID_UNIT_ASSERT_TEXT(md != nullptr, "md != NULL");
    MessageDigestCtx *running = md->find(digest);
    if (!running) {
        if (ReportStream *r = report())
            r->entry(ReportEntryTag::error()) << "Błąd podczas weryfikacji podpisu: Brak obliczonego skrótu z wiadomości";
        // `out` has no value that signals failure, so a missing digest is thrown here, where
        // checkMessageDigest() returns false.
        throw OrvApiException(EORV_INV_WRK_MODE);
    }
    out = finishedCopy(*running);
}

void SignaturePropertiesPkcs7::computeSignatureTimeStampInput(TimeStampToken *, int digest,
                                                              std::vector<std::uint8_t> &out) {
    VIDID_UNIT_ASSERT(digestToOidAndLen(digest, nullptr, nullptr, nullptr));
    int size = 0;
    // A null buffer asks for the length and the second call fills the buffer: for a 2048-bit RSA
    // signature, size becomes 256 and then 256 octets are copied. Both calls sit inside the
    // assertion macro and depend on it evaluating its argument.
    VIDID_UNIT_ASSERT(getSignatureValue(nullptr, &size) == ORV_OK);
    std::vector<std::uint8_t> value(static_cast<std::size_t>(size));
    VIDID_UNIT_ASSERT(getSignatureValue(value.data(), &size) == ORV_OK);
    out = digestOf(digest, value.data(), value.size());
    laSecureZero(value.data(), value.size());
}
