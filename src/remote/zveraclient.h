#pragma once

// The client of the remote signature service (zVera) as the key manager
// configures it and signs through it. This build has no transport to the
// service: the client keeps its settings and every signature fails.

#include <cstdint>
#include <string>

#include "src/remote/remoteproxy.h"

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
