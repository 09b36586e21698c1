// The long and archive forms of a CMS signature: archive-timestamp inputs,
// complete references, certificate and revocation values, archive
// timestamps, and the stored timestamp lists. Every change is made to the
// SignerInfo or SignedData in memory; what was received keeps its order and
// octets (earlier archive timestamps cover them), only what is added here is
// placed.

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "libasn/asnoids.h"
#include "libcms/cadesattrs.h"
#include "libcms/cadesrefs.h"
#include "libcms/sgndata.h"
#include "libcms/sgnrinfo.h"
#include "libcms/tspresp.h"
#include "libutils/src/vidid.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/revocationvalues.h"
#include "src/engine/siginfo.h"
#include "src/messages/archiveinputs.h"
#include "src/messages/cadessignedattrs.h"
#include "src/messages/setplacement.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/timestamporder.h"
#include "src/messages/timestamptokenlist.h"
#include "src/misc/messagedigests.h"

namespace {
// Raises a signature held in memory to a longer form by adding unsigned attributes to its
// SignerInfo. References give SIGF_C, validation values SIGF_X_LONG and an archive timestamp
// SIGF_A; the archive step belongs last, since its timestamp is to cover what the others added.
// Each of these steps sets the form at its end, so an exception on the way leaves the form as it
// was. Errors leave as exceptions or failed assertions, not as return codes. The same archive
// input computation serves new timestamps and those found during analysis.
constexpr const char kVididUnit[] = "src/api/signaturepropertiespkcs7";

constexpr int kArchiveDigestMethodOption = 33;  // ORVOPT_CADES_ARCHIVE_DIGEST_METHOD

// The profile's digest algorithm of the forms.
int formsDigest(ORVctx *ctx) { return ctx->cfgManager.getHashAlgo(false, true, false); }

// `out` := the OtherHash of the digest `algorithm` of `object`'s DER: the
// sha1Hash alternative for SHA-1, otherwise otherHash naming the algorithm.
void setOtherHash(OtherHash &out, ASNobject &object, int algorithm) {
    // The alternative is chosen only after its value is filled. Index 0 is the plain SHA-1 hash
    // and index 1 the hash with a named algorithm, the same numbering that takeHash() reads back.
    std::vector<std::uint8_t> digest;
    object.digest(algorithm, digest);
    if (algorithm == 1) {
        if (out.sha1Hash.setValue(digest.data(), static_cast<int>(digest.size())) != 1) throw std::bad_alloc();
        out.chooseByIndex(0);
        return;
    }
    VIDID_UNIT_ASSERT(out.otherHash.hashAlgorithm.setDigestAlgorithm(algorithm));
    if (out.otherHash.hashValue.setValue(digest.data(), static_cast<int>(digest.size())) != 1)
        throw std::bad_alloc();
    out.chooseByIndex(1);
}

// The new element stays in the list, and the caller only fills it in through the returned pointer.
// A null result becomes std::bad_alloc, so callers need no check.
template <class T>
T *addNew(ASNsequenceList<T> &list) {
    T *item = list.AddNew();
    if (!item) throw std::bad_alloc();
    return item;
}

// Turns the status code of assign() into an exception, which lets the builders below run without
// checks after each copy.
void copyInto(ASNobject &target, ASNobject &source) {
    if (target.assign(source, 0) != 1) throw std::bad_alloc();
}

// Identifies the CRL by hash, issuer and thisUpdate. The presence flag matters:
// takeRevocationRefs() copies issuer and time only when it is set.
void addCrlReference(CrlOcspRef &ref, SignedCertRevList &crl, int algorithm) {
    CrlValidatedID *id = addNew(ref.crlids.inner.crls);
    setOtherHash(id->crlHash, crl, algorithm);
    copyInto(id->crlIdentifier.crlissuer, crl.tbsCertList.issuer);
    copyInto(id->crlIdentifier.crlIssuedTime, crl.tbsCertList.thisUpdate);
    id->crlIdentifierPresent = true;
}

// Identifies the response by responder, producedAt and hash. The hash is optional in this
// structure, hence its own presence flag.
void addOcspReference(CrlOcspRef &ref, BasicOCSPResponse &response, int algorithm) {
    OcspResponsesID *id = addNew(ref.ocspids.inner.ocspResponses);
    id->ocspIdentifier.ocspResponderID.assign(response.tbsResponseData.responderID);
    copyInto(id->ocspIdentifier.producedAt, response.tbsResponseData.producedAt);
    setOtherHash(id->ocspRepHash, response, algorithm);
    id->ocspRepHashPresent = true;
}

// The archive kind matches both attribute versions. A kind other than the two handled here matches
// nothing.
bool isTimeStampAttributeOf(const Attribute &attribute, int kind) {
    if (kind == SIGTS_SIGNATURE) return attribute.attrType == oids::id_aa_timeStampToken;
    if (kind == SIGTS_ARCHIVE)
        return attribute.attrType == oids::id_aa_ets_archiveTimestamp ||
               attribute.attrType == oids::id_aa_ets_archiveTimestampV2;
    return false;
}

}  // namespace

void SignaturePropertiesPkcs7::computeArchiveTimeStampInputs(TimeStampToken *reference, int digest,
                                                             std::vector<std::vector<std::uint8_t>> &out) {
    // Needs a message context, and analyze() must have run before, since it sets
    // mdWithECIFromSmimeCtx from that context.
    VIDID_UNIT_ASSERT_TEXT(m_msgCtx != nullptr, "m_msgCtx != NULL");
    VIDID_UNIT_ASSERT_TEXT(mdWithECIFromSmimeCtx != nullptr, "mdWithECIFromSmimeCtx != NULL");
    // The digest must have been run while the message was processed; it is not computed
    // afterwards. An algorithm without a running context ends in EORV_INV_WRK_MODE.
    const MessageDigestCtx *running = mdWithECIFromSmimeCtx->find(digest);
    if (!running) {
        if (ReportStream *r = report())
            r->entry(ReportEntryTag::error()) << "Błąd podczas weryfikacji podpisu: Brak obliczonego skrótu z wiadomości";
        throw OrvApiException(EORV_INV_WRK_MODE);
    }
    // A null reference stands for a timestamp still to be made; otherwise the inputs are computed
    // for the given stored token.
    computeArchiveInputs(*running, *signedData, *signerInfo, reference ? &reference->info : nullptr,
                         ctx->cfgManager.getIntOption(kArchiveDigestMethodOption), out);
}

void SignaturePropertiesPkcs7::addArchiveForm(ORVctx *servingCtx) {
    const int algorithm = formsDigest(ctx);
    std::vector<std::vector<std::uint8_t>> inputs;
    computeArchiveTimeStampInputs(nullptr, algorithm, inputs);
    // A new timestamp uses the first input. The list may hold several, which matter when a stored
    // token is checked against its candidates.
    const std::vector<std::uint8_t> &imprint = inputs.front();

    TimeStampResponses responses;
    if (const int rc = requestTimeStampToken(ctx, servingCtx, imprint.data(), static_cast<int>(imprint.size()),
                                             algorithm, &responses))
        throw OrvApiException(rc);
    // Exactly one response is expected, and it must carry a token; none, several, or one without a
    // token all fail.
    TimeStampResponse *response = responses.GetCount() == 1 ? responses.GetHead() : nullptr;
    if (!response || !response->timeStampTokenPresent) {
        if (ReportStream *r = report())
            r->entry(ReportEntryTag::error())
                << "Błąd podczas tworzenia postaci archiwalnej: " << orvErrorText(ctx, EORV_TS_ALL_SERVERS_FAIL);
        // The report shows the text for EORV_TS_ALL_SERVERS_FAIL, while the caller receives
        // EORV_ADD_ARCHIVE_ERROR.
        throw OrvApiException(EORV_ADD_ARCHIVE_ERROR);
    }
    // New archive timestamps are written as the V2 attribute, although both versions are accepted
    // when reading.
    appendAttribute(signerInfo->unsignedAttrs, oids::id_aa_ets_archiveTimestampV2, response->timeStampToken);
    signerInfo->unsignedAttrsPresent = true;
    form = SIGF_A;
}

void SignaturePropertiesPkcs7::addValidationRefs(ItemsToArchive &items) {
    const int algorithm = formsDigest(ctx);
    VIDID_UNIT_ASSERT(digestToOidAndLen(algorithm, nullptr, nullptr, nullptr));

    // Both lists are built locally first, so an exception while hashing or copying leaves the
    // SignerInfo unchanged.
    ASNsequenceList<OtherCertID> certificateRefs;
    auto referenceCertificate = [&](SignedCertificate &certificate) {
        setOtherHash(addNew(certificateRefs)->otherCertHash, certificate, algorithm);
    };
    forEachCertificate(items.values, referenceCertificate);
    // The values of the timestamps follow those of the signature, the same order in which
    // addValidationValues() stores them.
    forEachCertificate(items.timestampValues, referenceCertificate);

    // Each reference carries both lists, the one that does not apply empty.
    ASNsequenceList<CrlOcspRef> revocationRefs;
    // Makes one reference per value: two CRLs and one OCSP response give three CrlOcspRef entries.
    // A value holding both kinds would be referenced by its CRL alone.
    auto referenceValue = [&](CrlOrOcspValue &value) {
        CrlOcspRef *ref = addNew(revocationRefs);
        ref->crlidsPresent = true;
        ref->ocspidsPresent = true;
        if (value.m_crl)
            addCrlReference(*ref, *value.m_crl, algorithm);
        else if (value.m_ocsp)
            addOcspReference(*ref, *value.m_ocsp, algorithm);
    };
    forEachRevocationValue(items.values, referenceValue);
    forEachRevocationValue(items.timestampValues, referenceValue);

    appendAttribute(signerInfo->unsignedAttrs, oids::id_aa_ets_certificateRefs, certificateRefs);
    appendAttribute(signerInfo->unsignedAttrs, oids::id_aa_ets_revocationRefs, revocationRefs);
    signerInfo->unsignedAttrsPresent = true;
    form = SIGF_C;
}

void SignaturePropertiesPkcs7::addValidationValues(ItemsToArchive &items) {
    ASNsequenceList<SignedCertificate> certValues;
    auto takeCertificate = [&](SignedCertificate &certificate) {
        auto copy = std::make_unique<SignedCertificate>(certificate);
        certValues.AddTail(copy.get());
        // Ownership is given up only after AddTail() has returned, so the copy is still freed if
        // that call throws.
        copy.release();
    };
    forEachCertificate(items.values, takeCertificate);
    forEachCertificate(items.timestampValues, takeCertificate);

    // One structure takes all values, sorted into a CRL list and an OCSP list, and each presence
    // flag is set only when its list gets an entry.
    RevocationValues revocationValues;
    auto takeValue = [&](CrlOrOcspValue &value) {
        if (value.m_crl) {
            copyInto(*addNew(revocationValues.crlVals.inner), *value.m_crl);
            revocationValues.crlValsPresent = true;
        } else if (value.m_ocsp) {
            addNew(revocationValues.ocspVals.inner)->assign(*value.m_ocsp);
            revocationValues.ocspValsPresent = true;
        }
    };
    forEachRevocationValue(items.values, takeValue);
    forEachRevocationValue(items.timestampValues, takeValue);

    appendAttribute(signerInfo->unsignedAttrs, oids::id_aa_ets_certValues, certValues);
    appendAttribute(signerInfo->unsignedAttrs, oids::id_aa_ets_revocationValues, revocationValues);
    signerInfo->unsignedAttrsPresent = true;

    VIDID_UNIT_ASSERT_TEXT(items.userCertificate != nullptr, "itemsToArchive->userCertificate != NULL");
    // The signer's own certificate goes into the certificate set of the SignedData, not into
    // certValues, and only if an equal one is not there yet.
    CertificateSet &certificates = signedData->certificates;
    bool held = false;
    if (signedData->certificatesPresent)
        for (ListPosition pos = certificates.GetHeadPosition(); pos && !held;)
            held = *certificates.GetNext(pos) == *items.userCertificate;
    if (!held) {
        // A set written as received goes on in its received order.
        if (signedData->certificatesPresent && signedData->setMemberAsReceived(false)) certificates.asRead = true;
        placeInSet(certificates, std::make_unique<SignedCertificate>(*items.userCertificate));
        signedData->certificatesPresent = true;
    }
    form = SIGF_X_LONG;
}

// Changes only the list of tokens in memory; the attribute in the SignerInfo is not written here.
void SignaturePropertiesPkcs7::addSignatureTimeStamp(std::shared_ptr<TimeStampToken> token) {
    addTimeStampToList(signatureTimeStamps, std::move(token));
}

void SignaturePropertiesPkcs7::addArchiveTimeStamp(std::shared_ptr<TimeStampToken> token) {
    addTimeStampToList(archiveTimeStamps, std::move(token));
}

// Finds the attribute whose token matches the given one and puts the updated token in its place.
// If none matches, it returns without any change or error.
void SignaturePropertiesPkcs7::replaceTimeStampToken(TimeStampToken *token, int kind) {
    VIDID_UNIT_ASSERT(token != nullptr);
    ASNsetList<Attribute> &attributes = signerInfo->unsignedAttrs;
    for (ListPosition pos = attributes.GetHeadPosition(); pos;) {
        // GetNext() moves pos on, so the position of the current attribute is kept for the
        // replacement.
        const ListPosition at = pos;
        Attribute *attribute = attributes.GetNext(pos);
        if (!isTimeStampAttributeOf(*attribute, kind)) continue;
        VIDID_UNIT_ASSERT(attribute->attrValues.GetCount() == 1);
        TimeStampToken stored;
        VIDID_UNIT_ASSERT(readTimeStampToken(*attribute->attrValues.GetHead(), stored) == 1);
        if (!sameTimeStampToken(stored.info, token->info)) continue;
        // The updated token takes the old one's place.
        auto updated = std::make_unique<Attribute>();
        // The type is carried over, so an archive timestamp of the older version stays one.
        updated->attrType = attribute->attrType;
        if (!updated->addValue(token->token)) throw std::bad_alloc();
        replaceInSet(attributes, at, std::move(updated));
        return;
    }
}
