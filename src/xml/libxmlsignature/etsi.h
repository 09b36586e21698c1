#pragma once

// XAdES unsigned properties and timestamps: finding or creating
// xades:UnsignedSignatureProperties, what a signature or archive timestamp
// covers and its digest, adding timestamps (1.3.2 and 1.1.1 forms), and the
// token records read from a signature.

#include <libxml/tree.h>

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "src/engine/timestamptoken.h"

class ASNobject;
class MessageDigestCtxList;
class SignedCertificate;
class OVxmlCtx;
struct ORVctx;

// The signature's xades:UnsignedSignatureProperties, created with whatever
// is missing above it.
xmlNodePtr unsignedSignatureProperties(OVxmlCtx *ctx, xmlNodePtr signature);

// Engine option: how certificates are named beside their digest (1 issuer
// and serial as text, 2 the DER IssuerSerial, else not at all).
inline constexpr int ORVOPT_SIGNING_CERTIFICATE_VERSION = 45;

// ds:DigestMethod and ds:DigestValue of the digest `hashId` of `object`'s
// DER, appended to `parent`; OrvApiException EORV_NOT_IMPL for a digest
// without a URI.
void writeDigestPair(xmlNodePtr parent, ASNobject &object, int hashId);
// ds:X509IssuerName and ds:X509SerialNumber (decimal) of the certificate,
// appended to `issuerSerial`.
void writeIssuerSerial(xmlNodePtr issuerSerial, SignedCertificate &certificate);
// Base64 of the DER of IssuerSerial { { directoryName issuer }, serial }.
std::string issuerSerialV2Text(SignedCertificate &certificate);

// One item a timestamp covers; `referencedData`: the data of one
// ds:Reference, taken from the reference-data digests.
struct CoveredEntry {
    xmlNodePtr element = nullptr;
    std::string id;
    bool referencedData = false;
};
using CoveredEntries = std::list<CoveredEntry>;

class XmlTimeStampToken : public TimeStampToken {
public:
    ~XmlTimeStampToken() override = default;

    xmlNodePtr element = nullptr;
    std::string c14nUri;
};

class XmlSignatureTimeStampToken : public XmlTimeStampToken {};

class XmlArchiveTimeStampToken : public XmlTimeStampToken {
public:
    bool version141 = false;
    CoveredEntries entries;
};

// Timestamp kinds of the adders.
inline constexpr int XTS_SIGNATURE = 0;
inline constexpr int XTS_ARCHIVE = 5;

void appendEntry(CoveredEntries &entries, const CoveredEntry &entry);
void addSignatureValueEntry(xmlNodePtr signature, CoveredEntries &entries);
// With its Id; a new "SgnVal_" Id when it has none and `mayCreateId`,
// else OrvApiException EORV_INV_ORV_MSG.
void addSignatureValueEntryWithId(bool mayCreateId, OVxmlCtx *ctx, xmlNodePtr signature, CoveredEntries &entries);
// The covered entries of an archive timestamp; `token` and `archiveTokens`
// null when a new one is made.
void archiveEntries(xmlNodePtr signature, CoveredEntries &entries, XmlArchiveTimeStampToken *token,
                    const std::list<std::shared_ptr<TimeStampToken>> *archiveTokens);
// The digest of the covered entries canonicalised by `c14nUri`.
void timestampDigest(xmlNodePtr signature, const CoveredEntries &entries, const std::string &c14nUri,
                     std::vector<std::uint8_t> &digest, int hashId, MessageDigestCtxList *referenceDigests);
// Adds signature timestamps (XTS_SIGNATURE) or one archive timestamp
// (XTS_ARCHIVE, `referenceDigests` required); throws OrvApiException.
void addTimeStamp(ORVctx *engine, ORVctx *requestContext, OVxmlCtx *ctx, xmlNodePtr signature, int hashId,
                  int kind, MessageDigestCtxList *referenceDigests);
// Signature timestamps in the XAdES 1.1.1 form (`kind` XTS_SIGNATURE only).
void addSignatureTimeStamp111(ORVctx *engine, ORVctx *requestContext, OVxmlCtx *ctx, xmlNodePtr signature,
                              int hashId, int kind);
