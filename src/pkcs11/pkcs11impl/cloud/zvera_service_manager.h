#pragma once

// The sign-session service's manager for the zVera and kLoma tokens: a sign
// session opened for a device and a signing PIN, its state while the user
// accepts it, signatures in the open session, and its close. Operations
// throw nothing.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cloud/service_manager.h"

namespace connector {
class SignEndpointSoapBindingProxy;
}

namespace quenzelcloud {

// Values of the service's sign-session status.
inline constexpr std::int32_t kSignSessionAwaitingAcceptance = 0;
inline constexpr std::int32_t kSignSessionRejected = 1;
inline constexpr std::int32_t kSignSessionTimedOut = 2;
inline constexpr std::int32_t kSignSessionOpen = 3;
inline constexpr std::int32_t kSignSessionClosedByUser = 4;
inline constexpr std::int32_t kSignSessionExpired = 5;
inline constexpr std::int32_t kSignSessionError = 6;
inline constexpr std::int32_t kSignSessionWrongPin = 7;

struct OpenSignSessionResult {
    std::string sessionInternalId;
    std::int32_t timeoutSeconds = 0;
    std::string errorText;
};

// Created by the caller with status ERROR, ttl 0 and validUntil 0.
struct SignSessionState {
    std::string sessionHsmId;
    std::int32_t status = kSignSessionError;
    std::int32_t ttlAfterUseSeconds = 0;
    std::int64_t validUntil = 0;
    std::string errorText;
};

class ZVeraServiceManager : public ServiceManager {
public:
    // Largest data sent for a signature (larger gives kRemoteSoapError
    // before any call).
    static constexpr std::size_t kMaxDataBytes = 5000;

    ZVeraServiceManager(ORVctx *engineContext, const char *address, const ProxySettings &proxy);
    ~ZVeraServiceManager() override;

    bool isValid() const override { return true; }
    void setAddress(const std::string &address) override;

    // `description` is left out when null. The answer's internal id (empty
    // without one) and time-out go into `out`, a fault's text into its
    // errorText.
    RemoteServiceResult openSignSession(const std::string &deviceId, const std::string &signPin,
                                        const std::string *description, OpenSignSessionResult &out);
    // The session's status (an unknown one as ERROR) and HSM id; ttl and
    // validUntil only for OPEN with a ttl in the answer. An answer without
    // the session: status ERROR, " out.signSessionDto missing" appended.
    RemoteServiceResult getSignSession(const std::string &sessionId, SignSessionState &state);
    // `signature` is replaced only by a signature in the answer; a success
    // without one gives kRemoteTransportError.
    RemoteServiceResult sign(const std::string &sessionHsmId, std::vector<std::uint8_t> data,
                             std::vector<std::uint8_t> &signature, std::string &errorText);
    RemoteServiceResult closeSignSession(const std::string &sessionHsmId, std::string &errorText);

    // Error names of the service and their results.
    const std::map<std::string, RemoteServiceResult> &errorCodes() const { return errorCodes_; }

private:
    RemoteServiceResult failure(int status, std::string &receiver) const;

    std::map<std::string, RemoteServiceResult> errorCodes_;
    std::unique_ptr<connector::SignEndpointSoapBindingProxy> proxyClient_;
};

}  // namespace quenzelcloud
