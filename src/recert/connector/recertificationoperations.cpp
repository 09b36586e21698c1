// The renewal connector's operations, one service call each.

#include <QCoreApplication>
#include <QByteArray>

#include <cstring>
#include <ctime>
#include <exception>
#include <future>

#include "src/engine/soapcryptctx.h"
#include "src/qtgui/offguithread.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/connector/recertificationserviceconnector.h"
#include "src/recert/windows/informationdialog.h"

using namespace recertlog;
namespace R = RecertService;
namespace C = CertificateService;

namespace {

constexpr const char *kProgramTitle =
    QT_TRANSLATE_NOOP("RecertificationServiceConnector", "Orvalis Odnowienie certyfikatu");
// The dictionary's socket time-outs (seconds); later calls keep them until
// the next init.
constexpr int kDictionaryTimeout = 2;

QString emptyAnswer() { return RecertificationServiceConnector::tr("Otrzymano pustą odpowiedź od serwera."); }

// For log lines only: an empty value shows as the word empty instead of a gap.
std::string orEmpty(const std::string &text) { return text.empty() ? std::string("empty") : text; }

const char *flag(bool value) { return value ? "TRUE" : "FALSE"; }

// The OID texts of the attributes a new subject may carry, with the kinds
// DistinguishedName takes them by.
struct DnAttribute {
    const char *oid;
    int kind;
};
constexpr DnAttribute kDnAttributes[] = {
    {"2.5.4.3", 5}, {"2.5.4.6", 0}, {"2.5.4.11", 4},  {"2.5.4.10", 3},  {"2.5.4.4", 9},  {"2.5.4.8", 2},
    {"1.2.840.113549.1.9.1", 8},     {"2.5.4.7", 1},  {"2.5.4.65", 17}, {"2.5.4.5", 12}, {"2.5.4.42", 10},
};

// Day, month, year, taken in UTC, so near midnight the day can differ from the local one. A time
// that gmtime_r cannot convert gives an empty string instead of an error.
std::string utcDate(time_t when) {
    std::tm parts{};
    char text[32] = {0};
    if (!gmtime_r(&when, &parts) || std::strftime(text, sizeof text, "%d-%m-%Y", &parts) == 0) return std::string();
    return text;
}

// A view of the caller's bytes; the runtime only reads them.
template <class Binary>
void pointAt(Binary &binary, const QByteArray &bytes) {
    // Nothing is copied, so bytes must live and stay unchanged until the service call has
    // returned. Empty input becomes a null pointer with size 0. The cast only satisfies the
    // field's non-const type.
    binary.__ptr = bytes.isEmpty() ? nullptr : reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.constData()));
    binary.__size = bytes.size();
}

}  // namespace

// Each service call below is preceded by this check; when it throws, nothing has been sent.
void RecertificationServiceConnector::beginCall() {
    // Without the transport of a finished init nothing may go out (an
    // "https://" address would go in clear).
    if (!m_soapCryptCtx || !m_initialised) {
        error("RecertificationServiceConnector: no service set up");
        throw RecertificationException(communicationText());
    }
    // Clears what an earlier call left, so an error text found after this call belongs to this
    // call.
    m_soapCryptCtx->lastError.clear();
}

// Ends a failed call to the renewal service: the fault becomes the exception's text, the log gets
// the operation's name. It never returns, which the callers rely on, since they go straight on to
// read the response.
[[noreturn]] void RecertificationServiceConnector::failRecert(const char *operation, const char *errorLine,
                                                              bool endLine) {
    const QString text = processRecertFault();
    // A null errorLine suppresses both lines, the END line too, whatever endLine says.
    if (errorLine) {
        error(std::string("RecertificationServiceConnector::") + operation + ". " + errorLine);
        if (endLine) info(std::string("RecertificationServiceConnector::") + operation + ". END");
    }
    throw RecertificationException(text);
}

// The counterpart for the certificate service, whose faults are read by a different function; here
// both log lines are always written.
[[noreturn]] void RecertificationServiceConnector::failCertificate(const char *operation) {
    const QString text = processCertificateFault();
    error(std::string("RecertificationServiceConnector::") + operation + ". throw exception");
    info(std::string("RecertificationServiceConnector::") + operation + ". END");
    throw RecertificationException(text);
}

// Runs dictionaryTask on a thread of its own and waits at most dictionaryWait before reporting a
// time-out. Whatever the outcome, the task has finished before this returns or throws, so it does
// not go on using this object or the SOAP context afterwards.
RecertDictionary RecertificationServiceConnector::downloadDictionary(int language, QWidget *busy) {
    info("RecertificationServiceConnector::downloadDictionary BEGIN");
    // std::launch::async forces a real thread; with a deferred task wait_for would return at once
    // without running it. The future of std::async also blocks in its destructor, so an exception
    // on the way out still waits for the task.
    std::future<RecertDictionary> task = std::async(std::launch::async, [this, language] { return dictionaryTask(language); });
    // Waited for off this thread, which repaints its windows meanwhile; the
    // wait has ended whenever runOffGuiThread returns.
    std::future_status status = std::future_status::ready;
    runOffGuiThread([&task, &status, this] { status = task.wait_for(dictionaryWait); }, busy);
    // The dialog comes up first and the wait for the task follows it. The result of a task that
    // ends late is not fetched, and neither is its exception, yet it may have filled m_dictionary,
    // so dictionaryText can work after this failure.
    if (status == std::future_status::timeout) {
        error("RecertificationServiceConnector::downloadDictionary. Timeout occurred.");
        const QString text = tr("Przekroczono limit czasu pobierania słownika.");
        InformationDialog dialog(tr(kProgramTitle), text, NoButton, Warning, nullptr, true);
        dialog.exec();
        // The task owns the SOAP context until it ends.
        runOffGuiThread([&task] { task.wait(); }, busy);
        throw RecertificationException(text);
    }
    try {
        RecertDictionary result = task.get();
        info("RecertificationServiceConnector::downloadDictionary. END");
        return result;
    } catch (const RecertificationException &) {
        // Passed on unchanged, so that its text does not get the general download prefix that
        // other exceptions receive below.
        throw;
    } catch (const std::exception &e) {
        error(std::string("RecertificationServiceConnector::downloadDictionary. Exception: ") + e.what());
        throw RecertificationException(tr("Błąd podczas pobierania słownika: ") + QString::fromUtf8(e.what()));
    }
}

// Runs on the worker thread and touches m_soap and m_dictionary without a lock. That relies on
// downloadDictionary waiting for its end; do not call it while another operation uses the
// connector.
RecertDictionary RecertificationServiceConnector::dictionaryTask(int language) {
    R::ns1__getDictionary request;
    // soap_default resets the fields, so it has to come before the assignments. The other requests
    // follow the same order.
    request.soap_default(m_soap);
    request.dictionaryId = "RECERT_TRANSLATOR";
    // Only 0 to 3 are cast to the enum; 4 or -1, for instance, falls back to Polish.
    request.language = language >= 0 && language <= 3 ? static_cast<R::ns1__language>(language) : R::ns1__language__PL;
    R::ns1__getDictionaryResponse response;
    m_soap->recv_timeout = m_soap->send_timeout = m_soap->connect_timeout = m_soap->accept_timeout = kDictionaryTimeout;
    beginCall();
    if (m_soapProxyRecert.getDictionary(&request, response) != SOAP_OK) {
        error("RecertificationServiceConnector::downloadDictionary. SOAP error");
        throw RecertificationException(processRecertFault());
    }
    // An empty list is treated like a missing answer, so success means the server sent at least
    // one list element.
    if (!response.getDictionaryResponse || response.getDictionaryResponse->list.empty()) {
        warning("RecertificationServiceConnector::downloadDictionary. Empty response");
        throw RecertificationException(tr("Wystąpił błąd podczas pobierania słownika"));
    }
    // Cleared only once a usable answer is there, so a failed download leaves the previous texts
    // in place.
    m_dictionary.clear();
    for (const R::ns1__DictionaryEntryDto *entry : response.getDictionaryResponse->list) {
        if (!entry) continue;
        const std::string key = entry->key ? *entry->key : std::string();
        const std::string value = entry->value ? *entry->value : std::string();
        m_dictionary.emplace(key, QString::fromUtf8(value.data(), static_cast<int>(value.size())));
    }
    return m_dictionary;
}

QString RecertificationServiceConnector::dictionaryText(bool foreignCa) const {
    // Two kinds of nothing: no dictionary at all throws, while a loaded dictionary without the key
    // gives an empty QString that the caller has to expect.
    if (m_dictionary.empty()) throw RecertificationException(tr("Słownik jest pusty"));
    const auto entry = m_dictionary.find(foreignCa ? "RECERT_WITH_PLUS_FOREIGN_CA" : "RECERT_WITH_PLUS");
    return entry == m_dictionary.end() ? QString() : entry->second;
}

// Exchanges a renewal code for a session id, which prepareAgreement, recertify and
// getTransportCode take later. The other results come back through the reference parameters.
std::string RecertificationServiceConnector::openSession(const std::string &recertCode, const std::string &partnerName,
                                                         int &carrierType, int &validPeriod, bool &plusRemainingDays,
                                                         bool &cardExchangeProgram, bool &isRecertForeignCA,
                                                         bool &hideDocumentNumber, bool &restoreDocumentNumber) {
    info("RecertificationServiceConnector::openSession. BEGIN");
    parameters(std::string("RecertificationServiceConnector::openSession. recertCode: ") + kMask +
               ", partnerName: " + orEmpty(partnerName));
    R::ns1__openRecertSessionNew request;
    request.soap_default(m_soap);
    request.recertCode = recertCode;
    // The request field takes a pointer to a non-const string, hence the copy, which must outlive
    // the call. It is set even for an empty name, so an empty value is sent, not an absent one.
    std::string partner = partnerName;
    request.partnerName = &partner;
    // Reset before the call, so these two are false even when it throws. The other output values
    // are written only after an answer has arrived.
    hideDocumentNumber = false;
    restoreDocumentNumber = false;
    R::ns1__openRecertSessionNewResponse response;
    beginCall();
    if (m_soapProxyRecert.openRecertSessionNew(m_serverAddressRecert.c_str(), nullptr, &request, response) != SOAP_OK)
        failRecert("openSession", "throw Exception", true);
    const R::ns1__RecerSessionDto *session = response.recerSessionDto;
    if (!session) throw RecertificationException(emptyAnswer());
    // An answer without recertData is accepted and leaves these defaults: carrier 0, period 0,
    // both flags false.
    carrierType = 0;
    validPeriod = 0;
    plusRemainingDays = cardExchangeProgram = false;
    if (const R::ns1__recertDataDto *data = session->recertData) {
        carrierType = data->carriereType;
        validPeriod = data->validPeriod;
        plusRemainingDays = data->plusRemainingDays;
        cardExchangeProgram = data->cardExchangeProgram;
        for (const R::ns1__sharedFeatureAssignationDto *assignment : data->features) {
            // Each link of the chain may be null; an assignment without a code is ignored. The two
            // codes are independent, so both flags can end up true.
            if (!assignment || !assignment->feature || !assignment->feature->code) continue;
            if (*assignment->feature->code == "HIDE_DOCUMENT_NUMBER") hideDocumentNumber = true;
            if (*assignment->feature->code == "RESTORE_DOCUMENT_NUMBER") restoreDocumentNumber = true;
        }
    }
    isRecertForeignCA = session->isRecertForeignCA;
    // Only for the log: 0 and 1 have their own names and any other number, 2 or 7 alike, reads NEW
    // ZVERA. The caller gets the number as received.
    parameters(std::string("RecertificationServiceConnector::openSession. carriereType: ") +
               (carrierType == 0 ? "NO CHANGES" : carrierType == 1 ? "NEW CARD" : "NEW ZVERA"));
    parameters("RecertificationServiceConnector::openSession. validPeriod: " + std::to_string(validPeriod));
    parameters(std::string("RecertificationServiceConnector::openSession. plusRemainingDays: ") + flag(plusRemainingDays));
    parameters(std::string("RecertificationServiceConnector::openSession. exchangeCardProgram: ") +
               flag(cardExchangeProgram));
    parameters(std::string("RecertificationServiceConnector::openSession. isRecertForeignCA: ") +
               flag(isRecertForeignCA));
    info("RecertificationServiceConnector::openSession. END");
    return session->sessionId;
}

// Results go two ways: the additional periods into the arguments, the day limit and the file size
// into members of the connector, where they replace the values of an earlier call.
void RecertificationServiceConnector::getRecertificationParameters(std::string &minVersion, int &maxAdditionalPeriod,
                                                                   int &foreignCaMaxAdditionalPeriod) {
    info("RecertificationServiceConnector::getRecertificationParameters. BEGIN");
    R::ns1__getRecertificationParameters request;
    request.soap_default(m_soap);
    R::ns1__getRecertificationParametersResponse response;
    beginCall();
    if (m_soapProxyRecert.getRecertificationParameters(m_serverAddressRecert.c_str(), nullptr, &request, response) !=
        SOAP_OK)
        failRecert("getRecertificationParameters", "throw exception", true);
    const R::ns1__recertificationParametersResponse *parametersResponse = response.recertificationParametersResponse;
    if (!parametersResponse) {
        warning("RecertificationServiceConnector::getRecertificationParameters. There is no parameters on the server.");
        throw RecertificationException(tr("Na serwerze nie ma żadnych parametrów."));
    }
    recertDaysBeforeEndCrtValid = parametersResponse->recertDaysBeforeEndCrtValid;
    maxContractFileSize = parametersResponse->maxContractFileSize;
    maxAdditionalPeriod = parametersResponse->maxAdditionalPeriod;
    foreignCaMaxAdditionalPeriod = parametersResponse->foreignCaMaxAdditionalPeriod;
    const std::string prefix = "RecertificationServiceConnector::getRecertificationParameters. ";
    info(prefix + "recertDaysBeforeEndCrtValid: " + std::to_string(recertDaysBeforeEndCrtValid));
    info(prefix + "maxContractFileSize: " + std::to_string(maxContractFileSize));
    info(prefix + "maxAdditionalPeriod: " + std::to_string(maxAdditionalPeriod));
    info(prefix + "maxAdditionalPeriodForeignCa: " + std::to_string(foreignCaMaxAdditionalPeriod));
    // When isQualService is false minVersion is left untouched, so the caller has to give it a
    // meaningful start value.
    if (isQualService) {
        minVersion = parametersResponse->orvalisMinVersionWindows;
        info(prefix + "orvalisMinVersion: " + minVersion);
    }
    info(prefix + "END");
}

std::vector<R::ns1__supportedCardModel *> RecertificationServiceConnector::getSupportedCards() {
    info("RecertificationServiceConnector::getSupportedCards. BEGIN");
    R::ns1__getSupportedCardsV2 request;
    request.soap_default(m_soap);
    R::ns1__getSupportedCardsV2Response response;
    beginCall();
    if (m_soapProxyRecert.getSupportedCardsV2(m_serverAddressRecert.c_str(), nullptr, &request, response) != SOAP_OK)
        failRecert("getSupportedCards", "throw exception ", false);
    if (!response.supportedCardsV2Response) throw RecertificationException(emptyAnswer());
    info("RecertificationServiceConnector::getSupportedCards. END");
    // The returned vector is a copy, but the card models it points to belong to the SOAP context.
    // The caller must not delete them, and they are valid only until the context frees its data.
    return response.supportedCardsV2Response->supportedModels;
}

// Asks the server which subject and validity the new certificate would get. Entries keep the
// server's order; the dates come back as text.
std::vector<NewDnEntry> RecertificationServiceConnector::getNewDn(bool fromNow, const QByteArray &oldCertificateDer,
                                                                  const std::string &code, std::string &notBefore,
                                                                  std::string &notAfter) {
    info("RecertificationServiceConnector::getNewDn. BEGIN");
    const std::string pem = certificatePem(oldCertificateDer);
    parameters(std::string("RecertificationServiceConnector::getNewDn. fromNow: ") + (fromNow ? "True" : "False") +
               " oldCert: " + pem + " code: " + kMask);
    R::ns1__newCertificateDataSoapRequest inner;
    inner.soap_default(m_soap);
    inner.certificatePem = pem;
    inner.code = code;
    inner.certificateBeginningType =
        fromNow ? R::ns1__certificateBeginningType__NOW : R::ns1__certificateBeginningType__OLD_USCORECERTIFICATE_USCOREEXPIRATION;
    R::ns1__getNewCertificateData request;
    request.soap_default(m_soap);
    request.request = &inner;
    R::ns1__getNewCertificateDataResponse response;
    beginCall();
    if (m_soapProxyRecert.getNewCertificateData(m_serverAddressRecert.c_str(), nullptr, &request, response) != SOAP_OK)
        failRecert("getNewDn", "throw exception", false);
    const R::ns1__newCertificateDataResponse *data = response.newCertificateDataResponse;
    if (!data) {
        error("RecertificationServiceConnector::getNewDn. Recieved empty contract from server.");
        throw RecertificationException(emptyAnswer());
    }
    std::vector<NewDnEntry> entries;
    for (const R::_ns1__newCertificateDataResponse_dn_entry &entry : data->dn.entry) {
        if (!entry.key || entry.key->empty()) continue;
        for (const DnAttribute &attribute : kDnAttributes) {
            if (*entry.key != attribute.oid) continue;
            const std::string value = entry.value ? *entry.value : std::string();
            entries.push_back({attribute.kind, QString::fromUtf8(value.data(), static_cast<int>(value.size()))});
            break;
        }
    }
    notBefore = utcDate(data->notBefore);
    notAfter = utcDate(data->notAfter);
    return entries;
}

QByteArray RecertificationServiceConnector::prepareAgreement(const std::string &sessionId,
                                                             const std::string &cardSerialNumber,
                                                             const QByteArray &publicKey, int periodChoice,
                                                             int language) {
    info("RecertificationServiceConnector::prepareAgreement. BEGIN");
    // No call is made here. The empty array is unambiguous for the caller, as the qualified path
    // throws instead of returning empty bytes.
    if (!isQualService) {
        info("RecertificationServiceConnector::prepareAgreement nonQual. END");
        return QByteArray();
    }
    // Unknown numbers end up as English, as does 1, whereas dictionaryTask falls back to Polish.
    // The string is a local variable because the request keeps a pointer to it.
    std::string languageKey = language == 0   ? "language-version.polish"
                              : language == 2 ? "language-version.ukrainian"
                              : language == 3 ? "language-version.russian"
                                              : "language-version.english";
    parameters(std::string("RecertificationServiceConnector::prepareAgreement. sessionId: ") + kMask +
               " cardSerialNumber: " + orEmpty(cardSerialNumber) +
               "publicKey: " + orEmpty(publicKey.toStdString()) + "language: " + languageKey);
    R::ns1__prepareAgreementRequest inner;
    inner.soap_default(m_soap);
    inner.cardSn = cardSerialNumber;
    pointAt(inner.publicKey, publicKey);
    inner.periodOfValidity = periodChoice == 0 ? R::ns1__recertPeriodOfValidity__FROM_USCORENOW
                                               : R::ns1__recertPeriodOfValidity__FROM_USCOREEND_USCOREOLD_USCORECRT;
    inner.languageVersionKey = &languageKey;
    R::ns1__prepareAgreement request;
    request.soap_default(m_soap);
    request.sessionId = sessionId;
    request.request = &inner;
    R::ns1__prepareAgreementResponse response;
    beginCall();
    if (m_soapProxyRecert.prepareAgreement(m_serverAddressRecert.c_str(), nullptr, &request, response) != SOAP_OK)
        failRecert("prepareAgreement", "throw exception", false);
    const R::ns1__preparedAgreement *agreement = response.preparedAgreeemnt;
    // Pointer and size are both checked: the answer can exist and still carry no bytes, which
    // counts as an error here.
    if (agreement && agreement->agreement.__ptr && agreement->agreement.__size > 0) {
        info("RecertificationServiceConnector::prepareAgreement. END");
        // A deep copy, so the result does not depend on memory of the SOAP context.
        return QByteArray(reinterpret_cast<const char *>(agreement->agreement.__ptr), agreement->agreement.__size);
    }
    error("RecertificationServiceConnector::prepareAgreement. Recieved empty contract from server.");
    throw RecertificationException(emptyAnswer());
}

// Looks up the contract by its digest and tells when its validity starts: false for now, true for
// any other value the server sends, such as the old certificate's end.
bool RecertificationServiceConnector::getRecertificationContractData(const QByteArray &digest) {
    info("RecertificationServiceConnector::getRecertificationContractData. BEGIN");
    R::ns1__getRecertificationContractData request;
    request.soap_default(m_soap);
    request.digestB64 = digest.toBase64().toStdString();
    parameters("RecertificationServiceConnector::getRecertificationContractData. contractDigest: " + request.digestB64);
    R::ns1__getRecertificationContractDataResponse response;
    beginCall();
    if (m_soapProxyRecert.getRecertificationContractData(m_serverAddressRecert.c_str(), nullptr, &request, response) !=
        SOAP_OK)
        failRecert("getRecertificationContractData", "throw exception", true);
    const R::ns1__recertificationContractData *data = response.recertificationContractDataResponse;
    if (!data) {
        warning("RecertificationServiceConnector::getRecertificationContractData. There is no parameters on the server.");
        throw RecertificationException(tr("Na serwerze nie ma informacji o wniosku."));
    }
    info("RecertificationServiceConnector::getRecertificationContractData. END");
    return data->periodOfValidity != R::ns1__recertPeriodOfValidity__FROM_USCORENOW;
}

// Sends the signed agreement and has three outcomes: true with the new certificate, false while
// the server is still verifying, or an exception. On false newCertificatePem keeps its old
// content.
bool RecertificationServiceConnector::recertify(std::string &newCertificatePem, const std::string &sessionId,
                                                const QByteArray &signedAgreement,
                                                const std::vector<MarketingAgreement> &marketingAgreements,
                                                const std::string &email, const std::string &installZVeraCode,
                                                const std::string &phoneNumber) {
    info("RecertificationServiceConnector::recertify. BEGIN");
    parameters(std::string("RecertificationServiceConnector::recertify. sessionId: ") + kMask);
    // strnlen stops the logged text at the first zero byte or at the array's end, whichever comes
    // first; a 100-byte array with its first zero at index 40 logs 40 bytes. The request below
    // still carries all 100.
    parameters("RecertificationServiceConnector::recertify. signedAgreement: " +
               std::string(signedAgreement.constData(), strnlen(signedAgreement.constData(), signedAgreement.size())));
    R::ns1__recertifyRequest inner;
    inner.soap_default(m_soap);
    pointAt(inner.signedAgreement, signedAgreement);
    inner.email = email;
    // Copies, because the optional fields want pointers to non-const strings. They are declared
    // outside the if blocks so that they outlive the call.
    std::string install = installZVeraCode;
    std::string phone = phoneNumber;
    // For an empty code the pointer stays null and the element is left out of the request. The
    // phone number is handled alike.
    if (!install.empty()) {
        inner.installZVeraCode = &install;
        parameters(std::string("RecertificationServiceConnector::recertify. installZVeraCode: ") + kMask);
    }
    if (!phone.empty()) {
        inner.phoneNumber = &phone;
        parameters("RecertificationServiceConnector::recertify. phoneNumber: " + phone);
    }
    // The consents are the connector's for the call only.
    std::vector<R::ns1__marketingAgreement> consents(marketingAgreements.size());
    // The vector has its full size before this loop. Growing it here could move the elements and
    // leave the pointers already stored in inner dangling.
    for (std::size_t i = 0; i < consents.size(); ++i) {
        consents[i].soap_default(m_soap);
        consents[i].agreementType = marketingAgreements[i].agreementType;
        consents[i].agreementVersion = marketingAgreements[i].agreementVersion;
        consents[i].agreed = marketingAgreements[i].agreed;
        inner.marketingAgreements.push_back(&consents[i]);
    }
    R::ns1__recertify request;
    request.soap_default(m_soap);
    request.sessionId = sessionId;
    request.request = &inner;
    R::ns1__recertifyResponse response;
    beginCall();
    if (m_soapProxyRecert.recertify(m_serverAddressRecert.c_str(), nullptr, &request, response) != SOAP_OK)
        failRecert("recertify", "throw exception", true);
    const R::ns1__recertifyResult *result = response.recertifyResult;
    if (!result) {
        error("RecertificationServiceConnector::recertify. recieved empty response from server");
        info("RecertificationServiceConnector::recertify. END");
        throw RecertificationException(emptyAnswer());
    }
    if (result->status == R::ns1__recertificationStatus__VERIFICATION_USCOREIN_USCOREPROGRESS) {
        info("RecertificationServiceConnector::recertify. Verification in progress...");
        info("RecertificationServiceConnector::recertify. END");
        return false;
    }
    // Completed without a certificate text still counts as success, with newCertificatePem set to
    // empty.
    if (result->status == R::ns1__recertificationStatus__COMPLETED) {
        info("RecertificationServiceConnector::recertify. END");
        newCertificatePem = result->newCertificatePem ? *result->newCertificatePem : std::string();
        return true;
    }
    error("RecertificationServiceConnector::recertify. recieved response from server: " +
          std::to_string(static_cast<int>(result->status)));
    // Reached for every other status. The server's reason, when it gives one, follows the general
    // sentence in the exception; the log line above has only the status number.
    QString text = tr("Recertyfikacja została zakończona niepowodzeniem.");
    if (result->reasonFailure) text += QString::fromStdString(*result->reasonFailure);
    throw RecertificationException(text);
}

std::string RecertificationServiceConnector::getTransportCode(const std::string &sessionId) {
    info("RecertificationServiceConnector::getTransportCode. BEGIN");
    parameters(std::string("RecertificationServiceConnector::getTransportCode. sessionId: ") + kMask);
    R::ns1__getTransportCode request;
    request.soap_default(m_soap);
    request.sessionId = sessionId;
    R::ns1__getTransportCodeResponse response;
    beginCall();
    // The null error line keeps failRecert from writing its own two log lines; the exception is
    // thrown all the same.
    if (m_soapProxyRecert.getTransportCode(m_serverAddressRecert.c_str(), nullptr, &request, response) != SOAP_OK)
        failRecert("getTransportCode", nullptr, false);
    // An empty code string inside an existing answer is passed on; only a missing answer is an
    // error.
    if (!response.transportCodeResponse) {
        error("RecertificationServiceConnector::getTransportCode. Recieved empty transport code from server.");
        throw RecertificationException(emptyAnswer());
    }
    info("RecertificationServiceConnector::getTransportCode. END");
    return response.transportCodeResponse->transportCode;
}

// Talks to the certificate service through its own proxy and address, though the request is set up
// on the same SOAP context as the renewal calls.
std::string RecertificationServiceConnector::getNewCertificate(const QByteArray &oldCertificateDer) {
    info("RecertificationServiceConnector::getNewCertificate. BEGIN");
    C::ns1__getNewCertificate request;
    request.soap_default(m_soap);
    request.oldCertificatePem = certificatePem(oldCertificateDer);
    parameters("RecertificationServiceConnector::getNewCertificate. oldCert: " + request.oldCertificatePem);
    C::ns1__getNewCertificateResponse response;
    beginCall();
    if (m_soapProxyCertificate.getNewCertificate(m_serverAddressCertificate.c_str(), nullptr, &request, response) !=
        SOAP_OK)
        failCertificate("getNewCertificate");
    // An answer without a certificate is logged as a warning, not an error, but it still leaves by
    // exception, so a normal return means the server did send one.
    if (!response.recertCertificateDto) {
        warning("RecertificationServiceConnector::getNewCertificate. There is no new certificate on the server.");
        throw RecertificationException(tr("Na serwerze nie czeka na Ciebie żaden nowy certyfikat."));
    }
    info("RecertificationServiceConnector::getNewCertificate. END");
    return response.recertCertificateDto->certificatePem;
}

// Does the same lookup for a card: its serial number and public key take the place of the old
// certificate.
std::string RecertificationServiceConnector::getNewCertificateByPublicKey(const std::string &cardSerialNumber,
                                                                          const std::string &publicKey) {
    info("RecertificationServiceConnector::getNewCertificateByPublicKey. BEGIN");
    parameters("RecertificationServiceConnector::getNewCertificateByPublicKey. cardSerialNumber: " + cardSerialNumber +
               " publicKey: " + publicKey);
    C::ns1__getNewCertificateByPublicKeyRequest inner;
    inner.soap_default(m_soap);
    inner.cardSn = cardSerialNumber;
    // A named variable, because pointAt stores only the address; a temporary would be gone before
    // the call reads it.
    const QByteArray key = QByteArray::fromStdString(publicKey);
    pointAt(inner.publicKey, key);
    C::ns1__getNewCertificateByPublicKey request;
    request.soap_default(m_soap);
    request.request = &inner;
    C::ns1__getNewCertificateByPublicKeyResponse response;
    beginCall();
    if (m_soapProxyCertificate.getNewCertificateByPublicKey(m_serverAddressCertificate.c_str(), nullptr, &request,
                                                             response) != SOAP_OK)
        failCertificate("getNewCertificateByPublicKey");
    if (!response.recertCertificateDto) {
        warning(
            "RecertificationServiceConnector::getNewCertificateByPublicKey. There is no new certificate on the server.");
        throw RecertificationException(tr("Na serwerze nie czeka na Ciebie żaden nowy certyfikat."));
    }
    info("RecertificationServiceConnector::getNewCertificateByPublicKey. END");
    return response.recertCertificateDto->certificatePem;
}
