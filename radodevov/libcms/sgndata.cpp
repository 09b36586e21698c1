/*
 * Reads and writes the CMS SignedData structure, whole or piece by piece, and measures and hashes
 * it. Certificate and CRL sets are held twice after a read: as decoded lists and as the octets
 * received, and member() hands out the octets as long as unchangedFor accepts the list. The
 * incremental read keeps its place in SignedDataStreamCtx between calls, captures the octets of
 * the two sets as they pass, and then decodes them through the same takeCertificates and takeCrls
 * as the whole read. Both reads start with clear(), so an object can be reused.
 */
#include "libcms/sgndata.h"

#include <new>

#include "libasn/asnincr.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::uint8_t kClassBits = 0xC0;
constexpr std::uint8_t kContextClass = 0x80;

bool isContextClass(std::uint8_t id) { return (id & kClassBits) == kContextClass; }
int tagNumber(std::uint8_t id) { return id & 0x1F; }

// The received encoding of a set while `list` holds what was decoded from it.
template <class T>
const std::vector<std::uint8_t> *keptEncoding(const ReceivedSetEncoding &received, ASNsetList<T> &list) {
    return received.empty() ? nullptr : received.unchangedFor(listElements(list));
}

// Read steps of the incremental read.
enum Step { kVersion, kDigestAlgorithms, kEncapContent, kFirstOptional, kCertificates, kAfterCertificates, kCrls,
            kSignerInfos, kDone };

}  // namespace

void SignedDataStreamCtx::reset() {
    ASNStreamCtx::reset();
    started = false;
    // EASN_INCOMPLETE is the neutral state here: it lets the next member step ask for input.
    memberResult = EASN_INCOMPLETE;
    certificateChoices.reset();
    captured.Clear();
}

SignedData::SignedData(std::uint8_t t) : ASNsequenceF(t), certificates(0xA0), crls(0xA1) {}

void SignedData::clear() {
    certificates.clear();
    encapContentInfo.content.inner.clear();
    crls.clear();
    digestAlgorithms.clear();
    signerInfos.clear();
    // The whole read lets the signer infos take another identifier over.
    signerInfos.tag = TAG_SET;
    version.clear();
    certificatesPresent = false;
    crlsPresent = false;
    receivedCertificates.clear();
    receivedCrls.clear();
}

// ---------------------------------------------------------------- whole read

int SignedData::read_contents(GenericFile &in, int length) { return readMembers(in, length, false); }

int SignedData::readIndefiniteContents(GenericFile &in, int maxLength) { return readMembers(in, maxLength, true); }

// Returns 1 for a match, 0 for none and a negative value for a failure. A definite length must be
// used up exactly; an indefinite form ends at its end-of-contents octets, with length as an upper
// bound when positive.
int SignedData::readMembers(GenericFile &in, int length, bool indefinite) {
    clear();
    // An indefinite form without a known bound (length <= 0) is bounded by the input only.
    const bool bounded = !indefinite || length > 0;
    int consumed = 0;
    auto room = [&] { return bounded ? length - consumed : -1; };
    // With a bound, the end-of-contents octets must still fit after a member.
    auto roomForEnd = [&] { return !indefinite || !bounded || room() >= 2; };

    const auto memberFlags = static_cast<std::uint8_t>(flags & ASN_FLAG_CONST);
    for (ASNobject *leading : {static_cast<ASNobject *>(&version), static_cast<ASNobject *>(&digestAlgorithms),
                               static_cast<ASNobject *>(&encapContentInfo)}) {
        const int r = leading->read(in, room(), memberFlags);
        if (r <= 0) return r;
        consumed += r;
        if (!roomForEnd()) return 0;
    }

    bool signerInfosRead = false;
    while (!signerInfosRead) {
        if (indefinite) {
            const int end = atEndOfContents(in);
            if (end < 0) return end;
            // Also before any signer info: the signed data then has none.
            if (end == 1) return 1;
        }
        // Noted before the element is read, because start and r then mark its whole encoding,
        // header included, for keepFrom.
        const int start = in.Tell();
        ASNany element;
        const int r = element.read(in, room(), 0);
        if (r <= 0) return r;
        consumed += r;
        int taken = 0;
        if (isContextClass(element.tag) && tagNumber(element.tag) == 0) {
            // A second certificate set, or one after the CRLs, is no match, which enforces the
            // order of the optional members.
            if (certificatesPresent || crlsPresent) return 0;
            taken = takeCertificates(element);
            if (taken == 1) taken = receivedCertificates.keepFrom(in, start, r, listElements(certificates));
        } else if (isContextClass(element.tag) && tagNumber(element.tag) == 1) {
            if (crlsPresent) return 0;
            taken = takeCrls(element);
            if (taken == 1) taken = receivedCrls.keepFrom(in, start, r, listElements(crls));
        } else {
            taken = signerInfos.readFromAny(element);
            signerInfosRead = true;
        }
        if (taken != 1) return taken < 0 ? taken : 0;
        if (!roomForEnd()) return 0;
    }
    // After the signer infos only the end-of-contents octets may follow.
    if (indefinite) return atEndOfContents(in);
    return consumed == length ? 1 : 0;
}

// Decodes the set into a local list of choices and copies the plain certificates out of it, since
// that list ends with the call. A set holding nothing but other kinds still becomes present with
// an empty list, and the kept octets then carry it when written.
int SignedData::takeCertificates(ASNany &element) {
    ASNsetList<CertificateChoices> choices;
    choices.copyElements = true;
    const int r = choices.readFromAny(element);
    if (r != 1) return r;
    certificates.clear();
    for (ListPosition pos = choices.GetHeadPosition(); pos;) {
        CertificateChoices *choice = choices.GetNext(pos);
        // Extended, attribute and other certificates stay in the kept encoding only.
        if (choice->m_chosenObject != &choice->certificate) continue;
        SignedCertificate *certificate = nullptr;
        try {
            certificate = new SignedCertificate(choice->certificate);
        } catch (const std::bad_alloc &) {
            return EASN_MEM;
        }
        if (certificates.addItem(certificate) != 1) {
            // The list has not taken the copy, so it is freed here. Copies added earlier stay in
            // the list, but certificatesPresent stays false and member() leaves the set out.
            delete certificate;
            return EASN_MEM;
        }
    }
    certificatesPresent = true;
    return 1;
}

int SignedData::takeCrls(ASNany &element) {
    crls.copyElements = true;
    const int r = crls.readFromAny(element);
    if (r != 1) return r;
    crlsPresent = true;
    return 1;
}

// ---------------------------------------------------------------- writing, length, digest

SignedData::Member SignedData::member(int index) {
    switch (index) {
        case 0: return {&version, nullptr};
        case 1: return {&digestAlgorithms, nullptr};
        case 2: return {&encapContentInfo, nullptr};
        case 3:
            if (!certificatesPresent) return {nullptr, nullptr};
            return {&certificates, keptEncoding(receivedCertificates, certificates)};
        case 4:
            if (!crlsPresent) return {nullptr, nullptr};
            return {&crls, keptEncoding(receivedCrls, crls)};
        default: return {&signerInfos, nullptr};
    }
}

int SignedData::write_contents(GenericFile &out) {
    for (int i = 0; i < kMemberCount; ++i) {
        const Member m = member(i);
        if (!m.object) continue;
        if (m.kept) {
            // The kept octets already include the set's header. They also hold the certificate
            // kinds that takeCertificates skips, which encoding the list would lose.
            if (out.Write(static_cast<std::int32_t>(m.kept->size()), m.kept->data()) != 0) return EASN_FILE;
            continue;
        }
        const int r = m.object->write(out);
        if (r <= 0) return r;
    }
    return 1;
}

int SignedData::writeSetMember(bool crlSet, GenericFile &out) {
    const Member m = member(crlSet ? 4 : 3);
    if (!m.object) return 1;
    if (m.kept) return out.Write(static_cast<std::int32_t>(m.kept->size()), m.kept->data()) == 0 ? 1 : EASN_FILE;
    const int r = m.object->write(out);
    return r > 0 ? 1 : r;
}

bool SignedData::setMemberAsReceived(bool crlSet) { return member(crlSet ? 4 : 3).kept != nullptr; }

int SignedData::lenOfBody() {
    int total = 0;
    for (int i = 0; i < kMemberCount; ++i) {
        const Member m = member(i);
        if (m.object) total += m.kept ? static_cast<int>(m.kept->size()) : m.object->encodedLength();
    }
    return total;
}

void SignedData::hashContents(LaHash *hash) {
    for (int i = 0; i < kMemberCount; ++i) {
        const Member m = member(i);
        if (!m.object) continue;
        if (m.kept)
            hashBytes(m.kept->data(), static_cast<int>(m.kept->size()), hash);
        else
            m.object->hashEncoding(hash);
    }
}

int SignedData::streamWriteContents(GenericFile &source, bool last, GenericFile &out) {
    VIDID_ASSERT_TEXT(streamCtx != nullptr, "streamCtx != NULL");
    ASNStreamCtx &ctx = *streamCtx;
    // writeStage lives in the context, so a call that stops early resumes at the same member, and
    // members already written are not repeated.
    for (; ctx.writeStage < kMemberCount; ++ctx.writeStage) {
        const Member m = member(ctx.writeStage);
        if (!m.object) continue;
        int r = 0;
        if (m.kept)
            r = out.Write(static_cast<std::int32_t>(m.kept->size()), m.kept->data()) == 0
                    ? static_cast<int>(m.kept->size())
                    : EASN_FILE;
        else
            r = m.object->streamWrite(source, last, out);
        if (r < 1) return r;
        ctx.written += r;
    }
    return 1;
}

// ---------------------------------------------------------------- incremental read

void SignedData::createStreamContext() {
    // streamReadContents casts to this type without a check, so the context has to be created as
    // this class and not as a plain ASNStreamCtx.
    if (!streamCtx) streamCtx = std::make_unique<SignedDataStreamCtx>();
}

void SignedData::resetMemberStreams() {
    // certificates is not listed because the incremental read decodes that set into
    // ctx.certificateChoices.
    for (ASNobject *m : {static_cast<ASNobject *>(&version), static_cast<ASNobject *>(&digestAlgorithms),
                         static_cast<ASNobject *>(&encapContentInfo),
                         static_cast<ASNobject *>(&encapContentInfo.contentType),
                         static_cast<ASNobject *>(&encapContentInfo.content),
                         static_cast<ASNobject *>(&encapContentInfo.content.inner), static_cast<ASNobject *>(&crls),
                         static_cast<ASNobject *>(&signerInfos)})
        m->resetStream();
}

int SignedData::collectHeader(SignedDataStreamCtx &ctx, GenericFile &in, int length) {
    return asnincr::collectHeader(ctx.pending, ctx.needed, in, length, ctx.consumed);
}

int SignedData::handHeader(SignedDataStreamCtx &ctx, ASNobject &target, bool capture, GenericFile *sink) {
    // The header octets have already left the input, so they start the captured copy;
    // feedCapturing adds what follows.
    if (capture) {
        ctx.captured.Clear();
        if (ctx.captured.Write(static_cast<std::int32_t>(ctx.pending.size()), ctx.pending.data()) != 0)
            return EASN_MEM;
    }
    return asnincr::handHeader(ctx.pending, ctx.needed, target, ctx.consumed, sink);
}

int SignedData::feedCapturing(SignedDataStreamCtx &ctx, ASNobject &target, GenericFile &in, int length,
                              GenericFile *sink) {
    asnincr::BoundedInput capturing(in, -1, &ctx.captured);
    const int r = asnincr::feedChild(target, capturing, length, ctx.consumed, sink);
    // A failed copy overrides a good result, because the captured octets are decoded and kept
    // later and must be complete.
    return capturing.copyFailed() ? EASN_MEM : r;
}

int SignedData::takeCaptured(SignedDataStreamCtx &ctx, bool certificateSet) {
    MemFile &captured = ctx.captured;
    const int size = captured.GetSize();
    captured.Seek(0);
    ASNany element;
    int r = element.read(captured, size, 0);
    if (r != size) return r < 0 ? r : 0;
    if (certificateSet) {
        r = takeCertificates(element);
        if (r == 1) r = receivedCertificates.keep(captured.GetPointer(0), size, listElements(certificates));
        ctx.certificateChoices.reset();
    } else {
        r = takeCrls(element);
        if (r == 1) r = receivedCrls.keep(captured.GetPointer(0), size, listElements(crls));
    }
    captured.Clear();
    return r;
}

int SignedData::streamReadContents(GenericFile &in, int length, GenericFile *sink) {
    VIDID_ASSERT_TEXT(streamCtx != nullptr, "streamCtx != NULL");
    auto &ctx = static_cast<SignedDataStreamCtx &>(*streamCtx);
    if (length == 0) return asnincr::emptyContents(ctx);
    // On later calls a clear would drop the members already read.
    if (!ctx.started) {
        clear();
        resetMemberStreams();
        ctx.started = true;
    }
    while (true) {
        switch (ctx.stage) {
            case kVersion:
            case kDigestAlgorithms:
            case kEncapContent: {
                ASNobject &leading = ctx.stage == kVersion ? static_cast<ASNobject &>(version)
                                     : ctx.stage == kDigestAlgorithms ? static_cast<ASNobject &>(digestAlgorithms)
                                                                      : static_cast<ASNobject &>(encapContentInfo);
                const int r = asnincr::feedChild(leading, in, length, ctx.consumed, sink);
                if (r <= 0) return r;
                ++ctx.stage;
                break;
            }
            case kFirstOptional:
            case kAfterCertificates: {
                // The header is collected before a target is chosen, since its identifier tells
                // the optional sets from the signer infos. A second [0], or a context tag of [2]
                // and above, ends in 0.
                const int r = collectHeader(ctx, in, length);
                if (r <= 0) return r;
                const std::uint8_t id = ctx.pending[0];
                ASNobject *target = &signerInfos;
                int next = kSignerInfos;
                if (isContextClass(id)) {
                    if (tagNumber(id) == 0 && ctx.stage == kFirstOptional) {
                        ctx.certificateChoices.reset(new (std::nothrow) ASNsetList<CertificateChoices>(0xA0));
                        if (!ctx.certificateChoices) return EASN_MEM;
                        target = ctx.certificateChoices.get();
                        next = kCertificates;
                    } else if (tagNumber(id) == 1) {
                        target = &crls;
                        next = kCrls;
                    } else {
                        return 0;
                    }
                }
                // The result of handing over the header is stored rather than tested here; the
                // next pass of the loop handles it in the member's own step.
                ctx.stage = next;
                ctx.memberResult = handHeader(ctx, *target, next != kSignerInfos, sink);
                break;
            }
            case kCertificates:
            case kCrls: {
                const bool certificateSet = ctx.stage == kCertificates;
                ASNobject &target = certificateSet ? static_cast<ASNobject &>(*ctx.certificateChoices)
                                                   : static_cast<ASNobject &>(crls);
                // Fed only while incomplete: a set finished by its header alone goes straight on
                // to takeCaptured.
                if (ctx.memberResult == EASN_INCOMPLETE)
                    ctx.memberResult = feedCapturing(ctx, target, in, length, sink);
                if (ctx.memberResult <= 0) return ctx.memberResult;
                const int r = takeCaptured(ctx, certificateSet);
                if (r != 1) {
                    // Stored so that a further call returns the same failure instead of decoding
                    // again.
                    ctx.memberResult = r < 0 ? r : 0;
                    return ctx.memberResult;
                }
                // After the CRLs the signer infos are fed without a header handed over, so the
                // result must say incomplete again.
                ctx.memberResult = EASN_INCOMPLETE;
                ctx.stage = certificateSet ? kAfterCertificates : kSignerInfos;
                break;
            }
            case kSignerInfos:
                if (ctx.memberResult == EASN_INCOMPLETE)
                    ctx.memberResult = asnincr::feedChild(signerInfos, in, length, ctx.consumed, sink);
                if (ctx.memberResult <= 0) return ctx.memberResult;
                ctx.stage = kDone;
                // With an unknown length (negative) there is nothing to compare; otherwise octets
                // left over mean no match. A call after this one gets 0.
                return length < 0 || ctx.consumed == length ? 1 : 0;
            default:
                return 0;
        }
    }
}
