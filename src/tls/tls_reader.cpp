/*
 * Turns buffered handshake bytes into a typed message object. The four-byte header is only looked
 * at first: createMessage picks the class from the type and negotiated version, then
 * fixedBodyLength checks the announced length, both before the body has to be there. Once the
 * whole message is buffered it is taken out of the input and parsed from a buffer of its own. The
 * input position therefore stays put on an early refusal or a wait, but has moved past the message
 * when the parse itself fails.
 */
#include "src/tls/tls_reader.h"

#include "src/tls/tls_certificatemessages.h"
#include "src/tls/tls_certificateverify.h"
#include "src/tls/tls_hellomessages.h"
#include "src/tls/tls_keyexchangemessages.h"
#include "src/tls/tls_ticketmessages.h"

namespace TLSAPI {

namespace {

constexpr std::uint16_t TLS13 = 0x0304;
// Stands for a key exchange not yet chosen; the two key exchange messages cannot be built then and
// give IO_INTERNAL_ERROR.
constexpr std::uint8_t KEY_EXCHANGE_UNSET = 255;

// Digest size in bytes, which is also the TLS 1.3 Finished length. 0 marks a hash type with no
// known length, which createMessage tests for.
std::size_t finishedLength(int hashType) {
    switch (hashType) {
    case 1: return 20;
    case 3: return 32;
    case 4: return 48;
    case 5: return 64;
    default: return 0;
    }
}

// The body length the syntax of `type` fixes (RFC 5246 7.4, RFC 8446 4),
// or -1 when it varies.
long fixedBodyLength(std::uint8_t type, bool tls13, int hashType) {
    switch (type) {
    case 0:
    case 14: return 0;
    // The TLS 1.3 length is not 0 here, because createMessage runs first and refuses a hash type
    // that finishedLength does not know.
    case 20: return tls13 ? static_cast<long>(finishedLength(hashType)) : 12;
    case 24: return 1;
    default: return -1;
    }
}

// The message object for `type`, or the status that refuses it.
IOStatus createMessage(std::uint8_t type, std::uint8_t keyExchange, int hashType, TLSKeyServices *context,
                       const std::uint16_t *version, std::uint32_t option7, std::unique_ptr<HandshakeMsg> &message) {
    // A null version counts as not TLS 1.3, so before negotiation the older message set and
    // classes apply.
    const bool tls13 = version && *version == TLS13;
    switch (type) {
    case 0:
        if (tls13) return IO_UNEXPECTED_MESSAGE;
        message = std::make_unique<HelloRequestMsg>();
        return IO_OK;
    case 1: message = std::make_unique<ClientHelloMsg>(context, option7); return IO_OK;
    case 2: message = std::make_unique<ServerHelloMsg>(context, option7); return IO_OK;
    case 4:
        if (!tls13) return IO_UNEXPECTED_MESSAGE;
        message = std::make_unique<NewSessionTicketMsg>();
        return IO_OK;
    case 8:
        if (!tls13) return IO_UNEXPECTED_MESSAGE;
        message = std::make_unique<EncryptedExtensionsMsg>();
        return IO_OK;
    case 11:
        // TLS 1.3 gives this message another layout under the same type number, so the version
        // picks the class; type 13 below is handled the same way.
        if (tls13)
            message = std::make_unique<CertificateMsg13>(context);
        else
            message = std::make_unique<CertificateMsg>(context);
        return IO_OK;
    case 12:
        if (tls13) return IO_UNEXPECTED_MESSAGE;
        if (keyExchange == KEY_EXCHANGE_UNSET) return IO_INTERNAL_ERROR;
        message = std::make_unique<ServerKeyExchangeMsg>(keyExchange, version);
        return IO_OK;
    case 13:
        if (tls13)
            message = std::make_unique<CertificateRequestMsg13>();
        else
            message = std::make_unique<CertificateRequestMsg>(version);
        return IO_OK;
    case 14: message = std::make_unique<ServerHelloDoneMsg>(); return IO_OK;
    case 15: message = std::make_unique<CertificateVerifyMsg>(version); return IO_OK;
    case 16:
        if (tls13) return IO_UNEXPECTED_MESSAGE;
        if (keyExchange == KEY_EXCHANGE_UNSET) return IO_INTERNAL_ERROR;
        message = std::make_unique<ClientKeyExchangeMsg>(keyExchange, context);
        return IO_OK;
    case 20:
        if (!tls13) {
            message = std::make_unique<FinishedMsg>(12);
            return IO_OK;
        }
        if (finishedLength(hashType) == 0) return IO_INTERNAL_ERROR;
        message = std::make_unique<FinishedMsg>(finishedLength(hashType));
        return IO_OK;
    case 24:
        if (!tls13) return IO_UNEXPECTED_MESSAGE;
        message = std::make_unique<KeyUpdateMsg>();
        return IO_OK;
    default: return IO_UNEXPECTED_MESSAGE;
    }
}

}  // namespace

IOStatus readHandshakeMessage(std::uint8_t keyExchange, int hashType, TLSKeyServices *context,
                              const std::uint16_t *negotiatedVersion, std::uint32_t option7, InputBuffer &in,
                              std::unique_ptr<HandshakeMsg> &out) {
    // The header is one type byte and a three-byte length; this check also keeps the subtraction
    // of 4 further down from wrapping.
    if (in.remaining() < 4) return IO_NEED_MORE_DATA;
    const std::uint8_t *header = in.current();
    const std::uint8_t type = header[0];
    // Big-endian 24-bit length: bytes 00 01 2C give 0 + 256 + 44 = 300.
    const std::size_t bodyLength = static_cast<std::size_t>(header[1]) << 16 | header[2] << 8 | header[3];
    // What the header alone refuses is refused now, not after waiting for a
    // body that may never come.
    std::unique_ptr<HandshakeMsg> message;
    IOStatus status = createMessage(type, keyExchange, hashType, context, negotiatedVersion, option7, message);
    if (status != IO_OK) return status;
    const long fixed = fixedBodyLength(type, negotiatedVersion && *negotiatedVersion == TLS13, hashType);
    // A TLS 1.2 Finished that announces 13 bytes instead of 12 is refused here, even if none of
    // its body has arrived.
    if (fixed >= 0 && bodyLength != static_cast<std::size_t>(fixed)) return IO_DECODE_ERROR;
    // The header is still unread and counts in remaining(), hence the 4. Nothing has been
    // consumed, so the caller can call again with the same buffer once more data is in.
    if (in.remaining() - 4 < bodyLength) return IO_NEED_MORE_DATA;
    ByteVector bodyBytes;
    bodyBytes.reserve(bodyLength);
    std::uint8_t skipped[4];
    in.readBytes(4, skipped);
    in.readBytes(bodyLength, bodyBytes);
    // With only this body in the buffer, a wrong inner length cannot make the parser run on into
    // the next message.
    InputBuffer body;
    body.append(bodyBytes);

    status = message->read(body);
    // The body is complete, so a parser that runs out of bytes has met an inner length that
    // contradicts the header. Passing the status on would make the caller wait for data that
    // cannot help.
    if (status == IO_NEED_MORE_DATA) return IO_DECODE_ERROR;
    if (status != IO_OK) return status;
    // `out` is assigned only on success; after any other status it still holds what the caller had
    // in it.
    out = std::move(message);
    return IO_OK;
}

const char *handshakeTypeName(std::uint8_t type) {
    switch (type) {
    case 0: return "HELLO REQUEST";
    case 1: return "CLIENT HELLO";
    case 2: return "SERVER HELLO";
    case 4: return "NEW SESSION TICKET";
    case 8: return "SERVER ENCRYPTED EXTENSIONS";
    case 11: return "CERTIFICATE";
    case 12: return "SERVER KEY EXCHANGE";
    case 13: return "CERTIFICATE REQUEST";
    case 14: return "SERVER HELLO DONE";
    case 15: return "CERTIFICATE VERIFY";
    case 16: return "CLIENT KEY EXCHANGE";
    case 20: return "FINISHED";
    default: return "UNKNOWN MESSAGE TYPE";
    }
}

}  // namespace TLSAPI
