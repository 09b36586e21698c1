/*
 * Cuts outgoing data into protected records and takes incoming ones apart again. Both directions
 * pass the caller's sequence number to the cipher state, and a null state means no protection.
 * Under TLS 1.3 the real content type travels inside the encrypted part, so writing appends it and
 * reading recovers it. Reading relies on negotiatedVersion being set in the record beforehand.
 */
#include <algorithm>

#include "src/tls/tls_ciphersuite.h"
#include "src/tls/tls_connection.h"
#include "src/tls/tls_record.h"

namespace TLSAPI {

IOStatus TLSRecord::WriteTLSRecords(std::uint64_t &sequence, std::uint16_t version, TLSCipherSuiteBase *state,
                                    std::uint8_t type, const std::uint8_t *data, std::size_t length,
                                    ByteVector &out) {
    // Empty input produces no record at all, not one with an empty fragment.
    if (!data || length == 0) return IO_OK;
    const bool tls13 = version == TLS_VERSION_34;
    const bool protect = state && !(tls13 && type == TLS_CT_CHANGE_CIPHER_SPEC);
    // 40,000 bytes become records of 16,384, 16,384 and 7,232 bytes. Records finished before a
    // failure remain in `out`.
    for (std::size_t offset = 0; offset < length;) {
        const std::size_t n = std::min(TLS_MAX_PLAINTEXT, length - offset);
        TLSRecord plain;
        plain.init(type, version);
        // Such a state takes the input range directly, so no plaintext copy is made; `plain`
        // carries only the header fields.
        if (protect && !tls13 && state->sealsFragments()) {
            TLSRecord sealed;
            const IOStatus status = state->sealFragment(sequence, plain, {data + offset, n}, sealed);
            if (status != IO_OK) return status;
            offset += n;
            sealed.moveTo(out);
            continue;
        }
        plain.fragment.assign(data + offset, data + offset + n);
        offset += n;
        if (!protect) {
            plain.write(out);
            continue;
        }
        if (tls13) {
            // The true type goes behind the content and the outer header shows application data.
            plain.fragment.push_back(type);
            plain.contentType = TLS_CT_APPLICATION_DATA;
        }
        TLSRecord sealed;
        const IOStatus status = state->encrypt(sequence, plain, sealed);
        // The plaintext copy is wiped before the status is looked at, so a failed encryption does
        // not leave it behind either.
        std::fill(plain.fragment.begin(), plain.fragment.end(), 0);
        if (status != IO_OK) return status;
        sealed.moveTo(out);
    }
    return IO_OK;
}

IOStatus TLSRecord::read(std::uint64_t &sequence, TLSCipherSuiteBase *state, InputBuffer &in,
                         std::size_t &missing) {
    std::uint8_t type = 0;
    if (in.readByte(type) != IO_OK) {
        missing = 5;
        return IO_NEED_MORE_DATA;
    }
    Uint16 wireVersion;
    std::size_t short16 = 0;
    if (in.readUint16(wireVersion, &short16) != IO_OK) {
        // The two length bytes are still to come as well: with one version byte absent, 1 + 2 = 3
        // are missing.
        missing = short16 + 2;
        return IO_NEED_MORE_DATA;
    }
    const std::uint16_t version = wireVersion.get();
    if (version != TLS_VERSION_31 && version != TLS_VERSION_32 && version != TLS_VERSION_33)
        return IO_PROTOCOL_VERSION;
    Uint16 wireLength;
    if (in.readUint16(wireLength, &short16) != IO_OK) {
        missing = short16;
        return IO_NEED_MORE_DATA;
    }
    const std::size_t length = wireLength.get();
    // Refused from the header alone, before waiting for a body of that size.
    if (length > TLS_MAX_CIPHERTEXT) return IO_RECORD_OVERFLOW;
    if (in.remaining() < length) {
        missing = length - in.remaining();
        return IO_NEED_MORE_DATA;
    }
    TLSRecord received;
    received.contentType = type;
    received.recordVersion = version;
    received.negotiatedVersion = negotiatedVersion;
    in.readBytes(length, received.fragment);
    if (type < TLS_CT_CHANGE_CIPHER_SPEC || type > TLS_CT_APPLICATION_DATA) {
        // The record has been consumed, so reading can go on behind it; contentType and fragment
        // keep their former values.
        complete = true;
        return IO_IGNORED;
    }
    const bool tls13 = negotiatedVersion == TLS_VERSION_34;
    // Once TLS 1.3 keys are in place only the compatibility ChangeCipherSpec
    // may come unprotected: a plaintext alert or handshake message would be
    // taken from anyone on the path.
    if (tls13 && state && (type == TLS_CT_ALERT || type == TLS_CT_HANDSHAKE)) return IO_UNEXPECTED_MESSAGE;
    // Under TLS 1.3 only application data is decrypted; in earlier versions every known type is,
    // once there is a state.
    if (state && !(tls13 && type != TLS_CT_APPLICATION_DATA)) {
        TLSRecord opened;
        const IOStatus status = state->decryptRecord(sequence, received, opened);
        if (status != IO_OK) return status;
        if (opened.fragment.size() > TLS_MAX_COMPRESSED) return IO_RECORD_OVERFLOW;
        if (tls13) {
            // Zero padding follows the type byte, so the last non-zero byte is the type: 41 42 16
            // 00 00 yields type 22 and content 41 42. Content of zeros alone has no type and is
            // refused.
            ByteVector &content = opened.fragment;
            while (!content.empty() && content.back() == 0) content.pop_back();
            if (content.empty()) return IO_UNEXPECTED_MESSAGE;
            opened.contentType = content.back();
            content.pop_back();
        }
        received.contentType = opened.contentType;
        received.fragment.swap(opened.fragment);
    }
    // Measured after padding and type byte are gone, so they do not count against the plaintext
    // limit.
    if (received.fragment.size() > TLS_MAX_PLAINTEXT) return IO_RECORD_OVERFLOW;
    // The received fields are stored only now, so a failed decryption or length check leaves the
    // earlier ones in place.
    contentType = received.contentType;
    recordVersion = version;
    fragment.swap(received.fragment);
    complete = true;
    return IO_OK;
}

}  // namespace TLSAPI
