#include "src/api/countersignatures.h"

#include <memory>
#include <new>
#include <vector>

#include "libasn/asnoids.h"
#include "src/api/cadessignedattrs.h"
#include "src/api/setplacement.h"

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
    // The first match takes the updated value in its place; further matches go.
    bool replaced = false;
    for (ListPosition pos = attributes.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        Attribute *attribute = attributes.GetNext(pos);
        SignerInfo old;
        if (!decodeCounterSignature(*attribute, old) || !sameSignerInfoIgnoringUnsigned(old, updated)) continue;
        if (replaced) {
            attributes.DeleteAt(at);
            continue;
        }
        auto fresh = std::make_unique<Attribute>();
        fresh->attrType = oids::countersignature;
        if (!fresh->addValue(updated)) throw std::bad_alloc();
        replaceInSet(attributes, at, std::move(fresh));
        replaced = true;
    }
    if (!replaced) appendAttribute(attributes, oids::countersignature, updated);
}
