/*
 * Fetches the PEM certificate of one key id through a generated proxy that borrows the base
 * class's SOAP context. A failed call goes through processFault, a good answer has its certificate
 * copied out, and only then is the context's data released. That order matters, since both the
 * answer and the fault record belong to the context.
 */
#include "src/orvalis-zVeraConfiguration/services/keyidmanager.h"

#include "src/orvalis-zVeraConfiguration/services/servicelog.h"

using namespace zveralog;
namespace K = KeysService;

KeyIdManager::KeyIdManager(ORVctx *context, const char *address, const ProxySettings &proxy)
    : ServiceManager(context, address, proxy), proxy_(&soapCtx) {
    info("KeyIdManager. init");
    KeysService::keysServiceConfig().apply(proxy_);
    proxy_.soap_endpoint = url.c_str();
}

KeyIdManager::~KeyIdManager() { proxy_.destroy(); }

int KeyIdManager::getCertificateById(const std::string &keyId, std::string &certificatePem, std::string *errorText) {
    info("KeyIdManager::getCertificateById. BEGIN");
    K::ns1__getCertificateByKeyId call;
    call.soap_default(&soapCtx);
    call.keyId = keyId;
    K::ns1__getCertificateByKeyIdResponse response;
    int rc = proxy_.getCertificateByKeyId(&call, response);
    if (rc != SOAP_OK) {
        rc = processFault(&soapCtx, errorText);
        error("KeyIdManager::getCertificateById. error ret:" + std::to_string(rc));
    } else if (!response.certificateDto) {
        rc = missingResult(errorText, "KeyIdManager::getCertificateById. answer without certificateDto");
    } else {
        certificatePem = response.certificateDto->certificatePem;
    }
    proxy_.destroy();
    info("KeyIdManager::getCertificateById. END");
    return rc;
}

int KeyIdManager::processFault(struct soap *soap, std::string *errorText) {
    info("KeyIdManager::processFault. BEGIN");
    const char *detail = detailText(soap);
    if (soap->fault && soap->error != SOAP_OK && !detail) {
        const int rc = faultWithoutDetail(soap, errorText);
        info("KeyIdManager::processFault. END return:" + std::to_string(rc));
        return rc;
    }
    // A null detail stops before appendServerError, which needs a real string; a null errorText
    // does not, so the detail is still logged.
    const bool serverError = detail && appendServerError(detail, errorText, "KeyIdManager");
    if (errorText) {
        // The collected code stays; the fault string only fills an empty text.
        if (const char *text = faultString(soap)) {
            // When the detail gave ACCOUNT_LOCKED, the text is already filled and stays as it is,
            // so that serviceErrorText can match it; the fault string is then only logged. Text
            // the caller passed in is kept in the same way.
            if (errorText->empty()) *errorText = text;
            error(std::string("KeyIdManager::processFault errTxt: ") + text);
        } else if (!serverError) {
            // A server error's code stays alone: it names the user's message.
            appendReturnCode(soap, *errorText, "Z_VERA_KEYS");
            error("KeyIdManager::processFault errTxt: " + std::to_string(soap->error));
        }
    }
    info("KeyIdManager::processFault. END return:2");
    return 2;
}
