#include "src/tls/tls_record.h"

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "lasym/lamac.h"
#include "libutils/src/vidid.h"

namespace TLSAPI {

namespace {

template <class Sink>
void feedRecord(const TLSRecord &record, Sink &sink) {
    const std::uint8_t header[5] = {record.contentType, static_cast<std::uint8_t>(record.recordVersion >> 8),
                                    static_cast<std::uint8_t>(record.recordVersion),
                                    static_cast<std::uint8_t>(record.fragment.size() >> 8),
                                    static_cast<std::uint8_t>(record.fragment.size())};
    try {
        sink.step(header, 5);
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
    out.push_back(contentType);
    appendUint16(out, recordVersion);
    appendUint16(out, static_cast<std::uint16_t>(fragment.size()));
    appendVector(out, fragment);
}

void TLSRecord::feedToHash(LaMac &mac) const { feedRecord(*this, mac); }
void TLSRecord::feedToHash(LaHash &hash) const { feedRecord(*this, hash); }

}  // namespace TLSAPI
