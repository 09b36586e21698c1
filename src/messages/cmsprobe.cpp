#include "src/messages/cmsprobe.h"

#include <algorithm>
#include <cstring>

namespace {

// Content types, DER of the OBJECT IDENTIFIER contents.
constexpr std::uint8_t kSignedData[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
constexpr std::uint8_t kEnvelopedData[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x03};
constexpr std::uint8_t kSignedAndEnvelopedData[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x04};

// Nesting of indefinite-length elements that skipping follows.
constexpr int kMaxDepth = 64;

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kSet = 0x31;
constexpr std::uint8_t kInteger = 0x02;
constexpr std::uint8_t kOid = 0x06;
constexpr std::uint8_t kContext0 = 0xA0;

// A cursor over the probed bytes; every step checks its bounds.
class DerWalk {
public:
    DerWalk(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    struct Header {
        std::uint8_t tag = 0;
        bool indefinite = false;
        std::size_t length = 0;  // of the contents, for a definite length
        std::size_t contents = 0;  // offset of the contents
    };

    std::size_t position() const { return pos_; }
    bool atEnd() const { return pos_ >= size_; }

    // Reads the identifier and length octets at the cursor; the cursor stops
    // at the contents. Only one-octet tags occur in the elements probed.
    bool header(Header &h) {
        if (pos_ + 2 > size_) return false;
        h.tag = data_[pos_];
        if ((h.tag & 0x1F) == 0x1F) return false;
        std::uint8_t first = data_[pos_ + 1];
        pos_ += 2;
        h.indefinite = false;
        h.length = 0;
        if (first == 0x80) {
            if (!(h.tag & 0x20)) return false;  // only constructed elements may be indefinite
            h.indefinite = true;
        } else if (first & 0x80) {
            const int count = first & 0x7F;
            if (count > 4 || pos_ + static_cast<std::size_t>(count) > size_) return false;
            for (int i = 0; i < count; ++i) h.length = (h.length << 8) | data_[pos_++];
        } else {
            h.length = first;
        }
        h.contents = pos_;
        return true;
    }

    // Steps over the element at the cursor, following indefinite lengths.
    bool skip() { return skipElement(0); }

    // Reads the element at the cursor, which must have `tag`, and steps over it.
    bool expect(std::uint8_t tag) {
        const std::size_t start = pos_;
        Header h;
        if (!header(h) || h.tag != tag) return false;
        pos_ = start;
        return skip();
    }

    // The definite-length contents of an element of `tag` at the cursor.
    bool contentsOf(std::uint8_t tag, const std::uint8_t *&bytes, std::size_t &length) {
        Header h;
        if (!header(h) || h.tag != tag || h.indefinite || h.length > size_ - pos_) return false;
        bytes = data_ + pos_;
        length = h.length;
        pos_ += h.length;
        return true;
    }

    // An end-of-contents marker at the cursor.
    bool atEndOfContents() const { return pos_ + 2 <= size_ && data_[pos_] == 0 && data_[pos_ + 1] == 0; }

    std::uint8_t peek() const { return pos_ < size_ ? data_[pos_] : 0; }

private:
    bool skipElement(int depth) {
        if (depth > kMaxDepth) return false;
        Header h;
        if (!header(h)) return false;
        if (!h.indefinite) {
            if (h.length > size_ - pos_) return false;
            pos_ += h.length;
            return true;
        }
        while (!atEndOfContents()) {
            if (atEnd() || !skipElement(depth + 1)) return false;
        }
        pos_ += 2;
        return true;
    }

    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

bool sameOid(const std::uint8_t *bytes, std::size_t length, const std::uint8_t (&oid)[9]) {
    return length == sizeof oid && std::memcmp(bytes, oid, sizeof oid) == 0;
}

// Whether nothing follows inside the SEQUENCE of header `h`, whose elements
// the cursor has passed.
bool nothingFollows(const DerWalk &walk, const DerWalk::Header &h) {
    if (h.indefinite) return walk.atEndOfContents();
    return walk.position() == h.contents + h.length;
}

// SignedData from its version on: detached when the encapsulated content
// info holds only its content type.
bool probeSignedData(DerWalk &walk, CmsProbe &out) {
    DerWalk::Header info;
    if (!walk.expect(kInteger) || !walk.expect(kSet) || !walk.header(info) || info.tag != kSequence ||
        !walk.expect(kOid))
        return false;
    out.type = 2;
    out.detached = nothingFollows(walk, info);
    return true;
}

// EnvelopedData from its version on: detached when the encrypted content
// info ends after its algorithm.
bool probeEnvelopedData(DerWalk &walk, CmsProbe &out) {
    if (!walk.expect(kInteger)) return false;
    const bool originator = walk.peek() == kContext0;
    if (!walk.skip()) return false;
    if (originator && !walk.skip()) return false;
    DerWalk::Header info;
    if (!walk.header(info) || info.tag != kSequence || !walk.expect(kOid) || !walk.skip()) return false;
    out.type = 1;
    out.detached = nothingFollows(walk, info);
    return true;
}

// The explicit [0] and the SEQUENCE that open the content of a ContentInfo.
bool enterContent(DerWalk &walk) {
    DerWalk::Header h;
    return walk.header(h) && h.tag == kContext0 && walk.header(h) && h.tag == kSequence;
}

}  // namespace

bool probeCms(const std::uint8_t *data, std::size_t size, CmsProbe &out) {
    if (!data || size == 0 || data[0] != kSequence) return false;
    DerWalk walk(data, std::min(size, kCmsProbeLimit));
    DerWalk::Header outer;
    if (!walk.header(outer)) return false;
    CmsProbe found;
    if (walk.peek() != kOid) {
        if (!probeSignedData(walk, found)) return false;
        out = found;
        return true;
    }
    const std::uint8_t *oid = nullptr;
    std::size_t oidLength = 0;
    if (!walk.contentsOf(kOid, oid, oidLength)) return false;
    bool recognised = false;
    if (sameOid(oid, oidLength, kSignedData)) {
        recognised = enterContent(walk) && probeSignedData(walk, found);
    } else if (sameOid(oid, oidLength, kEnvelopedData)) {
        recognised = enterContent(walk) && probeEnvelopedData(walk, found);
    } else if (sameOid(oid, oidLength, kSignedAndEnvelopedData)) {
        found.type = 1;
        recognised = true;
    }
    if (recognised) out = found;
    return recognised;
}

bool looksLikeBase64(const std::uint8_t *data, std::size_t size) {
    if (!data || size == 0) return false;
    const std::size_t n = std::min<std::size_t>(size, 512);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = data[i];
        const bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                            c == '/' || c == '=';
        if (!base64 && c != '\r' && c != '\n' && c != ' ') return false;
    }
    return true;
}

CmsContentType decodeContentType(const std::uint8_t *data, std::size_t size) {
    if (!data) return CmsContentType::none;
    DerWalk walk(data, size);
    const std::uint8_t *body = nullptr;
    std::size_t length = 0;
    if (!walk.contentsOf(kOid, body, length) || length == 0) return CmsContentType::none;
    // Every subidentifier is minimal and the last one ends.
    bool subidentifierStart = true;
    for (std::size_t i = 0; i < length; ++i) {
        if (subidentifierStart && body[i] == 0x80) return CmsContentType::none;
        subidentifierStart = (body[i] & 0x80) == 0;
    }
    if (!subidentifierStart) return CmsContentType::none;
    if (sameOid(body, length, kEnvelopedData)) return CmsContentType::envelopedData;
    if (sameOid(body, length, kSignedData)) return CmsContentType::signedData;
    return CmsContentType::other;
}
