#pragma once

// The reader of ds:KeyInfo at verification: the certificates, CRLs,
// issuer-and-serial numbers and subject names it offers as ds:X509Data,
// directly or inside a WS-Security SecurityTokenReference, and the
// certificate of a wsse:BinarySecurityToken that such a reference names by
// Id. Choosing the signer among them is the parser's.

#include <libxml/tree.h>

#include <string>

#include "libasn/asnsetl.h"
#include "libx509/attribut.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "libx509/dn.h"

struct ORVctx;

// Appends what `keyInfo` offers to the four sets; `id` takes its Id when it
// has one. Token references are resolved in the subtree of `root`. Failures
// write an entry into the report of `engine` and throw OrvApiException:
// EORV_INV_ORV_MSG for malformed content, EORV_XML_TRANSFORM_FAILED for bad
// Base64, EORV_MEM.
void parseKeyInfo(ORVctx *engine, xmlNodePtr root, xmlNodePtr keyInfo, std::string &id,
                  ASNsetList<SignedCertificate> &certificates, ASNsetList<SignedCertRevList> &crls,
                  ASNsetList<IssuerAndSerialNumber> &issuerSerials, ASNsetList<DistinguishedName> &subjectNames);
