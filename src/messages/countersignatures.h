#pragma once

// Countersignature attributes (RFC 5652 11.4) of a signer's unsigned
// attributes: an updated countersignature put in place of the one it was.

#include "libasn/asnsetl.h"
#include "libcms/sgnrinfo.h"
#include "libx509/attribut.h"

// The first countersignature attribute of `attributes` that holds `target`
// (the same encoding) takes `target` with its countersignatures replaced by
// copies of those in `countersignatures`, its other unsigned attributes
// kept, in its place: true; false when none holds it. Matching the whole
// encoding keeps twins apart: two countersignatures by one deterministic
// key over one value differ only in their unsigned attributes.
bool replaceCounterSignaturesOf(SignerInfo &target, ASNsetList<Attribute> &countersignatures,
                                ASNsetList<Attribute> &attributes);
