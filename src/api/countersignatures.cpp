/*
 * Edits countersignatures held as encoded attributes in a signer's unsigned attribute set. Each
 * operation decodes the attribute into a SignerInfo, changes or compares that copy, and encodes it
 * into a fresh attribute that takes the old one's place, since changing the decoded copy alone
 * leaves the set untouched. Two of the operations recognise a countersignature by a digest that
 * ignores its unsigned attributes, the third by its complete encoding.
 */
#include "src/api/countersignatures.h"

#include <memory>
#include <new>
#include <vector>

#include "libasn/asnoids.h"
#include "libutils/src/vidid.h"
#include "src/api/cadessignedattrs.h"
#include "src/api/setplacement.h"

namespace {
constexpr const char kVididUnit[] = "src/api/signaturepropertiespkcs7";

// Hides the unsigned attributes by clearing their presence flag while the digest is computed; the
// list itself is not touched. The flag is put back on the throwing path too, or the caller's
// object would lose its unsigned attributes at the next encoding. The object is changed for a
// moment, so it must not be shared with another thread during the call.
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
    // Another type, no value or several values all give false, as does a value that does not
    // decode.
    if (attribute.attrType != oids::countersignature || attribute.attrValues.GetCount() != 1) return false;
    return out.decodeFromAny(*attribute.attrValues.GetHead()) == 1;
}

}  // namespace

bool sameSignerInfoIgnoringUnsigned(SignerInfo &a, SignerInfo &b) {
    return digestWithoutUnsigned(a) == digestWithoutUnsigned(b);
}

// With a set of A, X and A2, where A and A2 both match `updated`, the result holds `updated` and
// X. A set without a match gains `updated` as a new attribute.
void replaceCounterSig(SignerInfo &updated, ASNsetList<Attribute> &attributes) {
    // The first match takes the updated value in its place; further matches
    // go. By index: a replacement relists the set.
    bool replaced = false;
    for (std::int32_t i = 0; i < attributes.GetCount();) {
        const ListPosition at = attributes.FindIndex(i);
        Attribute *attribute = attributes.GetAt(at);
        SignerInfo old;
        if (!decodeCounterSignature(*attribute, old) || !sameSignerInfoIgnoringUnsigned(old, updated)) {
            ++i;
            continue;
        }
        if (replaced) {
            // The index stays put, because the next attribute moves into the freed place.
            attributes.DeleteAt(at);
            continue;
        }
        auto fresh = std::make_unique<Attribute>();
        fresh->attrType = oids::countersignature;
        if (!fresh->addValue(updated)) throw std::bad_alloc();
        replaceInSet(attributes, at, std::move(fresh));
        replaced = true;
        ++i;
    }
    if (!replaced) appendAttribute(attributes, oids::countersignature, updated);
}

// Adds the new attributes to the unsigned attributes of every countersignature that matches
// `target`, dropping nested ones they supersede. If the match holds C and T and the new set brings
// a later state of C and V, it ends with T, the later C and V. Nothing happens when no
// countersignature matches.
void mergeIntoCounterSig(ASNsetList<Attribute> &newAttributes, ASNsetList<Attribute> &attributes,
                         SignerInfo &target) {
    // The countersignatures that the new attributes carry.
    std::vector<std::unique_ptr<SignerInfo>> carried;
    for (ListPosition pos = newAttributes.GetHeadPosition(); pos;) {
        Attribute *attribute = newAttributes.GetNext(pos);
        if (attribute->attrType != oids::countersignature) continue;
        auto info = std::make_unique<SignerInfo>();
        // Unlike replaceCounterSig, which skips what it cannot decode, a malformed
        // countersignature here trips the assertion.
        VIDID_UNIT_ASSERT(decodeCounterSignature(*attribute, *info));
        carried.push_back(std::move(info));
    }
    // By index: a replacement relists the set.
    for (std::int32_t i = 0; i < attributes.GetCount(); ++i) {
        const ListPosition at = attributes.FindIndex(i);
        Attribute *attribute = attributes.GetAt(at);
        if (attribute->attrType != oids::countersignature) continue;
        SignerInfo merged;
        VIDID_UNIT_ASSERT(decodeCounterSignature(*attribute, merged));
        if (!sameSignerInfoIgnoringUnsigned(merged, target)) continue;
        ASNsetList<Attribute> &unsignedAttrs = merged.unsignedAttrs;
        for (ListPosition p = unsignedAttrs.GetHeadPosition(); p;) {
            // Kept because GetNext moves `p` on, which lets the held element be deleted without
            // losing the walk.
            const ListPosition held = p;
            Attribute *own = unsignedAttrs.GetNext(p);
            SignerInfo ownInfo;
            if (!decodeCounterSignature(*own, ownInfo)) continue;
            for (const auto &info : carried)
                if (sameSignerInfoIgnoringUnsigned(ownInfo, *info)) {
                    unsignedAttrs.DeleteAt(held);
                    break;
                }
        }
        for (ListPosition p = newAttributes.GetHeadPosition(); p;) {
            auto copy = std::make_unique<Attribute>();
            // Copied, as the caller keeps its set and a further match needs the same attributes
            // again.
            copy->assign(*newAttributes.GetNext(p));
            placeInSet(unsignedAttrs, std::move(copy));
        }
        // The flag has to follow the list, which may have become empty or gained its first
        // attribute.
        merged.unsignedAttrsPresent = !unsignedAttrs.IsEmpty();
        auto updated = std::make_unique<Attribute>();
        updated->attrType = oids::countersignature;
        if (!updated->addValue(merged)) throw std::bad_alloc();
        replaceInSet(attributes, at, std::move(updated));
    }
}

// Compares complete encodings, so `target` must equal the held countersignature down to its
// unsigned attributes. Only the first match is changed; false means that `attributes` is as it
// was.
bool replaceCounterSignaturesOf(SignerInfo &target, ASNsetList<Attribute> &countersignatures,
                                ASNsetList<Attribute> &attributes) {
    std::vector<std::uint8_t> wanted;
    if (target.encode(wanted) <= 0) throw std::bad_alloc();
    for (ListPosition pos = attributes.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        Attribute *attribute = attributes.GetNext(pos);
        SignerInfo held;
        std::vector<std::uint8_t> encoding;
        if (!decodeCounterSignature(*attribute, held) || held.encode(encoding) <= 0 || encoding != wanted) continue;
        ASNsetList<Attribute> &unsignedAttrs = held.unsignedAttrs;
        for (ListPosition p = unsignedAttrs.GetHeadPosition(); p;) {
            const ListPosition own = p;
            // Only nested countersignatures go; a timestamp or other unsigned attribute beside
            // them stays.
            if (unsignedAttrs.GetNext(p)->attrType == oids::countersignature) unsignedAttrs.DeleteAt(own);
        }
        for (ListPosition p = countersignatures.GetHeadPosition(); p;) {
            auto copy = std::make_unique<Attribute>();
            copy->assign(*countersignatures.GetNext(p));
            placeInSet(unsignedAttrs, std::move(copy));
        }
        held.unsignedAttrsPresent = !unsignedAttrs.IsEmpty();
        auto updated = std::make_unique<Attribute>();
        updated->attrType = oids::countersignature;
        if (!updated->addValue(held)) throw std::bad_alloc();
        replaceInSet(attributes, at, std::move(updated));
        // Leaving at once also means that `pos` is not used after the set has been relisted.
        return true;
    }
    return false;
}

