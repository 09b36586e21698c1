// The card service's requests and the reading of its answers; Qt Core only
// (the fuzz target builds this file on its own).

#include <QObject>

#include <stdexcept>

#include "src/qtgui/cardserviceconnector.h"

// The environment's fault types first: the service's stub leaves them out.
#include "envH.h"

#include "CardServiceCardEndpointSoapBindingProxy.h"
#include "labasic/lasecure.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/helpline.h"
#include "src/remote/cardservice/cardfaultdetail.h"
#include "src/remote/serviceurl.h"

using namespace CardService;

namespace {

constexpr const char *kLogName = "CardServiceConnector";

void logInfo(const std::string &text) { GuiLogger::instance().info(text.c_str(), kLogName); }
void logError(const std::string &text) { GuiLogger::instance().error(text.c_str(), kLogName); }

[[noreturn]] void fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

QString communicationText() { return QObject::tr("Błąd podczas komunikacji z serwerem. "); }

[[noreturn]] void failCall(CardEndpointSoapBindingProxy &proxy, const char *operation, int code,
                           const std::string *transportError) {
    const QString text = CardServiceConnector::serverErrorText(proxy, transportError);
    logError(std::string("CardServiceConnector::") + operation + " soap error " + std::to_string(code) + ": " +
             text.toStdString());
    fail(communicationText() + text);
}

[[noreturn]] void failNoAdminPin(const char *operation) {
    logError(std::string("CardServiceConnector::") + operation + " no admin PIN in the answer");
    fail(QObject::tr("Na serwerze nie ma PUK'u."));
}

}  // namespace

std::string CardServiceConnector::rewriteServiceUrl(const std::string &address) {
    std::string rewritten = address;
    remote::parseServiceUrl(rewritten);
    return rewritten;
}

QString CardServiceConnector::helplineText() { return helplineHint(); }

QString CardServiceConnector::problemCodeText(const std::string &code) {
    struct Entry {
        const char *code;
        const char *text;
    };
    static const Entry table[] = {
        {"INVALID_NUMBER_OF_SIGNATURES", QT_TRANSLATE_NOOP("QObject", "Niepoprawna liczba podpisów")},
        {"INVALID_TIME_IN_GET_PIN2_REQUEST", QT_TRANSLATE_NOOP("QObject", "Błędny czas żądania!")},
        {"NO_TIME_IN_GET_PIN2_REQUEST", QT_TRANSLATE_NOOP("QObject", "Brak czasu w żądaniu!")},
        {"CERT_NOT_BELONGING_TO_CARD", QT_TRANSLATE_NOOP("QObject", "Certyfikat nie pasuje do karty!")},
        {"INTERNAL_ERROR", QT_TRANSLATE_NOOP("QObject", "Błąd wewnętrzny serwera!")},
        {"SIGN_VERIF_ERROR", QT_TRANSLATE_NOOP("QObject", "Błąd weryfikacji podpisu!")},
        {"CERTIFICATE_BAD_FORMAT", QT_TRANSLATE_NOOP("QObject", "Certyfikat ma zły format!")},
    };
    for (const Entry &entry : table)
        if (code == entry.code) return QObject::tr(entry.text);
    return QObject::tr("Wystąpił błąd podczas recertyfikacji!") + helplineText();
}

std::string CardServiceConnector::certificatePem(const QByteArray &certificateDer) {
    return "-----BEGIN CERTIFICATE-----\n" + certificateDer.toBase64().toStdString() + "\n-----END CERTIFICATE-----";
}

QString CardServiceConnector::serverErrorText(CardEndpointSoapBindingProxy &proxy, const std::string *transportError) {
    if (transportError && !transportError->empty()) logError("CardServiceConnector transport: " + *transportError);
    ns1__WSRecertException *detail = nullptr;
    if (proxy.soap_fault() && readRecertException(proxy, detail) == SOAP_OK && detail && detail->problem &&
        !detail->problem->errors.empty()) {
        const ns1__error *first = detail->problem->errors.front();
        const std::string code = first && first->code ? *first->code : std::string();
        logError("CardServiceConnector problem code: " + code);
        return problemCodeText(code);
    }
    const char *faultString = proxy.soap_fault() ? proxy.soap_fault_string() : nullptr;
    logError(faultString ? std::string("CardServiceConnector fault: ") + faultString
                         : std::string("CardServiceConnector: no fault"));
    return communicationText() + helplineText();
}

bool CardServiceConnector::callCheckAdminPinAvailable(CardEndpointSoapBindingProxy &proxy, const char *endpoint,
                                                      const QByteArray &certificateDer,
                                                      const QString &cardSerialNumber,
                                                      const std::string *transportError) {
    logInfo("CardServiceConnector::checkAdminPinAvailable BEGIN");
    ns1__checkAdminPinAvailable request;
    request.soap_default(proxy.soap);
    request.certificatePem = certificatePem(certificateDer);
    request.cardSerialNumber = cardSerialNumber.toStdString();
    logInfo("CardServiceConnector::checkAdminPinAvailable certificate: " + certificateDer.toBase64().toStdString() +
            " cardSerialNumber: " + request.cardSerialNumber);
    ns1__checkAdminPinAvailableResponse response;
    response.soap_default(proxy.soap);
    const int code = proxy.checkAdminPinAvailable(endpoint, nullptr, &request, response);
    if (code != SOAP_OK) failCall(proxy, "checkAdminPinAvailable", code, transportError);
    if (!response.adminPinAvailableResponse || !response.adminPinAvailableResponse->available)
        failNoAdminPin("checkAdminPinAvailable");
    logInfo("CardServiceConnector::checkAdminPinAvailable END true");
    return true;
}

QString CardServiceConnector::callGetAdminPin(CardEndpointSoapBindingProxy &proxy, const char *endpoint,
                                              const QString &cardSerialNumber, const QByteArray &message,
                                              const std::string *transportError) {
    logInfo("CardServiceConnector::getAdminPin BEGIN");
    ns1__getAdminPin request;
    request.soap_default(proxy.soap);
    request.cardSerialNumber = cardSerialNumber.toStdString();
    // The request refers to the caller's bytes; the runtime only reads them.
    request.message.__ptr =
        message.isEmpty() ? nullptr : reinterpret_cast<unsigned char *>(const_cast<char *>(message.constData()));
    request.message.__size = message.size();
    logInfo("CardServiceConnector::getAdminPin cardSerialNumber: " + request.cardSerialNumber);
    ns1__getAdminPinResponse response;
    response.soap_default(proxy.soap);
    const int code = proxy.getAdminPin(endpoint, nullptr, &request, response);
    // The answer's raw text held the PIN.
    laSecureZero(proxy.soap->buf, sizeof proxy.soap->buf);
    if (code != SOAP_OK) failCall(proxy, "getAdminPin", code, transportError);
    if (!response.adminPinResponse) failNoAdminPin("getAdminPin");
    std::string &adminPin = response.adminPinResponse->adminPin;
    const QString result = QString::fromUtf8(adminPin.data(), static_cast<int>(adminPin.size()));
    laSecureZero(adminPin.data(), adminPin.size());
    logInfo("CardServiceConnector::getAdminPin END");
    return result;
}
