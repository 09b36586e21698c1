#pragma once

// The client of the key service: the certificate of a key identifier.
// Results: 0 success, 1 TLS failure, 2 other failure.

#include <string>

// The environment's fault types first: the services' stubs leave them out.
#include "envH.h"

#include "KeysServiceKeyEndpointSoapBindingProxy.h"
#include "src/orvalis-zVeraConfiguration/services/servicemanager.h"
#include "src/orvalis-zVeraConfiguration/services/zveraserviceconfig.h"

class KeyIdManager : public ServiceManager {
public:
    KeyIdManager(ORVctx *context, const char *address, const ProxySettings &proxy);
    ~KeyIdManager() override;

    // The key's certificate as the service gives it (PEM). An answer
    // without certificateDto fails with 2.
    int getCertificateById(const std::string &keyId, std::string &certificatePem, std::string *errorText);

    int processFault(struct soap *soap, std::string *errorText) override;
    bool isInited() override { return inited; }
    void setUrl(const std::string &newUrl) override { changeUrl(proxy_, newUrl); }

    KeysService::KeyEndpointSoapBindingProxy &proxy() { return proxy_; }

private:
    KeysService::KeyEndpointSoapBindingProxy proxy_;
};
