// analyzeUnsignedAttributes(): timestamps, CAdES references and values,
// archive timestamps and countersignatures of a SignerInfo.

#include <string>

#include "labasic/lasecure.h"
#include "libasn/asnoids.h"
#include "libcms/cadesrefs.h"
#include "libcms/sgndata.h"
#include "libcms/sgnrinfo.h"
#include "libutils/src/vidid.h"
#include "src/base/orvresultcodes.h"
#include "src/core/algutils.h"
#include "src/engine/revocationvalues.h"
#include "src/engine/siginfo.h"
#include "src/messages/signaturepropertiespkcs7.h"

namespace {
// Reads the unsigned attributes of a SignerInfo into the lists of the properties object and raises
// the form accordingly. One pass collects timestamps and countersignatures as they come, while
// references and validation values are decoded into locals. After the pass those locals are
// checked against each other and copied into the members, and the form climbs from timestamp to
// archive. Errors come in two grades: returning the result of analysisError() ends the analysis,
// while calling it without a return only reports and goes on. Entries stored before a fatal error
// stay in the lists.
constexpr const char kVididUnit[] = "src/api/signaturepropertiespkcs7";

// The attributes whose second occurrence is fatal, and their texts.
enum ValueKind { kCertRefs, kRevRefs, kCertValues, kRevValues, kValueKinds };

// Indexed by ValueKind, so the texts must stay in the order of the enumerators.
const char *const kValueTexts[kValueKinds] = {
    "Błędny format atrybutu 'id-aa-ets-certificateRefs'",
    "Błędny format atrybutu 'id-aa-ets-revocationRefs'",
    "Błędny format atrybutu 'id-aa-ets-certValues'",
    "Błędny format atrybutu 'id-aa-ets-revocationValues'",
};

const char kSignatureTimeStampText[] = "Błędny format atrybutu 'id-aa-signatureTimeStampToken'";
const char kArchiveTimeStampText[] = "Błędny format atrybutu 'id-aa-ets-archiveTimestamp'";
const char kCounterSignatureText[] = "Błędny format atrybutu 'id-countersignature'";

// The hash of a reference: code 1 for a plain SHA-1 hash, else the code of
// its algorithm; false for an algorithm the engine does not know.
bool takeHash(OtherHash &hash, int &algorithm, std::vector<std::uint8_t> &digest) {
    // Starts with the SHA-1 alternative and switches to the other one only when index 1 is chosen.
    ASNoctstr *value = &hash.sha1Hash;
    if (hash.chosenIndex() == 1) {
        int code = 0;
        // Accepts the same codes as engineDigest(): 1 to 8 and 10 to 13. On failure neither output
        // has been written.
        if (!oidToDigestAndLen(hash.otherHash.hashAlgorithm.algorithm, nullptr, &code, nullptr) || code < 1 ||
            code > 13 || code == 9)
            return false;
        algorithm = code;
        value = &hash.otherHash.hashValue;
    } else {
        algorithm = 1;
    }
    const std::uint8_t *octets = value->valueData();
    // Octets that are not held give a null pointer; the length is then taken as 0, so the digest
    // becomes empty instead of reading from null.
    digest.assign(octets, octets + (octets ? value->length : 0));
    return true;
}

std::vector<std::uint8_t> octetsOf(ASNoctstr &value) {
    const std::uint8_t *octets = value.valueData();
    return std::vector<std::uint8_t>(octets, octets + (octets ? value.length : 0));
}

}  // namespace

void SignedAttributesPkcs7::copyAttributes(ASNsetList<Attribute> &source) {
    // Clearing first makes a repeated call replace the list instead of doubling it.
    attributes.Clear();
    for (ListPosition pos = source.GetHeadPosition(); pos;) {
        Attribute *attribute = source.GetNext(pos);
        if (!attribute) continue;
        // Each entry gets an Attribute object of its own, whose ownership passes to the list, so
        // getAttribute() works on this list and not on the SignerInfo's.
        auto copy = std::make_unique<Attribute>();
        copy->assign(*attribute);
        attributes.AddTail(copy.release());
    }
}

// Adds one shared copy per certificate in the received order and skips null entries. An empty list
// adds nothing, which the caller notices by testing the items.
int SignaturePropertiesPkcs7::takeCertificateValues(ASNsequenceList<SignedCertificate> &certValues) {
    for (ListPosition pos = certValues.GetHeadPosition(); pos;)
        if (SignedCertificate *certificate = certValues.GetNext(pos))
            validationValues.items.push_back(std::make_shared<SignedCertificate>(*certificate));
    return ORV_OK;
}

// Puts both kinds into one list, CRLs before OCSP responses. Each entry has exactly one of m_crl
// and m_ocsp set, and code using the list tells them apart by that.
int SignaturePropertiesPkcs7::takeRevocationValues(RevocationValues &values) {
    if (values.crlValsPresent)
        for (ListPosition pos = values.crlVals.inner.GetHeadPosition(); pos;)
            if (SignedCertRevList *crl = values.crlVals.inner.GetNext(pos)) {
                auto value = std::make_shared<CrlOrOcspValue>();
                value->m_crl = std::make_shared<SignedCertRevList>(*crl);
                revocationValues.push_back(std::move(value));
            }
    if (values.ocspValsPresent)
        for (ListPosition pos = values.ocspVals.inner.GetHeadPosition(); pos;)
            if (BasicOCSPResponse *response = values.ocspVals.inner.GetNext(pos)) {
                auto value = std::make_shared<CrlOrOcspValue>();
                value->m_ocsp = std::make_shared<BasicOCSPResponse>();
                value->m_ocsp->assign(*response);
                revocationValues.push_back(std::move(value));
            }
    return ORV_OK;
}

int SignaturePropertiesPkcs7::addCounterSignature(ASNany &value) {
    auto counterSigner = std::make_unique<SignerInfo>();
    if (counterSigner->decodeFromAny(value) != 1) {
        // A countersignature that does not decode is reported, but ORV_OK lets the caller's loop
        // go on with the other attributes.
        analysisError(kCounterSignatureText, EORV_INV_ORV_MSG);
        return ORV_OK;
    }
    int size = 0;
    // The first call passes no buffer and asks for the size; the second fills a buffer of that
    // size.
    VIDID_UNIT_ASSERT(getSignatureValue(nullptr, &size) == ORV_OK);
    std::vector<std::uint8_t> parentValue(static_cast<std::size_t>(size));
    VIDID_UNIT_ASSERT(getSignatureValue(parentValue.data(), &size) == ORV_OK);

    auto info = std::make_unique<SigInfo>();
    // The plain pointer is kept because release() below hands the SignerInfo to the new properties
    // object; it is used only while that object exists.
    SignerInfo *signer = counterSigner.get();
    auto properties = std::make_unique<SignaturePropertiesPkcs7>(ctx, signedData, parentValue.data(),
                                                                 parentValue.size(), counterSigner.release(), false);
    // The buffer is wiped and then goes out of scope, so the properties object must not depend on
    // the pointer it was given.
    laSecureZero(parentValue.data(), parentValue.size());
    // The signed attributes are copied here because analyze() is not called for the
    // countersignature in this method; without the copy they could not be listed yet.
    if (signer->signedAttrsPresent) {
        properties->signedAttributes->signedAttributesPresent = true;
        properties->signedAttributes->copyAttributes(signer->signedAttrs);
    }
    // One deeper than the parent: a countersignature of a signature at level 0 gets level 1.
    properties->nestingLevel = nestingLevel + 1;
    info->properties = std::move(properties);
    counterSigInfos.push_back(std::move(info));
    return ORV_OK;
}

// With countersigsOnly set, only countersignatures are collected and the form is left alone. The
// full run expects the form already set by analyze() and only overwrites it when it finds
// something higher.
int SignaturePropertiesPkcs7::analyzeUnsignedAttributes(bool countersigsOnly) {
    SignerInfo &si = *signerInfo;
    bool signatureTimeStamp = false;
    bool archiveTimeStamp = false;
    // seen counts occurrences and decoded marks successful decoding; the two differ for an
    // attribute that is present but malformed.
    int seen[kValueKinds] = {};
    bool decoded[kValueKinds] = {};
    ASNsequenceList<OtherCertID> certRefs;
    ASNsequenceList<CrlOcspRef> revRefs;
    ASNsequenceList<SignedCertificate> certValues;
    RevocationValues revValues;

    // Without unsigned attributes the start position is null, so the loop is skipped and the form
    // stays as it was.
    for (ListPosition pos = si.unsignedAttrsPresent ? si.unsignedAttrs.GetHeadPosition() : nullptr; pos;) {
        Attribute *attribute = si.unsignedAttrs.GetNext(pos);
        if (!attribute) continue;
        const ASNobjectId &type = attribute->attrType;
        // Null for an attribute with no value or with several; each type handled below treats that
        // as fatal.
        ASNany *value = attribute->attrValues.GetCount() == 1 ? attribute->attrValues.GetHead() : nullptr;

        // Tested before countersigsOnly, since countersignatures are wanted in both modes.
        if (type == oids::countersignature) {
            if (!value) return analysisError(kCounterSignatureText, EORV_INV_ORV_MSG);
            if (const int r = addCounterSignature(*value)) return r;
            continue;
        }
        if (countersigsOnly) continue;

        if (type == oids::id_aa_timeStampToken) {
            if (!value) return analysisError(kSignatureTimeStampText, EORV_INV_ORV_MSG);
            auto token = std::make_shared<TimeStampToken>();
            // Three outcomes: 0 is reported and the attribute skipped, a negative result ends the
            // analysis, and any other result keeps the token.
            const int read = readTimeStampToken(*value, *token);
            if (read == 0) {
                analysisError("Błędny format ASN.1 atrybutu 'id-aa-signatureTimeStampToken'", EORV_INV_ORV_MSG);
                continue;
            }
            if (read < 0) return analysisError(kSignatureTimeStampText, EORV_INV_ORV_MSG);
            signatureTimeStamps.push_back(std::move(token));
            signatureTimeStamp = true;
            continue;
        }
        if (type == oids::id_aa_ets_archiveTimestamp || type == oids::id_aa_ets_archiveTimestampV2) {
            if (!value) return analysisError(kArchiveTimeStampText, EORV_INV_ORV_MSG);
            auto token = std::make_shared<TimeStampToken>();
            const int read = readTimeStampToken(*value, *token);
            if (read == 0) {
                analysisError(kArchiveTimeStampText, EORV_INV_ORV_MSG);
                continue;
            }
            if (read < 0) return analysisError(kArchiveTimeStampText, EORV_INV_ORV_MSG);
            std::vector<std::vector<std::uint8_t>> candidates;
            // The inputs are computed for the token's own imprint algorithm and kept as
            // candidates. This needs the message context and a running digest of that algorithm,
            // and otherwise ends in a failed assertion or an exception instead of a return code.
            computeArchiveTimeStampInputs(token.get(), token->imprintAlgorithm, candidates);
            token->imprintCandidates = std::move(candidates);
            archiveTimeStamps.push_back(std::move(token));
            // The flag only records the find; the form is set after the loop, so the order of the
            // attributes does not influence it.
            archiveTimeStamp = true;
            continue;
        }

        // The four remaining types share the code below: kind selects text and counters, target
        // the local structure to decode into.
        int kind = kValueKinds;
        ASNobject *target = nullptr;
        if (type == oids::id_aa_ets_certificateRefs) kind = kCertRefs, target = &certRefs;
        else if (type == oids::id_aa_ets_revocationRefs) kind = kRevRefs, target = &revRefs;
        else if (type == oids::id_aa_ets_certValues) kind = kCertValues, target = &certValues;
        else if (type == oids::id_aa_ets_revocationValues) kind = kRevValues, target = &revValues;
        if (!target) continue;  // escTimeStamp and every other type
        // The count rises before decoding, so a second certValues attribute is fatal even when the
        // first one was malformed.
        if (++seen[kind] > 1 || !value) return analysisError(kValueTexts[kind], EORV_INV_ORV_MSG);
        // A decoding failure is only reported. The kind then counts as missing below, so a
        // malformed revocationRefs beside good certificateRefs is also reported as an absent
        // partner.
        if (target->decodeFromAny(*value) == 1) decoded[kind] = true;
        else analysisError(kValueTexts[kind], EORV_INV_ORV_MSG);
    }

    if (countersigsOnly) return ORV_OK;
    // The form is raised from low to high, and the last match wins. A signature timestamp, both
    // references and an archive timestamp take it through SIGF_T and SIGF_C to SIGF_A. Lower steps
    // are not required: an archive timestamp alone gives SIGF_A too.
    if (signatureTimeStamp) form = SIGF_T;

    // References count only as a pair, and two decoded but empty lists do not suffice: either one
    // being empty is fatal.
    if (decoded[kCertRefs] && decoded[kRevRefs]) {
        if (certRefs.IsEmpty() || revRefs.IsEmpty())
            return analysisError("Lista referencji w atrybutach 'id-aa-ets-revocationRefs' lub "
                                 "'id-aa-ets-certificateRefs' jest pusta",
                                 EORV_INV_ORV_MSG);
        if (const int r = takeCertificateRefs(certRefs)) return r;
        if (const int r = takeRevocationRefs(revRefs)) return r;
        form = SIGF_C;
    } else if (decoded[kCertRefs]) {
        analysisError("Obecny atrybut 'id-aa-ets-certificateRefs', a brak atrybutu 'id-aa-ets-revocationRefs'",
                      EORV_INV_ORV_MSG);
    } else if (decoded[kRevRefs]) {
        analysisError("Obecny atrybut 'id-aa-ets-revocationRefs', a brak atrybutu 'id-aa-ets-certificateRefs'",
                      EORV_INV_ORV_MSG);
    }

    // Values are treated more leniently than references: a missing partner gives only a warning,
    // and the half that is there is still taken.
    if (decoded[kCertValues]) {
        if (!decoded[kRevValues])
            analysisWarning("Obecny atrybut 'id-aa-ets-certValues', a brak atrybutu 'id-aa-ets-revocationValues'");
        takeCertificateValues(certValues);
        // The stored items are tested, not the presence of the attribute. An empty certValues does
        // not raise the form, but one CRL beside it does through the second test.
        if (!validationValues.items.empty()) form = SIGF_X_LONG;
        if (decoded[kRevValues]) {
            takeRevocationValues(revValues);
            if (!revocationValues.empty()) form = SIGF_X_LONG;
        }
    } else if (decoded[kRevValues]) {
        analysisWarning("Obecny atrybut 'id-aa-ets-revocationValues', a brak atrybutu 'id-aa-ets-certValues'");
        takeRevocationValues(revValues);
        if (!revocationValues.empty()) form = SIGF_X_LONG;
    }

    // Comes last so that an archive timestamp overrides every form set above.
    if (archiveTimeStamp) form = SIGF_A;
    return ORV_OK;
}

// Converts the references in their received order. The first bad one ends the conversion with an
// error, and those already converted stay in certificateRefs.
int SignaturePropertiesPkcs7::takeCertificateRefs(ASNsequenceList<OtherCertID> &refs) {
    const char *const badReference = "Błędny format referencji w atrybucie 'id-aa-ets-certificateRefs'";
    for (ListPosition pos = refs.GetHeadPosition(); pos;) {
        OtherCertID *id = refs.GetNext(pos);
        if (!id) continue;
        auto ref = std::make_unique<SignatureCrtRef>();
        // issuerSerial is optional, but when present it must name exactly one directory name
        // (index 4), the same rule issuerFromIssuerSerial() applies to the signer.
        if (id->issuerSerialPresent) {
            ASNsequenceList<GeneralName> &names = id->issuerSerial.issuer;
            GeneralName *name = names.GetCount() == 1 ? names.GetHead() : nullptr;
            if (!name || name->chosenIndex() != 4) return analysisError(badReference, EORV_INV_ORV_MSG);
            if (ref->issuer.assign(name->directoryName.inner.rdnSequence, 0) != 1 ||
                ref->serial.assign(id->issuerSerial.serialNumber, 0) != 1)
                return EORV_MEM;
            ref->issuerSerialPresent = true;
        }
        // A reference is useless without a known hash algorithm, as the certificate could not be
        // matched, so this is fatal.
        if (!takeHash(id->otherCertHash, ref->digestAlgorithm, ref->digest))
            return analysisError("Nieznany algorytm skrótu w atrybucie 'id-aa-ets-certificateRefs'",
                                 EORV_INV_ORV_MSG);
        certificateRefs.items.push_back(std::move(ref));
    }
    return ORV_OK;
}

// Flattens the structure: a CrlOcspRef with two CRL identifiers and one OCSP identifier gives
// three entries, CRLs first. Which pointer of an entry is set tells its kind.
int SignaturePropertiesPkcs7::takeRevocationRefs(ASNsequenceList<CrlOcspRef> &refs) {
    const char *const unknownDigest = "Nieznany algorytm skrótu w atrybucie 'id-aa-ets-revocationRefs'";
    for (ListPosition pos = refs.GetHeadPosition(); pos;) {
        CrlOcspRef *ref = refs.GetNext(pos);
        if (!ref) continue;
        if (ref->crlidsPresent)
            for (ListPosition c = ref->crlids.inner.crls.GetHeadPosition(); c;) {
                CrlValidatedID *id = ref->crlids.inner.crls.GetNext(c);
                if (!id) continue;
                auto crl = std::make_unique<CrlRef>();
                // The hash is mandatory in a CRL reference, unlike in an OCSP reference below.
                if (!takeHash(id->crlHash, crl->digestAlgorithm, crl->digest))
                    return analysisError(unknownDigest, EORV_INV_ORV_MSG);
                // Without an identifier the reference rests on the hash alone, and crlIdPresent is
                // not set.
                if (id->crlIdentifierPresent) {
                    if (crl->issuer.assign(id->crlIdentifier.crlissuer, 0) != 1) return EORV_MEM;
                    crl->issueTime = id->crlIdentifier.crlIssuedTime;
                    crl->crlIdPresent = true;
                }
                auto entry = std::make_unique<SignatureCrlOrOcspRef>();
                entry->crl = std::move(crl);
                revocationRefs.items.push_back(std::move(entry));
            }
        if (ref->ocspidsPresent)
            for (ListPosition o = ref->ocspids.inner.ocspResponses.GetHeadPosition(); o;) {
                OcspResponsesID *id = ref->ocspids.inner.ocspResponses.GetNext(o);
                if (!id) continue;
                auto ocsp = std::make_unique<OcspRef>();
                ResponderID &responder = id->ocspIdentifier.ocspResponderID;
                // ResponderID is a choice of two: index 0 is the responder's name and index 1 the
                // hash of its key. Any other index fails the assertion.
                if (responder.chosenIndex() == 0) {
                    if (ocsp->responderName.assign(responder.byName.inner, 0) != 1) return EORV_MEM;
                    ocsp->responderNamePresent = true;
                } else {
                    VIDID_UNIT_ASSERT(responder.chosenIndex() == 1);
                    ocsp->responderKeyHash = octetsOf(responder.byKey.inner);
                    ocsp->responderKeyHashPresent = true;
                }
                ocsp->producedAt.copyValue(id->ocspIdentifier.producedAt);
                // The response hash may be absent. digestPresent is then not set, and the
                // reference consists of the responder and producedAt.
                if (id->ocspRepHashPresent) {
                    if (!takeHash(id->ocspRepHash, ocsp->digestAlgorithm, ocsp->digest))
                        return analysisError(unknownDigest, EORV_INV_ORV_MSG);
                    ocsp->digestPresent = true;
                }
                auto entry = std::make_unique<SignatureCrlOrOcspRef>();
                entry->ocsp = std::move(ocsp);
                revocationRefs.items.push_back(std::move(entry));
            }
    }
    return ORV_OK;
}
