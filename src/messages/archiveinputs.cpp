#include "src/messages/archiveinputs.h"

#include <array>
#include <memory>
#include <new>
#include <string>

#include "libasn/asngent.h"
#include "libasn/asnoids.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libcms/tspinfo.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/engine/timestamptoken.h"
#include "src/messages/timestamporder.h"
#include "src/messages/timestamptokenlist.h"
#include "src/misc/messagedigests.h"

namespace {
constexpr const char kVididUnit[] = "src/api/signaturepropertiespkcs7";

using Variants = std::array<std::unique_ptr<MessageDigestCtx>, kArchiveInputVariants>;

std::vector<std::uint8_t> encodingOf(ASNobject &object) {
    std::vector<std::uint8_t> out;
    if (object.encode(out) <= 0) throw std::bad_alloc();
    return out;
}

void feed(MessageDigestCtx &digest, const std::vector<std::uint8_t> &bytes) {
    if (!bytes.empty()) digest.update(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// Variants by number (1-5).
void feed(Variants &v, std::initializer_list<int> numbers, const std::vector<std::uint8_t> &bytes) {
    for (int n : numbers) feed(*v[static_cast<std::size_t>(n - 1)], bytes);
}

// The elements of `set` one after the other, in list order.
template <class T>
std::vector<std::uint8_t> elementsInListOrder(ASNsetList<T> &set) {
    std::vector<std::uint8_t> out;
    for (ListPosition pos = set.GetHeadPosition(); pos;) {
        const std::vector<std::uint8_t> element = encodingOf(*set.GetNext(pos));
        out.insert(out.end(), element.begin(), element.end());
    }
    return out;
}

// `contents` under a header of `tag`.
std::vector<std::uint8_t> withHeader(std::uint8_t tag, const std::vector<std::uint8_t> &contents) {
    std::uint8_t length[8];
    const int lengthOctets = ASNobject::encodeLength(length, static_cast<int>(contents.size()));
    std::vector<std::uint8_t> out;
    out.reserve(1 + static_cast<std::size_t>(lengthOctets) + contents.size());
    out.push_back(tag);
    out.insert(out.end(), length, length + lengthOctets);
    out.insert(out.end(), contents.begin(), contents.end());
    return out;
}

// The certificates or crls member: V1, V2, V4 as held; V3 the elements in
// list order as a SET; V5 the same under the member's own tag.
template <class T>
void feedSetMember(Variants &v, SignedData &signedData, bool crlSet, ASNsetList<T> &list) {
    MemFile held;
    if (signedData.writeSetMember(crlSet, held) != 1) throw std::bad_alloc();
    std::vector<std::uint8_t> heldOctets;
    if (held.GetSize() > 0) heldOctets.assign(held.GetPointer(0), held.GetPointer(0) + held.GetSize());
    feed(v, {1, 2, 4}, heldOctets);
    const std::vector<std::uint8_t> elements = elementsInListOrder(list);
    feed(v, {3}, withHeader(TAG_SET, elements));
    feed(v, {5}, withHeader(list.tag, elements));
}

bool isArchiveTimeStamp(const Attribute &attribute) {
    return attribute.attrType == oids::id_aa_ets_archiveTimestamp ||
           attribute.attrType == oids::id_aa_ets_archiveTimestampV2;
}

// Whether the one token of an archive-timestamp attribute is older than
// `reference`: generated before it, or in the same second (the times carry
// no fraction) with a lower serial number, as an authority numbers its tokens.
bool olderThan(Attribute &attribute, const TimeStampInfo &reference) {
    VIDID_UNIT_ASSERT(attribute.attrValues.GetCount() == 1);
    ContentInfo<SignedData> token;
    VIDID_UNIT_ASSERT(token.decodeFromAny(*attribute.attrValues.GetHead()) == 1);
    TimeStampTokenInfo info;
    int algorithm = 0;
    VIDID_UNIT_ASSERT(decodeTimeStampTokenInfo(token.content.inner, info, algorithm));
    if (!info.genTime.equals(reference.genTime)) return info.genTime.lessThan(reference.genTime);
    return compareSerialNumbers(info.serialNumber, const_cast<ASNinteger &>(reference.serialNumber)) < 0;
}

// The unsigned attributes less the archive timestamps that are not older
// than `reference`, in the order held.
void dropLaterArchiveTimeStamps(ASNsetList<Attribute> &attributes, const TimeStampInfo &reference) {
    for (ListPosition pos = attributes.GetHeadPosition(); pos;) {
        const ListPosition at = pos;
        Attribute *attribute = attributes.GetNext(pos);
        if (isArchiveTimeStamp(*attribute) && !olderThan(*attribute, reference)) attributes.DeleteAt(at);
    }
}

}  // namespace

void computeArchiveInputs(const MessageDigestCtx &eciDigest, SignedData &signedData, SignerInfo &signerInfo,
                          const TimeStampInfo *reference, int preferred,
                          std::vector<std::vector<std::uint8_t>> &out) {
    Variants v;
    for (auto &variant : v) variant = eciDigest.clone();

    if (signedData.certificatesPresent) feedSetMember(v, signedData, false, signedData.certificates);
    if (signedData.crlsPresent) feedSetMember(v, signedData, true, signedData.crls);

    ASNobject &sid = signerInfo.useSubjectKeyIdentifier ? static_cast<ASNobject &>(signerInfo.subjectKeyIdentifier)
                                                        : signerInfo.issuerAndSerialNumber;
    std::vector<ASNobject *> fields = {&signerInfo.version, &sid, &signerInfo.digestAlgorithm};
    if (signerInfo.signedAttrsPresent) fields.push_back(&signerInfo.signedAttrs);
    fields.push_back(&signerInfo.signatureAlgorithm);
    fields.push_back(&signerInfo.signature);
    for (ASNobject *field : fields) feed(v, {1, 2, 4, 5}, encodingOf(*field));

    // U: the unsigned attributes as held, or with the reference, a copy
    // without the later archive timestamps, in the same order. Left with
    // none, U is absent as it was when the reference was made (an empty
    // SET of unsigned attributes is not an encoding CMS allows).
    ASNsetList<Attribute> unsignedAttributes(signerInfo.unsignedAttrs.tag);
    unsignedAttributes.copyFrom(signerInfo.unsignedAttrs);
    bool unsignedPresent = signerInfo.unsignedAttrsPresent;
    if (unsignedPresent && reference) {
        dropLaterArchiveTimeStamps(unsignedAttributes, *reference);
        unsignedPresent = !unsignedAttributes.IsEmpty();
        if (unsignedPresent) {
            const std::vector<std::uint8_t> each = elementsInListOrder(unsignedAttributes);
            feed(v, {1}, encodingOf(unsignedAttributes));
            feed(v, {2, 5}, each);
            feed(v, {4}, withHeader(unsignedAttributes.tag, each));
        }
    } else if (unsignedPresent) {
        feed(v, {1, 4}, encodingOf(signerInfo.unsignedAttrs));
        feed(v, {2, 5}, elementsInListOrder(signerInfo.unsignedAttrs));
    }

    SignerInfo rebuilt;
    rebuilt.assign(signerInfo);
    rebuilt.unsignedAttrs.copyFrom(unsignedAttributes);
    rebuilt.unsignedAttrsPresent = unsignedPresent;
    feed(v, {3}, encodingOf(rebuilt));

    std::array<std::vector<std::uint8_t>, kArchiveInputVariants> values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        v[i]->finish();
        std::string value;
        VIDID_UNIT_ASSERT(v[i]->result(value));
        values[i].assign(value.begin(), value.end());
    }
    const int first = preferred >= 0 && preferred < kArchiveInputVariants ? preferred : 0;
    out.push_back(values[static_cast<std::size_t>(first)]);
    for (int i = 0; i < kArchiveInputVariants; ++i)
        if (i != first) out.push_back(values[static_cast<std::size_t>(i)]);
}
