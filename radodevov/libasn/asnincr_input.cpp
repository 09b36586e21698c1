#include <algorithm>

#include "libasn/asnincr.h"
#include "libasn/asnio.h"

namespace asnincr {

namespace {

constexpr std::uint8_t kClassBits = 0xC0;
constexpr std::uint8_t kConstructedBit = 0x20;
constexpr std::uint8_t kNumberBits = 0x1F;
constexpr int kMaxLengthOctets = 4;

}  // namespace

BoundedInput::BoundedInput(GenericFile &in, std::int64_t room, MemFile *copy)
    : in_(in), room_(room), copy_(copy) {}

std::int64_t BoundedInput::left() {
    const std::int64_t outer = roomOf(in_);
    if (room_ < 0) return outer;
    const std::int64_t own = room_ - taken_;
    return outer < 0 ? own : std::min(own, outer);
}

std::int16_t BoundedInput::Read(std::int32_t len, void *buf, std::int32_t *got) {
    const std::int64_t allowed = left();
    const std::int32_t want = allowed < 0 ? len : static_cast<std::int32_t>(std::min<std::int64_t>(len, allowed));
    std::int32_t count = 0;
    if (copyFailed_ || (want > 0 && in_.Read(want, buf, &count) != 0)) return -1;
    if (copy_ && count > 0 && copy_->Write(count, buf) != 0) {
        copyFailed_ = true;
        return -1;
    }
    taken_ += count;
    if (got) *got = count;
    return 0;
}

std::int16_t BoundedInput::Write(std::int32_t, const void *) { return -1; }

std::int16_t BoundedInput::Seek(std::int32_t pos) { return pos == taken_ ? 0 : -1; }

std::int32_t BoundedInput::Tell() { return taken_; }

std::int32_t BoundedInput::GetSize() { return -1; }

std::int64_t roomOf(GenericFile &in) {
    auto *bounded = dynamic_cast<BoundedInput *>(&in);
    return bounded ? bounded->left() : -1;
}

bool acceptIdentifier(ASNobject &object, std::uint8_t id) {
    // Tag numbers above 30 (the high-tag-number form) have no one-octet identifier.
    if ((id & kNumberBits) == kNumberBits) return false;
    // Identifier 00 is reserved for the end-of-contents octets.
    if (id == 0) return false;
    const bool universal = (id & kClassBits) == 0;
    const bool constructed = (id & kConstructedBit) != 0;
    if (!universal && !(object.flags & ASN_FLAG_CONTEXT)) return false;
    if (constructed && !(object.flags & ASN_FLAG_CONSTRUCTED) && object.tag != TAG_ANY) return false;
    if (object.tag == TAG_ANY || !universal) {
        object.tag = id;
        return true;
    }
    if ((id & ~kConstructedBit) != (object.tag & ~kConstructedBit)) return false;
    if ((object.tag & kConstructedBit) && !constructed) return false;
    // Every constructed encoding marks the tag, as the whole read does, so
    // that the contents are read as segments.
    if (constructed) object.tag |= kConstructedBit;
    return true;
}

int streamReadLength(ASNobject &object, GenericFile &in, int &length) {
    ASNStreamCtx &ctx = *object.streamCtx;
    std::uint8_t octet = 0;
    if (ctx.headerState == 1) {
        length = 0;
        const int r = asnio::readOctet(in, octet);
        if (r <= 0) return r < 0 ? EASN_FILE : EASN_INCOMPLETE;
        ctx.headerState = 2;
        object.flags &= ~ASN_FLAG_INDEFINITE;
        if (octet < 0x80) {
            length = octet;
            return 2;
        }
        if (octet == 0x80) {
            length = -1;
            object.flags |= ASN_FLAG_INDEFINITE;
            return 2;
        }
        ctx.lengthOctets = octet & 0x7F;
        if (ctx.lengthOctets > 4) return 0;
    }
    while (ctx.headerState - 2 < ctx.lengthOctets) {
        const int r = asnio::readOctet(in, octet);
        if (r <= 0) return r < 0 ? EASN_FILE : EASN_INCOMPLETE;
        // Lengths of 2^31 and above do not fit a signed 32-bit length.
        if (length > (kMaxTotal >> 8)) return 0;
        length = (length << 8) | octet;
        ++ctx.headerState;
    }
    if (length > kMaxTotal - ctx.headerState) return 0;
    return ctx.headerState;
}

int feedChild(ASNobject &child, GenericFile &in, int length, std::int32_t &consumed, GenericFile *sink) {
    BoundedInput part(in, length >= 0 ? length - consumed : -1);
    const int r = child.streamRead(part, 0, sink);
    if (consumed + std::int64_t(part.taken()) > kMaxTotal - 8) return 0;
    consumed += part.taken();
    if (r == EASN_INCOMPLETE && part.left() == 0) return 0;
    return r;
}

int collectHeader(std::vector<std::uint8_t> &pending, int &needed, GenericFile &in, int length,
                  std::int32_t consumed) {
    std::int64_t room = -1;
    if (length >= 0) {
        room = std::int64_t(length) - consumed - static_cast<std::int64_t>(pending.size());
        if (room <= 0) return 0;
    }
    BoundedInput bounded(in, room);
    while (static_cast<int>(pending.size()) < needed) {
        std::uint8_t octet = 0;
        std::int32_t got = 0;
        if (bounded.Read(1, &octet, &got) != 0) return EASN_FILE;
        if (got == 0) return bounded.left() == 0 ? 0 : EASN_INCOMPLETE;
        pending.push_back(octet);
        if (pending.size() == 1) {
            needed = 2;
        } else if (pending.size() == 2 && octet > 0x80) {
            if ((octet & 0x7F) > kMaxLengthOctets) return 0;
            needed += octet & 0x7F;
        }
    }
    return 1;
}

int handHeader(std::vector<std::uint8_t> &pending, int &needed, ASNobject &target, std::int32_t &consumed,
               GenericFile *sink) {
    MemFile header(pending.data(), static_cast<std::int32_t>(pending.size()), false);
    const int r = feedChild(target, header, -1, consumed, sink);
    pending.clear();
    needed = 1;
    return r;
}

}  // namespace asnincr
