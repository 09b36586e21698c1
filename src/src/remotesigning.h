#pragma once

// The clients of the remote signature service (zVera) and of the remote
// seal service (jPelt) as the key manager configures them and signs through
// them. This build has no transport to either service: the clients keep
// their settings and every signature fails.

#include <cstdint>
#include <string>

struct ORVctx;

// A proxy as the clients take it: empty texts and port 0 without one. The
// password is wiped when the record goes.
struct RemoteProxy {
    RemoteProxy() = default;
    RemoteProxy(const RemoteProxy &) = default;
    RemoteProxy &operator=(const RemoteProxy &) = default;
    ~RemoteProxy();
    // Empties every field, the password wiped.
    void clear();

    std::string host;
    std::int32_t port = 0;
    std::string user;
    std::string password;
};

// What the remote signature service answers.
struct ZVeraSignResult {
    // Base64 text.
    std::string signature;
};

class ZVeraClient {
public:
    // The settings record: the service address and the proxy.
    struct Settings {
        std::string url;
        RemoteProxy proxy;
    };

    virtual ~ZVeraClient() = default;
    // Stores the proxy.
    virtual void setProxy(const std::string &host, std::int32_t port, const std::string &user,
                          const std::string &password);
    // Stores the service address.
    virtual void setUrl(const std::string &url);
    // POSTs the Base64 DigestInfo with the HSM session ("sessionHsmId"): 0,
    // or the client's non-zero code (kConnectionFailed without a transport).
    virtual int sign(ZVeraSignResult &result, const char *digestInfoBase64, int length,
                     const std::string &sessionHsmId);
    const Settings &settings() const { return settings_; }

    static constexpr int kConnectionFailed = 80;

private:
    Settings settings_;
};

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
