#include "libcms/encntinf.h"

#include <vector>

#include "libasn/asnincr.h"
#include "libasn/asnio.h"
#include "libasn/asnoids.h"
#include "libcms/memberreader.h"
#include "libcms/seqmembers.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::uint8_t kEncryptedContentTag = 0x80;

bool isEncryptedContentId(std::uint8_t id) { return (id & 0xDF) == kEncryptedContentTag; }

// The encryptedContent member, which takes over any context identifier on
// read: 1 when it came as [0] (primitive or constructed), else 0.
int readEncryptedContent(MemberReader &members, ASNoctstr &encryptedContent) {
    std::uint8_t id = 0;
    if (!members.peekIdentifier(id) || !isEncryptedContentId(id)) return 0;
    return members.read(encryptedContent);
}

EncryptedContentInfoStreamCtx &streamContext(EncryptedContentInfo &info) {
    VIDID_ASSERT_TEXT(info.streamCtx != nullptr, "streamCtx != NULL");
    return static_cast<EncryptedContentInfoStreamCtx &>(*info.streamCtx);
}

}  // namespace

EncryptedContentInfo::EncryptedContentInfo(std::uint8_t t) : ASNsequenceF(t) {
    encryptedContent.flags |= ASN_FLAG_CONTEXT;
}

EncryptedContentInfo::~EncryptedContentInfo() = default;

int EncryptedContentInfo::read_contents(GenericFile &in, int length) {
    encryptedContentPresent = false;
    MemberReader members = MemberReader::definite(in, length, flags);
    int r = members.read(contentType);
    if (r <= 0) return r;
    r = members.read(contentEncryptionAlgorithm);
    if (r <= 0) return r;
    if (members.atEnd() == 1) return 1;
    r = readEncryptedContent(members, encryptedContent);
    if (r <= 0) return r;
    encryptedContentPresent = true;
    return members.atEnd();
}

int EncryptedContentInfo::readIndefiniteContents(GenericFile &in, int maxLength) {
    encryptedContentPresent = false;
    MemberReader members = MemberReader::indefinite(in, maxLength, flags);
    int r = members.read(contentType);
    if (r <= 0) return r;
    r = members.read(contentEncryptionAlgorithm);
    if (r <= 0) return r;
    r = members.atEnd();
    if (r != 0) return r;
    r = readEncryptedContent(members, encryptedContent);
    if (r <= 0) return r;
    encryptedContentPresent = true;
    return members.atEnd() == 1 ? 1 : 0;
}

int EncryptedContentInfo::write_contents(GenericFile &out) {
    return seqmembers::write(out, {&contentType, &contentEncryptionAlgorithm,
                                   encryptedContentPresent ? &encryptedContent : nullptr});
}

int EncryptedContentInfo::lenOfBody() {
    return seqmembers::length({&contentType, &contentEncryptionAlgorithm,
                               encryptedContentPresent ? &encryptedContent : nullptr});
}

void EncryptedContentInfo::hashContents(LaHash *hash) {
    seqmembers::hash(hash, {&contentType, &contentEncryptionAlgorithm,
                            encryptedContentPresent ? &encryptedContent : nullptr});
}

void EncryptedContentInfo::clear() {
    encryptedContent.clear();
    encryptedContentPresent = true;
    recipientInfos = nullptr;
}

void EncryptedContentInfo::createStreamContext() {
    if (!streamCtx) streamCtx = std::make_unique<EncryptedContentInfoStreamCtx>();
}

int EncryptedContentInfo::streamReadContents(GenericFile &in, int length, GenericFile *sink) {
    EncryptedContentInfoStreamCtx &ctx = streamContext(*this);
    if (length == 0) return asnincr::emptyContents(ctx);
    int r = 0;
    if (ctx.stage == 0) {
        if (ctx.consumed == 0) {
            contentType.deleteStreamContext();
            contentEncryptionAlgorithm.deleteStreamContext();
            encryptedContent.deleteStreamContext();
        }
        r = asnincr::feedChild(contentType, in, length, ctx.consumed, sink);
        if (r <= 0) return r;
        ctx.stage = 1;
    }
    if (ctx.stage == 1) {
        r = asnincr::feedChild(contentEncryptionAlgorithm, in, length, ctx.consumed, sink);
        if (r <= 0) return r;
        if (length >= 0 && ctx.consumed == length) {
            encryptedContentPresent = false;
            return 1;
        }
        encryptedContent.setStreamDelivery(sink != nullptr, -1);
        ctx.stage = length >= 0 ? 3 : 2;
    }
    if (ctx.stage == 2) {
        while (ctx.headerCount < 2) {
            std::uint8_t octet = 0;
            r = asnio::readOctet(in, octet);
            if (r < 0) return EASN_FILE;
            if (r == 0) return EASN_INCOMPLETE;
            ctx.header[ctx.headerCount++] = octet;
        }
        if (ctx.header[0] == 0 && ctx.header[1] == 0) {
            // The end-of-contents of this element, taken here: the element
            // read counts them and looks for no more.
            encryptedContentPresent = false;
            ctx.eocCount = 2;
            return 1;
        }
        ctx.stage = 3;
        MemFile header(ctx.header, 2, false);
        r = asnincr::feedChild(encryptedContent, header, -1, ctx.consumed, sink);
        if (r != EASN_INCOMPLETE) return finishEncryptedContent(r, length);
    }
    if (ctx.stage != 3) return 0;
    r = asnincr::feedChild(encryptedContent, in, length, ctx.consumed, sink);
    return finishEncryptedContent(r, length);
}

int EncryptedContentInfo::finishEncryptedContent(int r, int length) {
    if (r <= 0) return r;
    EncryptedContentInfoStreamCtx &ctx = streamContext(*this);
    ctx.stage = 4;
    if (!isEncryptedContentId(encryptedContent.tag)) {
        encryptedContent.tag = kEncryptedContentTag;
        return 0;
    }
    encryptedContentPresent = true;
    return length < 0 || ctx.consumed == length ? 1 : 0;
}

int EncryptedContentInfo::streamWriteContents(GenericFile &source, bool last, GenericFile &out) {
    EncryptedContentInfoStreamCtx &ctx = streamContext(*this);
    ASNobject *members[] = {&contentType, &contentEncryptionAlgorithm,
                            encryptedContentPresent ? &encryptedContent : nullptr};
    for (; ctx.writeStage < 3; ++ctx.writeStage) {
        ASNobject *member = members[ctx.writeStage];
        if (!member) continue;
        const int r = member->streamWrite(source, last, out);
        if (r < 1) return r;
        ctx.written += r;
        member->deleteStreamContext();
    }
    return 1;
}

EncryptedData::EncryptedData(std::uint8_t t) : ASNsequenceF(t) {}

EncryptedData::~EncryptedData() = default;

int EncryptedData::read_contents(GenericFile &in, int length) {
    MemberReader members = MemberReader::definite(in, length, flags);
    int r = members.read(version);
    if (r <= 0) return r;
    r = members.read(encryptedContentInfo);
    if (r <= 0) return r;
    return members.atEnd();
}

int EncryptedData::readIndefiniteContents(GenericFile &in, int maxLength) {
    MemberReader members = MemberReader::indefinite(in, maxLength, flags);
    int r = members.read(version);
    if (r <= 0) return r;
    r = members.read(encryptedContentInfo);
    if (r <= 0) return r;
    return members.atEnd() == 1 ? 1 : 0;
}

int EncryptedData::write_contents(GenericFile &out) {
    return seqmembers::write(out, {&version, &encryptedContentInfo});
}

int EncryptedData::lenOfBody() { return seqmembers::length({&version, &encryptedContentInfo}); }

void EncryptedData::hashContents(LaHash *hash) { seqmembers::hash(hash, {&version, &encryptedContentInfo}); }

SharedInfo::SharedInfo(std::uint8_t t) : ASNsequenceF(t) {}

SharedInfo::~SharedInfo() = default;

int SharedInfo::read_contents(GenericFile &in, int length) {
    MemberReader members = MemberReader::definite(in, length, 0);
    int r = members.read(keyInfo);
    if (r <= 0) return r;
    std::uint8_t id = 0;
    if (!members.peekIdentifier(id)) return 0;
    // A value read before does not survive a read without one.
    if (id != 0xA0) entityUInfo.reset();
    if (id == 0xA0) {
        auto entity = std::make_unique<ASNexpl<ASNoctstr>>(0xA0);
        r = members.read(*entity);
        if (r <= 0) return 0;
        entityUInfo = std::move(entity);
    }
    r = members.read(suppPubInfo);
    if (r <= 0) return r;
    return members.atEnd();
}

int SharedInfo::write_contents(GenericFile &out) {
    int r = keyInfo.write(out);
    if (r <= 0) return r;
    if (entityUInfo && entityUInfo->write(out) <= 0) return 0;
    r = suppPubInfo.write(out);
    return r <= 0 ? r : 1;
}

int SharedInfo::lenOfBody() { return seqmembers::length({&keyInfo, entityUInfo.get(), &suppPubInfo}); }

void SharedInfo::hashContents(LaHash *hash) { seqmembers::hash(hash, {&keyInfo, entityUInfo.get(), &suppPubInfo}); }

bool SharedInfo::setKeyWrapAlgorithm(const AlgorithmIdentifier &keyWrap) {
    std::uint8_t bits[4] = {0, 0, 0, 0};
    if (keyWrap.algorithm == oids::id_aes128_wrap)
        bits[3] = 0x80;
    else if (keyWrap.algorithm == oids::id_aes192_wrap)
        bits[3] = 0xC0;
    else if (keyWrap.algorithm == oids::id_aes256_wrap)
        bits[2] = 0x01;
    else
        return false;
    return suppPubInfo.inner.setValue(bits, 4) == 1;
}
