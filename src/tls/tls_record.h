#pragma once

#include <cstdint>

#include "src/tls/tls_tables.h"
#include "src/tls/tls_buffer.h"

class LaHash;
class LaMac;

namespace TLSAPI {

class TLSCipherSuiteBase;

// Content types of the record layer.
constexpr std::uint8_t TLS_CT_CHANGE_CIPHER_SPEC = 20;
constexpr std::uint8_t TLS_CT_ALERT = 21;
constexpr std::uint8_t TLS_CT_HANDSHAKE = 22;
constexpr std::uint8_t TLS_CT_APPLICATION_DATA = 23;

// One record: header fields and the fragment.
struct TLSRecord {
    // TLS 1.3 records carry 0x0303 on the wire; the negotiated version is kept beside it.
    void init(std::uint8_t type, std::uint16_t version);
    // Content type, record version and fragment length (big-endian), fragment.
    void write(ByteVector &out) const;
    // The same bytes; into an empty `out` by moving the fragment's storage
    // (the header slid in front within its capacity), leaving the fragment
    // empty.
    void moveTo(ByteVector &out);
    // The same five header bytes and the fragment into a MAC or hash, as
    // the TLS 1.0-1.2 record MAC covers them.
    void feedToHash(LaMac &mac) const;
    void feedToHash(LaHash &hash) const;

    // The record layer (tls_recordlayer.cpp). `data` cut into records of at
    // most 16,384 bytes, each protected by `state` when there is one (not a
    // TLS 1.3 ChangeCipherSpec), appended to `out`; the first failing
    // protection stops the loop.
    static IOStatus WriteTLSRecords(std::uint64_t &sequence, std::uint16_t version, TLSCipherSuiteBase *state,
                                    std::uint8_t type, const std::uint8_t *data, std::size_t length,
                                    ByteVector &out);
    // One record from `in`, its protection taken off by `state` when there
    // is one. IO_NEED_MORE_DATA with the bytes still missing in `missing`
    // (the caller restores the read position); IO_IGNORED for an unknown type.
    IOStatus read(std::uint64_t &sequence, TLSCipherSuiteBase *state, InputBuffer &in, std::size_t &missing);

    std::uint8_t contentType = 0;
    std::uint16_t recordVersion = 0;
    std::uint16_t negotiatedVersion = 0;
    ByteVector fragment;
    bool complete = false;
};

}  // namespace TLSAPI
