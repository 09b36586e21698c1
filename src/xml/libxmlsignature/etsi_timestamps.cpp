// XAdES signature and archive timestamps: what each covers, the digest of
// the covered elements, and writing the timestamp elements (1.3.2 and 1.1.1).

#include <libxml/tree.h>

#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "libcms/tspresp.h"
#include "libutils/src/vidid.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvexception.h"
#include "src/base/orvresultcodes.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/orvctx.h"
#include "src/messages/timestamptokenlist.h"
#include "src/misc/messagedigests.h"
#include "src/xml/libxmlsignature/etsi.h"
#include "src/xml/libxmlsignature/xmlb64transform.h"
#include "src/xml/libxmlsignature/xmlc14transform.h"
#include "src/xml/libxmlsignature/xmlctx.h"
#include "src/xml/libxmlsignature/xmlmisc.h"
#include "src/xml/libxmlsignature/xmlnames.h"
#include "src/xml/libxmlsignature/xmlsignature.h"

namespace {

// Works out what a timestamp covers, hashes it, asks the servers for tokens and writes them into
// the signature. Both adders take the same path: settle the container of the unsigned properties,
// build the CoveredEntries, run timestampDigest, then turn the tokens received into elements. The
// list order is the order of the digest input, so it must come out the same when a timestamp is
// made and when it is checked. archiveEntries therefore serves both cases, told apart by its
// `token` argument. The data behind ds:Reference is not read here; it arrives as a digest already
// begun in the MessageDigestCtxList.
constexpr const char *kVididUnit = "src/xml/libxmlsignature/etsi";

// The unsigned signature properties whose children an archive timestamp
// covers, in the order they stand.
constexpr const char *kArchivedProperties[] = {
    xel::SignatureTimeStamp,       xel::CounterSignature,        xel::CompleteCertificateRefs,
    xel::CompleteRevocationRefs,   xel::AttributeCertificateRefs, xel::AttributeRevocationRefs,
    xel::SigAndRefsTimeStamp,      xel::RefsOnlyTimeStamp,       xel::CertificateValues,
    xel::RevocationValues,
};



std::string newId(OVxmlCtx *ctx, const char *prefix) {
    std::string id;
    ctx->newId(prefix, id);
    return id;
}

// Looks at direct children and throws when the element is missing, so callers can use the result
// without a null test.
xmlNodePtr signatureValue(xmlNodePtr signature) {
    xmlNodePtr value = findChildElement(signature, xel::SignatureValue, xns::Ds);
    if (!value) throw OrvApiException(EORV_INV_ORV_MSG);
    return value;
}

// The table decides membership alone; the order of coverage comes from the document. Archive
// timestamps are not in the table because whether they are covered depends on their time, which
// archiveEntries settles in a second pass.
bool isArchivedProperty(xmlNodePtr element) {
    for (const char *name : kArchivedProperties)
        if (isElement(element, name, xns::Xades)) return true;
    return false;
}

// The generation time of the archive token read from `element`.
const TimeStampToken &tokenOf(xmlNodePtr element, const std::list<std::shared_ptr<TimeStampToken>> &tokens) {
    const TimeStampToken *currentToken = nullptr;
    for (const auto &candidate : tokens) {
        // Tokens are matched by node identity, so they must have been read from this very tree.
        // Tokens that are not XML ones fail the cast and are skipped.
        const auto *xmlToken = dynamic_cast<const XmlTimeStampToken *>(candidate.get());
        if (xmlToken && xmlToken->element == element) {
            currentToken = xmlToken;
            break;
        }
    }
    VIDID_UNIT_ASSERT(currentToken != nullptr);
    return *currentToken;
}

// Asks the servers for tokens over `digest`; a code above 10 is thrown.
void requestTokens(ORVctx *engine, ORVctx *requestContext, const std::vector<std::uint8_t> &digest, int hashId,
                   TimeStampResponses &responses) {
    const int rc = requestTimeStampToken(engine, requestContext, digest.data(), static_cast<int>(digest.size()),
                                         hashId, &responses);
    // Lower codes pass as warnings. The responses may then hold fewer tokens than expected, which
    // the callers deal with after tokensOf.
    if (rc > WORV_GENERIC_WARNING) throw OrvApiException(rc);
}

// The pointers lead into `responses`, which must outlive the returned vector. Responses without a
// token are left out: three responses of which one has none give two pointers.
std::vector<ContentInfo<SignedData> *> tokensOf(TimeStampResponses &responses) {
    std::vector<ContentInfo<SignedData> *> tokens;
    for (ListPosition pos = responses.GetHeadPosition(); pos;) {
        TimeStampResponse *response = responses.GetNext(pos);
        if (response->timeStampTokenPresent) tokens.push_back(&response->timeStampToken);
    }
    return tokens;
}

// The one-line Base64 of the token's DER encoding.
std::string encodedToken(ContentInfo<SignedData> &token) {
    std::vector<std::uint8_t> der;
    if (token.encode(der) <= 0 || der.empty()) throw OrvApiException(EORV_MEM);
    return xmlBase64Encode(der.data(), der.size());
}

xmlNodePtr encapsulatedTimeStamp(xmlNodePtr timestamp, const char *prefix, ContentInfo<SignedData> &token) {
    // Encoded before the child is created, so a failed encoding leaves no empty
    // EncapsulatedTimeStamp behind. The prefix is xades for the 1.3.2 form and null for the 1.1.1
    // form.
    const std::string text = encodedToken(token);
    xmlNodePtr encapsulated = createChild(timestamp, xel::EncapsulatedTimeStamp, prefix);
    addText(encapsulated, text);
    return encapsulated;
}

}  // namespace

void appendEntry(CoveredEntries &entries, const CoveredEntry &entry) { entries.push_back(entry); }

// The Id stays empty in this entry: the 1.3.2 form does not name what it covers, so none is
// needed.
void addSignatureValueEntry(xmlNodePtr signature, CoveredEntries &entries) {
    appendEntry(entries, CoveredEntry{signatureValue(signature), std::string(), false});
}

void addSignatureValueEntryWithId(bool mayCreateId, OVxmlCtx *ctx, xmlNodePtr signature, CoveredEntries &entries) {
    xmlNodePtr value = signatureValue(signature);
    std::string id = attributeText(value, "Id");
    if (!xmlHasProp(value, BAD_CAST "Id")) {
        if (!mayCreateId) throw OrvApiException(EORV_INV_ORV_MSG);
        id = newId(ctx, "SgnVal_");
        // This must happen before the digest is computed. The canonical form of SignatureValue
        // includes its attributes, so an Id set afterwards would no longer match what the token
        // covers.
        setAttribute(value, "Id", id);
    }
    appendEntry(entries, CoveredEntry{value, id, false});
}

// Collects, in this order, the references, SignedInfo, SignatureValue, KeyInfo, the archived
// unsigned properties, earlier archive timestamps and the remaining ds:Object elements. The order
// is part of the result: moving a step changes the digest, and archive timestamps already made
// would stop matching.
void archiveEntries(xmlNodePtr signature, CoveredEntries &entries, XmlArchiveTimeStampToken *token,
                    const std::list<std::shared_ptr<TimeStampToken>> *archiveTokens) {
    xmlNodePtr signedInfo = findChildElement(signature, xel::SignedInfo, xns::Ds);
    if (!signedInfo) throw OrvApiException(EORV_INV_ORV_MSG);

    std::set<std::string> referencedIds;
    for (xmlNodePtr child = firstElement(signedInfo->children); child; child = firstElement(child->next)) {
        if (!isElement(child, xel::Reference, xns::Ds)) continue;
        // A missing URI attribute is an error, while an empty one is accepted.
        if (!xmlHasProp(child, BAD_CAST "URI")) throw OrvApiException(EORV_INV_ORV_MSG);
        const std::string uri = attributeText(child, "URI");
        std::string id;
        // "#Obj1" yields the id "Obj1", remembered so that the last loop can recognise the object;
        // "file.txt" leaves the id empty and marks nothing.
        if (!uri.empty() && uri[0] == '#') {
            id = uri.substr(1);
            referencedIds.insert(id);
        }
        appendEntry(entries, CoveredEntry{child, id, true});
    }

    appendEntry(entries, CoveredEntry{signedInfo, std::string(), false});
    addSignatureValueEntry(signature, entries);
    // KeyInfo is optional in a signature, unlike SignedInfo and SignatureValue, whose absence
    // throws.
    if (xmlNodePtr keyInfo = findChildElement(signature, xel::KeyInfo, xns::Ds))
        appendEntry(entries, CoveredEntry{keyInfo, std::string(), false});

    // Below the signature only: a search from the element itself would also
    // walk into the signatures that follow it.
    xmlNodePtr qualifyingPropsNode = findElement(signature->children, xel::QualifyingProperties, xns::Xades, 1);
    // When a new timestamp is made, addTimeStamp has already had the whole chain created by
    // unsignedSignatureProperties, so these three assertions hold.
    VIDID_UNIT_ASSERT_TEXT(qualifyingPropsNode != nullptr, "qualifyingPropsNode != NULL");
    xmlNodePtr unsignedPropsNode = findChildElement(qualifyingPropsNode, xel::UnsignedProperties, xns::Xades);
    VIDID_UNIT_ASSERT_TEXT(unsignedPropsNode != nullptr, "unsignedPropsNode != NULL");
    xmlNodePtr unsignedSigPropsNode =
        findChildElement(unsignedPropsNode, xel::UnsignedSignatureProperties, xns::Xades);
    VIDID_UNIT_ASSERT_TEXT(unsignedSigPropsNode != nullptr, "unsignedSigPropsNode != NULL");

    for (xmlNodePtr child = firstElement(unsignedSigPropsNode->children); child; child = firstElement(child->next))
        if (isArchivedProperty(child)) appendEntry(entries, CoveredEntry{child, std::string(), false});

    if (token) VIDID_UNIT_ASSERT_TEXT(archiveTokens != nullptr, "tokens != NULL");
    // Tokens of one second are told apart by their order: a new archive
    // timestamp is appended after those it covers.
    bool beforeToken = true;
    for (xmlNodePtr child = firstElement(unsignedSigPropsNode->children); child; child = firstElement(child->next)) {
        bool covered = false;
        // With no token to compare, the xades:ArchiveTimeStamp elements already present all count
        // as earlier.
        if (!token) {
            covered = isElement(child, xel::ArchiveTimeStamp, xns::Xades);
        } else if (child == token->element) {
            // A timestamp does not cover itself; from here on the siblings stand after it.
            beforeToken = false;
        } else if (isElement(child, xel::ArchiveTimeStamp, xns::Xades) ||
                   isElement(child, xel::ArchiveTimeStamp, xns::Xades141)) {
            const ASNgenTime &time = tokenOf(child, *archiveTokens).info.genTime;
            const ASNgenTime &own = token->info.genTime;
            // With an own time of 12:00:05, a token of 12:00:04 is covered wherever it stands, one
            // of 12:00:05 only if it stands before this one, and one of 12:00:06 not at all.
            covered = time.lessThan(own) || (beforeToken && !own.lessThan(time));
        }
        if (covered) appendEntry(entries, CoveredEntry{child, std::string(), false});
    }

    const bool allObjects = token && token->version141;
    for (xmlNodePtr child = firstElement(signature->children); child; child = firstElement(child->next)) {
        // The object with the qualifying properties is left out as a whole: its unsigned children
        // were chosen one by one above, and it also holds the archive timestamp itself, which
        // cannot be part of its own digest.
        if (!isElement(child, xel::Object, xns::Ds) || child == qualifyingPropsNode->parent) continue;
        // An object named by a ds:Reference is already covered as referenced data. With "#Obj1"
        // referenced, Obj1 is skipped and an unreferenced Obj2 is added; for a version141 token
        // both are added.
        if (!allObjects && referencedIds.count(attributeText(child, "Id"))) continue;
        appendEntry(entries, CoveredEntry{child, std::string(), false});
    }
}

void timestampDigest(xmlNodePtr /*signature*/, const CoveredEntries &entries, const std::string &c14nUri,
                     std::vector<std::uint8_t> &digest, int hashId, MessageDigestCtxList *referenceDigests) {
    std::unique_ptr<MessageDigestCtx> context;
    if (referenceDigests) {
        MessageDigestCtx *refDigest = referenceDigests->find(hashId);
        VIDID_UNIT_ASSERT_TEXT(refDigest != nullptr, "refDigest != NULL");
        // The stored context has already taken in the referenced data, which therefore stands
        // first in the digest. Working on a clone leaves the stored one usable for further
        // timestamps.
        context = refDigest->clone();
    } else {
        context = std::make_unique<MessageDigestCtx>(hashId);
    }
    // The URI is reduced to two flags. ExcC14nWithComments sets both; plain C14n sets neither, and
    // so does a URI that is none of the four.
    const bool withComments = c14nUri == xuri::C14nWithComments || c14nUri == xuri::ExcC14nWithComments;
    const bool exclusive = c14nUri == xuri::ExcC14n || c14nUri == xuri::ExcC14nWithComments;

    for (const CoveredEntry &entry : entries) {
        if (entry.referencedData) {
            // The bytes of this entry are already in the cloned context. Without that list the
            // digest would lack them, hence the assertion in place of a silent skip.
            VIDID_UNIT_ASSERT_TEXT(referenceDigests != nullptr, "refDigests != NULL");
            continue;
        }
        // A new transform for each entry keeps outputs from mixing. The canonical bytes go into
        // the digest one after another with no separator, and an empty output adds nothing.
        XmlC14DocTransform c14n(withComments, true, exclusive, false);
        c14n.transformNode(entry.element);
        const std::int32_t length = c14n.outputLength();
        if (length > 0) context->update(c14n.outputData(), static_cast<unsigned int>(length));
    }
    context->finish();
    std::string value;
    context->result(value);
    digest.assign(value.begin(), value.end());
    context->reset();
}

void addTimeStamp(ORVctx *engine, ORVctx *requestContext, OVxmlCtx *ctx, xmlNodePtr signature, int hashId,
                  int kind, MessageDigestCtxList *referenceDigests) {
    if (kind != XTS_SIGNATURE && kind != XTS_ARCHIVE) VIDID_UNIT_ASSERT(0);
    // Settled first because archiveEntries asserts that this container exists.
    xmlNodePtr properties = unsignedSignatureProperties(ctx, signature);

    xmlNodePtr method = findElement(signature->children, xel::CanonicalizationMethod, xns::Ds, -1);
    if (!method || !xmlHasProp(method, BAD_CAST "Algorithm")) throw std::bad_alloc();
    // The algorithm of the signature is reused and also written into the timestamp below, so a
    // verifier can repeat the same canonical form.
    const std::string c14nUri = attributeText(method, "Algorithm");

    CoveredEntries entries;
    if (kind == XTS_SIGNATURE)
        addSignatureValueEntry(signature, entries);
    else
        archiveEntries(signature, entries, nullptr, nullptr);

    std::vector<std::uint8_t> digest;
    // A signature timestamp covers SignatureValue alone. Reference digests are withheld even if
    // the caller passed them, since a cloned context would bring the referenced data into the
    // digest.
    timestampDigest(signature, entries, c14nUri, digest, hashId, kind == XTS_ARCHIVE ? referenceDigests : nullptr);

    TimeStampResponses responses;
    requestTokens(engine, requestContext, digest, hashId, responses);
    const std::vector<ContentInfo<SignedData> *> tokens = tokensOf(responses);
    // An archive timestamp needs exactly one token. Signature timestamps take as many as arrived:
    // two give two elements, none gives none.
    if (kind == XTS_ARCHIVE && tokens.size() != 1) {
        engine->report.entry(ReportEntryTag::error())
            << "Błąd podczas tworzenia postaci archiwalnej: " << orvErrorText(engine, EORV_TS_ALL_SERVERS_FAIL);
        throw OrvApiException(EORV_ADD_ARCHIVE_ERROR);
    }

    for (ContentInfo<SignedData> *token : tokens) {
        const bool archive = kind == XTS_ARCHIVE;
        // The element is created after the digest has been made; had it existed earlier,
        // archiveEntries would have counted it among the covered archive timestamps.
        xmlNodePtr timestamp =
            createChild(properties, archive ? xel::ArchiveTimeStamp : xel::SignatureTimeStamp, xpfx::Xades);
        setAttribute(timestamp, "Id", newId(ctx, archive ? "ArchTS_" : "SigTS_"));
        xmlNodePtr c14nMethod = createChild(timestamp, xel::CanonicalizationMethod, xpfx::Ds);
        setAttribute(c14nMethod, "Algorithm", c14nUri);
        xmlNodePtr encapsulated = encapsulatedTimeStamp(timestamp, xpfx::Xades, *token);
        setAttribute(encapsulated, "Id", newId(ctx, "EncTS_"));
    }
}

void addSignatureTimeStamp111(ORVctx *engine, ORVctx *requestContext, OVxmlCtx *ctx, xmlNodePtr signature,
                              int hashId, int kind) {
    if (kind != XTS_SIGNATURE) VIDID_UNIT_ASSERT(0);

    // Searched inside the signature only, so that a signature without
    // unsigned properties never takes those of a signature that follows it.
    xmlNodePtr properties = findElement(signature->children, xel::UnsignedSignatureProperties, xns::Xades111, -1);
    if (!properties) {
        xmlNodePtr qualifying = findElement(signature->children, xel::QualifyingProperties, xns::Xades111, 1);
        // Unlike unsignedSignatureProperties, this form does not create QualifyingProperties; just
        // the two levels below may be added.
        if (!qualifying) throw OrvApiException(EORV_INV_ORV_MSG);
        xmlNodePtr unsignedProps = findChildElement(qualifying, xel::UnsignedProperties, xns::Xades111);
        if (!unsignedProps) unsignedProps = createChild(qualifying, xel::UnsignedProperties, nullptr);
        properties = findChildElement(unsignedProps, xel::UnsignedSignatureProperties, xns::Xades111);
        if (!properties) properties = createChild(unsignedProps, xel::UnsignedSignatureProperties, nullptr);
    }

    CoveredEntries entries;
    // The Id is required here because HashDataInfo points at the covered element by URI.
    addSignatureValueEntryWithId(true, ctx, signature, entries);
    std::vector<std::uint8_t> digest;
    // The algorithm is fixed to C14n, whatever the signature itself uses, and must agree with the
    // Transform written below.
    timestampDigest(signature, entries, xuri::C14n, digest, hashId, nullptr);

    TimeStampResponses responses;
    requestTokens(engine, requestContext, digest, hashId, responses);
    for (ContentInfo<SignedData> *token : tokensOf(responses)) {
        xmlNodePtr timestamp = createChild(properties, xel::SignatureTimeStamp, nullptr);
        setAttribute(timestamp, "Id", newId(ctx, "SigTS_"));
        for (const CoveredEntry &entry : entries) {
            resolveIdReference(signature, entry.id);
            xmlNodePtr hashDataInfo = createChild(timestamp, xel::HashDataInfo, nullptr);
            setAttribute(hashDataInfo, "URI", "#" + entry.id);
            // The list built above holds the SignatureValue entry with referencedData false, so
            // here the Transforms branch is the one taken.
            if (entry.referencedData) {
                setAttribute(hashDataInfo, "referencedData", "true");
            } else {
                xmlNodePtr transforms = createChild(hashDataInfo, xel::Transforms, xpfx::Ds);
                xmlNodePtr transform = createChild(transforms, xel::Transform, xpfx::Ds);
                setAttribute(transform, "Algorithm", xuri::C14n);
            }
        }
        encapsulatedTimeStamp(timestamp, nullptr, *token);
    }
}
