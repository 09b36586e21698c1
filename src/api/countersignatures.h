#pragma once

// Countersignature attributes (RFC 5652 11.4) of a signer's unsigned
// attributes: matching a countersignature by its signed part and putting an
// updated one in place of the old.

#include "libasn/asnsetl.h"
#include "libcms/sgnrinfo.h"
#include "libx509/attribut.h"

// The SHA-1 digests of both DER encodings without their unsigned attributes agree.
bool sameSignerInfoIgnoringUnsigned(SignerInfo &a, SignerInfo &b);

// The first countersignature attribute of `attributes` whose SignerInfo
// matches `updated` (above) takes `updated` as its value in its place, later
// matches are removed; without a match one is added. A received set keeps
// its order.
void replaceCounterSig(SignerInfo &updated, ASNsetList<Attribute> &attributes);

// For every countersignature attribute of `attributes` whose SignerInfo S
// matches `target`: the countersignatures of S that one of `newAttributes`
// carries again are dropped, copies of `newAttributes` are added to S's
// unsigned attributes, and the attribute takes S as its value in its place.
// An attribute without one SignerInfo value is an assertion failure.
void mergeIntoCounterSig(ASNsetList<Attribute> &newAttributes, ASNsetList<Attribute> &attributes,
                         SignerInfo &target);

// The first countersignature attribute of `attributes` that holds `target`
// (the same encoding) takes `target` with its countersignatures replaced by
// copies of those in `countersignatures`, its other unsigned attributes
// kept, in its place: true; false when none holds it. Unlike the match
// above, twins that differ only in their unsigned attributes (a second
// countersignature by a deterministic key over the same value) stay apart.
bool replaceCounterSignaturesOf(SignerInfo &target, ASNsetList<Attribute> &countersignatures,
                                ASNsetList<Attribute> &attributes);
