#include "libasn/asnocstr.h"

#include <cstring>
#include <new>

#include "libasn/asnio.h"
#include "libasn/asnstreamctx.h"
#include "libutils/src/vidid.h"

namespace {

constexpr std::uint8_t kOctetStringTag = 4;

std::uint8_t universalOf(std::uint8_t t) { return t != 0 && t < 0x40 ? t : kOctetStringTag; }

}  // namespace

ASNoctstr::ASNoctstr(std::uint8_t t) : ASNoctstr(t, universalOf(t)) {}

ASNoctstr::ASNoctstr(std::uint8_t t, std::uint8_t universal)
    : ASNobject(t < 0x40 ? universal : t), universalTag(universal) {
    flags |= ASN_FLAG_CONSTRUCTED;
}

ASNoctstr::~ASNoctstr() { asnio::freeBuffer(data, length + 2); }

std::uint8_t ASNoctstr::defaultTag() { return universalTag; }

void ASNoctstr::clear() {
    asnio::freeBuffer(data, length + 2);
    segments.Clear();
    length = 0;
}

std::uint8_t *ASNoctstr::valueData() {
    if ((flags & ASN_FLAG_CONST) && !isConstructed()) return length > 0 ? keptContents() : nullptr;
    return data;
}

int ASNoctstr::read_contents(GenericFile &in, int n) {
    clear();
    if (n == 0) return 1;
    if (isConstructed()) {
        int consumed = 0;
        while (consumed < n) {
            ASNoctstr *segment = addSegment();
            if (!segment) return EASN_MEM;
            const int r = segment->read(in, n - consumed, flags & ASN_FLAG_CONST);
            if (r <= 0) {
                segments.DeleteTail();
                return r;
            }
            consumed += r;
        }
        if (consumed != n) return 0;
        return joinSegments();
    }
    if (flags & ASN_FLAG_CONST) {
        if (!asnio::fits(in, n) || in.Seek(in.Tell() + n) != 0) return 0;
        length = n;
        return 1;
    }
    const int r = asnio::readNewBuffer(in, n, 2, data);
    if (r != 1) return r;
    length = n;
    return 1;
}

int ASNoctstr::readIndefiniteContents(GenericFile &in, int maxLength) {
    clear();
    int taken = 0;
    while (true) {
        if (maxLength > 0 && maxLength - taken < 2) return 0;
        const int end = atEndOfContents(in);
        if (end < 0) return 0;
        if (end == 1) return joinSegments();
        ASNoctstr *segment = addSegment();
        if (!segment) return EASN_MEM;
        const int r = segment->read(in, maxLength > 0 ? maxLength - taken : -1, flags & ASN_FLAG_CONST);
        if (r <= 0) {
            segments.DeleteTail();
            return r;
        }
        taken += r;
    }
}

int ASNoctstr::joinSegments() {
    std::int64_t total = 0;
    for (ListPosition pos = segments.GetHeadPosition(); pos;) total += segments.GetNext(pos)->length;
    if (total > 0x7FFFFFFD) return 0;
    if (total == 0) return 1;
    data = new (std::nothrow) std::uint8_t[total + 2];
    if (!data) return EASN_MEM;
    int at = 0;
    for (ListPosition pos = segments.GetHeadPosition(); pos;) {
        ASNoctstr *segment = segments.GetNext(pos);
        if (segment->length > 0) std::memcpy(data + at, segment->valueData(), segment->length);
        at += segment->length;
    }
    data[at] = 0;
    data[at + 1] = 0;
    length = at;
    return 1;
}

int ASNoctstr::lenOfBody() {
    if (!isConstructed()) return length;
    int total = 0;
    for (ListPosition pos = segments.GetHeadPosition(); pos;) total += segments.GetNext(pos)->encodedLength();
    return total;
}

int ASNoctstr::write_contents(GenericFile &out) {
    if (isConstructed()) {
        for (ListPosition pos = segments.GetHeadPosition(); pos;) {
            const int r = segments.GetNext(pos)->write(out);
            if (r <= 0) return r;
        }
        return 1;
    }
    if (length > 0 && (valueData() == nullptr || out.Write(length, valueData()) != 0)) return EASN_FILE;
    return 1;
}

void ASNoctstr::hashContents(LaHash *hash) {
    if (!isConstructed()) {
        // A value delivered to a sink is not held: there is no encoding to
        // hash (write refuses it too).
        VIDID_ASSERT(length == 0 || valueData() != NULL);
        hashBytes(valueData(), length, hash);
        return;
    }
    for (ListPosition pos = segments.GetHeadPosition(); pos;) segments.GetNext(pos)->hashEncoding(hash);
}

int ASNoctstr::valueLength(const std::uint8_t *value, int length) {
    if (length >= 0) return length;
    return value ? static_cast<int>(std::strlen(reinterpret_cast<const char *>(value))) : 0;
}

int ASNoctstr::setValue(const std::string &value) {
    return setValue(reinterpret_cast<const std::uint8_t *>(value.data()), static_cast<int>(value.size()));
}

int ASNoctstr::setValue(const std::uint8_t *value, int n) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    n = valueLength(value, n);
    if (n == 0) {
        clear();
        return 1;
    }
    std::uint8_t *copy = asnio::copyBuffer(value, n, 2);
    clear();
    if (!copy) return 0;
    flags = 0;
    tag &= ~0x20;
    data = copy;
    length = n;
    return 1;
}

std::uint8_t *ASNoctstr::reserveValue(int n) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    clear();
    flags = 0;
    tag &= ~0x20;
    if (n <= 0) return nullptr;
    data = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(n) + 2]();
    if (!data) return nullptr;
    length = n;
    return data;
}

void ASNoctstr::copyFrom(ASNoctstr &other) {
    VIDID_ASSERT(!( flags & ASN_FLAG_CONST ));
    if (&other == this) return;
    if (!other.isConstructed()) {
        if (!setValue(other.valueData(), other.length)) throw std::bad_alloc();
        return;
    }
    clear();
    for (ListPosition pos = other.segments.GetHeadPosition(); pos;) {
        ASNoctstr *source = other.segments.GetNext(pos);
        ASNoctstr *segment = addSegment();
        if (!segment) throw std::bad_alloc();
        segment->copyFrom(*source);
    }
    tag |= 0x20;
    flags = other.flags & ASN_FLAG_INDEFINITE;
    if (joinSegments() != 1) throw std::bad_alloc();
}

bool ASNoctstr::equals(ASNoctstr &other) {
    if (isConstructed() && other.isConstructed() && !segments.IsEmpty() && !other.segments.IsEmpty()) {
        if (segments.GetCount() != other.segments.GetCount()) return false;
        ListPosition a = segments.GetHeadPosition();
        ListPosition b = other.segments.GetHeadPosition();
        while (a && b)
            if (!segments.GetNext(a)->equals(*other.segments.GetNext(b))) return false;
        return true;
    }
    if (length != other.length) return false;
    if (length == 0) return true;
    // A value delivered to a sink while streaming is not held here.
    if (valueData() == nullptr || other.valueData() == nullptr) return false;
    return std::memcmp(valueData(), other.valueData(), length) == 0;
}

int ASNoctstr::compare(ASNoctstr &other) {
    if (length != other.length) return length > other.length ? 1 : -1;
    if (length == 0) return 0;
    // A value delivered to a sink while streaming is not held: it sorts first.
    if (valueData() == nullptr || other.valueData() == nullptr)
        return (valueData() != nullptr) - (other.valueData() != nullptr);
    return std::memcmp(valueData(), other.valueData(), length);
}

int ASNoctstr::appendValueTo(GenericFile &out) {
    if (length > 0 && valueData() == nullptr) return EASN_FILE;
    if (length > 0 && out.Write(length, valueData()) != 0) return EASN_MEM;
    return 1;
}

ASNoctstr *ASNoctstr::addSegment() {
    auto *segment = new (std::nothrow) ASNoctstr(kOctetStringTag);
    if (!segment) return nullptr;
    try {
        segments.AddTail(segment);
    } catch (const std::bad_alloc &) {
        delete segment;
        return nullptr;
    }
    return segment;
}

void ASNoctstr::createStreamContext() {
    if (!streamCtx) streamCtx = std::make_unique<ASNOctStrStreamCtx>();
}

int ASNoctstr::setStreamDelivery(bool deliver, int deliveredLength) {
    createStreamContext();
    static_cast<ASNOctStrStreamCtx *>(streamCtx.get())->deliver = deliver;
    if (deliveredLength != -1) length = deliveredLength;
    return 1;
}

bool ASNoctstr::streamDelivery() {
    return streamCtx && static_cast<ASNOctStrStreamCtx *>(streamCtx.get())->deliver;
}
