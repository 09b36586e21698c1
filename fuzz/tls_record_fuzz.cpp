// Received TLS records against the record protection of every version and
// cipher kind: hostile fragments must be refused cleanly, and what our own
// write side protected must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "src/tls/tls_ciphersuite.h"
#include "src/tls/tls_keyservices.h"

using namespace TLSAPI;

namespace {

// Each input picks one row, and keyed() builds a reader and a writer suite from it with the same
// fixed keys, so the reader can open what the writer sealed. One bit then sets the mode for the
// whole run: fragments are encrypted first, or go to decryptRecord as they are. Both sequence
// counters start at zero.
struct Row {
    std::uint16_t version;
    std::uint16_t code;
};

constexpr Row ROWS[] = {
    {TLS_VERSION_31, 0x002F}, {TLS_VERSION_31, 0x000A}, {TLS_VERSION_32, 0x0035}, {TLS_VERSION_33, 0xC024},
    {TLS_VERSION_33, 0xC02F}, {TLS_VERSION_33, 0xC030}, {TLS_VERSION_34, 0x1301}, {TLS_VERSION_34, 0x1302},
};

std::unique_ptr<TLSCipherSuiteBase> keyed(TLSKeyServices &ks, const Row &row) {
    auto suite = TLSCipherSuiteBase::create(&ks, row.code, 1, row.version);
    TLSKeyRecord &k = suite->activeKeys;
    k.macKey.assign(static_cast<std::size_t>(suite->getMacLength()), 0x11);
    k.key.assign(suite->getKeyLength(), 0x22);
    // AEAD suites before TLS 1.3 take a four-byte fixed nonce part, while TLS 1.0 and 1.3 need a
    // full IV. TLS 1.1 and 1.2 CBC records carry their own IV, so none is set.
    if (suite->getSymmetricCipherType() == TLS_CIPHER_AEAD && row.version != TLS_VERSION_34)
        k.fixedIv.assign(4, 0x33);
    else if (row.version == TLS_VERSION_31 || row.version == TLS_VERSION_34)
        k.iv.assign(suite->getIVLength(), 0x44);
    return suite;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static TLSSoftwareKeyServices ks;
    if (size < 2) return 0;
    const Row &row = ROWS[data[0] % (sizeof ROWS / sizeof ROWS[0])];
    const bool roundTrip = data[1] & 1;
    data += 2;
    size -= 2;
    auto reader = keyed(ks, row);
    auto writer = keyed(ks, row);
    std::uint64_t readSeq = 0, writeSeq = 0;
    // Records: two length bytes, then the fragment.
    while (size >= 2) {
        // Lengths stay below 18500, just past the 16384 + 2048 ciphertext limit of TLS 1.2; 0x4850
        // (18512) becomes 12.
        std::size_t len = (static_cast<std::size_t>(data[0]) << 8 | data[1]) % 18500;
        data += 2;
        size -= 2;
        if (len > size) len = size;
        TLSRecord in, out;
        in.init(TLS_CT_APPLICATION_DATA, row.version);
        in.fragment.assign(data, data + len);
        data += len;
        size -= len;
        // Empty or over-long fragments go to the reader raw even in round-trip mode.
        if (roundTrip && len >= 1 && len <= 16384) {
            TLSRecord prot;
            if (writer->encrypt(writeSeq, in, prot) != IO_OK) std::abort();
            if (reader->decryptRecord(readSeq, prot, out) != IO_OK || out.fragment != in.fragment) std::abort();
        } else {
            const std::uint64_t before = readSeq;
            const IOStatus status = reader->decryptRecord(readSeq, in, out);
            // The counter feeds the next record's MAC or nonce, so success must advance it by
            // exactly one.
            if (status == IO_OK && readSeq != before + 1) std::abort();
            if (status != IO_OK && !out.fragment.empty()) std::abort();
            // A refused record ends the connection.
            if (status != IO_OK) return 0;
        }
    }
    return 0;
}
