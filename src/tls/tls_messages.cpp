/*
 * Serialises and parses alerts and the common handshake framing, with each handshake class
 * supplying its own body.
 */
#include "src/tls/tls_messages.h"

namespace TLSAPI {

void AlertMsg::write(ByteVector &out) const {
    const std::uint8_t bytes[2] = {level, description};
    appendBytes(out, bytes, 2);
}

IOStatus AlertMsg::read(InputBuffer &in) {
    // Checked up front so that a short alert consumes nothing.
    if (in.remaining() < 2) return IO_NEED_MORE_DATA;
    in.readByte(level);
    in.readByte(description);
    return IO_OK;
}

void HandshakeMsg::write(ByteVector &out) const {
    reserve(out, length());
    out.push_back(handshakeType);
    // This is the length last stored by updateLength, so call that after changing a body; 12
    // verify bytes give the header 20, 0, 0, 12.
    appendReversed(out, bodyLength.bytes, 3);
    writeBody(out);
}

FinishedMsg::FinishedMsg(std::size_t verifyLength) : HandshakeMsg(20), verifyData(verifyLength) { updateLength(); }

IOStatus FinishedMsg::read(InputBuffer &in) {
    if (in.remaining() < verifyData.size()) return IO_NEED_MORE_DATA;
    return in.readBytes(verifyData.size(), verifyData.data());
}

KeyUpdateMsg::KeyUpdateMsg(std::uint8_t requestUpdate) : HandshakeMsg(24), requestUpdate(requestUpdate) {
    updateLength();
}

}  // namespace TLSAPI
