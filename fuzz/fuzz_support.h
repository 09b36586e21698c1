#pragma once

// Shared by the fuzz targets: checks that stop the run when a property of
// the code under test does not hold, a hash that records what it is fed,
// an input stream that cannot tell its size, encoding helpers, the tables
// of kinds a target reads, and reads in pieces.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "lahash/lahash.h"
#include "libasn/asnbase.h"
#include "libasn/asnchoice.h"
#include "libutils/src/memfile.h"

// A property the code under test must keep: a failure is a finding.
#define FUZZ_CHECK(cond)                                                                     \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);   \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

// Every target runs in one local time zone, one with daylight saving, so
// that local times convert the same way on every machine.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setenv("TZ", "Europe/Warsaw", 1);
    tzset();
    return 0;
}

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

inline Bytes contentsOf(MemFile &file) {
    const std::int32_t size = file.GetSize();
    if (size <= 0) return {};
    return Bytes(file.GetPointer(0), file.GetPointer(0) + size);
}

// A stream over fixed octets, read-only.
inline MemFile viewOf(const std::uint8_t *data, std::size_t size) {
    return MemFile(const_cast<std::uint8_t *>(data), static_cast<std::int32_t>(size), false);
}

// A "hash" that keeps the octets it is fed, to compare them with an encoding.
class RecordingHash : public LaHash {
public:
    LaHash *clone() const override { return new RecordingHash(*this); }
    void step(const LaOctet *data, unsigned int octets) override { fed.insert(fed.end(), data, data + octets); }
    void finish() override {}
    void hash(const LaOctet *data, unsigned int octets) override {
        fed.clear();
        step(data, octets);
    }
    int getRevision() const override { return 0; }
    LaHashAlgo getId() const override { return static_cast<LaHashAlgo>(0); }

    Bytes fed;
};

// The octets `write` produces. Checks that write reports their count, that
// encodedLength predicts it, and that hashEncoding feeds exactly them.
inline Bytes encodeChecked(ASNobject &object) {
    const int predicted = object.encodedLength();
    MemFile out;
    const int written = object.write(out);
    FUZZ_CHECK(written > 0);
    Bytes encoding = contentsOf(out);
    FUZZ_CHECK(static_cast<std::size_t>(written) == encoding.size());
    FUZZ_CHECK(predicted == written);
    RecordingHash recorder;
    object.hashEncoding(&recorder);
    FUZZ_CHECK(recorder.fed == encoding);
    return encoding;
}

// Whether what `object` writes is the kept encoding `received`. An explicit
// CHOICE writes its own header anew (the minimal length form) around the
// alternative, which keeps its octets.
inline bool writesKeptEncoding(ASNobject &object, const Bytes &received) {
    if (encodeChecked(object) == received) return true;
    auto *choice = dynamic_cast<ASNchoice *>(&object);
    if (choice == nullptr || !(choice->flags & ASN_FLAG_EXPLICIT) || received.size() < 2) return false;
    std::size_t header = 2;
    std::size_t trailer = 0;
    const std::uint8_t first = received[1];
    if (first == 0x80) trailer = 2;
    else if (first > 0x80) header += first & 0x7F;
    if (received.size() < header + trailer) return false;
    const Bytes inner(received.begin() + header, received.end() - trailer);
    return writesKeptEncoding(*choice->objectList()[choice->chosenIndex()], inner);
}

// True when an encoding the library wrote uses the indefinite length form
// anywhere (a value copy is written in the definite form).
inline bool hasIndefiniteLength(const Bytes &encoding) {
    std::size_t at = 0;
    while (at + 2 <= encoding.size()) {
        const std::uint8_t id = encoding[at];
        const std::uint8_t first = encoding[at + 1];
        at += 2;
        if (id == 0) continue;  // end-of-contents
        if (first == 0x80) return true;
        std::size_t length = first;
        if (first > 0x80) {
            const std::size_t octets = first & 0x7F;
            if (at + octets > encoding.size()) return false;
            length = 0;
            for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | encoding[at + i];
            at += octets;
        }
        // Constructed contents are elements themselves.
        if (!(id & 0x20)) at += length;
    }
    return false;
}

// Input whose size is unknown to the reader (as from a pipe): readers must
// not trust a length field before the octets are there.
class UnsizedFile : public GenericFile {
public:
    UnsizedFile(const std::uint8_t *data, std::size_t size) : data_(data), size_(static_cast<std::int32_t>(size)) {}

    std::int16_t Read(std::int32_t len, void *buf, std::int32_t *got) override {
        std::int32_t n = len < 0 ? 0 : len;
        if (n > size_ - pos_) n = size_ - pos_;
        for (std::int32_t i = 0; i < n; ++i) static_cast<std::uint8_t *>(buf)[i] = data_[pos_ + i];
        pos_ += n;
        if (got) *got = n;
        return 0;
    }
    std::int16_t Write(std::int32_t, const void *) override { return -1; }
    std::int16_t Seek(std::int32_t pos) override {
        if (pos < 0 || pos > size_) return -1;
        pos_ = pos;
        return 0;
    }
    std::int32_t Tell() override { return pos_; }
    std::int32_t GetSize() override { return -1; }

private:
    const std::uint8_t *data_;
    std::int32_t size_;
    std::int32_t pos_ = 0;
};

// How a whole-element read is made: read flags, a stream of known or
// unknown size, and whether the input size is passed as the length limit.
struct ReadMode {
    std::uint8_t readFlags = 0;
    bool unsized = false;
    bool limited = false;
};

// Bits 0-1: no flags, ASN_FLAG_CONST, or ASN_FLAG_CONST | ASN_FLAG_COPY; bit 2:
// unsized stream; bit 3: length limit.
inline ReadMode readModeOf(std::uint8_t bits) {
    static const std::uint8_t kReadFlags[] = {0, ASN_FLAG_CONST, ASN_FLAG_CONST | ASN_FLAG_COPY, 0};
    ReadMode mode;
    mode.readFlags = kReadFlags[bits & 0x03];
    mode.unsized = (bits & 0x04) != 0;
    mode.limited = (bits & 0x08) != 0;
    // Only a memory stream can be referenced in place.
    if (mode.unsized && mode.readFlags == ASN_FLAG_CONST) mode.readFlags |= ASN_FLAG_COPY;
    return mode;
}

using Factory = std::function<std::unique_ptr<ASNobject>()>;

// Reads one element of the type `make` builds from `input`. When it reads:
// it took at most the input and says how much; a kept encoding is written
// back octet for octet; otherwise its DER reads back into a new object and
// writes the same octets again, and a copy by `assign` writes them too.
// `inspect` runs the type's value operations on what was read; `writable`
// tells values that writing refuses by its documented exception.
inline void checkWholeRead(const Factory &make, const Bytes &input, const ReadMode &mode,
                           const std::function<void(ASNobject &)> &inspect = {},
                           const std::function<bool(ASNobject &)> &writable = {}) {
    auto object = make();
    MemFile sized = viewOf(input.data(), input.size());
    UnsizedFile stream(input.data(), input.size());
    GenericFile &in = mode.unsized ? static_cast<GenericFile &>(stream) : sized;
    const int r = object->read(in, mode.limited ? static_cast<int>(input.size()) : -1, mode.readFlags);
    if (r <= 0) return;
    FUZZ_CHECK(static_cast<std::size_t>(r) <= input.size());
    FUZZ_CHECK(in.Tell() == r);

    if (inspect) inspect(*object);
    if (mode.readFlags & ASN_FLAG_CONST) {
        FUZZ_CHECK(writesKeptEncoding(*object, Bytes(input.begin(), input.begin() + r)));
        return;
    }
    if (writable && !writable(*object)) {
        MemFile out;
        bool refused = false;
        try {
            object->write(out);
        } catch (const ASNexception &) {
            refused = true;
        }
        FUZZ_CHECK(refused);
        return;
    }
    const Bytes der = encodeChecked(*object);
    auto again = make();
    FUZZ_CHECK(again->readFrom(der, 0) == static_cast<int>(der.size()));
    FUZZ_CHECK(encodeChecked(*again) == der);

    auto copy = make();
    FUZZ_CHECK(copy->assign(*object, 0) == 1);
    FUZZ_CHECK(encodeChecked(*copy) == der);
}

// A default-built object of T, as a factory of the kinds tables.
template <class T>
std::unique_ptr<ASNobject> make() {
    return std::make_unique<T>();
}

// An object of T built with the tag argument `Tag`.
template <class T, std::uint8_t Tag = 0>
std::unique_ptr<ASNobject> makeTagged() {
    return std::make_unique<T>(Tag);
}

using Maker = std::unique_ptr<ASNobject> (*)();

// Reads the input as one element of a kind of `kinds`: the input picks the
// kind, then the read mode (see readModeOf); checkWholeRead reads the rest.
template <std::size_t N>
void checkOneKind(const Maker (&kinds)[N], const std::uint8_t *data, std::size_t size,
                  const std::function<void(ASNobject &)> &inspect = {}) {
    FuzzedDataProvider input(data, size);
    const Maker maker = kinds[input.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
    const ReadMode mode = readModeOf(input.ConsumeIntegral<std::uint8_t>());
    const Bytes body = input.ConsumeRemainingBytes<std::uint8_t>();
    checkWholeRead(maker, body, mode, inspect);
}

// Up to four piece sizes of 0 to 64 octets, as the input gives them.
inline std::vector<std::size_t> pieceSizesOf(FuzzedDataProvider &provider) {
    std::vector<std::size_t> sizes;
    for (int i = provider.ConsumeIntegralInRange<int>(0, 4); i > 0; --i)
        sizes.push_back(provider.ConsumeIntegralInRange<std::size_t>(0, 64));
    return sizes;
}

// Reads `input` into `object` by streamRead, its content to `sink`, in pieces
// of `sizes` in turn (none: the whole input at once; a size 0 counts as 1).
// Each call takes at most its piece, and all of it while the read is
// incomplete; a complete read counts every octet taken. Gives the last result.
template <class Object>
int streamReadInPieces(Object &object, const Bytes &input, const std::vector<std::size_t> &sizes, MemFile &sink) {
    int result = EASN_INCOMPLETE;
    std::size_t pos = 0;
    for (std::size_t call = 0; pos < input.size(); ++call) {
        std::size_t n = sizes.empty() ? input.size() : sizes[call % sizes.size()];
        if (n == 0) n = 1;
        if (n > input.size() - pos) n = input.size() - pos;
        MemFile piece = viewOf(input.data() + pos, n);
        result = object.streamRead(piece, 0, &sink);
        const auto taken = static_cast<std::size_t>(piece.Tell());
        FUZZ_CHECK(taken <= n);
        pos += taken;
        if (result != EASN_INCOMPLETE) break;
        FUZZ_CHECK(taken == n);
    }
    if (result > 0) FUZZ_CHECK(static_cast<std::size_t>(result) == pos);
    return result;
}

}  // namespace fuzz
