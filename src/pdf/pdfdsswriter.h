#pragma once

// The document security store a long-term form writes: the validation data
// of a signature's extended CMS collected under VRI keys, and the store
// (/DSS with /Certs, /CRLs, /OCSPs and /VRI) added as one incremental update.

#include <string>

class SignedData;
struct ORVctx;
struct PdfDssMap;

// Stores under `key` the certificates of `signedData` and of its first
// signer's certificate and revocation values, with the collection time;
// the signature timestamp token and every CRL get an entry with the time
// only, every OCSP response an empty one (keys: SHA-1 of the token's DER,
// of an OCTET STRING of the value's signature octets). 0, or
// EORV_INV_ORV_MSG after a report entry.
int collectDssData(ORVctx *ctx, SignedData &signedData, const std::string &key, PdfDssMap &map);
