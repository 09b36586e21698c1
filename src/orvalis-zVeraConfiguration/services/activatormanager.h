#pragma once

// The client of the device-activation service: a new device id for a key,
// then the state of that id while the user approves it on the phone.
// Results: 0 success, 1 TLS failure, 2 other failure, 12 an exception while
// reading a state.

#include <string>

// The environment's fault types first: the services' stubs leave them out.
#include "envH.h"

#include "ActivationServiceActivationEndpointSoapBindingProxy.h"
#include "src/orvalis-zVeraConfiguration/services/servicemanager.h"
#include "src/orvalis-zVeraConfiguration/services/zveraserviceconfig.h"

class ActivatorManager : public ServiceManager {
public:
    // Device id states.
    enum State { AwaitingAcceptance = 0, TransactionRejected = 1, TransactionTimedOut = 2, Generated = 3, Inactive = 4 };

    ActivatorManager(ORVctx *context, const char *address, const ProxySettings &proxy);
    ~ActivatorManager() override;

    // A new device id for `keyId`: its internal id, by which its state is
    // read. An answer without createDeviceIdResponse fails with 2.
    int activate(std::string &deviceIdInternalId, const std::string *keyId, const std::string *deviceName,
                 const std::string *description, std::string *errorText);
    // The state of the internal id; the device id once it is Generated. An
    // answer without deviceIdDto, or Generated without devId, fails with 2.
    int getDeviceIdByInternalId(int &state, std::string &devId, const std::string &deviceIdInternalId,
                                std::string *errorText);

    int processFault(struct soap *soap, std::string *errorText) override;
    bool isInited() override { return inited; }
    void setUrl(const std::string &newUrl) override;

    ActivationService::ActivationEndpointSoapBindingProxy &proxy() { return proxy_; }

private:
    ActivationService::ActivationEndpointSoapBindingProxy proxy_;
};
