#include "cloud/jpelt_service_manager.h"

#include <cstring>
#include <optional>
#include <string_view>

// The environment's fault types first: the binding's stub leaves them out.
#include "envH.h"

#include "cloud/connector/connector_config.h"
#include "cloud/seal_auth_token.h"
#include "labasic/lasecure.h"
#include "libutils/src/base64.h"

namespace quenzelcloud {

namespace {

// The result of each wsSignErrorCode value, 0 to 18.
constexpr RemoteServiceResult kSealCodeResults[] = {4,  5,  11, 11, 13, 14, 7,  15, 16, 17,
                                                    23, 20, 21, 22, 25, 26, 27, 28, 29};
constexpr int kSealCodeCount = static_cast<int>(sizeof kSealCodeResults / sizeof kSealCodeResults[0]);

void lowerCase(std::string &text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// `xml` without its elements whose local name is `name` (their content
// being text): an exception whose code the binding cannot read is one
// without a known code.
std::string withoutElements(std::string_view xml, std::string_view name) {
    std::string out;
    out.reserve(xml.size());
    std::size_t copied = 0;
    for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
        std::size_t end = at + 1;
        while (end < xml.size() && xml[end] != '>' && xml[end] != '/' && xml[end] != ' ' && xml[end] != '\t' &&
               xml[end] != '\r' && xml[end] != '\n')
            ++end;
        std::string_view tag = xml.substr(at + 1, end - at - 1);
        if (const std::size_t colon = tag.find(':'); colon != std::string_view::npos) tag.remove_prefix(colon + 1);
        const std::size_t close = xml.find('>', at);
        if (tag != name || close == std::string_view::npos) continue;
        std::size_t last = close;
        if (xml[close - 1] != '/') {
            const std::size_t endTag = xml.find("</", close);
            last = endTag == std::string_view::npos ? std::string_view::npos : xml.find('>', endTag);
            if (last == std::string_view::npos) break;
        }
        out.append(xml.substr(copied, at - copied));
        copied = last + 1;
        at = last;
    }
    out.append(xml.substr(copied));
    return out;
}

connector::xsd__base64Binary bytesOf(std::vector<std::uint8_t> &data) {
    connector::xsd__base64Binary bytes;
    bytes.soap_default(nullptr);
    bytes.__ptr = data.data();
    bytes.__size = static_cast<int>(data.size());
    return bytes;
}

}  // namespace

JPeltServiceManager::JPeltServiceManager(ORVctx *engineContext, const char *address, const ProxySettings &proxy)
    : ServiceManager(engineContext, address, proxy),
      proxyClient_(std::make_unique<connector::SignServiceSoapBindingProxy>(soapContext())) {
    connector::connectorConfig().apply(*proxyClient_);
    proxyClient_->soap_endpoint = address_.c_str();
}

JPeltServiceManager::~JPeltServiceManager() {
    if (proxyClient_) proxyClient_->destroy();
}

void JPeltServiceManager::setAddress(const std::string &address) {
    if (address == address_) return;
    address_ = address;
    proxyClient_->soap_endpoint = address_.c_str();
}

RemoteServiceResult JPeltServiceManager::failure(int status, std::string &receiver) const {
    const char *detail = nullptr;
    const RemoteServiceResult plain = mapFaultWithoutDetail(status, receiver, detail);
    if (plain >= 0) return plain;
    std::optional<int> code;
    std::optional<std::string> message;
    const auto read = [&](struct soap *soap) {
        const connector::ns1__WSSignException *exception =
            connector::soap_in_ns1__WSSignException(soap, "WSSignException", nullptr, nullptr);
        if (!exception) return false;
        if (exception->code) code = static_cast<int>(*exception->code);
        if (exception->message) message = *exception->message;
        return true;
    };
    bool found = readDetailElement(soapContext(), detail, "WSSignException", read);
    if (!found) {
        found = readDetailElement(soapContext(), withoutElements(detail, "code").c_str(), "WSSignException", read);
        code.reset();
    }
    if (!found) {
        const char *text = ::soap_fault_string(soapContext());
        receiver = text ? text : "";
        return kRemoteSoapError;
    }
    if (message && !message->empty()) receiver = *message;
    if (code && *code >= 0 && *code < kSealCodeCount) return kSealCodeResults[*code];
    return kRemoteSealUnknownError;
}

RemoteServiceResult JPeltServiceManager::createSignSession(const std::string &keyId, std::string &password,
                                                           std::string &sessionId, const std::string &tokenFolder,
                                                           std::string &errorText) {
    lowerCase(password);
    std::vector<std::uint8_t> token;
    if (!password.empty()) {
        std::string text = tokenFolder.empty() ? readCloudShared() : readCloudSharedFile(tokenFolder);
        if (text.empty()) return kRemoteNoAuthToken;
        // Four characters give three bytes at most, two fewer with padding.
        if (text.size() > 4 * ((kMaxAuthTokenBytes + 2) / 3)) {
            laSecureWipe(text);
            errorText = "signed authentication token over " + std::to_string(kMaxAuthTokenBytes) + " bytes";
            return kRemoteSoapError;
        }
        token.resize(text.size() / 4 * 3 + 3);
        const std::int32_t length = base64Decode(text.data(), static_cast<std::int32_t>(text.size()), token.data());
        laSecureWipe(text);
        if (length > static_cast<std::int32_t>(kMaxAuthTokenBytes)) {
            laSecureWipe(token);
            errorText = "signed authentication token over " + std::to_string(kMaxAuthTokenBytes) + " bytes";
            return kRemoteSoapError;
        }
        // A text that is no Base64 goes as a token of length 0.
        token.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    }

    beginCall();
    connector::ns1__CSCreateSignSession request;
    request.soap_default(soapContext());
    request.keyId = keyId;
    std::string passwordCopy;
    connector::xsd__base64Binary tokenBytes = bytesOf(token);
    if (!password.empty()) {
        passwordCopy = password;
        request.password = &passwordCopy;
        request.signedAuthToken = &tokenBytes;
    }
    connector::ns1__CSCreateSignSessionResponse response;
    const int status = proxyClient_->CSCreateSignSession(&request, response);
    const RemoteServiceResult result = status == SOAP_OK ? kRemoteOk : failure(status, errorText);
    sessionId = response.return_ && response.return_->sessionId ? *response.return_->sessionId : std::string();
    laSecureWipe(passwordCopy);
    laSecureWipe(token);
    endCall();
    return result;
}

RemoteServiceResult JPeltServiceManager::sign(const std::string &sessionId, const std::string *password,
                                              std::vector<std::uint8_t> digest, const std::string *description,
                                              std::vector<std::uint8_t> &signature, std::string &errorText) {
    if (digest.size() > kMaxDigestBytes) {
        laSecureWipe(digest);
        errorText = "digest over " + std::to_string(kMaxDigestBytes) + " bytes";
        return kRemoteSoapError;
    }
    beginCall();
    connector::ns1__CSSignDigest request;
    request.soap_default(soapContext());
    request.sessionId = sessionId;
    std::string passwordCopy, descriptionCopy;
    if (password && !password->empty()) {
        passwordCopy = *password;
        request.password = &passwordCopy;
    }
    if (description && !description->empty()) {
        descriptionCopy = *description;
        request.description = &descriptionCopy;
    }
    request.hash = bytesOf(digest);
    connector::ns1__CSSignDigestResponse response;
    const int status = proxyClient_->CSSignDigest(&request, response);
    RemoteServiceResult result = kRemoteOk;
    if (status != SOAP_OK) {
        result = failure(status, errorText);
    } else if (!response.return_ || !response.return_->__ptr || response.return_->__size <= 0) {
        // A success that carries no signature is none.
        errorText = "CSSignDigestResponse without a signature";
        result = kRemoteTransportError;
    } else {
        signature.assign(response.return_->__ptr, response.return_->__ptr + response.return_->__size);
    }
    laSecureWipe(passwordCopy);
    laSecureWipe(digest);
    endCall();
    return result;
}

RemoteServiceResult JPeltServiceManager::closeSignSession(const std::string &sessionId, std::string &errorText) {
    beginCall();
    connector::ns1__CSCloseSignSession request;
    request.soap_default(soapContext());
    request.sessionId = sessionId;
    connector::ns1__CSCloseSignSessionResponse response;
    const int status = proxyClient_->CSCloseSignSession(&request, response);
    const RemoteServiceResult result = status == SOAP_OK ? kRemoteOk : failure(status, errorText);
    endCall();
    return result;
}

}  // namespace quenzelcloud
