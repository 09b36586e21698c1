/*
 * Keeps the received octets of a set together with a snapshot of what each decoded element encoded
 * to at that time, and hands the octets back only while the elements still encode the same.
 * keepFrom reads the octets from a stream and passes them to keep, which fills all three vectors;
 * unchangedFor later encodes the elements again and compares them with the snapshot. The
 * comparison goes through a sink that checks octets as they are written, so no second copy of the
 * encoding is built.
 */
#include "libcms/keptset.h"

#include <cstring>
#include <new>

#include "libasn/asnio.h"

namespace {

// What `element` encodes to, appended to `out`; false when it cannot be encoded.
bool appendEncoding(ASNobject &element, std::vector<std::uint8_t> &out, int &length) {
    // A length of zero or less counts as not encodable, and so does a write that yields another
    // length than announced.
    length = element.encodedLength();
    if (length <= 0) return false;
    const std::size_t at = out.size();
    // The resize must come before data() is taken, since it may move the buffer the MemFile writes
    // into.
    out.resize(at + static_cast<std::size_t>(length));
    MemFile sink(out.data() + at, length, false);
    return element.write(sink) == length;
}

// Compares what is written to it with the expected octets, holding nothing.
class ComparingSink : public GenericFile {
public:
    ComparingSink(const std::uint8_t *expected, int length) : expected_(expected), length_(length) {}

    std::int16_t Read(std::int32_t, void *, std::int32_t *) override { return -1; }
    std::int16_t Write(std::int32_t len, const void *buf) override {
        // Comparing len with what remains avoids an overflow of at_ + len: with length_ 10 and at_
        // 8, a write of 3 exceeds the remaining 2 and counts as a difference.
        if (len < 0 || len > length_ - at_ || (len > 0 && std::memcmp(expected_ + at_, buf, len) != 0)) {
            differs_ = true;
            return -1;
        }
        at_ += len;
        return 0;
    }
    // Only a seek to the current position succeeds, because octets already compared cannot be
    // revisited.
    std::int16_t Seek(std::int32_t pos) override { return pos == at_ ? 0 : -1; }
    std::int32_t Tell() override { return at_; }
    std::int32_t GetSize() override { return at_; }

    bool matched() const { return !differs_ && at_ == length_; }

private:
    const std::uint8_t *expected_;
    const int length_;
    int at_ = 0;
    bool differs_ = false;
};

}  // namespace

void ReceivedSetEncoding::clear() {
    encoding_.clear();
    elementOctets_.clear();
    elementLengths_.clear();
}

int ReceivedSetEncoding::keep(const std::uint8_t *encoding, int length, const std::vector<ASNobject *> &elements) {
    clear();
    try {
        encoding_.assign(encoding, encoding + length);
        for (ASNobject *element : elements) {
            int n = 0;
            // An element that cannot be encoded is no error for the caller: the result is 1 with
            // nothing kept, and unchangedFor then returns null.
            if (!appendEncoding(*element, elementOctets_, n)) {
                clear();
                return 1;
            }
            elementLengths_.push_back(n);
        }
    } catch (const std::bad_alloc &) {
        clear();
        return EASN_MEM;
    }
    return 1;
}

int ReceivedSetEncoding::keepFrom(GenericFile &in, int start, int length, const std::vector<ASNobject *> &elements) {
    MemFile octets;
    if (in.Seek(start) != 0) return EASN_FILE;
    const int r = asnio::appendOctets(in, length, octets);
    // A result of 0 becomes EASN_FILE, so that callers see either 1 or an error code.
    if (r != 1) return r == 0 ? EASN_FILE : r;
    return keep(octets.GetPointer(0), length, elements);
}

const std::vector<std::uint8_t> *ReceivedSetEncoding::unchangedFor(const std::vector<ASNobject *> &elements) const {
    // An empty encoding_ means nothing is kept; a changed element count rules out a match before
    // anything is encoded.
    if (encoding_.empty() || elements.size() != elementLengths_.size()) return nullptr;
    std::size_t at = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const int n = elementLengths_[i];
        if (elements[i]->encodedLength() != n) return nullptr;
        ComparingSink sink(elementOctets_.data() + at, n);
        // matched() also catches an element that wrote fewer octets than it reported.
        if (elements[i]->write(sink) != n || !sink.matched()) return nullptr;
        at += static_cast<std::size_t>(n);
    }
    return &encoding_;
}
