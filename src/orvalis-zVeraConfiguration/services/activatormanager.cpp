/*
 * Runs the two device-activation calls, one asking for a new device id and one reading its state,
 * over the SOAP context inherited from ServiceManager. The internal id returned by the first call
 * is the argument of the second. Both build their message on the stack, copy what they need out of
 * the answer and only then free the context's data. A failed call goes through processFault before
 * that release, because the fault record lives in the same context.
 */
#include "src/orvalis-zVeraConfiguration/services/activatormanager.h"

#include <exception>
#include <optional>

#include "src/orvalis-zVeraConfiguration/services/servicelog.h"

using namespace zveralog;
namespace A = ActivationService;

ActivatorManager::ActivatorManager(ORVctx *context, const char *address, const ProxySettings &proxy)
    : ServiceManager(context, address, proxy), proxy_(&soapCtx) {
    info("ActivatorManager init.");
    info("ActivatorManager address:" + url);
    ActivationService::activationServiceConfig().apply(proxy_);
    // The proxy keeps this pointer into the string url, so the string must be replaced only
    // together with the pointer, as changeUrl does.
    proxy_.soap_endpoint = url.c_str();
}

ActivatorManager::~ActivatorManager() { proxy_.destroy(); }

void ActivatorManager::setUrl(const std::string &newUrl) {
    info("ActivatorManager::setUrl. BEGIN");
    info("ActivatorManager::setUrl. url:" + newUrl);
    changeUrl(proxy_, newUrl);
    info("ActivatorManager::setUrl. END");
}

int ActivatorManager::activate(std::string &deviceIdInternalId, const std::string *keyId,
                               const std::string *deviceName, const std::string *description,
                               std::string *errorText) {
    info("ActivatorManager::activate. BEGIN");
    // The request points at copies; a null argument leaves its element out.
    std::optional<std::string> key, name, text;
    if (keyId) key = *keyId;
    if (deviceName) name = *deviceName;
    if (description) text = *description;
    A::ns1__createNewDeviceIdRequest request;
    request.soap_default(&soapCtx);
    // An empty optional becomes a null pointer, whereas an empty string from the caller is still
    // sent as an element. The copies must live until the call below returns.
    request.keyId = key ? &*key : nullptr;
    request.deviceName = name ? &*name : nullptr;
    request.description = text ? &*text : nullptr;
    A::ns1__createNewDeviceId call;
    call.soap_default(&soapCtx);
    call.request = &request;
    A::ns1__createNewDeviceIdResponse response;
    int rc = proxy_.createNewDeviceId(&call, response);
    if (rc != SOAP_OK) {
        error("ActivatorManager::activate. createNewDeviceId  Error ret: " + std::to_string(rc));
        rc = processFault(&soapCtx, errorText);
    } else if (!response.createDeviceIdResponse) {
        rc = missingResult(errorText, "ActivatorManager::activate. createNewDeviceId answer without createDeviceIdResponse");
    } else {
        deviceIdInternalId = response.createDeviceIdResponse->deviceIdInternalId;
        info("ActivatorManager::activate. createNewDeviceId  Success ");
    }
    proxy_.destroy();
    info("ActivatorManager::activate. END. ");
    return rc;
}

int ActivatorManager::getDeviceIdByInternalId(int &state, std::string &devId, const std::string &deviceIdInternalId,
                                              std::string *errorText) {
    info("ActivatorManager::getDeviceIdByInternalId. BEGIN");
    int rc = SOAP_OK;
    try {
        A::ns1__getDeviceIdByInternalId call;
        call.soap_default(&soapCtx);
        call.deviceInternalId = deviceIdInternalId;
        A::ns1__getDeviceIdByInternalIdResponse response;
        rc = proxy_.getDeviceIdByInternalId(&call, response);
        if (rc != SOAP_OK) {
            rc = processFault(&soapCtx, errorText);
        } else if (!response.deviceIdDto) {
            rc = missingResult(errorText, "ActivatorManager::getDeviceIdByInternalId. answer without deviceIdDto");
        } else if (response.deviceIdDto->status == A::ns1__deviceIdStatus__GENERATED && !response.deviceIdDto->devId) {
            rc = missingResult(errorText, "ActivatorManager::getDeviceIdByInternalId. GENERATED without devId");
        } else {
            // The service's enum values equal those of State, so the number passes straight
            // through: a rejected transaction arrives as 1 and devId stays untouched, a generated
            // id arrives as 3 and devId, checked for null above, is copied.
            state = response.deviceIdDto->status;
            if (state == Generated) devId = *response.deviceIdDto->devId;
        }
    } catch (const std::exception &e) {
        error(e.what());
        if (errorText) *errorText = e.what();
        rc = 12;
    }
    proxy_.destroy();
    info("ActivatorManager::getDeviceIdByInternalId. END. ret:" + std::to_string(rc));
    return rc;
}

// Sorts by what the context holds: no record and no error gives 0, an error with a record but no
// detail goes to faultWithoutDetail, and the remaining cases end in 2. An error without a record
// has no fault string either, so its text gets the bracketed return code.
int ActivatorManager::processFault(struct soap *soap, std::string *errorText) {
    const char *detail = detailText(soap);
    bool serverError = false;
    if (!soap->fault) {
        if (soap->error == SOAP_OK) return 0;
    } else if (soap->error != SOAP_OK && !detail) {
        return faultWithoutDetail(soap, errorText);
    } else if (detail) {
        serverError = appendServerError(detail, errorText, "ActivatorManager");
    }
    if (!errorText) return 2;
    // The fault string, when there is one, is the whole text.
    if (const char *text = faultString(soap)) {
        *errorText = text;
        return 2;
    }
    // A server error's code stays alone: it names the user's message.
    if (!serverError) appendReturnCode(soap, *errorText, "Z_VERA_ACTIVATION");
    return 2;
}
