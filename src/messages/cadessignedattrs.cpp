/*
 * Builds signed attributes one at a time. Each builder fills a local ASN.1 value and passes it to
 * appendAttribute, which wraps it in an Attribute and hands that to placeInSet. The set is touched
 * only in that last step, so a failure while a value is being filled leaves it as it was. Several
 * setters are called inside VIDID_UNIT_ASSERT and do real work there, so the macro has to evaluate
 * its argument in every build.
 */
#include "src/messages/cadessignedattrs.h"

#include <memory>
#include <new>

#include "libasn/asnoids.h"
#include "libcms/cadesattrs.h"
#include "libcms/ess.h"
#include "libutils/src/vidid.h"
#include "src/core/algutils.h"
#include "src/messages/setplacement.h"

namespace {
constexpr const char kVididUnit[] = "src/api/smimectx";

void setOctets(ASNoctstr &target, const std::uint8_t *data, int length) {
    if (target.setValue(data, length) != 1) throw std::bad_alloc();
}

// Serves ESSCertID and ESSCertIDV2 alike, as the members filled here have the same names in both;
// the V2 hash algorithm is set by the caller.
template <class CertId>
void fillCertId(CertId &id, const std::uint8_t *certDigest, int certDigestLength, DistinguishedName &issuer,
                ASNinteger &serial) {
    setOctets(id.certHash, certDigest, certDigestLength);
    GeneralName *name = id.issuerSerial.issuer.AddNew();
    if (!name) throw std::bad_alloc();
    name->directoryName.setName(issuer);
    name->setChosen(&name->directoryName);
    id.issuerSerial.serialNumber.copyFrom(serial);
    // issuerSerial is an optional element, so it has to be marked as present.
    id.issuerSerialPresent = true;
}

}  // namespace

void appendAttribute(ASNsetList<Attribute> &attributes, const ASNobjectId &type, ASNobject &value) {
    // Owned here until it is handed to placeInSet, so a failed addValue frees it.
    auto attribute = std::make_unique<Attribute>();
    attribute->attrType = type;
    if (!attribute->addValue(value)) throw std::bad_alloc();
    placeInSet(attributes, std::move(attribute));
}

void appendSigningCertificate(ASNsetList<Attribute> &attributes, int hashId, const std::uint8_t *certDigest,
                              int certDigestLength, DistinguishedName &issuer, ASNinteger &serial) {
    // The older form has no field for the hash, which implies SHA-1: id 3 takes the V2 branch, ids
    // 1 and 6 the other. `certDigest` must already be made with the matching hash.
    if (hashId >= 2 && hashId <= 5) {
        SigningCertificateV2 value;
        ESSCertIDV2 *id = value.certs.AddNew();
        if (!id) throw std::bad_alloc();
        VIDID_UNIT_ASSERT(id->hashAlgorithm.setDigestAlgorithm(hashId));
        fillCertId(*id, certDigest, certDigestLength, issuer, serial);
        appendAttribute(attributes, oids::id_aa_signingCertificateV2, value);
        return;
    }
    SigningCertificate value;
    ESSCertID *id = value.certs.AddNew();
    if (!id) throw std::bad_alloc();
    fillCertId(*id, certDigest, certDigestLength, issuer, serial);
    appendAttribute(attributes, oids::id_aa_signingCertificate, value);
}

void appendCommitmentType(ASNsetList<Attribute> &attributes, int commitmentType) {
    static const ASNobjectId *const kTypes[] = {
        &oids::id_cti_ets_proofOfOrigin,   &oids::id_cti_ets_proofOfReceipt,  &oids::id_cti_ets_proofOfDelivery,
        &oids::id_cti_ets_proofOfSender,   &oids::id_cti_ets_proofOfApproval, &oids::id_cti_ets_proofOfCreation,
    };
    // Must precede the lookup: the table is indexed by commitmentType - 1, so 1 reads the first
    // entry and 6 the last, while 0 would fall before it.
    VIDID_UNIT_ASSERT(commitmentType >= 1 && commitmentType <= 6);
    CommitmentTypeIndication value;
    value.commitmentTypeId = *kTypes[commitmentType - 1];
    appendAttribute(attributes, oids::id_aa_ets_commitmentType, value);
}

void appendSignaturePolicy(ASNsetList<Attribute> &attributes, const char *policyId, int hashId,
                           const std::uint8_t *hashValue, int hashLength) {
    SignaturePolicyId value;
    VIDID_UNIT_ASSERT(value.sigPolicyId.set(policyId) > 0);
    ASNobjectId hashOid;
    VIDID_UNIT_ASSERT(digestToOidAndLen(hashId, &hashOid, nullptr, nullptr));
    if (!value.sigPolicyHash.hashAlgorithm.set(hashOid, nullptr)) throw std::bad_alloc();
    // The length is taken as given, so the caller has to pass one that fits `hashId`.
    setOctets(value.sigPolicyHash.hashValue, hashValue, hashLength);
    appendAttribute(attributes, oids::id_aa_ets_sigPolicyId, value);
}

void appendContentHints(ASNsetList<Attribute> &attributes, const char *contentType, const char *description) {
    ContentHints value;
    VIDID_UNIT_ASSERT(value.contentType.set(contentType) > 0);
    // A null description leaves both the text and its presence flag untouched.
    if (description) {
        if (!value.contentDescription.setString(description)) throw std::bad_alloc();
        value.contentDescriptionPresent = true;
    }
    appendAttribute(attributes, oids::id_aa_contentHint, value);
}
