#include "libasn/asnany.h"

#include <cstring>
#include <new>

#include "libasn/asnio.h"
#include "libutils/src/vidid.h"

ASNany::ASNany(std::uint8_t t)
    : ASNobject(t), expectedTag(t), anyDefaultTag(t >= 0x40 ? TAG_ANY : t) {}

ASNany::~ASNany() { clear(); }

int ASNany::read(GenericFile &in, int maxLength, std::uint8_t readFlags) {
    tag = expectedTag;
    return ASNobject::read(in, maxLength, readFlags);
}

void ASNany::clear() {
    asnio::freeBuffer(content, contentLen);
    contentLen = 0;
}

int ASNany::read_contents(GenericFile &in, int length) {
    clear();
    if (flags & ASN_FLAG_CONST) {
        // The content stays in the kept encoding.
        if (!asnio::fits(in, length) || in.Seek(in.Tell() + length) != 0) return 0;
        contentLen = length;
        return 1;
    }
    if (length > 0) {
        const int r = asnio::readNewBuffer(in, length, 0, content);
        if (r != 1) return r;
    }
    contentLen = length;
    return 1;
}

int ASNany::readIndefiniteContents(GenericFile &in, int maxLength) {
    clear();
    MemFile collected;
    int taken = 0;
    while (true) {
        if (maxLength > 0 && maxLength - taken < 2) return 0;
        const int end = atEndOfContents(in);
        if (end < 0) return 0;
        if (end == 1) break;
        ASNany element(TAG_ANY);
        const int n = element.read(in, maxLength > 0 ? maxLength - taken : -1, static_cast<std::uint8_t>(flags));
        if (n <= 0) return n;
        taken += n;
        if (!(flags & ASN_FLAG_CONST)) {
            // Nested indefinite elements are collected in their definite form.
            element.flags &= ~ASN_FLAG_INDEFINITE;
            const int w = element.write(collected);
            if (w <= 0) return w;
        }
    }
    if (flags & ASN_FLAG_CONST) {
        contentLen = taken;
        return 1;
    }
    const int size = collected.GetSize();
    if (size > 0) {
        content = asnio::copyBuffer(collected.GetPointer(0), size, 0);
        if (!content) return EASN_MEM;
    }
    contentLen = size;
    return 1;
}

int ASNany::write_contents(GenericFile &out) {
    if (contentLen > 0 && out.Write(contentLen, contentData()) != 0) return EASN_FILE;
    return 1;
}

int ASNany::lenOfBody() { return contentLen; }

std::uint8_t ASNany::defaultTag() { return anyDefaultTag; }

void ASNany::hashContents(LaHash *hash) { hashBytes(contentData(), contentLen, hash); }

std::uint8_t *ASNany::contentData() {
    if (content) return content;
    return (flags & ASN_FLAG_CONST) && contentLen > 0 ? keptContents() : nullptr;
}

int ASNany::setContent(const std::uint8_t *data, int length) {
    VIDID_ASSERT(!(flags & ASN_FLAG_CONST));
    std::uint8_t *copy = nullptr;
    if (length > 0) {
        copy = asnio::copyBuffer(data, length, 0);
        if (!copy) {
            clear();
            return 0;
        }
    }
    clear();
    content = copy;
    contentLen = length > 0 ? length : 0;
    return 1;
}

int ASNany::set(std::uint8_t newTag, const std::uint8_t *data, int length) {
    VIDID_ASSERT(!(flags & ASN_FLAG_CONST));
    tag = newTag;
    if (newTag & 0xC0) flags |= ASN_FLAG_CONTEXT;
    if (newTag & 0x20)
        flags |= ASN_FLAG_CONSTRUCTED;
    else
        flags &= ~ASN_FLAG_CONSTRUCTED;
    return setContent(data, length);
}

void ASNany::copyFrom(ASNany &other) {
    VIDID_ASSERT(!(flags & ASN_FLAG_CONST));
    if (&other == this) return;
    if (!setContent(other.contentData(), other.contentLen)) throw std::bad_alloc();
    tag = other.tag;
}

void ASNany::setFromObject(ASNobject &object) {
    VIDID_ASSERT(!(flags & ASN_FLAG_CONST));
    MemFile encoding;
    const int written = object.write(encoding);
    if (written <= 0) throw std::bad_alloc();
    encoding.Seek(0);
    // Any element is taken, whatever its class.
    const std::uint8_t savedTag = expectedTag;
    const std::uint32_t savedContext = flags & ASN_FLAG_CONTEXT;
    expectedTag = TAG_ANY;
    flags |= ASN_FLAG_CONTEXT;
    const int r = read(encoding, written, 0);
    expectedTag = savedTag;
    flags = (flags & ~ASN_FLAG_CONTEXT) | savedContext;
    if (r <= 0) throw std::bad_alloc();
}

bool ASNany::equals(ASNany &other) {
    if (contentLen != other.contentLen || tag != other.tag) return false;
    return contentLen == 0 || std::memcmp(contentData(), other.contentData(), contentLen) == 0;
}
