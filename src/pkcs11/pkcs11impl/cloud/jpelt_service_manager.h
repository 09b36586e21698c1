#pragma once

// The seal service's manager for the jPelt tokens: seal login with the
// account's key id, password and signed authentication token, digest
// signatures in the session, and its close. Operations throw nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/service_manager.h"

namespace connector {
class SignServiceSoapBindingProxy;
}

namespace quenzelcloud {

class JPeltServiceManager : public ServiceManager {
public:
    // Largest digest sent and largest decoded authentication token (larger
    // ones give kRemoteSoapError before any call).
    static constexpr std::size_t kMaxDigestBytes = 5000;
    static constexpr std::size_t kMaxAuthTokenBytes = 10000;

    JPeltServiceManager(ORVctx *engineContext, const char *address, const ProxySettings &proxy);
    ~JPeltServiceManager() override;

    bool isValid() const override { return true; }
    void setAddress(const std::string &address) override;

    // Seal login. `password` is lower-cased in place. A non-empty password
    // goes with the signed authentication token read from `tokenFolder`
    // (the shared-memory object when empty): none gives kRemoteNoAuthToken
    // without a call, `sessionId` and `errorText` untouched. Otherwise
    // `sessionId` gets the answer's session id or an empty text.
    RemoteServiceResult createSignSession(const std::string &keyId, std::string &password, std::string &sessionId,
                                          const std::string &tokenFolder, std::string &errorText);
    // The signature of `digest` in `sessionId`; password and description
    // are sent when given and not empty. `signature` is replaced only on
    // success; a success without a signature gives kRemoteTransportError.
    RemoteServiceResult sign(const std::string &sessionId, const std::string *password,
                             std::vector<std::uint8_t> digest, const std::string *description,
                             std::vector<std::uint8_t> &signature, std::string &errorText);
    RemoteServiceResult closeSignSession(const std::string &sessionId, std::string &errorText);

private:
    RemoteServiceResult failure(int status, std::string &receiver) const;

    std::unique_ptr<connector::SignServiceSoapBindingProxy> proxyClient_;
};

}  // namespace quenzelcloud
