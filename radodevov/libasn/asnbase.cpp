#include "libasn/asnbase.h"

#include <cstddef>

#include "lahash/lahash.h"
#include "lahash/lamd5.h"
#include "lahash/laripemd.h"
#include "lahash/lasha1.h"
#include "lahash/lasha2fam.h"
#include "lahash/lasha3.h"
#include "libasn/asnany.h"
#include "libasn/asnio.h"
#include "libasn/asnocstr.h"
#include "libasn/asnstreamctx.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::uint8_t kClassBits = 0xC0;
constexpr std::uint8_t kConstructedBit = 0x20;
constexpr std::uint8_t kNumberBits = 0x1F;

bool isUniversal(std::uint8_t id) { return (id & kClassBits) == 0; }

bool isHighTagNumber(std::uint8_t id) { return (id & kNumberBits) == kNumberBits; }

}  // namespace

ASNobject::ASNobject(std::uint8_t t) : tag(t), flags(0) {
    if (t >= 0x40) flags |= ASN_FLAG_CONTEXT;
    if (t & kConstructedBit) flags |= ASN_FLAG_CONSTRUCTED;
}

ASNobject::~ASNobject() = default;

// ---------------------------------------------------------------- tagging

std::uint8_t ASNobject::outerTag() const { return (flags & ASN_FLAG_EXPLICIT) ? explTag : tag; }

void ASNobject::setExplicit() {
    if (flags & ASN_FLAG_EXPLICIT) return;
    flags |= ASN_FLAG_EXPLICIT;
    if (tag == TAG_ANY) {
        explTag = TAG_ANY;
        tag = defaultTag() & ~kConstructedBit;
    } else {
        explTag = tag | kConstructedBit;
        tag = (defaultTag() & ~kConstructedBit) | (tag & kConstructedBit);
    }
}

void ASNobject::clearExplicit() {
    if (!(flags & ASN_FLAG_EXPLICIT)) return;
    flags &= ~ASN_FLAG_EXPLICIT;
    if (explTag == TAG_ANY)
        tag = TAG_ANY;
    else
        tag = (explTag & ~kConstructedBit) | (tag & kConstructedBit);
}

void ASNobject::setTag(std::uint8_t t) {
    if (flags & ASN_FLAG_EXPLICIT) {
        explTag = t | kConstructedBit;
        tag = (defaultTag() & ~kConstructedBit) | (tag & kConstructedBit);
        return;
    }
    if (t == TAG_ANY) {
        tag = TAG_ANY;
        flags |= ASN_FLAG_CONTEXT;
        return;
    }
    tag = t & ~kConstructedBit;
    if (t >= 0x40)
        flags |= ASN_FLAG_CONTEXT;
    else
        flags &= ~ASN_FLAG_CONTEXT;
}

// ---------------------------------------------------------------- headers

int ASNobject::readTagAndLength(GenericFile &in, int &length) {
    int outerLength = 0;
    int outerOctets = 0;
    return readHeader(in, length, outerLength, outerOctets);
}

int ASNobject::readHeader(GenericFile &in, int &length, int &outerLength, int &outerOctets) {
    int limit = length;
    if (limit == 0 || limit == 1) return 0;
    std::uint8_t id = 0;
    int r = asnio::readOctet(in, id);
    if (r <= 0) return r;
    int count = 1;
    if (flags & ASN_FLAG_EXPLICIT) {
        if (isHighTagNumber(id) || isUniversal(id) || !(id & kConstructedBit)) return 0;
        if (explTag != TAG_ANY && ((id ^ explTag) & ~kConstructedBit)) return 0;
        explTag = id;
        int outer = limit;
        r = readLength(in, outer);
        if (r <= 0) return r;
        count += r;
        flags &= ~ASN_FLAG_EXPL_INDEFINITE;
        if (flags & ASN_FLAG_INDEFINITE) {
            flags &= ~ASN_FLAG_INDEFINITE;
            flags |= ASN_FLAG_EXPL_INDEFINITE;
        }
        if (limit > 0 && limit < count + 1) return 0;
        // A definite outer length must fit the limit and the input.
        if (outer >= 0 && ((limit > 0 && std::int64_t(count) + outer > limit) || !asnio::fits(in, outer)))
            return 0;
        outerLength = outer;
        outerOctets = count;
        r = asnio::readOctet(in, id);
        if (r <= 0) return r;
        ++count;
        limit = outer;
    }
    // Identifier 00 is reserved for the end-of-contents octets.
    if (id == 0 || isHighTagNumber(id)) return 0;
    if (!isUniversal(id) && !(flags & ASN_FLAG_CONTEXT)) return 0;
    if ((id & kConstructedBit) && !(flags & ASN_FLAG_CONSTRUCTED) && tag != TAG_ANY) return 0;
    if (tag == TAG_ANY || !isUniversal(id)) {
        tag = id;
    } else {
        // A universal octet needs a universal tag of the same number.
        if ((id & ~kConstructedBit) != (tag & ~kConstructedBit)) return 0;
        if ((tag & kConstructedBit) && !(id & kConstructedBit)) return 0;
    }
    if (id & kConstructedBit) tag |= kConstructedBit;
    r = readLength(in, limit);
    if (r <= 0) return r;
    count += r;
    if ((flags & ASN_FLAG_INDEFINITE) && !(id & kConstructedBit)) return 0;
    length = limit;
    return count;
}

int ASNobject::readLength(GenericFile &in, int &length) {
    const int limit = length;
    std::uint8_t first = 0;
    int r = asnio::readOctet(in, first);
    if (r <= 0) return r;
    flags &= ~ASN_FLAG_INDEFINITE;
    if (first < 0x80) {
        length = first;
        return 1;
    }
    const int n = first & 0x7F;
    if (limit > 0 && n > limit - 1) return 0;
    if (n > 4) return 0;
    if (n == 0) {
        length = -1;
        flags |= ASN_FLAG_INDEFINITE;
        return 1;
    }
    std::uint8_t octets[4];
    int got = 0;
    if (in.Read(n, octets, &got) != 0) return EASN_FILE;
    if (got < n) return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) value = (value << 8) | octets[i];
    // Lengths of 2^31 and above do not fit a signed 32-bit length.
    if (value > 0x7FFFFFFFu) return 0;
    length = static_cast<int>(value);
    return 1 + n;
}

int ASNobject::encodeLength(std::uint8_t *buffer, int length) {
    if (length < 0) {
        buffer[0] = 0x80;
        return 1;
    }
    const int count = lengthOfLengthField(length);
    if (count == 1) {
        buffer[0] = static_cast<std::uint8_t>(length);
        return 1;
    }
    buffer[0] = static_cast<std::uint8_t>(0x80 | (count - 1));
    for (int i = count - 1; i >= 1; --i) {
        buffer[i] = static_cast<std::uint8_t>(length);
        length >>= 8;
    }
    return count;
}

int ASNobject::lengthOfLengthField(int length) {
    if (length < 128) return 1;
    if (length < 256) return 2;
    if (length <= 0xFFFF) return 3;
    if (length <= 0xFFFFFF) return 4;
    return 5;
}

int ASNobject::writeLength(GenericFile &out, int length) {
    std::uint8_t octets[5];
    const int count = encodeLength(octets, length);
    return out.Write(count, octets) == 0 ? count : EASN_FILE;
}

int ASNobject::writeTagAndLength(GenericFile &out, int bodyLength) {
    int count = 0;
    if (flags & ASN_FLAG_EXPLICIT) {
        VIDID_ASSERT(explTag != TAG_ANY);
        if (out.Write(1, &explTag) != 0) return EASN_FILE;
        int outer = -1;
        if (!(flags & ASN_FLAG_EXPL_INDEFINITE))
            outer = (flags & ASN_FLAG_INDEFINITE) ? 4 + bodyLength
                                                  : 1 + lengthOfLengthField(bodyLength) + bodyLength;
        const int r = writeLength(out, outer);
        if (r < 0) return r;
        count = 1 + r;
    }
    if (out.Write(1, &tag) != 0) return EASN_FILE;
    const int r = writeLength(out, (flags & ASN_FLAG_INDEFINITE) ? -1 : bodyLength);
    if (r < 0) return r;
    return count + 1 + r;
}

int ASNobject::atEndOfContents(GenericFile &in) {
    const int pos = in.Tell();
    std::uint8_t octets[2];
    int got = 0;
    if (in.Read(2, octets, &got) != 0) return EASN_FILE;
    if (got == 2 && octets[0] == 0 && octets[1] == 0) return 1;
    return in.Seek(pos) == 0 ? 0 : EASN_FILE;
}

int ASNobject::writeEndOfContents(GenericFile &out) {
    static const std::uint8_t eoc[2] = {0, 0};
    return out.Write(2, eoc) == 0 ? 2 : EASN_FILE;
}

// ---------------------------------------------------------------- reading

int ASNobject::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    asnio::NestingGuard nesting;
    if (nesting.tooDeep()) return 0;
    contentLength = maxLength;
    int outerLength = 0;
    int outerOctets = 0;
    const int header = readHeader(in, contentLength, outerLength, outerOctets);
    if (header <= 0) return header;
    headerLength = header;
    const bool indefinite = (flags & ASN_FLAG_INDEFINITE) != 0;
    const bool explicitDefinite = (flags & ASN_FLAG_EXPLICIT) && !(flags & ASN_FLAG_EXPL_INDEFINITE);
    if (!indefinite) {
        if (!asnio::fitsLimit(std::int64_t(headerLength) + contentLength, maxLength)) return 0;
        if (!asnio::fits(in, contentLength)) return 0;
        // The inner element fills a definite outer length exactly.
        if (explicitDefinite && headerLength - outerOctets + std::int64_t(contentLength) != outerLength)
            return 0;
    }
    // A private copy is made only of a kept encoding.
    if (!(readFlags & ASN_FLAG_CONST)) readFlags &= ~ASN_FLAG_COPY;
    if (readFlags & ASN_FLAG_COPY) {
        if (indefinite || (flags & ASN_FLAG_EXPL_INDEFINITE)) return EASN_INDEFINITE;
        if (in.Seek(in.Tell() - headerLength) != 0) return EASN_FILE;
    }

    deleteStreamContext();
    raw.Clear();
    rawOffset = 0;
    flags = (flags & ~(ASN_FLAG_CONST | ASN_FLAG_COPY)) | (readFlags & (ASN_FLAG_CONST | ASN_FLAG_COPY));

    GenericFile *source = &in;
    MemFile *referenced = nullptr;
    if (flags & ASN_FLAG_CONST) {
        if (flags & ASN_FLAG_COPY) {
            const int r = asnio::appendOctets(in, headerLength + contentLength, raw);
            if (r <= 0) return r == 0 ? EASN_FILE : r;
            raw.Seek(headerLength);
            flags &= ~ASN_FLAG_COPY;
            source = &raw;
        } else {
            referenced = dynamic_cast<MemFile *>(&in);
            VIDID_ASSERT(referenced != NULL);
            rawOffset = in.Tell() - headerLength;
            // The buffer is referenced before the contents are read: whole
            // when its size is known, else up to the element's end (known
            // after the contents for an indefinite length).
            const int size = referenced->GetSize();
            if (size >= 0 || !indefinite) {
                raw.Attach(referenced->GetPointer(0), size >= 0 ? size : rawOffset + headerLength + contentLength,
                           false, false);
                referenced = nullptr;
            }
        }
    }

    const int start = source->Tell();
    if (indefinite) {
        const int limit = maxLength > 0 ? maxLength - headerLength : maxLength;
        const int r = readIndefiniteContents(*source, limit);
        if (r <= 0) return r;
        // The octets taken, end-of-contents included (equal to the body plus
        // 2 for DER contents; BER contents keep their own count).
        contentLength = source->Tell() - start;
        if (explicitDefinite && headerLength - outerOctets + std::int64_t(contentLength) != outerLength)
            return 0;
    } else {
        const int r = read_contents(*source, contentLength);
        if (r <= 0) return r;
    }
    if (flags & ASN_FLAG_EXPL_INDEFINITE) {
        // The outer end-of-contents octets belong to this element too.
        if (!asnio::fitsLimit(std::int64_t(headerLength) + contentLength + 2, maxLength)) return 0;
        const int r = atEndOfContents(*source);
        if (r <= 0) return r;
        contentLength += 2;
    }
    if (referenced) raw.Attach(referenced->GetPointer(0), rawOffset + headerLength + contentLength, false, false);
    return headerLength + contentLength;
}

int ASNobject::readIndefiniteContents(GenericFile &, int) { return 0; }

std::uint8_t *ASNobject::keptContents() {
    const int offset = rawOffset + headerLength;
    return offset < raw.GetSize() ? raw.GetPointer(offset) : nullptr;
}

int ASNobject::readFrom(const std::uint8_t *data, int length, std::uint8_t readFlags) {
    auto *bytes = const_cast<std::uint8_t *>(data);
    if (length < 0) {
        MemFile in(bytes);
        return read(in, -1, readFlags);
    }
    MemFile in(bytes, length, false);
    return read(in, length, readFlags);
}

int ASNobject::readFrom(ASNoctstr &octets, std::uint8_t readFlags) {
    return readFrom(octets.valueData(), octets.length, readFlags);
}

int ASNobject::readFrom(const std::vector<std::uint8_t> &data, std::uint8_t readFlags) {
    if (data.empty()) return EASN_FILE;
    return readFrom(data.data(), static_cast<int>(data.size()), readFlags);
}

int ASNobject::readFromAny(ASNany &any) {
    if ((flags & ASN_FLAG_EXPLICIT) && !(any.flags & ASN_FLAG_EXPLICIT)) return readFromAnyExplicit(any);
    if (isUniversal(any.tag) && (any.tag & kNumberBits) != (tag & kNumberBits)) return 0;
    tag = any.tag;
    explTag = any.explTag;
    // The value is copied from the ASNany, not kept.
    flags &= ~ASN_FLAG_CONST;
    raw.Clear();
    rawOffset = 0;
    MemFile in(any.contentData(), any.contentLen, false);
    const int r = read_contents(in, any.contentLen);
    if (r == 1) {
        constexpr std::uint32_t taken = ASN_FLAG_INDEFINITE | ASN_FLAG_EXPLICIT | ASN_FLAG_EXPL_INDEFINITE;
        flags = (flags & ~taken) | (any.flags & taken);
    }
    return r;
}

int ASNobject::readFromAnyExplicit(ASNany &any) {
    if (isUniversal(any.tag)) return 0;
    explTag = any.tag;
    flags &= ~ASN_FLAG_EXPLICIT;
    tag = defaultTag();
    MemFile in(any.contentData(), any.contentLen, false);
    const int r = read(in, any.contentLen, static_cast<std::uint8_t>(any.flags));
    flags |= ASN_FLAG_EXPLICIT;
    flags &= ~ASN_FLAG_EXPL_INDEFINITE;
    if (any.flags & ASN_FLAG_INDEFINITE) flags |= ASN_FLAG_EXPL_INDEFINITE;
    return r <= 0 ? r : 1;
}

int ASNobject::decodeFromAny(ASNany &any) {
    const int r = readFromAny(any);
    if (r == 1) return 1;
    return r == EASN_MEM ? 0 : EASN_FILE;
}

// ---------------------------------------------------------------- writing and lengths

int ASNobject::write(GenericFile &out) {
    if (flags & ASN_FLAG_CONST) {
        const int n = headerLength + contentLength;
        return out.Write(n, raw.GetPointer(rawOffset)) == 0 ? n : EASN_FILE;
    }
    const int body = lenOfBody();
    const int header = writeTagAndLength(out, body);
    if (header <= 0) return header;
    if (body > 0) {
        const int r = write_contents(out);
        if (r <= 0) return r;
    }
    int total = header + body;
    if (flags & ASN_FLAG_INDEFINITE) {
        if (writeEndOfContents(out) < 0) return EASN_FILE;
        total += 2;
    }
    if ((flags & ASN_FLAG_EXPLICIT) && (flags & ASN_FLAG_EXPL_INDEFINITE)) {
        if (writeEndOfContents(out) < 0) return EASN_FILE;
        total += 2;
    }
    return total;
}

int ASNobject::encodedLength() {
    if (flags & ASN_FLAG_CONST) return headerLength + contentLength;
    const int body = lenOfBody();
    int inner = (flags & ASN_FLAG_INDEFINITE) ? body + 4 : body + 1 + lengthOfLengthField(body);
    if (flags & ASN_FLAG_EXPLICIT)
        inner += (flags & ASN_FLAG_EXPL_INDEFINITE) ? 4 : 1 + lengthOfLengthField(inner);
    return inner;
}

int ASNobject::definiteLength() {
    const int body = lenOfBody();
    return body + 1 + lengthOfLengthField(body);
}

int ASNobject::encode(std::vector<std::uint8_t> &out) {
    const int n = encodedLength();
    out.assign(static_cast<std::size_t>(n), 0);
    MemFile sink(out.data(), n, false);
    return write(sink);
}

int ASNobject::encodeInto(ASNoctstr &target) {
    const int n = encodedLength();
    std::uint8_t *buffer = target.reserveValue(n);
    if (!buffer) return EASN_MEM;
    MemFile sink(buffer, n, false);
    return write(sink);
}

int ASNobject::assign(ASNobject &source, std::uint8_t readFlags) {
    MemFile buffer;
    if (!buffer.SetSize(source.encodedLength())) return EASN_MEM;
    buffer.Seek(0);
    const int written = source.write(buffer);
    if (written == EASN_FILE) return EASN_MEM;
    if (written <= 0) return written;
    buffer.Seek(0);
    // A kept encoding must not point into the temporary buffer.
    if (readFlags & ASN_FLAG_CONST) readFlags |= ASN_FLAG_COPY;
    const int r = read(buffer, written, readFlags);
    return r > 0 ? 1 : r;
}

// ---------------------------------------------------------------- digests

std::unique_ptr<LaHash> ASNobject::createHash(int hashId) {
    switch (hashId) {
        case 1: return std::make_unique<LaSha1>();
        case 2: return std::make_unique<LaSha224>();
        case 3: return std::make_unique<LaSha256>();
        case 4: return std::make_unique<LaSha384>();
        case 5: return std::make_unique<LaSha512>();
        case 6: return std::make_unique<LaRipemd128>();
        case 7: return std::make_unique<LaRipemd160>();
        case 8: return std::make_unique<LaMd5>();
        case 10: return std::make_unique<LaSha3>(224);
        case 11: return std::make_unique<LaSha3>(256);
        case 12: return std::make_unique<LaSha3>(384);
        case 13: return std::make_unique<LaSha3>(512);
        case 14: return std::make_unique<LaShake>(14, 128);
        case 15: return std::make_unique<LaShake>(15, 256);
        default: break;
    }
    VIDID_ASSERT(false);
    return nullptr;
}

void ASNobject::hashBytes(const std::uint8_t *data, int count, LaHash *hash) {
    if (!hash || !data || count <= 0) return;
    hash->step(data, static_cast<unsigned int>(count));
}

void ASNobject::hashEncoding(LaHash *hash) {
    if (flags & ASN_FLAG_CONST) {
        hashBytes(raw.GetPointer(rawOffset), headerLength + contentLength, hash);
        return;
    }
    std::uint8_t header[20];
    MemFile headerFile(header, sizeof header, false);
    const int n = writeTagAndLength(headerFile, lenOfBody());
    hashBytes(header, n, hash);
    hashContents(hash);
    if (flags & ASN_FLAG_INDEFINITE) hashEndOfContents(hash);
    if ((flags & ASN_FLAG_EXPLICIT) && (flags & ASN_FLAG_EXPL_INDEFINITE)) hashEndOfContents(hash);
}

void ASNobject::hashContents(LaHash *) { VIDID_ASSERT(0); }

void ASNobject::hashEndOfContents(LaHash *hash) {
    static const std::uint8_t eoc[2] = {0, 0};
    hashBytes(eoc, 2, hash);
}

int ASNobject::digest(int hashId, std::uint8_t *digestBuff, int digestBuffLen) {
    VIDID_ASSERT(digestBuff != NULL && digestBuffLen > 0);
    std::unique_ptr<LaHash> dhfCtx = createHash(hashId);
    VIDID_ASSERT((unsigned int)digestBuffLen >= dhfCtx->getHashOctets());
    dhfCtx->init();
    hashEncoding(dhfCtx.get());
    dhfCtx->finish();
    dhfCtx->getHash(dhfCtx->getHashOctets(), digestBuff);
    return 1;
}

void ASNobject::digest(int hashId, std::vector<std::uint8_t> &out) {
    std::unique_ptr<LaHash> dhfCtx = createHash(hashId);
    out.assign(dhfCtx->getHashOctets(), 0);
    dhfCtx->init();
    hashEncoding(dhfCtx.get());
    dhfCtx->finish();
    dhfCtx->getHash(dhfCtx->getHashOctets(), out.data());
}

// ---------------------------------------------------------------- value and stream hooks

void ASNobject::clear() {}

void ASNobject::updateText() {}

void ASNobject::createStreamContext() {
    if (!streamCtx) streamCtx = std::make_unique<ASNStreamCtx>();
}

void ASNobject::deleteStreamContext() { streamCtx.reset(); }

void ASNobject::resetStream() {
    if (streamCtx) streamCtx->reset();
}
