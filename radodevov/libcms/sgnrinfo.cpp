/*
 * Reads, writes, measures, hashes and copies one signer info, whole or piece by piece. The whole
 * readers run a MemberReader through readUpToSignature and then look for the unsigned attributes;
 * streamReadContents walks the same members as a state machine whose position stays in the stream
 * context between calls. Where the next tag decides which member follows, the whole read takes the
 * element into an ASNany first, while the incremental read collects one identifier octet and hands
 * it on. The flags set while reading decide in withMembers what is written, measured and hashed.
 */
#include "libcms/sgnrinfo.h"

#include <initializer_list>
#include <new>

#include "libasn/asnany.h"
#include "libasn/asnincr.h"
#include "libasn/asnio.h"
#include "libcms/keyholder.h"
#include "libutils/src/vidid.h"
#include "libx509/dn.h"
#include "libx509/extmembers.h"

namespace {

constexpr std::uint8_t kSignedAttrsTag = 0xA0;
constexpr std::uint8_t kUnsignedAttrsTag = 0xA1;
constexpr std::uint8_t kSubjectKeyIdTag = 0x80;

// Stream steps (the table of the incremental read).
enum Step : std::int32_t {
    // With nothing consumed yet, this step also marks the start of a new incremental read.
    kVersion = 0,
    kSidHeader = 1,
    kIssuerAndSerial = 2,
    kSubjectKeyId = 3,
    kDigestAlgorithm = 4,
    kSignedAttrsHeader = 5,
    kSignedAttrs = 6,
    kSignatureAlgorithm = 7,
    kSignature = 8,
    kUnsignedAttrsHeader = 9,
    kUnsignedAttrs = 10,
    kDone = 11,
};

// Drops the class and constructed bits: 0x80 and 0xA0 both give 0, 0x30 gives 16.
int tagNumber(std::uint8_t id) { return id & 0x1F; }

// Members of the contents read in order from `in`: within `limit` octets
// (negative: no bound), keeping room for the end-of-contents octets of an
// indefinite length.
class MemberReader {
public:
    MemberReader(GenericFile &in, int limit, bool indefinite, std::uint32_t readFlags)
        : in(in), limit(limit), indefinite(indefinite), readFlags(static_cast<std::uint8_t>(readFlags)) {}

    // 1, 0 when no room is left, or the member's result <= 0.
    int read(ASNobject &member) {
        int room = -1;
        if (limit >= 0) {
            // With limit 100, 60 octets consumed and an indefinite length, the member may take 38.
            room = limit - consumed - (indefinite ? 2 : 0);
            // Stopping here also keeps a negative room from reaching the member, where -1 stands
            // for no bound.
            if (room <= 0) return 0;
        }
        const int r = member.read(in, room, readFlags);
        if (r <= 0) return r;
        // A positive result is the member's octet count; a failed read leaves the count as it was.
        consumed += r;
        return 1;
    }

    // The next element of any tag and class into `element`.
    int readElement(ASNany &element) {
        // readUpToSignature uses one ASNany for two members in turn, so the previous element has
        // to go first.
        element.clear();
        element.flags |= ASN_FLAG_CONTEXT;
        return read(element);
    }

    // Meaningful for a definite length only: with a negative limit it is false, as `consumed` does
    // not fall below zero.
    bool atEnd() const { return consumed == limit; }

    // The end-of-contents octets: 1 consumed, 0 absent, < 0 failure.
    int endOfContents() {
        // Fewer than two octets cannot hold the marker, so the input is not touched.
        if (limit >= 0 && limit - consumed < 2) return 0;
        const int r = ASNobject::atEndOfContents(in);
        if (r == 1) consumed += 2;
        return r;
    }

private:
    GenericFile &in;
    const int limit;
    const bool indefinite;
    const std::uint8_t readFlags;
    // Octets taken by finished members, plus two once the end-of-contents octets were found.
    int consumed = 0;
};

void copyAttributes(ASNsetList<Attribute> &target, ASNsetList<Attribute> &source) {
    target.clear();
    try {
        for (ListPosition pos = source.GetHeadPosition(); pos;) {
            Attribute *attribute = source.GetNext(pos);
            if (!attribute) continue;
            Attribute *copy = target.AddNew();
            // A null from AddNew joins a failed copy in the handler below, so the target ends up
            // empty, not half filled.
            if (!copy) throw std::bad_alloc();
            copy->assign(*attribute);
        }
    } catch (const std::bad_alloc &) {
        target.clear();
        throw;
    }
    // Taken over last: the state describes the whole set and would not fit a partial copy.
    target.asRead = source.asRead;
}

// Name assignment gives every RDN the state of a changed set (written in DER
// order); the copy of a received name keeps each RDN's received order.
void keepReceivedOrder(DistinguishedName &target, DistinguishedName &source) {
    ListPosition to = target.GetHeadPosition();
    for (ListPosition from = source.GetHeadPosition(); from && to;) {
        RDname *sourceRdn = source.GetNext(from);
        RDname *targetRdn = target.GetNext(to);
        if (sourceRdn && targetRdn) targetRdn->asRead = sourceRdn->asRead;
    }
}

}  // namespace

SignerInfo::SignerInfo()
    : ASNsequenceF(TAG_SEQUENCE),
      subjectKeyIdentifier(kSubjectKeyIdTag),
      digestAlgorithm(TAG_SEQUENCE),
      signedAttrs(kSignedAttrsTag),
      signatureAlgorithm(TAG_SEQUENCE),
      unsignedAttrs(kUnsignedAttrsTag) {
    // The implicitly tagged members take their context tags when streamed.
    for (ASNobject *member : {static_cast<ASNobject *>(&subjectKeyIdentifier), static_cast<ASNobject *>(&signedAttrs),
                              static_cast<ASNobject *>(&unsignedAttrs)})
        member->flags |= ASN_FLAG_CONTEXT;
}

// Only the form chosen by the flag is compared; the other member may still hold an earlier value,
// as clear() leaves it alone.
bool SignerInfo::isFor(SignedCertificate &certificate) {
    return useSubjectKeyIdentifier ? keyIdentifierNames(subjectKeyIdentifier, certificate)
                                   : issuerAndSerialNames(issuerAndSerialNumber, certificate);
}

void SignerInfo::assign(SignerInfo &source) {
    // Without this, copyAttributes would empty the very set it is about to copy.
    if (&source == this) return;
    version.copyFrom(source.version);
    issuerAndSerialNumber.tag = source.issuerAndSerialNumber.tag;
    issuerAndSerialNumber.issuer = source.issuerAndSerialNumber.issuer;
    keepReceivedOrder(issuerAndSerialNumber.issuer, source.issuerAndSerialNumber.issuer);
    issuerAndSerialNumber.serialNumber.copyFrom(source.issuerAndSerialNumber.serialNumber);
    subjectKeyIdentifier.tag = source.subjectKeyIdentifier.tag;
    subjectKeyIdentifier.copyFrom(source.subjectKeyIdentifier);
    useSubjectKeyIdentifier = source.useSubjectKeyIdentifier;
    digestAlgorithm = source.digestAlgorithm;
    copyAttributes(signedAttrs, source.signedAttrs);
    signedAttrsPresent = source.signedAttrsPresent;
    signatureAlgorithm = source.signatureAlgorithm;
    signature.copyFrom(source.signature);
    copyAttributes(unsignedAttrs, source.unsignedAttrs);
    unsignedAttrsPresent = source.unsignedAttrsPresent;
}

// As the flags survive this call, the readers reset the ones they depend on themselves.
void SignerInfo::clear() {}

namespace {

// The definite and the indefinite contents share the members up to the signature.
int readUpToSignature(SignerInfo &info, MemberReader &members) {
    // Lowered before the first member is read, so a read that stops halfway does not show
    // attributes of an earlier one as present.
    info.signedAttrsPresent = false;
    info.unsignedAttrsPresent = false;
    int r = members.read(info.version);
    if (r != 1) return r;

    ASNany element;
    r = members.readElement(element);
    if (r != 1) return r;
    // Number 0 selects the key identifier; any other element is offered to issuerAndSerialNumber,
    // and a result other than 1 ends the read.
    const bool keyId = tagNumber(element.tag) == 0;
    r = extmembers::takeElement(keyId ? static_cast<ASNobject &>(info.subjectKeyIdentifier)
                                      : static_cast<ASNobject &>(info.issuerAndSerialNumber),
                                element);
    if (r != 1) return r;
    info.useSubjectKeyIdentifier = keyId;

    r = members.read(info.digestAlgorithm);
    if (r != 1) return r;

    r = members.readElement(element);
    if (r != 1) return r;
    if (tagNumber(element.tag) == 0) {
        r = extmembers::takeElement(info.signedAttrs, element);
        if (r != 1) return r;
        info.signedAttrsPresent = true;
        r = members.read(info.signatureAlgorithm);
    } else {
        // No signed attributes: the element already taken from the input is the signature
        // algorithm, so it is filled from there and not read again.
        r = extmembers::takeElement(info.signatureAlgorithm, element);
    }
    if (r != 1) return r;
    return members.read(info.signature);
}

int readUnsignedAttrs(SignerInfo &info, MemberReader &members) {
    ASNany element;
    int r = members.readElement(element);
    if (r != 1) return r;
    // The whole identifier octet is compared here, not just the tag number.
    if (element.tag != kUnsignedAttrsTag) return 0;
    r = extmembers::takeElement(info.unsignedAttrs, element);
    if (r == 1) info.unsignedAttrsPresent = true;
    return r;
}

}  // namespace

// After the signature the contents are either used up or filled exactly by the unsigned
// attributes. With n = 200 and a signature ending at 150, that set must take the remaining 50
// octets; less gives 0.
int SignerInfo::read_contents(GenericFile &in, int n) {
    MemberReader members(in, n, false, flags);
    int r = readUpToSignature(*this, members);
    if (r != 1) return r;
    if (!members.atEnd()) {
        r = readUnsignedAttrs(*this, members);
        if (r != 1) return r;
    }
    return members.atEnd() ? 1 : 0;
}

int SignerInfo::readIndefiniteContents(GenericFile &in, int maxLength) {
    MemberReader members(in, maxLength, true, flags);
    int r = readUpToSignature(*this, members);
    if (r != 1) return r;
    r = members.endOfContents();
    // 1 means the contents ended after the signature and is passed on as success; only 0, no
    // marker yet, leads on to the unsigned attributes.
    if (r != 0) return r;
    r = readUnsignedAttrs(*this, members);
    if (r != 1) return r;
    return members.endOfContents();
}

// One list in encoding order serves writing, measuring and hashing, so the three cannot disagree
// on which members are present. `f` has to spell out its initializer_list parameter, since a
// braced list is not deduced for `auto`, and must not keep the list after returning.
template <class F>
auto SignerInfo::withMembers(F &&f) {
    return f({&version,
              useSubjectKeyIdentifier ? static_cast<ASNobject *>(&subjectKeyIdentifier)
                                      : static_cast<ASNobject *>(&issuerAndSerialNumber),
              &digestAlgorithm, signedAttrsPresent ? &signedAttrs : nullptr, &signatureAlgorithm, &signature,
              unsignedAttrsPresent ? &unsignedAttrs : nullptr});
}

int SignerInfo::write_contents(GenericFile &out) {
    return withMembers([&](std::initializer_list<ASNobject *> m) { return extmembers::write(out, m); });
}

int SignerInfo::lenOfBody() {
    return withMembers([](std::initializer_list<ASNobject *> m) { return extmembers::length(m); });
}

void SignerInfo::hashContents(LaHash *hash) {
    withMembers([&](std::initializer_list<ASNobject *> m) { extmembers::hash(hash, m); });
}

void SignerInfo::createStreamContext() {
    // An existing context is kept, so a repeated call does not lose the position of a read under
    // way.
    if (!streamCtx) streamCtx = std::make_unique<StreamCtx>();
}

namespace {

// The identifier octet of the next member into ctx.pending (at most the
// octets the contents still hold): 1, or a result < 1.
int collectOctet(GenericFile &in, int length, ASNStreamCtx &ctx) {
    // Pending octets are not yet part of `consumed`, so both count: with length 40, 39 consumed
    // and one pending, nothing more is taken.
    if (length >= 0 && ctx.consumed + static_cast<int>(ctx.pending.size()) >= length) return 0;
    std::uint8_t octet = 0;
    const int r = asnio::readOctet(in, octet);
    if (r < 0) return EASN_FILE;
    // The stage is unchanged, so the next call tries again at the same step.
    if (r == 0) return EASN_INCOMPLETE;
    ctx.pending.push_back(octet);
    return 1;
}

// Hands the collected identifier to `member`, which then reads on from the input.
int handOver(ASNobject &member, ASNStreamCtx &ctx, GenericFile *sink) {
    MemFile header(ctx.pending.data(), static_cast<std::int32_t>(ctx.pending.size()), false);
    const int r = asnincr::feedChild(member, header, -1, ctx.consumed, sink);
    ctx.pending.clear();
    // An identifier alone cannot complete a member, so "incomplete" is the expected result here
    // and becomes 1 to keep the caller's loop going.
    return r == EASN_INCOMPLETE ? 1 : r;
}

}  // namespace

// Called again as input arrives: 1 when the signer info is complete, EASN_INCOMPLETE when more
// octets are needed, another value below 1 on failure. `length` is that of the whole contents, not
// of the piece at hand, since it is compared with the running count; negative means indefinite.
int SignerInfo::streamReadContents(GenericFile &in, int length, GenericFile *sink) {
    VIDID_ASSERT_TEXT(streamCtx != nullptr, "streamCtx != NULL");
    StreamCtx &ctx = *streamCtx;
    if (length == 0) return asnincr::emptyContents(ctx);
    ASNobject *const members[] = {&version,   &issuerAndSerialNumber, &subjectKeyIdentifier, &digestAlgorithm,
                                  &signedAttrs, &signatureAlgorithm,  &signature,            &unsignedAttrs};
    if (ctx.stage == kVersion && ctx.consumed == 0) {
        // Contexts left in the members by an abandoned read would make them resume in the middle.
        for (ASNobject *member : members) member->deleteStreamContext();
        useSubjectKeyIdentifier = false;
        signedAttrsPresent = false;
        unsignedAttrsPresent = false;
    }
    // Moves to `next` only when the member is complete; otherwise the stage and the member's own
    // context stay, and the next call goes on with the same member.
    auto feed = [&](ASNobject &member, std::int32_t next) {
        const int r = asnincr::feedChild(member, in, length, ctx.consumed, sink);
        if (r < 1) return r;
        member.deleteStreamContext();
        ctx.stage = next;
        return 1;
    };
    while (true) {
        int r = 1;
        switch (ctx.stage) {
            case kVersion: r = feed(version, kSidHeader); break;
            case kSidHeader: {
                r = collectOctet(in, length, ctx);
                if (r < 1) return r;
                const int number = tagNumber(ctx.pending[0]);
                if (number != 16 && number != 0) return 0;
                // The stage changes before the hand-over, because the member then owns the
                // identifier and its own step must read the rest, even if the input runs dry in
                // between.
                ctx.stage = number == 16 ? kIssuerAndSerial : kSubjectKeyId;
                r = handOver(number == 16 ? static_cast<ASNobject &>(issuerAndSerialNumber)
                                          : static_cast<ASNobject &>(subjectKeyIdentifier),
                             ctx, sink);
                break;
            }
            case kIssuerAndSerial: r = feed(issuerAndSerialNumber, kDigestAlgorithm); break;
            case kSubjectKeyId:
                r = feed(subjectKeyIdentifier, kDigestAlgorithm);
                // Set only once the identifier is complete; until then withMembers would choose
                // issuerAndSerialNumber.
                if (r == 1) useSubjectKeyIdentifier = true;
                break;
            case kDigestAlgorithm: r = feed(digestAlgorithm, kSignedAttrsHeader); break;
            case kSignedAttrsHeader: {
                r = collectOctet(in, length, ctx);
                if (r < 1) return r;
                const std::uint8_t id = ctx.pending[0];
                // The signed attributes are optional: 0xA0 starts them, while 0x30 is already the
                // signature algorithm and skips their step.
                if (id != TAG_SEQUENCE && id != kSignedAttrsTag) return 0;
                ctx.stage = id == kSignedAttrsTag ? kSignedAttrs : kSignatureAlgorithm;
                r = handOver(id == kSignedAttrsTag ? static_cast<ASNobject &>(signedAttrs)
                                                   : static_cast<ASNobject &>(signatureAlgorithm),
                             ctx, sink);
                break;
            }
            case kSignedAttrs:
                r = feed(signedAttrs, kSignatureAlgorithm);
                if (r == 1) signedAttrsPresent = true;
                break;
            case kSignatureAlgorithm: r = feed(signatureAlgorithm, kSignature); break;
            case kSignature:
                r = feed(signature, kUnsignedAttrsHeader);
                // A definite length may end here; for an indefinite one, the next identifier octet
                // tells.
                if (r == 1 && length >= 0 && ctx.consumed == length) return 1;
                break;
            case kUnsignedAttrsHeader: {
                r = collectOctet(in, length, ctx);
                if (r < 1) return r;
                if (ctx.pending[0] == 0) {
                    // A zero octet can end the contents only when their length is indefinite.
                    if (length >= 0) return 0;
                    // After the first zero the loop returns to this step and collects the second;
                    // if the input ends between them, the first waits in `pending`.
                    if (ctx.pending.size() < 2) break;
                    if (ctx.pending[1] != 0) return 0;
                    // The end-of-contents octets of this signer info are taken here.
                    ctx.pending.clear();
                    ctx.eocCount = 2;
                    return 1;
                }
                if (ctx.pending[0] != kUnsignedAttrsTag) return 0;
                ctx.stage = kUnsignedAttrs;
                r = handOver(unsignedAttrs, ctx, sink);
                break;
            }
            case kUnsignedAttrs:
                r = feed(unsignedAttrs, kDone);
                if (r < 1) return r;
                unsignedAttrsPresent = true;
                // A definite length must be used up exactly. For the indefinite form, the
                // end-of-contents octets are not taken on this path and eocCount is not set.
                return length < 0 || ctx.consumed == length ? 1 : 0;
            // Also reached at kDone, so a further call after completion gives 0.
            default: return 0;
        }
        if (r < 1) return r;
    }
}
