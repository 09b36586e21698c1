/*
 * Serializes a record as a five-byte header followed by its fragment, for the wire and for MAC or
 * hash input. Both uses build the header through RecordHeader, so the bytes covered match the
 * bytes written.
 */
#include "src/tls/tls_record.h"

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "lasym/lamac.h"
#include "libutils/src/vidid.h"

namespace TLSAPI {

namespace {

struct RecordHeader {
    // The length field holds 16 bits, so the fragment must stay below 65,536 bytes; 300 bytes are
    // written as 01 2C.
    explicit RecordHeader(const TLSRecord &record)
        : bytes{record.contentType, static_cast<std::uint8_t>(record.recordVersion >> 8),
                static_cast<std::uint8_t>(record.recordVersion), static_cast<std::uint8_t>(record.fragment.size() >> 8),
                static_cast<std::uint8_t>(record.fragment.size())} {}
    std::uint8_t bytes[5];
};

template <class Sink>
void feedRecord(const TLSRecord &record, Sink &sink) {
    const RecordHeader header(record);
    try {
        sink.step(header.bytes, 5);
    } catch (const LaException &e) {
        throw VididException(e.what());
    }
    sink.step(record.fragment.data(), static_cast<unsigned int>(record.fragment.size()));
}

}  // namespace

void TLSRecord::init(std::uint8_t type, std::uint16_t version) {
    contentType = type;
    negotiatedVersion = version;
    recordVersion = version == TLS_VERSION_34 ? TLS_VERSION_33 : version;
}

void TLSRecord::write(ByteVector &out) const {
    reserve(out, 5 + fragment.size());
    const RecordHeader header(*this);
    appendBytes(out, header.bytes, 5);
    appendVector(out, fragment);
}

void TLSRecord::moveTo(ByteVector &out) {
    // The move needs five spare bytes of capacity, so a 100-byte fragment needs 105; otherwise the
    // bytes are copied and the fragment stays filled.
    if (!out.empty() || fragment.capacity() < fragment.size() + 5) {
        write(out);
        return;
    }
    // Built before the insertion, which grows the fragment: afterwards a length of 100 would be
    // written as 105.
    const RecordHeader header(*this);
    fragment.insert(fragment.begin(), header.bytes, header.bytes + 5);
    out.swap(fragment);
    fragment.clear();
}

void TLSRecord::feedToHash(LaMac &mac) const { feedRecord(*this, mac); }
void TLSRecord::feedToHash(LaHash &hash) const { feedRecord(*this, hash); }

}  // namespace TLSAPI
