#pragma once

// Builders of the CAdES-BES signed attributes a new SignerInfo carries:
// each appends one attribute with a single value to a signer's attribute set.
// Memory failures raise std::bad_alloc; values outside their tables are
// assertion failures (VididException).

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnsetl.h"
#include "libx509/attribut.h"
#include "libx509/dn.h"

// A new attribute of `type` whose one value is `value`, added; a set that
// was received keeps its order (placeInSet).
void appendAttribute(ASNsetList<Attribute> &attributes, const ASNobjectId &type, ASNobject &value);

// signingCertificateV2 (ESSCertIDV2 naming the hash, also SHA-256) for hash
// ids 2-5, else signingCertificate (ESSCertID with a SHA-1 `certDigest`);
// issuerSerial names `issuer` as one directoryName.
void appendSigningCertificate(ASNsetList<Attribute> &attributes, int hashId, const std::uint8_t *certDigest,
                              int certDigestLength, DistinguishedName &issuer, ASNinteger &serial);

// commitmentTypeIndication of proof of origin (1) to proof of creation (6),
// no qualifiers.
void appendCommitmentType(ASNsetList<Attribute> &attributes, int commitmentType);

// sigPolicyId: the dotted `policyId`, the policy hash `hashValue` by the
// hash id (identifier without parameters), no qualifiers.
void appendSignaturePolicy(ASNsetList<Attribute> &attributes, const char *policyId, int hashId,
                           const std::uint8_t *hashValue, int hashLength);

// contentHints: the dotted `contentType`, `description` as UTF8String when given.
void appendContentHints(ASNsetList<Attribute> &attributes, const char *contentType, const char *description);
