#pragma once

// Shared by the fuzz targets: checks that stop the run when a property of
// the code under test does not hold, a hash that records what it is fed,
// an input stream that cannot tell its size, and encoding helpers.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "lahash/lahash.h"
#include "libasn/asnbase.h"
#include "libutils/src/memfile.h"

// A property the code under test must keep: a failure is a finding.
#define FUZZ_CHECK(cond)                                                                     \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);   \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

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

}  // namespace fuzz
