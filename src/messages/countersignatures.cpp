/*
 * Rewrites one countersignature inside a signer's unsigned attributes. replaceCounterSignaturesOf
 * encodes the wanted SignerInfo once, decodes each countersignature attribute in turn and compares
 * encodings. On a match it edits the decoded copy and puts a newly built attribute in the old
 * one's place. The attribute list stays unchanged until that last step.
 */
#include "src/messages/countersignatures.h"

#include <memory>
#include <new>
#include <vector>

#include "libasn/asnoids.h"
#include "libutils/src/vidid.h"
#include "src/messages/cadessignedattrs.h"
#include "src/messages/setplacement.h"

namespace {
constexpr const char kVididUnit[] = "src/api/signaturepropertiespkcs7";

// The one value of a countersignature attribute as a SignerInfo.
bool decodeCounterSignature(Attribute &attribute, SignerInfo &out) {
    // An attribute with no value or with several is passed over, so GetHead is reached with
    // exactly one.
    if (attribute.attrType != oids::countersignature || attribute.attrValues.GetCount() != 1) return false;
    return out.decodeFromAny(*attribute.attrValues.GetHead()) == 1;
}

}  // namespace

bool replaceCounterSignaturesOf(SignerInfo &target, ASNsetList<Attribute> &countersignatures,
                                ASNsetList<Attribute> &attributes) {
    std::vector<std::uint8_t> wanted;
    if (target.encode(wanted) <= 0) throw std::bad_alloc();
    for (ListPosition pos = attributes.GetHeadPosition(); pos;) {
        // GetNext moves `pos` on, so the current position is kept for the replacement.
        const ListPosition at = pos;
        Attribute *attribute = attributes.GetNext(pos);
        SignerInfo held;
        std::vector<std::uint8_t> encoding;
        if (!decodeCounterSignature(*attribute, held) || held.encode(encoding) <= 0 || encoding != wanted) continue;
        ASNsetList<Attribute> &unsignedAttrs = held.unsignedAttrs;
        for (ListPosition p = unsignedAttrs.GetHeadPosition(); p;) {
            // The iterator has already left this element when it is deleted, which keeps the walk
            // valid.
            const ListPosition own = p;
            if (unsignedAttrs.GetNext(p)->attrType == oids::countersignature) unsignedAttrs.DeleteAt(own);
        }
        for (ListPosition p = countersignatures.GetHeadPosition(); p;) {
            auto copy = std::make_unique<Attribute>();
            // Copies are placed, so the caller's list keeps its own attributes.
            copy->assign(*countersignatures.GetNext(p));
            placeInSet(unsignedAttrs, std::move(copy));
        }
        // The presence flag must follow the list, which may now be empty.
        held.unsignedAttrsPresent = !unsignedAttrs.IsEmpty();
        auto updated = std::make_unique<Attribute>();
        updated->attrType = oids::countersignature;
        if (!updated->addValue(held)) throw std::bad_alloc();
        replaceInSet(attributes, at, std::move(updated));
        return true;
    }
    return false;
}

