/*
 * Builds the signing request, runs it through libcurl and folds the curl result, the HTTP status
 * and the service's code into one key-manager result. init makes the handle; setProxy and init
 * both end in applyProxy, so they may come in either order. sign lends the handle its headers and
 * body for one transfer, and analyzeResult then reads the status from the same handle. Calls on
 * one client must therefore not overlap.
 */
#include "src/remote/zveraclient.h"

#include <map>

#include "labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "src/quenzellibs/abs_connection.h"
#include "src/remote/curltransfer.h"
#include "src/remote/remotetext.h"

namespace {

int transportResult(CURLcode result) {
    switch (classifyCurlResult(result)) {
        case CurlOutcome::ok: return 0;
        case CurlOutcome::malformedUrl: return ZVeraClient::kMalformedUrl;
        case CurlOutcome::unreachable: return ZVeraClient::kUnreachable;
        case CurlOutcome::timeout: return ZVeraClient::kTimeout;
        case CurlOutcome::tlsConnect: return ZVeraClient::kTlsError;
        case CurlOutcome::certificate: return ZVeraClient::kCertificateError;
        case CurlOutcome::other: break;
    }
    return ZVeraClient::kTransferError;
}

// The result of the service's "code" member of an error answer.
int serviceCodeResult(const std::string &code) {
    // Names match exactly, so KEY_BLOCKED gives 83 while key_blocked, like an empty or unknown
    // code, gives 93.
    static const std::map<std::string, int> kServiceCodes = {
        {"NO_KEY_TO_SIGN", ZVeraClient::kNoKeyToSign},
        {"IMPROPER_SIGN_SESSION_STATUS", ZVeraClient::kImproperSessionStatus},
        {"SIGN_SERVICE_ERROR", ZVeraClient::kSignServiceError},
        {"KEY_BLOCKED", ZVeraClient::kKeyBlocked},
        {"SESSION_NOT_FOUND", ZVeraClient::kSessionNotFound},
        {"INTERNAL_ERROR", ZVeraClient::kInternalError},
    };
    const auto found = kServiceCodes.find(code);
    return found == kServiceCodes.end() ? ZVeraClient::kInternalError : found->second;
}

// Both values are escaped, so a quote in the session cannot end its string early. sign uses this
// twice, with the real session to send and with the masked one to log.
std::string requestBody(const std::string &data, const std::string &session) {
    return "{\"data\": \"" + jsonEscape(data) + "\",\"sessionHsmId\": \"" + jsonEscape(session) + "\"}";
}

}  // namespace

ZVeraClient::ZVeraClient(bool direct)
    : direct_(direct), maxBody_(QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody) {}

// Defined here because the unique_ptr needs the complete CurlTransfer to delete it, and the header
// just declares that class.
ZVeraClient::~ZVeraClient() = default;

void ZVeraClient::setProxy(const std::string &host, std::int32_t port, const std::string &user,
                           const std::string &password) {
    settings_.proxy.assign(host, port, user, password);
    applyProxy();
}

void ZVeraClient::init(const std::string &url) {
    settings_.url = url;
    // Closes the old handle before the new one is made, so no option set on it carries over.
    transfer_.reset();
    transfer_ = std::make_unique<CurlTransfer>();
    // The account has no HTTP credentials of its own.
    transfer_->applyConnectionOptions("", "", requestTimeout_, connectTimeout_);
    applyProxy();
}

void ZVeraClient::applyProxy() {
    const RemoteProxy &proxy = settings_.proxy;
    // Returning early leaves the handle as it is, so an empty proxy does not clear one set before.
    if (direct_ || !transfer_ || proxy.port == 0 || proxy.host.empty()) return;
    CURL *handle = transfer_->handle();
    curl_easy_setopt(handle, CURLOPT_PROXY, proxy.host.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
    if (proxy.user.empty()) return;
    std::string credentials = proxy.user + ":" + proxy.password;
    curl_easy_setopt(handle, CURLOPT_PROXYUSERPWD, credentials.c_str());
    // libcurl has copied the string by now, so the joined password can be wiped at once.
    laSecureZero(credentials.data(), credentials.size());
}

ZVeraResult ZVeraClient::sign(const std::string &data, const std::string &sessionHsmId) {
    if (!transfer_) return {kMalformedUrl, 0, {}, {}};
    CURL *handle = transfer_->handle();
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
    const std::string body = requestBody(data, sessionHsmId);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps this pointer and does not copy the text, so body must outlive the transfer.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    remoteLog(kLogInfo, "ZVeraClient sign : send request to server " + settings_.url);
    if (getLogger()->isLevelEnabled(kLogDebug))
        remoteLog(kLogDebug, "ZVeraClient sign : request: " + requestBody(data, maskSessionId(sessionHsmId)));
    CurlAnswer answer(maxBody_);
    long status = 0;
    const CURLcode result = transfer_->perform(settings_.url, answer, status);
    // The handle lives on after this call, so it must let go of the header list and the body
    // before they are freed.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, nullptr);
    curl_slist_free_all(headers);
    return analyzeResult(result, answer.body, answer.errorBuffer);
}

ZVeraResult ZVeraClient::analyzeResult(int curlResult, const std::string &body, const char *errorBuffer) {
    const auto result = static_cast<CURLcode>(curlResult);
    ZVeraResult outcome;
    if (result != CURLE_OK) {
        outcome.message = describeCurlFailure(result, errorBuffer);
        remoteLog(kLogError, "ZVeraClient::analyzeResult ERROR : curl return value: " + std::to_string(curlResult) +
                                 " description:" + outcome.message);
        outcome.code = transportResult(result);
        return outcome;
    }
    // Without a handle the status stays 0 and the answer is treated as an error below.
    if (transfer_) curl_easy_getinfo(transfer_->handle(), CURLINFO_RESPONSE_CODE, &outcome.httpStatus);
    if (outcome.httpStatus == 200) {
        ZVeraSignature &signature = outcome.signature;
        signature.signData = jsonStringMember(body, "signData");
        signature.sessionValidUntil = jsonStringMember(body, "sessionValidUntil");
        // The flag tells a real count of 0 from a missing one.
        signature.hasRemainingSignatures = jsonIntMember(body, "remainingSignatures", signature.remainingSignatures);
        // An answer without a signature is none.
        if (signature.signData.empty()) {
            outcome.code = kInternalError;
            outcome.message = body;
        }
        return outcome;
    }
    // A 401 gives the wrong-password result whatever the body says: with KEY_BLOCKED in it the
    // code is 13, not 83.
    outcome.code = outcome.httpStatus == 401 ? kWrongPassword : serviceCodeResult(jsonStringMember(body, "code"));
    remoteLog(kLogError, "ZVeraClient::analyzeResult ERROR : response code: " + std::to_string(outcome.httpStatus) +
                             " response: " + body);
    outcome.message = body;
    return outcome;
}
