#include "libcms/envdata.h"

#include <algorithm>
#include <initializer_list>
#include <new>

#include "libasn/asnincr.h"
#include "libasn/asnio.h"
#include "libutils/src/vidid.h"
#include "libx509/crlread.h"

namespace {

constexpr std::uint8_t kConstructedBit = 0x20;
constexpr std::uint8_t kOtherRecipientTag = 0xA4;

// The identifiers of the RecipientInfo kinds: ktri, kari [1], kekri [2],
// pwri [3], ori [4].
bool isRecipientIdentifier(std::uint8_t id) { return id == TAG_SEQUENCE || (id >= 0xA1 && id <= kOtherRecipientTag); }

// Read steps of the incremental read.
enum Step { kVersion, kAfterVersion, kOriginatorInfo, kRecipientInfos, kEncryptedContent, kAfterContent,
            kUnprotectedAttrs, kDone };

std::uint8_t memberFlags(const ASNobject &object) { return static_cast<std::uint8_t>(object.flags & ASN_FLAG_CONST); }

// A CHOICE read that took an element whose identifier differs from that of
// the alternative (a context-tagged alternative takes any over) is no match.
int readAsDeclared(ASNchoice &choice, const std::uint8_t *declaredTags, int r) {
    if (r <= 0) return r;
    const int index = choice.chosenIndex();
    if (index < 0) return 0;
    ASNobject *chosen = choice.objectList()[index];
    if (((chosen->tag ^ declaredTags[index]) & ~kConstructedBit) == 0) return r;
    chosen->tag = declaredTags[index];
    choice.setChosen(nullptr);
    return 0;
}

// An optional owned member decoded from `element`: 1, 0 no match, EASN_MEM.
template <class T, class... Args>
int takeOwned(std::unique_ptr<T> &member, ASNany &element, Args... args) {
    member.reset(new (std::nothrow) T(args...));
    if (!member) return EASN_MEM;
    const int r = extmembers::takeElement(*member, element);
    if (r != 1) member.reset();
    return r;
}

// The members written in order; a failing optional owned member gives 0.
int writeWithOptionals(GenericFile &out, const seqmembers::List &members,
                       std::initializer_list<const ASNobject *> optionals) {
    for (ASNobject *member : members) {
        if (!member) continue;
        const int r = member->write(out);
        if (r > 0) continue;
        return std::find(optionals.begin(), optionals.end(), member) != optionals.end() ? 0 : r;
    }
    return 1;
}

}  // namespace

// ---------------------------------------------------------------- OriginatorInfoASN

OriginatorInfoASN::OriginatorInfoASN(std::uint8_t t) : ASNsequenceF(t) {
    certs.copyElements = true;
    crls.copyElements = true;
}

void OriginatorInfoASN::clear() {
    certs.clear();
    crls.clear();
    certsPresent = false;
    crlsPresent = false;
}

int OriginatorInfoASN::read_contents(GenericFile &in, int length) {
    clear();
    crlread::Members members(in, length, 0);
    for (int count = 0; count < 2 && !members.atEnd(); ++count) {
        ASNany element;
        const int r = members.readElement(element);
        if (r <= 0) return r;
        int taken = 0;
        if (element.tag == 0xA0 && !certsPresent && !crlsPresent)
            taken = seqmembers::takeFlagged(certs, certsPresent, element);
        else if (element.tag == 0xA1 && !crlsPresent)
            taken = seqmembers::takeFlagged(crls, crlsPresent, element);
        if (taken != 1) return taken < 0 ? taken : 0;
    }
    return members.finish();
}

seqmembers::List OriginatorInfoASN::encodedMembers() {
    return {certsPresent ? &certs : nullptr, crlsPresent ? &crls : nullptr};
}

SEQMEMBERS_SLOTS(OriginatorInfoASN)

// ---------------------------------------------------------------- KeyTransRecipientInfo

KeyTransRecipientInfo::KeyTransRecipientInfo(std::uint8_t t) : ASNsequenceF(t) {
    flags |= ASN_FLAG_CONTEXT;
    rid.flags |= ASN_FLAG_CONTEXT;
    subjectKeyIdentifier.flags |= ASN_FLAG_CONTEXT;
    version.setUint64(0);
}

void KeyTransRecipientInfo::clear() {
    version.clear();
    rid.clear();
    subjectKeyIdentifier.clear();
    useSubjectKeyIdentifier = false;
    keyEncryptionAlgorithm.clear();
    encryptedKey.clear();
}

namespace {

// rid of `info`: an element of the context class with tag number 0 is the
// subjectKeyIdentifier, any other the issuerAndSerialNumber.
int readRid(KeyTransRecipientInfo &info, crlread::Members &members, GenericFile &in) {
    const std::int32_t start = in.Tell();
    std::uint8_t id = 0;
    const int peeked = asnio::readOctet(in, id);
    if (peeked < 0 || in.Seek(start) != 0) return EASN_FILE;
    const bool keyId = peeked == 1 && seqmembers::isContextClass(id) && seqmembers::tagNumber(id) == 0;
    const int r = members.read(keyId ? static_cast<ASNobject &>(info.subjectKeyIdentifier)
                                     : static_cast<ASNobject &>(info.rid));
    if (r == 1) info.useSubjectKeyIdentifier = keyId;
    return r;
}

}  // namespace

int KeyTransRecipientInfo::read_contents(GenericFile &in, int length) {
    useSubjectKeyIdentifier = false;
    crlread::Members members(in, length, memberFlags(*this));
    int r = members.read(version);
    if (r <= 0) return r;
    const std::int32_t ridStart = in.Tell();
    r = readRid(*this, members, in);
    if (r < 0) return r;
    if (r == 0) {
        // Some writers put the algorithm before rid.
        if (in.Seek(ridStart) != 0) return EASN_FILE;
        r = members.read(keyEncryptionAlgorithm);
        if (r <= 0) return r;
        r = readRid(*this, members, in);
    } else {
        r = members.read(keyEncryptionAlgorithm);
    }
    if (r <= 0) return r;
    r = members.read(encryptedKey);
    if (r <= 0) return r;
    return members.finish();
}

seqmembers::List KeyTransRecipientInfo::encodedMembers() {
    return {&version, useSubjectKeyIdentifier ? static_cast<ASNobject *>(&subjectKeyIdentifier) : &rid,
            &keyEncryptionAlgorithm, &encryptedKey};
}

SEQMEMBERS_SLOTS(KeyTransRecipientInfo)

// ---------------------------------------------------------------- key agreement

OriginatorPublicKey::OriginatorPublicKey(std::uint8_t t) : ASNsequenceF(t) {}

void OriginatorPublicKey::clear() {
    algorithm.clear();
    publicKey.clear();
}

int OriginatorPublicKey::read_contents(GenericFile &in, int length) {
    return seqmembers::readInOrder(in, length, memberFlags(*this), encodedMembers());
}

seqmembers::List OriginatorPublicKey::encodedMembers() { return {&algorithm, &publicKey}; }

SEQMEMBERS_SLOTS(OriginatorPublicKey)

OriginatorIdentifierOrKey::OriginatorIdentifierOrKey(std::uint8_t t) : ASNchoice(t) {
    subjectKeyIdentifier.flags |= ASN_FLAG_CONTEXT;
    originatorKey.flags |= ASN_FLAG_CONTEXT;
}

int OriginatorIdentifierOrKey::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    static constexpr std::uint8_t kTags[3] = {TAG_SEQUENCE, 0x80, 0xA1};
    return readAsDeclared(*this, kTags, ASNchoice::read(in, maxLength, readFlags));
}

OtherKeyAttribute::OtherKeyAttribute(std::uint8_t t) : ASNsequenceF(t) {}

void OtherKeyAttribute::clear() {
    keyAttrId.clear();
    keyAttr.reset();
}

int OtherKeyAttribute::read_contents(GenericFile &in, int length) {
    keyAttr.reset();
    crlread::Members members(in, length, memberFlags(*this));
    int r = members.read(keyAttrId);
    if (r <= 0) return r;
    if (!members.atEnd()) {
        keyAttr.reset(new (std::nothrow) ASNany());
        if (!keyAttr) return EASN_MEM;
        r = members.read(*keyAttr);
        if (r <= 0) {
            keyAttr.reset();
            return r;
        }
    }
    return members.finish();
}

seqmembers::List OtherKeyAttribute::encodedMembers() { return {&keyAttrId, keyAttr.get()}; }

SEQMEMBERS_SLOTS(OtherKeyAttribute)

RecipientKeyIdentifier::RecipientKeyIdentifier(std::uint8_t t) : ASNsequenceF(t) {}

void RecipientKeyIdentifier::clear() {
    subjectKeyIdentifier.clear();
    date.reset();
    other.reset();
}

int RecipientKeyIdentifier::read_contents(GenericFile &in, int length) {
    date.reset();
    other.reset();
    crlread::Members members(in, length, 0);
    int r = members.read(subjectKeyIdentifier);
    if (r <= 0) return r;
    for (int optional = 0; optional < 2 && !members.atEnd(); ++optional) {
        ASNany element;
        r = members.readElement(element);
        if (r <= 0) return r;
        if (!date && !other) {
            r = takeOwned(date, element);
            if (r < 0) return r;
            if (r == 1) continue;
        }
        if (other) return 0;
        r = takeOwned(other, element);
        if (r != 1) return r < 0 ? r : 0;
    }
    return members.finish();
}

seqmembers::List RecipientKeyIdentifier::encodedMembers() { return {&subjectKeyIdentifier, date.get(), other.get()}; }

int RecipientKeyIdentifier::write_contents(GenericFile &out) {
    return writeWithOptionals(out, encodedMembers(), {date.get(), other.get()});
}

int RecipientKeyIdentifier::lenOfBody() { return seqmembers::length(encodedMembers()); }

void RecipientKeyIdentifier::hashContents(LaHash *hash) { seqmembers::hash(hash, encodedMembers()); }

KeyAgreeRecipientIdentifier::KeyAgreeRecipientIdentifier(std::uint8_t t) : ASNchoice(t) {
    rKeyId.flags |= ASN_FLAG_CONTEXT;
}

int KeyAgreeRecipientIdentifier::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    static constexpr std::uint8_t kTags[2] = {TAG_SEQUENCE, 0xA0};
    return readAsDeclared(*this, kTags, ASNchoice::read(in, maxLength, readFlags));
}

RecipientEncryptedKey::RecipientEncryptedKey(std::uint8_t t) : ASNsequenceF(t) {}

void RecipientEncryptedKey::clear() {
    rid.clear();
    encryptedKey.clear();
}

int RecipientEncryptedKey::read_contents(GenericFile &in, int length) {
    return seqmembers::readInOrder(in, length, 0, encodedMembers());
}

seqmembers::List RecipientEncryptedKey::encodedMembers() { return {&rid, &encryptedKey}; }

SEQMEMBERS_SLOTS(RecipientEncryptedKey)

KeyAgreeRecipientInfo::KeyAgreeRecipientInfo(std::uint8_t t) : ASNsequenceF(t) {}

void KeyAgreeRecipientInfo::clear() {
    version.clear();
    originator.clear();
    ukm.reset();
    keyEncryptionAlgorithm.clear();
    recipientEncryptedKeys.clear();
}

int KeyAgreeRecipientInfo::read_contents(GenericFile &in, int length) {
    crlread::Members members(in, length, 0);
    int r = members.read(version);
    if (r <= 0) return r;
    r = members.read(originator);
    if (r <= 0) return r;
    ASNany element;
    r = members.readElement(element);
    if (r <= 0) return r;
    if (element.tag == 0xA1) {
        // An earlier ukm gives way to the one read.
        r = takeOwned(ukm, element, std::uint8_t{0xA1});
        if (r != 1) return r;
        r = members.read(keyEncryptionAlgorithm);
    } else {
        ukm.reset();
        r = extmembers::takeElement(keyEncryptionAlgorithm, element);
    }
    if (r <= 0) return r;
    r = members.read(recipientEncryptedKeys);
    if (r <= 0) return r;
    return members.finish();
}

seqmembers::List KeyAgreeRecipientInfo::encodedMembers() {
    return {&version, &originator, ukm.get(), &keyEncryptionAlgorithm, &recipientEncryptedKeys};
}

int KeyAgreeRecipientInfo::write_contents(GenericFile &out) {
    return writeWithOptionals(out, encodedMembers(), {ukm.get()});
}

int KeyAgreeRecipientInfo::lenOfBody() { return seqmembers::length(encodedMembers()); }

void KeyAgreeRecipientInfo::hashContents(LaHash *hash) { seqmembers::hash(hash, encodedMembers()); }

// ---------------------------------------------------------------- KEK and password

KEKIdentifier::KEKIdentifier(std::uint8_t t) : ASNsequenceF(t) {}

void KEKIdentifier::clear() { keyIdentifier.clear(); }

int KEKIdentifier::read_contents(GenericFile &in, int length) {
    return seqmembers::readInOrder(in, length, memberFlags(*this), encodedMembers());
}

seqmembers::List KEKIdentifier::encodedMembers() { return {&keyIdentifier}; }

SEQMEMBERS_SLOTS(KEKIdentifier)

KEKRecipientInfo::KEKRecipientInfo(std::uint8_t t) : ASNsequenceF(t) { version.setUint64(4); }

void KEKRecipientInfo::clear() {
    version.clear();
    kekid.clear();
    keyEncryptionAlgorithm.clear();
    encryptedKey.clear();
}

int KEKRecipientInfo::read_contents(GenericFile &in, int length) {
    return seqmembers::readInOrder(in, length, memberFlags(*this), encodedMembers());
}

seqmembers::List KEKRecipientInfo::encodedMembers() {
    return {&version, &kekid, &keyEncryptionAlgorithm, &encryptedKey};
}

SEQMEMBERS_SLOTS(KEKRecipientInfo)

PasswordRecipientInfo::PasswordRecipientInfo(std::uint8_t t) : ASNsequenceF(t) {}

void PasswordRecipientInfo::clear() {
    version.clear();
    keyEncryptionAlgorithm.clear();
    encryptedKey.clear();
}

int PasswordRecipientInfo::read_contents(GenericFile &in, int length) {
    return seqmembers::readInOrder(in, length, memberFlags(*this), encodedMembers());
}

seqmembers::List PasswordRecipientInfo::encodedMembers() { return {&version, &keyEncryptionAlgorithm, &encryptedKey}; }

SEQMEMBERS_SLOTS(PasswordRecipientInfo)

RecipientInfo::RecipientInfo(std::uint8_t t) : ASNchoice(t) { chooseByIndex(0); }

int RecipientInfo::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    static constexpr std::uint8_t kTags[4] = {TAG_SEQUENCE, 0xA1, 0xA2, 0xA3};
    const std::int32_t start = in.Tell();
    int r = ASNchoice::read(in, maxLength, readFlags);
    if (r < 0) return r;
    if (r > 0 && m_chosenObject != &unsupported) {
        r = readAsDeclared(*this, kTags, r);
        if (r != 0) return r;
    }
    // Read again, as received, what no alternative takes.
    if (in.Seek(start) != 0) return EASN_FILE;
    r = unsupported.read(in, maxLength, readFlags);
    if (r > 0 && isRecipientIdentifier(unsupported.tag)) {
        setChosen(&unsupported);
        return r;
    }
    unsupported.clear();
    setChosen(nullptr);
    return r < 0 ? r : 0;
}

int RecipientInfo::streamReadHeader(GenericFile &in, int &length) {
    // The header read takes [4] for the unsupported alternative.
    if (streamCtx->headerState == 0) unsupported.tag = kOtherRecipientTag;
    return ASNchoice::streamReadHeader(in, length);
}

int RecipientInfo::read_contents(GenericFile &in, int length) {
    ASNobject *alternative = m_chosenObject;
    if (alternative == &unsupported && !isRecipientIdentifier(unsupported.tag)) return 0;
    const std::int32_t start = in.Tell();
    int r = ASNchoice::read_contents(in, length);
    if (r != 0 || alternative == &unsupported) return r;
    if (in.Seek(start) != 0) return EASN_FILE;
    unsupported.tag = alternative->tag;
    r = unsupported.read_contents(in, length);
    if (r == 1) setChosen(&unsupported);
    return r;
}

// ---------------------------------------------------------------- EnvelopedData

void EnvelopedDataStreamCtx::reset() {
    ASNStreamCtx::reset();
    started = false;
    memberResult = EASN_INCOMPLETE;
}

EnvelopedData::EnvelopedData(std::uint8_t t) : ASNsequenceF(t) {
    originatorInfo.flags |= ASN_FLAG_CONTEXT;
    unprotectedAttrs.flags |= ASN_FLAG_CONTEXT;
}

void EnvelopedData::clear() {
    version.clear();
    originatorInfo.clear();
    originatorInfoPresent = false;
    recipientInfos.clear();
    encryptedContentInfo.clear();
    unprotectedAttrs.clear();
    unprotectedAttrsPresent = false;
}

int EnvelopedData::read_contents(GenericFile &in, int length) { return readMembers(in, length, false); }

int EnvelopedData::readIndefiniteContents(GenericFile &in, int maxLength) { return readMembers(in, maxLength, true); }

int EnvelopedData::readMembers(GenericFile &in, int length, bool indefinite) {
    clear();
    // The indefinite form without a bound (length <= 0) is bounded by the input only.
    const bool bounded = !indefinite || length > 0;
    int consumed = 0;
    auto room = [&] { return bounded ? length - consumed : -1; };
    // With a bound, another member (or the end-of-contents) needs two octets.
    auto roomForMore = [&] { return !indefinite || !bounded || room() >= 2; };
    auto readMember = [&](ASNobject &member) {
        const int r = member.read(in, room(), memberFlags(*this));
        if (r > 0) consumed += r;
        return r <= 0 ? r : roomForMore() ? 1 : 0;
    };

    int r = readMember(version);
    if (r <= 0) return r;
    ASNany element;
    r = element.read(in, room(), 0);
    if (r <= 0) return r;
    consumed += r;
    if (!roomForMore()) return 0;
    if (seqmembers::isContextClass(element.tag) && seqmembers::tagNumber(element.tag) == 0) {
        r = seqmembers::takeFlagged(originatorInfo, originatorInfoPresent, element);
        if (r != 1) return r;
        r = readMember(recipientInfos);
    } else {
        r = extmembers::takeElement(recipientInfos, element);
    }
    if (r <= 0) return r;
    r = readMember(encryptedContentInfo);
    if (r <= 0) return r;
    if (indefinite) {
        r = atEndOfContents(in);
        if (r != 0) return r;
    } else if (consumed == length) {
        return 1;
    }
    r = readMember(unprotectedAttrs);
    if (r <= 0) return r;
    // The set takes over any context identifier; only [1] is the attributes.
    if (unprotectedAttrs.tag != 0xA1) {
        unprotectedAttrs.tag = 0xA1;
        unprotectedAttrs.clear();
        return 0;
    }
    unprotectedAttrsPresent = true;
    if (indefinite) return atEndOfContents(in);
    return consumed == length ? 1 : 0;
}

seqmembers::List EnvelopedData::encodedMembers() {
    return {&version, originatorInfoPresent ? &originatorInfo : nullptr, &recipientInfos, &encryptedContentInfo,
            unprotectedAttrsPresent ? &unprotectedAttrs : nullptr};
}

SEQMEMBERS_SLOTS(EnvelopedData)

// ---------------------------------------------------------------- incremental read and write

void EnvelopedData::createStreamContext() {
    if (!streamCtx) streamCtx = std::make_unique<EnvelopedDataStreamCtx>();
}

int EnvelopedData::collectHeader(EnvelopedDataStreamCtx &ctx, GenericFile &in, int length) {
    return asnincr::collectHeader(ctx.pending, ctx.needed, in, length, ctx.consumed);
}

int EnvelopedData::handHeader(EnvelopedDataStreamCtx &ctx, ASNobject &target, GenericFile *sink) {
    return asnincr::handHeader(ctx.pending, ctx.needed, target, ctx.consumed, sink);
}

int EnvelopedData::streamReadContents(GenericFile &in, int length, GenericFile *sink) {
    VIDID_ASSERT_TEXT(streamCtx != nullptr, "streamCtx != NULL");
    auto &ctx = static_cast<EnvelopedDataStreamCtx &>(*streamCtx);
    if (length == 0) return asnincr::emptyContents(ctx);
    if (!ctx.started) {
        clear();
        for (ASNobject *m : {static_cast<ASNobject *>(&version), static_cast<ASNobject *>(&originatorInfo),
                             static_cast<ASNobject *>(&recipientInfos),
                             static_cast<ASNobject *>(&encryptedContentInfo),
                             static_cast<ASNobject *>(&unprotectedAttrs)})
            m->resetStream();
        ctx.started = true;
    }
    while (true) {
        switch (ctx.stage) {
            case kVersion: {
                const int r = asnincr::feedChild(version, in, length, ctx.consumed, sink);
                if (r <= 0) return r;
                ctx.stage = kAfterVersion;
                break;
            }
            case kAfterVersion: {
                const int r = collectHeader(ctx, in, length);
                if (r <= 0) return r;
                const std::uint8_t id = ctx.pending[0];
                const bool originator = seqmembers::isContextClass(id) && seqmembers::tagNumber(id) == 0;
                ctx.stage = originator ? kOriginatorInfo : kRecipientInfos;
                ctx.memberResult = handHeader(ctx, originator ? static_cast<ASNobject &>(originatorInfo)
                                                              : static_cast<ASNobject &>(recipientInfos),
                                              sink);
                break;
            }
            case kOriginatorInfo:
            case kRecipientInfos:
            case kEncryptedContent:
            case kUnprotectedAttrs: {
                ASNobject &member = ctx.stage == kOriginatorInfo ? static_cast<ASNobject &>(originatorInfo)
                                    : ctx.stage == kRecipientInfos ? static_cast<ASNobject &>(recipientInfos)
                                    : ctx.stage == kEncryptedContent ? static_cast<ASNobject &>(encryptedContentInfo)
                                                                     : static_cast<ASNobject &>(unprotectedAttrs);
                if (ctx.memberResult == EASN_INCOMPLETE)
                    ctx.memberResult = asnincr::feedChild(member, in, length, ctx.consumed, sink);
                if (ctx.memberResult <= 0) return ctx.memberResult;
                ctx.memberResult = EASN_INCOMPLETE;
                if (ctx.stage == kOriginatorInfo) {
                    originatorInfoPresent = true;
                    ctx.stage = kRecipientInfos;
                } else if (ctx.stage == kRecipientInfos) {
                    encryptedContentInfo.recipientInfos = &recipientInfos;
                    ctx.stage = kEncryptedContent;
                } else if (ctx.stage == kEncryptedContent) {
                    ctx.stage = kAfterContent;
                } else {
                    unprotectedAttrsPresent = true;
                    ctx.stage = kDone;
                    return length < 0 || ctx.consumed == length ? 1 : 0;
                }
                break;
            }
            case kAfterContent: {
                if (length >= 0 && ctx.consumed >= length) {
                    ctx.stage = kDone;
                    return ctx.consumed == length ? 1 : 0;
                }
                const int r = collectHeader(ctx, in, length);
                if (r <= 0) return r;
                if (length < 0 && ctx.pending[0] == 0 && ctx.pending[1] == 0) {
                    ctx.pending.clear();
                    ctx.needed = 1;
                    ctx.eocCount = 2;
                    ctx.stage = kDone;
                    return 1;
                }
                const std::uint8_t id = ctx.pending[0];
                if (!seqmembers::isContextClass(id) || seqmembers::tagNumber(id) != 1) return 0;
                ctx.stage = kUnprotectedAttrs;
                ctx.memberResult = handHeader(ctx, unprotectedAttrs, sink);
                break;
            }
            default:
                return length < 0 || ctx.consumed == length ? 1 : 0;
        }
    }
}

int EnvelopedData::streamWriteContents(GenericFile &source, bool last, GenericFile &out) {
    VIDID_ASSERT_TEXT(streamCtx != nullptr, "streamCtx != NULL");
    ASNStreamCtx &ctx = *streamCtx;
    const seqmembers::List members = encodedMembers();
    for (; ctx.writeStage < static_cast<int>(members.size()); ++ctx.writeStage) {
        ASNobject *member = members[static_cast<std::size_t>(ctx.writeStage)];
        if (!member) continue;
        const int r = member->streamWrite(source, last, out);
        if (r < 1) return r;
        ctx.written += r;
    }
    return 1;
}
