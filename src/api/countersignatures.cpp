#include "src/api/countersignatures.h"

#include <vector>

#include "libasn/asnoids.h"
#include "src/api/cadessignedattrs.h"

namespace {

std::vector<std::uint8_t> digestWithoutUnsigned(SignerInfo &info) {
    const bool present = info.unsignedAttrsPresent;
    info.unsignedAttrsPresent = false;
    std::vector<std::uint8_t> digest;
    try {
        info.digest(1, digest);
    } catch (...) {
        info.unsignedAttrsPresent = present;
        throw;
    }
    info.unsignedAttrsPresent = present;
    return digest;
}

// The one value of a countersignature attribute as a SignerInfo.
bool decodeCounterSignature(Attribute &attribute, SignerInfo &out) {
    if (attribute.attrType != oids::countersignature || attribute.attrValues.GetCount() != 1) return false;
    return out.decodeFromAny(*attribute.attrValues.GetHead()) == 1;
}

}  // namespace

bool sameSignerInfoIgnoringUnsigned(SignerInfo &a, SignerInfo &b) {
    return digestWithoutUnsigned(a) == digestWithoutUnsigned(b);
}

void replaceCounterSig(SignerInfo &updated, ASNsetList<Attribute> &attributes) {
    for (ListPosition pos = attributes.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        Attribute *attribute = attributes.GetNext(pos);
        SignerInfo old;
        if (decodeCounterSignature(*attribute, old) && sameSignerInfoIgnoringUnsigned(old, updated))
            attributes.DeleteAt(at);
    }
    appendAttribute(attributes, oids::countersignature, updated);
    attributes.asRead = false;
}
