// Countersignatures and the long and archive forms on a stored signed
// message: the work of the update finish on the SignedData it writes.

#include <cstring>
#include <memory>
#include <vector>

#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libcms/sgnrinfo.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/engine/networkmanager.h"
#include "src/engine/optionoverride.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/cadessignedattrs.h"
#include "src/messages/countersignatures.h"
#include "src/messages/formacceptance.h"
#include "src/messages/orvapi_messages.h"
#include "src/messages/setplacement.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/smimectx.h"
#include "src/messages/smimectx_signing.h"

namespace {
// Countersigns a stored signed message and raises its signatures to the long or archive form,
// changing the SignedData in place. A countersignature is made by running the signed-message
// operation over an existing signature value and moving the resulting signer info into an unsigned
// attribute. For nested countersignatures the tree is walked recursively: each level hands its
// updated attribute set up to its caller, and the top call puts it into the signer. The context's
// countersignTarget, targetDigest and targetParentValue select what is countersigned and must be
// set beforehand. The forms take a separate path, which verifies each signer before extending its
// signature.
constexpr const char *kVididUnit = "src/api/smimectx";

constexpr int kTimestampServers = 3;
constexpr int kSha1 = 1;
// Countersignatures nest no deeper than this below a signer.
constexpr int kMaxCountersignatureDepth = 64;

// Signed attributes without a content type while the object lives; the
// flag as it was afterwards.
class CountersigningFlag {
public:
    // Saves the flag's earlier value and does not assume false, so nested use leaves the outer
    // setting in force.
    explicit CountersigningFlag(ORVctx *ctx) : ctx_(ctx), earlier_(ctx->counterSigning) { ctx->counterSigning = true; }
    ~CountersigningFlag() { ctx_->counterSigning = earlier_; }
    // A copy would restore the flag a second time, possibly after another holder had set it.
    CountersigningFlag(const CountersigningFlag &) = delete;
    CountersigningFlag &operator=(const CountersigningFlag &) = delete;

private:
    ORVctx *ctx_;
    bool earlier_;
};

// SHA-1 here identifies a signer info for comparison with targetDigest, which holds 20 bytes.
// Callers check the size of the result before they compare, since memcmp over a shorter vector
// would read past its end.
std::vector<std::uint8_t> sha1Of(SignerInfo &signerInfo) {
    std::vector<std::uint8_t> digest;
    signerInfo.digest(kSha1, digest);
    return digest;
}

// The functions below need the signer info behind a record, which the PKCS#7 properties hold. A
// record with other properties, or with no signer info, breaks a precondition and trips the
// assertion.
SignaturePropertiesPkcs7 &pkcs7Of(SigInfo &record) {
    auto *properties = dynamic_cast<SignaturePropertiesPkcs7 *>(record.properties.get());
    VIDID_UNIT_ASSERT_TEXT(properties != nullptr && properties->signerInfo != nullptr, "properties != NULL");
    return *properties;
}

// Copies of the countersignature attributes of `signerInfo` appended to
// `out`: the record's countersignatures that an update replaces whole.
void copyCountersignatures(SignerInfo &signerInfo, ASNsetList<Attribute> &out) {
    // The list counts only when its presence flag is set, so code that fills unsignedAttrs must
    // set the flag as well.
    if (!signerInfo.unsignedAttrsPresent) return;
    for (ListPosition pos = signerInfo.unsignedAttrs.GetHeadPosition(); pos;) {
        Attribute *attribute = signerInfo.unsignedAttrs.GetNext(pos);
        if (!attribute || attribute->attrType != oids::countersignature) continue;
        // The set gets its own copies, so merging a child's update into them leaves the signer's
        // attributes alone until the caller replaces them.
        auto copy = std::make_unique<Attribute>();
        copy->assign(*attribute);
        placeInSet(out, std::move(copy));
    }
}

// The countersignatures of `record` within the unsigned attributes of
// `owner` replaced by `countersignatures`.
void replaceIn(SignerInfo &owner, SignerInfo &record, ASNsetList<Attribute> &countersignatures) {
    // The call inside the assertion does the replacement itself, and its result tells whether
    // `record` was found among the owner's attributes.
    VIDID_UNIT_ASSERT_TEXT(replaceCounterSignaturesOf(record, countersignatures, owner.unsignedAttrs),
                           "counterSignature != NULL");
    owner.unsignedAttrsPresent = true;
}

// The user certificate among the certificates of `signedData`, once.
int addUserCertificate(ORVctx *ctx, SignedData &signedData) {
    // The certificate must be present for a reader to match the new countersignature to its
    // signer.
    if (!ctx->userCertificate) return EORV_CRTNOTFOUND;
    std::vector<std::uint8_t> user;
    if (ctx->userCertificate->encode(user) <= 0) return EORV_MEM;
    for (ListPosition pos = signedData.certificatesPresent ? signedData.certificates.GetHeadPosition() : nullptr;
         pos;) {
        std::vector<std::uint8_t> held;
        SignedCertificate *certificate = signedData.certificates.GetNext(pos);
        // Certificates are compared by their whole encoding. When one run makes three
        // countersignatures with the same certificate, the first call adds it and the other two
        // end here.
        if (certificate && certificate->encode(held) > 0 && held == user) return ORV_OK;
    }
    placeInSet(signedData.certificates, std::make_unique<SignedCertificate>(*ctx->userCertificate));
    // The set is optional in SignedData; a message that came without certificates gets its first
    // one here, so the flag has to follow.
    signedData.certificatesPresent = true;
    return ORV_OK;
}

// The properties of `signerInfo` over the active message state, its
// countersignatures read: 0 or the analysis code.
int countersignaturesOf(SMIMEctx *msgCtx, SignedData &signedData, SignerInfo &signerInfo,
                        std::unique_ptr<SignaturePropertiesPkcs7> &out) {
    out = std::make_unique<SignaturePropertiesPkcs7>(msgCtx->orvCtx, msgCtx, &signedData, &signerInfo, false, false);
    return out->analyzeUnsignedAttributes(true);
}

}  // namespace

// Signs `value` as the content of a small message of its own, reads that message back and appends
// its signer info to `attributes` as a countersignature. The set is only added to, so entries
// already there stay. The attribute goes in before the certificate, so a failure of the latter
// leaves `attributes` already extended.
int SMIMEctx::countersignValue(ORVctx *ctx, SignedData &signedData, const std::uint8_t *value, std::size_t length,
                               ASNsetList<Attribute> &attributes) {
    // Plain CMS output for the signature, option 7 as it was on every way out.
    OptionOverride plainCms(ctx->cfgManager, ORVOPT_RAW_CMS, 1);

    MemFile input;
    // A zero length skips the write and leaves the input empty.
    if (length && input.Write(static_cast<std::int32_t>(length), value) != 0) return EORV_MEM;
    MemFile output;
    {
        // Only the countersignature goes without a content type; a signed
        // timestamp request below keeps it.
        CountersigningFlag countersigning(ctx);
        // Codes up to WORV_GENERIC_WARNING are warnings, and the output is still used; only higher
        // codes end the call.
        if (const int r = orvProtectMessageGF(ctx, nullptr, input, output, MSG_SIGN); r > WORV_GENERIC_WARNING)
            return r;
    }

    ContentInfo<SignedData> made;
    // Writing left the position at the end of the output, so reading has to start again from the
    // beginning.
    output.Seek(0);
    const int read = made.read(output);
    if (read == EASN_MEM) return EORV_MEM;
    // Running out of memory is reported separately above; output that cannot be read, is of
    // another content type or has no content counts as an invalid message.
    if (read <= 0 || made.contentType != oids::id_signedData || !made.contentPresent) return EORV_INV_ORV_MSG;
    // The temporary message was signed once, so the head of its signer list is the
    // countersignature.
    SignerInfo *counterSignature =
        made.content.inner.signerInfos.IsEmpty() ? nullptr : made.content.inner.signerInfos.GetHead();
    VIDID_UNIT_ASSERT_TEXT(counterSignature != nullptr, "counterSignature != NULL");

    // The timestamp covers the new countersignature's own value, and it is added before the signer
    // info is encoded into the attribute.
    if (mode & MSG_ADD_TIME_STAMP) {
        if (!ctx->netManager.checkNetworkEnabled(kTimestampServers, nullptr)) {
            // Two report entries are made: the heading with code 0, then the reason with the code
            // that is returned.
            reportSigningFailure(ctx, "Błąd pobierania znacznika czasu: ", 0);
            return reportSigningFailure(ctx, "brak zdefiniowanych serwerów znakowania czasem.",
                                        EORV_TS_NO_SERVER_DEF);
        }
        if (const int r = addSignatureTimestamp(*counterSignature)) return r;
    }
    appendAttribute(attributes, oids::countersignature, *counterSignature);
    return addUserCertificate(ctx, signedData);
}

// Searches depth-first for the one target. On kNotHere `attributes` is untouched and the caller
// tries the next sibling; on kFound it holds this record's complete new countersignature set; on
// kFailed only `code` matters. For example, if signer S carries A, A carries B and B is the
// target, the call for B returns B's set, the call for A merges it into a copy of A's set, and
// addCountersignature puts that into S.
SMIMEctx::FindResult SMIMEctx::findAndCountersign(SignedData &signedData, SigInfo &record, int &code,
                                                  ASNsetList<Attribute> &attributes, int depth) {
    SignaturePropertiesPkcs7 &properties = pkcs7Of(record);
    SignerInfo &signer = *properties.signerInfo;
    if (properties.nestingLevel == countersignTarget) {
        const std::vector<std::uint8_t> digest = sha1Of(signer);
        // The digest alone could match equal countersignatures under different parents, so the
        // parent's signature value must agree too. The size test comes before memcmp.
        if (properties.parentSignatureValue != targetParentValue || digest.size() != sizeof targetDigest ||
            std::memcmp(digest.data(), targetDigest, sizeof targetDigest) != 0)
            return kNotHere;
        // The record's countersignatures as they are, and the new one.
        copyCountersignatures(signer, attributes);
        code = countersignValue(orvCtx, signedData, signer.signature.valueData(),
                                static_cast<std::size_t>(signer.signature.length), attributes);
        // A warning still counts as found, because the countersignature has been made.
        return code > WORV_GENERIC_WARNING ? kFailed : kFound;
    }
    // The target lies deeper than this record, or nowhere below it.
    if (properties.nestingLevel > countersignTarget) return kNotHere;
    // The limit guards the recursion against endlessly nested input. It is tested after the target
    // match, so with a first call at depth 1 a record at depth 64 can still be the target, but
    // nothing below it is searched.
    if (depth >= kMaxCountersignatureDepth) {
        code = EORV_INV_ORV_MSG;
        return kFailed;
    }
    // Reads this record's countersignatures, which the loop below then walks until a null child
    // ends it.
    if (const int r = properties.analyzeUnsignedAttributes(true)) {
        code = r;
        return kFailed;
    }
    for (unsigned i = 0; SigInfo *child = properties.getCounterSigInfo(i); ++i) {
        // A fresh set for each child, so nothing from one sibling reaches the next.
        ASNsetList<Attribute> childAttributes;
        const FindResult found = findAndCountersign(signedData, *child, code, childAttributes, depth + 1);
        if (found == kFailed) return kFailed;
        if (found == kNotHere) continue;
        // Copied only once the target is found below, which keeps `attributes` untouched on
        // kNotHere. The siblings of the updated child are carried over because the caller replaces
        // the whole set.
        copyCountersignatures(signer, attributes);
        VIDID_UNIT_ASSERT_TEXT(
            replaceCounterSignaturesOf(*pkcs7Of(*child).signerInfo, childAttributes, attributes),
            "counterSignature != NULL");
        return kFound;
    }
    return kNotHere;
}

// Handles the children first, each returning its full new set, and then the record itself. If A
// carries B and C, the result holds B and C with their updates plus one new countersignature over
// A's signature value.
int SMIMEctx::countersignSubtree(SignedData &signedData, SigInfo &record, ASNsetList<Attribute> &attributes,
                                 int depth) {
    SignaturePropertiesPkcs7 &properties = pkcs7Of(record);
    SignerInfo &signer = *properties.signerInfo;
    // Unlike in the search for a single target, the record at the limit is itself refused:
    // starting from 1, depth 63 is the last one countersigned.
    if (depth >= kMaxCountersignatureDepth) return EORV_INV_ORV_MSG;
    if (const int r = properties.analyzeUnsignedAttributes(true)) return r;
    // Every child is countersigned and merged into one copy of the record's
    // countersignatures; the record itself is countersigned once.
    copyCountersignatures(signer, attributes);
    for (unsigned i = 0; SigInfo *child = properties.getCounterSigInfo(i); ++i) {
        ASNsetList<Attribute> childAttributes;
        if (const int r = countersignSubtree(signedData, *child, childAttributes, depth + 1)) return r;
        VIDID_UNIT_ASSERT_TEXT(
            replaceCounterSignaturesOf(*pkcs7Of(*child).signerInfo, childAttributes, attributes),
            "counterSignature != NULL");
    }
    // Only the signature value is signed, so the changes made to the unsigned attributes of the
    // children do not affect what is countersigned here.
    return countersignValue(orvCtx, signedData, signer.signature.valueData(),
                            static_cast<std::size_t>(signer.signature.length), attributes);
}

// Updates the existing countersignatures in place first, then adds one over the signer's own
// signature. The tree is read before anything is added, so the new countersignatures are not
// countersigned in turn.
int SMIMEctx::countersignSignerTree(SignedData &signedData, SignerInfo &signerInfo) {
    std::unique_ptr<SignaturePropertiesPkcs7> properties;
    if (const int r = countersignaturesOf(this, signedData, signerInfo, properties)) return r;
    for (unsigned i = 0; SigInfo *record = properties->getCounterSigInfo(i); ++i) {
        ASNsetList<Attribute> attributes;
        if (const int r = countersignSubtree(signedData, *record, attributes, 1)) return r;
        replaceIn(signerInfo, *pkcs7Of(*record).signerInfo, attributes);
    }
    const int r = countersignValue(orvCtx, signedData, signerInfo.signature.valueData(),
                                   static_cast<std::size_t>(signerInfo.signature.length), signerInfo.unsignedAttrs);
    // The flag follows the list and not `r`, since the attribute may have been appended before a
    // later step failed.
    if (!signerInfo.unsignedAttrs.IsEmpty()) signerInfo.unsignedAttrsPresent = true;
    return r;
}

// countersignTarget 0 countersigns each signer and the countersignatures below it, 1 picks one
// signer by its digest, and another value searches the countersignatures for a record at that
// nesting level. In the last two cases the first match ends the call.
int SMIMEctx::addCountersignature(SignedData *signedData) {
    VIDID_UNIT_ASSERT_TEXT(signedData != nullptr, "dstSgnData != NULL");
    SignedData &message = *signedData;
    if (countersignTarget == 0) {
        for (ListPosition pos = message.signerInfos.GetHeadPosition(); pos;)
            if (const int r = countersignSignerTree(message, *message.signerInfos.GetNext(pos));
                r > WORV_GENERIC_WARNING)
                return r;
        return ORV_OK;
    }
    if (countersignTarget == 1) {
        for (ListPosition pos = message.signerInfos.GetHeadPosition(); pos;) {
            SignerInfo &signer = *message.signerInfos.GetNext(pos);
            const std::vector<std::uint8_t> digest = sha1Of(signer);
            if (digest.size() != sizeof targetDigest || std::memcmp(digest.data(), targetDigest, sizeof targetDigest))
                continue;
            const int r = countersignValue(orvCtx, message, signer.signature.valueData(),
                                           static_cast<std::size_t>(signer.signature.length), signer.unsignedAttrs);
            // The new attribute went straight into the signer's own list, which may have been
            // absent until now.
            if (!signer.unsignedAttrs.IsEmpty()) signer.unsignedAttrsPresent = true;
            return r > WORV_GENERIC_WARNING ? r : ORV_OK;
        }
    } else {
        for (ListPosition pos = message.signerInfos.GetHeadPosition(); pos;) {
            SignerInfo &signer = *message.signerInfos.GetNext(pos);
            std::unique_ptr<SignaturePropertiesPkcs7> properties;
            if (const int r = countersignaturesOf(this, message, signer, properties)) return r;
            for (unsigned i = 0; SigInfo *record = properties->getCounterSigInfo(i); ++i) {
                ASNsetList<Attribute> attributes;
                int code = ORV_OK;
                const FindResult found = findAndCountersign(message, *record, code, attributes, 1);
                if (found == kFailed) return code;
                if (found == kNotHere) continue;
                // `attributes` is the record's complete set, old entries included, so replacing
                // loses none of them.
                replaceIn(signer, *pkcs7Of(*record).signerInfo, attributes);
                return ORV_OK;
            }
        }
    }
    // A countersignature asked for and none made is no success.
    return reportSigningFailure(orvCtx, "Nie znaleziono podpisu do kontrasygnowania", EORV_INV_ORV_MSG);
}

// Runs in two passes. The first verifies each signer and completes the long form where needed; the
// second adds the archive form. With two signers, a refusal of the second therefore ends the call
// before an archive timestamp is requested for the first.
int SMIMEctx::addForms(int formMode) {
    SignedData *signedData = signedMsgReady ? &signedMsg.content.inner : nullptr;
    VIDID_UNIT_ASSERT_TEXT(signedData != nullptr, "dstSgnData != NULL");
    ORVctx *ctx = orvCtx;
    // Kept for the archive timestamps once every signer passed.
    struct Verified {
        // Both objects outlive the first pass because the archive step works on the same
        // properties and verifier.
        std::unique_ptr<SigInfo> info;
        std::unique_ptr<SignatureVerifier> verifier;
    };
    std::vector<Verified> archived;
    try {
        for (ListPosition pos = signedData->signerInfos.GetHeadPosition(); pos;) {
            SignerInfo *signer = signedData->signerInfos.GetNext(pos);
            Verified verified{std::make_unique<SigInfo>(), std::make_unique<SignatureVerifier>(ctx)};
            SigInfo &info = *verified.info;
            info.properties = std::make_unique<SignaturePropertiesPkcs7>(ctx, this, signedData, signer, false, false);
            SignatureProperties *properties = info.properties.get();
            // Set before the verification, so that the data gathered during it can serve the form
            // completion.
            verified.verifier->collectValidationData = true;
            verified.verifier->verifySignatureETSI(&info, properties, nullptr, ctx->verifyTime.get());
            // The verdict is read from `info`, which the verification fills in. A single refused
            // signer ends the whole call.
            if (!verdictAllowsForms(ctx, info)) return reportFormRefusal(ctx, info, ReportEntryTag::error());
            if (formMode != MSG_ADD_LONG && formMode != MSG_ADD_ARCHIVE) continue;
            // Forms are ordered, so a signature that is already long or higher skips the
            // completion but can still be queued for the archive form.
            if (properties->form < SIGF_X_LONG) {
                // Not yet long; a failed completion ends the call.
                if (const int r = verified.verifier->completeLongForm(properties); r > WORV_GENERIC_WARNING)
                    return r;
            }
            if (formMode == MSG_ADD_ARCHIVE) archived.push_back(std::move(verified));
        }
        // Empty unless the archive form was asked for, so the long form ends without entering this
        // loop.
        for (Verified &verified : archived)
            if (const int r = verified.verifier->completeArchiveForm(verified.info->properties.get(), tsaCtx);
                r > WORV_GENERIC_WARNING)
                return r;
    } catch (const OrvApiException &e) {
        // Callers expect a result code, so an engine exception from either pass is turned into its
        // code here; other exception types pass through.
        return e.code;
    }
    return ORV_OK;
}
