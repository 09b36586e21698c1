#pragma once

#include <cstdint>
#include <memory>

#include "src/tls/tls_extensions.h"
#include "src/tls/tls_messages.h"

namespace TLSAPI {

// The TLS 1.3 NewSessionTicket: lifetime, age add, nonce (0..255 bytes),
// ticket (1..65535 bytes) and an extension block.
class NewSessionTicketMsg : public HandshakeMsg {
public:
    NewSessionTicketMsg() : HandshakeMsg(4) { updateLength(); }

    // IO_NEED_MORE_DATA for a short body, IO_INVALID_LENGTH for an empty ticket.
    IOStatus read(InputBuffer &in) override;
    void updateLength() override;

    std::uint32_t ticketLifetime = 0;
    std::uint32_t ticketAgeAdd = 0;
    ByteVector ticketNonce;
    ByteVector ticket;
    TLSExtensionList extensions;

protected:
    void writeBody(ByteVector &out) const override;
};

class ChangeCipherSpecMsg : public TLSMsg {
public:
    ChangeCipherSpecMsg() : TLSMsg(TLS_CT_CHANGE_CIPHER_SPEC) {}

    void write(ByteVector &out) const override { out.push_back(value); }
    IOStatus read(InputBuffer &in) override { return in.readByte(value); }
    std::size_t length() const override { return 1; }

    std::uint8_t value = 1;
};

// IO_NEED_MORE_DATA when `in` is empty; else the decoded message (its byte
// is not examined) in `out`.
IOStatus readChangeCipherSpec(InputBuffer &in, std::unique_ptr<ChangeCipherSpecMsg> &out);

}  // namespace TLSAPI
