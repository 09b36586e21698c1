#pragma once

// Validation data a PDF document carries for its signatures: the
// certificates, CRLs and OCSP responses of the document security store
// (/DSS and its /VRI entries) and of a signature's revocation-information
// archival attribute, and their merge into the lists that certificate
// validation is offered.

#include <map>
#include <memory>
#include <string>

#include "src/validation/verificationvalues.h"

class PdfArray;
class PdfDictionary;
class PdfDocument;
struct ORVctx;

// One /DSS or /VRI entry.
struct PdfDssData {
    SignatureCrtValues certificates;
    RevocationValueList revocationValues;
    // The /TU of a VRI entry the store's writer makes; empty when read.
    std::string time;
};

// "/DSS" holds the document-wide arrays; any other key is a /VRI entry's
// name without its leading solidus (the signature's VRI key). A key is
// present when its entry had at least one of its three arrays.
struct PdfDssMap : std::map<std::string, std::shared_ptr<PdfDssData>> {};

inline constexpr const char *PDF_DSS_KEY = "/DSS";

// Append the items of `streams` (indirect references to streams, plain or
// /FlateDecode) that parse: certificates, CRLs, and OCSP responses given
// basic or whole. Items that are no references, no streams, or that do not
// parse as certificates or CRLs, and whole OCSP responses of an unsuccessful
// status, are skipped. PdfFmtException for another filter and for an OCSP
// item that is neither a basic response nor a usable whole one.
void readDssCertificates(PdfDocument &document, const PdfArray &streams, PdfDssData &target, bool decrypt);
void readDssCrls(PdfDocument &document, const PdfArray &streams, RevocationValueList &target, bool decrypt);
void readDssOcspResponses(PdfDocument &document, const PdfArray &streams, RevocationValueList &target, bool decrypt);

// Reads the catalog's /DSS and its /VRI entries into `map`, each stream
// decoded once; a /DSS or /VRI that is no dictionary reads nothing.
// PdfFmtException when an array entry is no array, when the arrays list
// more than 65536 items in all, and from the stream readers.
void readDocumentSecurityStore(PdfDocument &document, const PdfDictionary &catalog, PdfDssMap &map, bool decrypt);

// The revocation values of the archival attributes (1.2.840.113583.1.1.8)
// of the first signer of the CMS in `contents`, stored in `map` under the
// VRI key of `contents` when there are any (replacing that key's entry): 0,
// or EORV_INV_ORV_MSG / the digest's code after a report entry.
int readRevocationInfoArchival(ORVctx *ctx, const std::string &contents, PdfDssMap &map);

// The 40 upper-case hexadecimal digits of SHA-1 over `contents`; empty after
// a digest failure, reported with `reportPrefix`.
std::string pdfVriKey(ORVctx *ctx, const std::string &contents, const char *reportPrefix);

// Every certificate and revocation value of `map`, in key order ("/DSS"
// first), appended (shared) to `certificates` and `revocations`; nothing is
// de-duplicated.
void mergeValidationData(const PdfDssMap &map, SignatureCrtValues &certificates, RevocationValueList &revocations);
