/*
 * Decodes and encodes the body of a TLS 1.3 NewSessionTicket and decodes ChangeCipherSpec. Reading
 * fills the ticket's fields in wire order and ends by refreshing the body length. That length is
 * derived from the fields, so updateLength has to follow a change to them.
 */
#include "src/tls/tls_ticketmessages.h"

namespace TLSAPI {

IOStatus NewSessionTicketMsg::read(InputBuffer &in) {
    if (readUint32(in, ticketLifetime) != IO_OK || readUint32(in, ticketAgeAdd) != IO_OK) return IO_NEED_MORE_DATA;
    std::uint8_t nonceLength = 0;
    if (in.readByte(nonceLength) != IO_OK) return IO_NEED_MORE_DATA;
    ticketNonce.clear();
    if (in.readBytes(nonceLength, ticketNonce) != IO_OK) return IO_NEED_MORE_DATA;
    Uint16 ticketLength;
    if (in.readUint16(ticketLength) != IO_OK) return IO_NEED_MORE_DATA;
    if (ticketLength.get() == 0) return IO_INVALID_LENGTH;
    ticket.clear();
    if (in.readBytes(ticketLength.get(), ticket) != IO_OK) return IO_NEED_MORE_DATA;
    // A failure here leaves the fields before it overwritten, so the message should be dropped.
    const IOStatus status = extensions.read(in);
    if (status != IO_OK) return status;
    updateLength();
    return IO_OK;
}

void NewSessionTicketMsg::updateLength() {
    // 11 is 4 + 4 for lifetime and age add, 1 for the nonce length and 2 for the ticket length.
    bodyLength.set(static_cast<std::uint32_t>(11 + ticketNonce.size() + ticket.size() + extensions.encodedLength()));
}

void NewSessionTicketMsg::writeBody(ByteVector &out) const {
    appendUint32(out, ticketLifetime);
    appendUint32(out, ticketAgeAdd);
    // The cast keeps the low 8 bits, so the nonce must not exceed 255 bytes.
    out.push_back(static_cast<std::uint8_t>(ticketNonce.size()));
    appendVector(out, ticketNonce);
    appendUint16(out, static_cast<std::uint16_t>(ticket.size()));
    appendVector(out, ticket);
    extensions.write(out);
}

IOStatus readChangeCipherSpec(InputBuffer &in, std::unique_ptr<ChangeCipherSpecMsg> &out) {
    if (in.remaining() == 0) return IO_NEED_MORE_DATA;
    auto message = std::make_unique<ChangeCipherSpecMsg>();
    const IOStatus status = message->read(in);
    if (status != IO_OK) return status;
    out = std::move(message);
    return IO_OK;
}

}  // namespace TLSAPI
