#include "cloud/zvera_service_manager.h"

#include <optional>

// The environment's fault types first: the binding's stub leaves them out.
#include "envH.h"

#include "cloud/connector/connector_config.h"
#include "labasic/lasecure.h"

namespace quenzelcloud {

namespace {

// The service's error names and their results; no name gives 35.
const std::map<std::string, RemoteServiceResult> kErrorCodes = {
    {"ACCOUNT_NOT_FOUND", 30},
    {"DEVICE_NOT_FOUND", 31},
    {"ACTIVATE_ERROR", 32},
    {"TRANSACTION_NOT_FOUND", 33},
    {"NOTIFICATION_ERROR", 34},
    {"WRONG_DEVICE_STATUS", 36},
    {"CERTIFICATE_VALIDITY_PERIOD_PASSED", 37},
    {"CERTIFICATE_EXCEPTION", 38},
    {"CERTIFICATE_NOT_FOUND", 39},
    {"VALID_CERTIFICATE_NOT_FOUND", 40},
    {"DEVICE_ID_ALREADY_GENERATED", 41},
    {"IMPROPER_TRANSACTION_STATUS", 42},
    {"IMPROPER_ACCOUNT_STATUS", 43},
    {"ACTIVATION_CODE_GENERATION", 44},
    {"QR_CODE_GENERATION", 45},
    {"NON_UNIQUE_KEY_ID", 46},
    {"IMPROPER_SIGN_SESSION_STATUS", 47},
    {"SIGN_SESSION_NOT_FOUND", 48},
    {"AUDITED_ACTION_NOT_FOUND", 49},
    {"SMS_LIMIT_REACHED", 50},
    {"INTERNAL_ERROR", 51},
    {"ERROR_LOAD_KEY", 52},
    {"WRONG_KEY_PSWD", 53},
    {"KEY_BLOCKED", 54},
    {"NO_KEY_TO_SIGN", 55},
    {"SESSION_NOT_FOUND", 56},
    {"INCORRECT_CRT_STATUS", 57},
    {"OUT_OF_BANDWIDTH", 58},
    {"KEY_NOT_FOUND", 59},
    {"WRONG_REQUEST", 60},
    {"NO_CRT", 61},
    {"SIGN_ERROR", 62},
    {"WRONG_KEY_LENGTH", 63},
    {"IMPROPER_DEVICE_ID_STATUS", 64},
    {"MESSAGE_NOT_RECEIVED", 65},
    {"MESSAGE_NOT_FOUND", 66},
};

}  // namespace

ZVeraServiceManager::ZVeraServiceManager(ORVctx *engineContext, const char *address, const ProxySettings &proxy)
    : ServiceManager(engineContext, address, proxy), errorCodes_(kErrorCodes),
      proxyClient_(std::make_unique<connector::SignEndpointSoapBindingProxy>(soapContext())) {
    connector::connectorConfig().apply(*proxyClient_);
    proxyClient_->soap_endpoint = address_.c_str();
}

ZVeraServiceManager::~ZVeraServiceManager() {
    if (proxyClient_) proxyClient_->destroy();
}

void ZVeraServiceManager::setAddress(const std::string &address) {
    if (address == address_) return;
    address_ = address;
    proxyClient_->soap_endpoint = address_.c_str();
}

RemoteServiceResult ZVeraServiceManager::failure(int status, std::string &receiver) const {
    const char *detail = nullptr;
    const RemoteServiceResult plain = mapFaultWithoutDetail(status, receiver, detail);
    if (plain >= 0) return plain;
    bool problem = false;
    std::string text, code;
    readDetailElement(soapContext(), detail, "WSSignException", [&](struct soap *soap) {
        const connector::ns2__WSSignException *exception =
            connector::soap_in_ns2__WSSignException(soap, "WSSignException", nullptr, nullptr);
        if (!exception) return false;
        if (!exception->problem) return true;
        problem = true;
        for (const connector::ns2__error *entry : exception->problem->errors) {
            text += "error : [";
            if (entry && entry->message) text += *entry->message;
            text += "]";
            if (entry && entry->code) code = *entry->code;
        }
        for (const connector::ns2__violation *entry : exception->problem->violations) {
            text += " violation : [";
            if (entry && entry->field) text += *entry->field;
            if (entry && entry->message) text += ":" + *entry->message;
            text += "]";
        }
        return true;
    });
    if (!problem) return statusResult(status);
    receiver += text;
    const auto found = errorCodes_.find(code);
    return found != errorCodes_.end() ? found->second : statusResult(status);
}

RemoteServiceResult ZVeraServiceManager::openSignSession(const std::string &deviceId, const std::string &signPin,
                                                         const std::string *description,
                                                         OpenSignSessionResult &out) {
    beginCall();
    connector::ns2__openSignSessionRequest session;
    session.soap_default(soapContext());
    session.devId = deviceId;
    session.signPin = signPin;
    std::string descriptionCopy;
    if (description) {
        descriptionCopy = *description;
        session.description = &descriptionCopy;
    }
    connector::ns2__openSignSession request;
    request.soap_default(soapContext());
    request.request = &session;
    connector::ns2__openSignSessionResponse response;
    const int status = proxyClient_->openSignSession(&request, response);
    const RemoteServiceResult result = status == SOAP_OK ? kRemoteOk : failure(status, out.errorText);
    if (response.signSessionResponse) {
        out.sessionInternalId = response.signSessionResponse->signSessionInternalId;
        out.timeoutSeconds = response.signSessionResponse->timeoutSeconds;
    } else {
        out.sessionInternalId.clear();
    }
    laSecureWipe(session.signPin);
    endCall();
    return result;
}

RemoteServiceResult ZVeraServiceManager::getSignSession(const std::string &sessionId, SignSessionState &state) {
    beginCall();
    connector::ns2__getSignSession request;
    request.soap_default(soapContext());
    request.sessionId = sessionId;
    connector::ns2__getSignSessionResponse response;
    const int status = proxyClient_->getSignSession(&request, response);
    const RemoteServiceResult result = status == SOAP_OK ? kRemoteOk : failure(status, state.errorText);
    const connector::ns2__signSessionDto *dto = response.signSessionDto;
    if (!dto) {
        state.errorText += " out.signSessionDto missing";
        state.status = kSignSessionError;
    } else {
        const int value = static_cast<int>(dto->status);
        state.status = (value >= kSignSessionAwaitingAcceptance && value <= kSignSessionExpired) ||
                               value == kSignSessionWrongPin
                           ? value
                           : kSignSessionError;
        if (value == kSignSessionOpen && dto->sessionTtlAfterSignSeconds) {
            state.ttlAfterUseSeconds = *dto->sessionTtlAfterSignSeconds;
            state.validUntil = dto->validUntil;
        }
        state.sessionHsmId = dto->sessionHsmId ? *dto->sessionHsmId : std::string();
    }
    endCall();
    return result;
}

RemoteServiceResult ZVeraServiceManager::sign(const std::string &sessionHsmId, std::vector<std::uint8_t> data,
                                              std::vector<std::uint8_t> &signature, std::string &errorText) {
    if (data.size() > kMaxDataBytes) {
        laSecureWipe(data);
        errorText = "data over " + std::to_string(kMaxDataBytes) + " bytes";
        return kRemoteSoapError;
    }
    beginCall();
    connector::ns2__signDataRequest content;
    content.soap_default(soapContext());
    content.data.__ptr = data.data();
    content.data.__size = static_cast<int>(data.size());
    connector::ns2__signNoVerify request;
    request.soap_default(soapContext());
    request.sessionHsmId = sessionHsmId;
    request.request = &content;
    connector::ns2__signNoVerifyResponse response;
    const int status = proxyClient_->signNoVerify(&request, response);
    RemoteServiceResult result = kRemoteOk;
    if (status != SOAP_OK) {
        result = failure(status, errorText);
    } else if (!response.signDataResponse || !response.signDataResponse->signData.__ptr ||
               response.signDataResponse->signData.__size <= 0) {
        // A success that carries no signature is none.
        errorText = "signNoVerifyResponse without a signature";
        result = kRemoteTransportError;
    } else {
        const auto &bytes = response.signDataResponse->signData;
        signature.assign(bytes.__ptr, bytes.__ptr + bytes.__size);
    }
    laSecureWipe(data);
    endCall();
    return result;
}

RemoteServiceResult ZVeraServiceManager::closeSignSession(const std::string &sessionHsmId, std::string &errorText) {
    beginCall();
    connector::ns2__closeSignSession request;
    request.soap_default(soapContext());
    request.sessionHsmId = sessionHsmId;
    connector::ns2__closeSignSessionResponse response;
    const int status = proxyClient_->closeSignSession(&request, response);
    const RemoteServiceResult result = status == SOAP_OK ? kRemoteOk : failure(status, errorText);
    endCall();
    return result;
}

}  // namespace quenzelcloud
