#pragma once

// The key manager's client of the remote seal service (jPelt) for single
// digests. This build has no transport to the service: the connector keeps
// its settings and every signature fails.

#include <cstdint>
#include <string>

#include "src/remote/remoteproxy.h"

struct ORVctx;

class JPeltServiceConnector {
public:
    virtual ~JPeltServiceConnector() = default;
    // Takes the account's engine context, the service address and the proxy.
    virtual void init(ORVctx *accountCtx, const std::string &address, const RemoteProxy &proxy);
    // The connection time-out of the service's transport.
    virtual void setConnectTimeout(std::int32_t value);
    // Stores the proxy.
    virtual void setProxy(const std::string &host, std::int32_t port, const std::string &user,
                          const std::string &password);
    // CSSignDigest of a DER DigestInfo: the connector's result code
    // (kNoTransport without a transport); the signature in `out`.
    virtual int sign(std::string &out, const std::string &session, const std::string &password,
                     const std::uint8_t *digestInfo, int length);
    // The seal service's result table: the key-manager result of `code` in
    // `result`; false for a code the table does not know (every code here).
    virtual bool translateResult(int code, int &result) const;

    ORVctx *accountContext() const { return accountCtx_; }
    const std::string &address() const { return address_; }
    const RemoteProxy &proxy() const { return proxy_; }
    std::int32_t connectTimeout() const { return connectTimeout_; }

    static constexpr int kNoTransport = -1;

private:
    ORVctx *accountCtx_ = nullptr;
    std::string address_;
    RemoteProxy proxy_;
    std::int32_t connectTimeout_ = 0;
};
