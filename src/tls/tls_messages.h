#pragma once

#include <cstdint>

#include "src/tls/tls_buffer.h"
#include "src/tls/tls_record.h"

namespace TLSAPI {

// A message carried in records: knows its content type, writes and reads
// its serialised form.
class TLSMsg {
public:
    explicit TLSMsg(std::uint8_t contentType) : contentType(contentType) {}
    virtual ~TLSMsg() = default;

    virtual void write(ByteVector &out) const = 0;
    virtual IOStatus read(InputBuffer &in) = 0;
    virtual std::size_t length() const = 0;

    std::uint8_t getContentType() const { return contentType; }

protected:
    std::uint8_t contentType;
};

class AlertMsg : public TLSMsg {
public:
    AlertMsg() : TLSMsg(TLS_CT_ALERT) {}
    AlertMsg(std::uint8_t level, std::uint8_t description)
        : TLSMsg(TLS_CT_ALERT), level(level), description(description) {}

    void write(ByteVector &out) const override;
    IOStatus read(InputBuffer &in) override;
    std::size_t length() const override { return 2; }

    std::uint8_t level = 0;
    std::uint8_t description = 0;
};

// A handshake message: type byte, 24-bit body length, body. Each class keeps
// the body length current through updateLength as its body is filled.
class HandshakeMsg : public TLSMsg {
public:
    explicit HandshakeMsg(std::uint8_t handshakeType) : TLSMsg(TLS_CT_HANDSHAKE), handshakeType(handshakeType) {}

    // Header, then writeBody.
    void write(ByteVector &out) const override;
    // Parses the body from a buffer that holds exactly the body.
    IOStatus read(InputBuffer &in) override = 0;
    std::size_t length() const override { return 4 + bodyLength.get(); }
    virtual void updateLength() = 0;

    std::uint8_t getHandshakeType() const { return handshakeType; }
    std::uint32_t getBodyLength() const { return bodyLength.get(); }

protected:
    virtual void writeBody(ByteVector &out) const = 0;

    std::uint8_t handshakeType;
    Uint24 bodyLength;
};

// Handshake messages with an empty body.
class EmptyHandshakeMsg : public HandshakeMsg {
public:
    using HandshakeMsg::HandshakeMsg;
    IOStatus read(InputBuffer &) override { return IO_OK; }
    void updateLength() override {}

protected:
    void writeBody(ByteVector &) const override {}
};

class HelloRequestMsg : public EmptyHandshakeMsg {
public:
    HelloRequestMsg() : EmptyHandshakeMsg(0) {}
};

class ServerHelloDoneMsg : public EmptyHandshakeMsg {
public:
    ServerHelloDoneMsg() : EmptyHandshakeMsg(14) {}
};

class FinishedMsg : public HandshakeMsg {
public:
    // The verify data has `verifyLength` bytes (12 up to TLS 1.2, the hash
    // length in TLS 1.3); read takes exactly that many.
    explicit FinishedMsg(std::size_t verifyLength);

    IOStatus read(InputBuffer &in) override;
    void updateLength() override { bodyLength.set(static_cast<std::uint32_t>(verifyData.size())); }

    ByteVector verifyData;

protected:
    void writeBody(ByteVector &out) const override { appendVector(out, verifyData); }
};

class KeyUpdateMsg : public HandshakeMsg {
public:
    explicit KeyUpdateMsg(std::uint8_t requestUpdate = 0);

    IOStatus read(InputBuffer &in) override { return in.readByte(requestUpdate); }
    void updateLength() override { bodyLength.set(1); }

    std::uint8_t requestUpdate;

protected:
    void writeBody(ByteVector &out) const override { out.push_back(requestUpdate); }
};

}  // namespace TLSAPI
