// RecertificationManager: finding the certificate to renew on the tokens
// and checking that it may be renewed, a certificate waiting on the server
// for a token's key, the token that holds a given key.

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QLinkedList>
#include <QMessageBox>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <exception>
#include <list>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/selectusercertificatedialog.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/manager/flowsteps.h"
#include "src/recert/manager/managersupport.h"
#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/windows/applicationfile.h"
#include "src/recert/windows/informationdialog.h"

using namespace recertsupport;

namespace {

// Finds certificates through the PKCS#11 tokens in three separate searches. For a renewal,
// findAndCheckCertificate repeats findCertificate until a certificate is chosen, then checks the
// card and the validity. findCertificate takes the choice from findCertificateInTokens and stores
// it in the engine profile and in m_oldToken, m_oldKeyId and m_oldCertificateDer.
// findCertificateForTokenOnServer goes through one token's public keys and asks the service for a
// certificate waiting for one of them, while findCertificateOnServerByKeys only compares key
// identifiers on the local tokens. The searches use the one Pkcs11Utils instance, so the library
// and token selected there are shared state.
constexpr int kKeyIdLogBytes = 20;
// Compared with the service's error text as a whole, so a changed letter here would make the
// notice for a pending request disappear.
const char kPendingVerification[] =
    "Trwa weryfikacja wniosku. Zostaniesz powiadomiony mailem, gdy weryfikacja się zakończy.";

// One certificate found on the tokens.
struct CertificateCandidate {
    QString slotDescription;
    QString label;
    std::string keyId;
    std::vector<unsigned char> certificateDer;
    QString libraryPath;
    QString model;
    QString serialNumber;
    // Its address is what identifies the candidate once the dialog has returned a choice.
    SignedCertificate certificate;
};

// A blank-padded field of the token iterator without its padding and zero
// bytes at either end.
QString fieldText(const char *field, std::size_t size) {
    // The field need not end in a zero byte, so the size bounds the read. A 32 byte field holding
    // CARD and 28 blanks gives CARD.
    QString text = QString::fromUtf8(field, static_cast<int>(strnlen(field, size)));
    int begin = 0, end = text.size();
    while (begin < end && (text[begin].isSpace() || text[begin].isNull())) ++begin;
    while (end > begin && (text[end - 1].isSpace() || text[end - 1].isNull())) --end;
    return text.mid(begin, end - begin);
}

std::string hexId(const std::string &id) {
    // For the log only: a 32 byte identifier is shown by its first 20 bytes, one of 8 bytes in
    // full.
    const int length = static_cast<int>(std::min<std::size_t>(id.size(), kKeyIdLogBytes));
    return recertflow::hexWithTrailingSpace(reinterpret_cast<const unsigned char *>(id.data()), length);
}


// May give X509time::INVALID_TIME_T, which has to be told apart from a real date, as
// findAndCheckCertificate does for the end of validity.
std::int64_t seconds(const X509time &time) { return time.toTimeT(true); }

}  // namespace

void RecertificationManager::showLibraryInstallHint(const QString &libraryPath, int result) {
    OrvalisMessageBox box(QMessageBox::Warning, m_title,
                          libraryInstallHint(libraryPath, Pkcs11Utils::errorText(result)), QMessageBox::Ok, nullptr,
                          Qt::WindowFlags(), QMessageBox::NoButton);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

// Returns true with the m_old members describing a certificate that passed the checks, and false
// when the card or the validity was refused. Cancelling while no certificate is found throws
// instead. checkCard switches the card check only, and the validity is tested in both cases.
bool RecertificationManager::findAndCheckCertificate(std::string *keyId, bool checkCard, int beginning) {
    recertlog::info("RecertificationManager::findAndCheckCertificate(). BEGIN");
    recertlog::info("RecertificationManager::findAndCheckCertificate(). Looking for oldCert: YES");
    // Writes the log only. The return or throw has to follow at the place of the call.
    const auto giveUp = [] {
        recertlog::warning("RecertificationManager::findAndCheckCertificate(). Recertification cancelled");
        recertlog::warning("RecertificationManager::findAndCheckCertificate(). Return FALSE END");
    };
    QString slotDescription;
    auto [found, message] = findCertificate(&m_oldCertificate, keyId, &slotDescription);
    while (!found) {
        recertlog::warning("RecertificationManager::findAndCheckCertificate(). findCertificate return error: " +
                           message.toStdString());
        // The cancel question comes only if the message was not accepted. Answering it with no
        // leads to another search, the same as Next.
        if (recertflow::information(m_title, message, Next, Warning, m_mainWindow, true) != QDialog::Accepted &&
            recertflow::askCancel()) {
            giveUp();
            throw RecertificationException(
                QCoreApplication::translate("RecertificationManager", "Anulowano operację."));
        }
        // Loads each configured library once more, so the user learns which one fails to load
        // before the search is repeated.
        for (const QString &library : guiCtx().pkcs11Libraries())
            if (const int r = Pkcs11Utils::instance().loadDevice(library); r != 0) showLibraryInstallHint(library, r);
        std::tie(found, message) = findCertificate(&m_oldCertificate, keyId, &slotDescription);
    }
    recertlog::info("RecertificationManager::findAndCheckCertificate(). Certificate selected");

    // Read once, so that the card check and the validity check judge by the same moment.
    const std::time_t now = std::time(nullptr);
    const std::time_t oldEnd = static_cast<std::time_t>(seconds(m_oldCertificate.tbsCertificate.validity.notAfter));
    const bool oldEndKnown = oldEnd != static_cast<std::time_t>(X509time::INVALID_TIME_T);
    if (checkCard) {
        // A remote-signature certificate: only the model list counts.
        std::time_t planned = 0;
        // planned stays 0 for a remote certificate. With an unreadable end date the present moment
        // is used as the old end.
        if (!m_isZVera)
            planned = plannedCertificateEnd(m_plusRemainingDays, beginning, m_validPeriod, oldEndKnown ? oldEnd : now,
                                            now);
        QString text;
        if (!cardIsSupported(&text, m_oldToken.model, slotDescription, planned)) {
            recertflow::information(m_title, text, NoButton, Warning, m_mainWindow, true);
            giveUp();
            return false;
        }
    }

    const int daysBeforeEnd = m_serviceConnector.recertDaysBeforeEndCrtValid;
    // An unknown end is passed as 0, not as the invalid marker.
    const ValidityProblem problem =
        validityProblem(seconds(m_oldCertificate.tbsCertificate.validity.notBefore), oldEndKnown ? oldEnd : 0, now,
                        beginning, daysBeforeEnd);
    if (problem != ValidityProblem::None) {
        if (problem == ValidityProblem::Expired)
            recertlog::error("RecertificationManager::findAndCheckCertificate(). Expired certificate");
        else if (problem == ValidityProblem::NotYetValid)
            recertlog::error("RecertificationManager::findAndCheckCertificate(). Certificate before validity time");
        else
            recertlog::error("RecertificationManager::findAndCheckCertificate(). Old certificate expires after " +
                             std::to_string(daysBeforeEnd) + "days");
        // Retry starts over with a new search, so the user can put in another card. The result of
        // that run is the result of this one.
        if (recertflow::information(m_title, validityProblemText(problem, daysBeforeEnd), Retry, Warning,
                                    m_mainWindow, true) == QDialog::Accepted)
            return findAndCheckCertificate(keyId, checkCard, beginning);
        giveUp();
        return false;
    }
    // Seconds are turned into days for the log: 864000 / 86400 gives 10.
    if (m_plusRemainingDays && oldEndKnown)
        recertlog::info(QStringLiteral("RecertificationManager::findAndCheckCertificate(). Add %1 days")
                            .arg(remainingSeconds(true, oldEnd, now) / 86400)
                            .toStdString());
    return true;
}

// Failure is returned as false with a text for the user. The members set at the end change only
// after the refusals above them are past, so a refused search keeps the earlier token there.
std::pair<bool, QString> RecertificationManager::findCertificate(SignedCertificate *certificate, std::string *keyId,
                                                                 QString *slotDescription) {
    recertlog::info("RecertificationManager::findCertificate(). BEGIN");
    ORVctx *context = guiCtx().coreCtx;
    OrvProfile *profile = orvGetProfileFromCtx(context);
    orvUnloadPkcs11Libraries();

    std::string id;
    QString label, reader, library, serialNumber, model;
    std::vector<unsigned char> der;
    if (!findCertificateInTokens(context, id, label, reader, der, library, serialNumber, model, m_title,
                                 m_isQualified)) {
        recertlog::error("RecertificationManager::findCertificate(). Certificate not found");
        recertlog::warning("RecertificationManager::findCertificate(). return NO CERT END");
        return {false,
                QCoreApplication::translate("RecertificationManager", "Nie znaleziono certyfikatu. ") +
                    QCoreApplication::translate(
                        "RecertificationManager",
                        "Włóż kartę z certyfikatem do odnowienia lub skonfiguruj token zVera na tym komputerze.")};
    }
    const bool kalvex = Pkcs11Utils::findKalvexModule(library);
    *slotDescription = reader;

    const auto refused = [](const QString &text) {
        recertlog::error("RecertificationManager::findCertificate(). " + text.toStdString());
        recertlog::warning("RecertificationManager::findCertificate(). return FALSE END");
        return std::make_pair(false, text);
    };
    // The profile is filled before the device is reloaded, so that the reload and the
    // authentication below find the new choice in place.
    setProfileValue(profile, kProfileLabel, label);
    setProfileValue(profile, kProfileReader, reader);
    setProfileValue(profile, kProfileKeyId, id);
    setProfileValue(profile, kProfileLibrary, library);
    setProfileValue(profile, kProfileCertificate, std::string(der.begin(), der.end()));
    // Kept in a variable so that the pointer handed to the engine stays valid until the method
    // returns.
    const QByteArray libraryBytes = library.toUtf8();
    orvSetConfigPkcsLib(context, libraryBytes.constData());
    int r = orvReloadDevice(context);
    // Codes up to kEngineSuccessLimit count as success. Authentication runs only after a good
    // reload, so r holds the code of whichever step failed first.
    if (r <= kEngineSuccessLimit) r = orvAuthenticateEx(context, 0);
    if (r > kEngineSuccessLimit)
        return refused(QCoreApplication::translate("RecertificationManager",
                                                   "Nie udało się zapisać w kontekście wybranego certyfikatu.") +
                       QLatin1Char('\n') + guiCtx().errorText(r));

    bool decoded = false;
    try {
        // The empty test comes first because there is nothing to read from an empty vector. A
        // result of 0 or less and a standard exception both count as a bad format.
        decoded = !der.empty() && certificate->readFrom(der.data(), static_cast<int>(der.size()), 0) > 0;
    } catch (const std::exception &) {
        decoded = false;
    }
    if (!decoded)
        return refused(QCoreApplication::translate("RecertificationManager", "Niepoprawny format certyfikatu."));

    // Failing here does not end the method: the message is shown and the certificate is still
    // recorded and returned as found.
    if (!Pkcs11Utils::instance().selectToken(label, reader)) {
        OrvalisMessageBox box(
            QMessageBox::Critical, m_title,
            QCoreApplication::translate("RecertificationManager", "Nie udało się wybrać tokenu. ") +
                QCoreApplication::translate("RecertificationManager", "Włóż kartę z certyfikatem do odnowienia."),
            QMessageBox::Ok, m_mainWindow, Qt::WindowFlags(), QMessageBox::NoButton);
        box.exec();
    }
    // Both the module and the reader name must match. loginToCard and replaceCertificate choose
    // the remote or the card path by this flag.
    m_isZVera = kalvex && reader.contains(QLatin1String("zVera"));
    recertlog::info(m_isZVera ? "RecertificationManager::findCertificate(). Selected cert is zVera"
                              : "RecertificationManager::findCertificate(). Selected cert isn't zVera");
    *keyId = id;
    m_oldToken.label = label;
    m_oldToken.slotDescription = reader;
    m_oldToken.serialNumber = serialNumber;
    m_oldToken.model = model;
    m_oldToken.libraryPath = library;
    m_oldKeyId = id;
    m_oldCertificateDer = der;
    recertlog::info("RecertificationManager::findCertificate(). return CERT END");
    return {true, QString()};
}

// Collects the certificates that may be renewed, lets the user pick if there are several, and
// loads the library of the chosen one. False covers a missing iterator, an empty list, a cancelled
// choice and a library that does not load. In the last case the output arguments are already
// filled.
bool RecertificationManager::findCertificateInTokens(ORVctx *context, std::string &keyId, QString &label,
                                                     QString &slotDescription,
                                                     std::vector<unsigned char> &certificateDer, QString &libraryPath,
                                                     QString &serialNumber, QString &model, const QString &title,
                                                     bool qualified) {
    recertlog::info("RecertificationManager::findCertificate(). BEGIN");
    Pkcs11TokenIterator *iterator = nullptr;
    if (orvPkcs11GetTokenIterator(context, &iterator) != 0 || !iterator) {
        // The guard does not exist yet, so an iterator returned along with an error is deleted by
        // hand.
        orvDeleteObject(iterator);
        return false;
    }
    releaseEngineObject iteratorGuard(iterator);
    const std::int64_t now = std::time(nullptr);

    std::list<CertificateCandidate> candidates;
    for (;;) {
        // Zeroed anew for each token, so a shorter value cannot keep characters of the previous
        // one.
        char reader[64] = {}, manufacturer[32] = {}, tokenLabel[32] = {}, tokenModel[16] = {}, serial[16] = {};
        std::uint8_t *id = nullptr, *path = nullptr;
        unsigned idLength = 0, pathLength = 0;
        SignedCertificate *found = nullptr;
        const int code = orvPkcs11GetTokenInfo(iterator, reader, manufacturer, tokenLabel, &id, &idLength, &found,
                                               &path, &pathLength, tokenModel, serial);
        // The buffer guards take pointers to int lengths. These copies are declared ahead of the
        // guards and so outlive them.
        int idBufferLength = static_cast<int>(idLength), pathBufferLength = static_cast<int>(pathLength);
        // The guards are set up before the code is tested, so the break below releases whatever
        // the call handed out.
        releaseEngineBuffer idGuard(id, &idBufferLength);
        releaseEngineBuffer pathGuard(path, &pathBufferLength);
        releaseEngineObject certificateGuard(found);
        // The end of the list and an error look the same here. Candidates collected so far are
        // kept.
        if (code != 0 || !found) break;

        const QString trimmedLabel = fieldText(tokenLabel, sizeof tokenLabel);
        const QString library = path ? fieldText(reinterpret_cast<const char *>(path), pathLength) : QString();
        recertlog::info("RecertificationManager::findCertificate(). token label: " + trimmedLabel.toStdString());
        recertlog::info("RecertificationManager::findCertificate(). libName: " + library.toStdString());
        if (OVGuiUtils::isSealCertificate(found)) {
            recertlog::info("RecertificationManager::findCertificate(). A certificate is a seal. Skipping " +
                            trimmedLabel.toStdString());
            continue;
        }
        if (!offeredForRenewal(*found, trimmedLabel, qualified, now)) continue;
        recertlog::info("RecertificationManager::findCertificate(). cert is sign Cert");

        CertificateCandidate candidate;
        candidate.slotDescription = fieldText(reader, sizeof reader);
        candidate.label = trimmedLabel;
        if (id) candidate.keyId.assign(reinterpret_cast<const char *>(id), idLength);
        candidate.libraryPath = library;
        candidate.model = fieldText(tokenModel, sizeof tokenModel);
        candidate.serialNumber = fieldText(serial, sizeof serial);
        // A copy is needed, since certificateGuard releases found at the end of the round.
        candidate.certificate = *found;
        std::vector<std::uint8_t> der;
        // A certificate that cannot be encoded is left out without a message, as later steps need
        // its bytes.
        if (candidate.certificate.encode(der) <= 0) continue;
        candidate.certificateDer.assign(der.begin(), der.end());
        candidates.push_back(std::move(candidate));
    }
    recertlog::info("RecertificationManager::findCertificate(). crtList size: " + std::to_string(candidates.size()));
    if (candidates.empty()) return false;

    const CertificateCandidate *chosen = &candidates.front();
    if (candidates.size() > 1) {
        QApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
        SelectUserCertificateDialog dialog(nullptr);
        QLinkedList<SignedCertificate *> list;
        // The dialog gets pointers into the candidates. A std::list does not move its elements,
        // and it is not changed while the dialog is open.
        for (CertificateCandidate &candidate : candidates) list.append(&candidate.certificate);
        dialog.setCertificates(list);
        const bool accepted = dialog.exec() == QDialog::Accepted;
        QApplication::restoreOverrideCursor();
        SignedCertificate *selected = accepted ? dialog.selectedCertificate() : nullptr;
        if (!selected) return false;
        chosen = nullptr;
        // Matched by address and not by content, so the same certificate present on two tokens
        // still leads to the token the user picked.
        for (const CertificateCandidate &candidate : candidates)
            if (&candidate.certificate == selected) chosen = &candidate;
        if (!chosen) return false;
    }
    keyId = chosen->keyId;
    label = chosen->label;
    slotDescription = chosen->slotDescription;
    certificateDer = chosen->certificateDer;
    libraryPath = chosen->libraryPath;
    serialNumber = chosen->serialNumber;
    model = chosen->model;

    // The candidates may come from several libraries, so the chosen one's library is made current
    // and loaded afresh. findCertificate selects the token in it afterwards.
    guiCtx().setPkcs11Library(libraryPath);
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    utils.unloadDevice();
    if (const int r = utils.loadDevice(libraryPath); r != 0) {
        QMessageBox::critical(nullptr, title, Pkcs11Utils::errorText(r), QMessageBox::Ok);
        return false;
    }
    return true;
}

// Asks the service for each public key of the token until a certificate that is valid now turns
// up. True with an empty newCertificate means that only a later one was found. The caller sets
// notYetValid to false beforehand, because this method only ever sets it to true.
bool RecertificationManager::findCertificateForTokenOnServer(std::string *newCertificate, std::string *keyId,
                                                             TokenDescription token, bool *notYetValid) {
    recertlog::info("RecertificationManager findCertificateForTokenOnServer(). BEGIN");
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    QList<Pkcs11Utils::PublicKey> keys;
    if (utils.publicKeys(keys, token) != 0) return false;
    recertlog::info("RecertificationManager findCertificateForTokenOnServer(). publickKeys size" +
                    std::to_string(keys.size()));

    for (const Pkcs11Utils::PublicKey &key : keys) {
        const std::string id = key.id.toStdString();
        recertlog::info("RecertificationManager::findCertificateForTokenOnServer(). publicKeyId: " + hexId(id));
        SignedCertificate onToken;
        const bool certificateOnToken = utils.findCertificate(onToken, token, key.id) == 0;
        QByteArray onTokenDer;
        if (certificateOnToken) {
            recertlog::info("RecertificationManager::findCertificateForTokenOnServer(). certificate on Token: " +
                            token.label.toStdString());
            std::vector<std::uint8_t> der;
            if (onToken.encode(der) <= 0) {
                recertlog::error("RecertificationManager findCertificateForTokenOnServer() throw Exception END");
                throw RecertificationException(QCoreApplication::translate(
                    "RecertificationManager", "Certyfikat ulegający procesowi recertyfikacji ma niepoprawny format."));
            }
            onTokenDer = QByteArray(reinterpret_cast<const char *>(der.data()), static_cast<int>(der.size()));
        }
        std::string answer;
        try {
            const std::string serialNumber = token.serialNumber.toStdString();
            const std::string publicKey = key.subjectPublicKeyInfo.toBase64().toStdString();
            // A key with its certificate on the token is looked up by that certificate, a key
            // without one by the token's serial number and the Base64 public key.
            askService([&] {
                answer = certificateOnToken ? m_serviceConnector.getNewCertificate(onTokenDer)
                                            : m_serviceConnector.getNewCertificateByPublicKey(serialNumber, publicKey);
            });
        } catch (const RecertificationException &e) {
            const QString text = QString::fromUtf8(e.what());
            // A closed window or a failed connection concerns the whole run, so the error goes on
            // to the caller. Other service errors concern this key only, and the next key is
            // tried.
            if (windowClosed() || text == RecertificationServiceConnector::communicationText()) throw;
            if (text == QString::fromUtf8(kPendingVerification))
                recertflow::information(m_title, text, Ok, NoPicture, m_mainWindow, false);
            // After a refused key the login state is reset before the search goes on.
            m_newCardLoggedIn = false;
            wipePin(true);
            continue;
        }
        // An empty answer means no certificate is waiting for this key.
        if (answer.empty()) continue;

        recertlog::info("RecertificationManager findCertificateForTokenOnServer(). newCert found");
        SignedCertificate issued;
        bool decoded = false;
        try {
            decoded = recertflow::decodeCertificate(recertflow::issuedCertificateBytes(answer), issued);
        } catch (const std::exception &) {
            decoded = false;
        }
        if (!decoded)
            throw RecertificationException(QCoreApplication::translate(
                "RecertificationManager", "Otrzymano błędny format odpowiedzi od serwera."));
        // Computed from the issued certificate's key and used for display and the log. The
        // identifier returned to the caller is the token's own id.
        std::uint8_t issuedId[20] = {};
        issued.tbsCertificate.subjectPublicKeyInfo.getKeyIdentifier(issuedId);
        const QString hex = QString::fromStdString(recertflow::hexWithTrailingSpace(issuedId, sizeof issuedId));

        const std::int64_t notBefore = seconds(issued.tbsCertificate.validity.notBefore);
        // An unreadable start date is treated as already valid. A start equal to the present
        // second is too, while one second later counts as not yet valid.
        if (notBefore != X509time::INVALID_TIME_T && notBefore > std::time(nullptr)) {
            recertlog::info("RecertificationManager::findCertificateForTokenOnServer(). certificate found with id: " +
                            hex.toStdString());
            recertflow::information(QCoreApplication::translate("RecertificationManager", "Znaleziono certyfikat"),
                                    QCoreApplication::translate("RecertificationManager",
                                                                "Znaleziono certyfikat dla klucza publicznego: ") +
                                        hex + QLatin1Char('.'),
                                    Next, Certificate, m_mainWindow, false);
            *notYetValid = true;
            OrvalisMessageBox question(
                QMessageBox::Question, QCoreApplication::translate("RecertificationManager", "Orvalis Recertyfikacja"),
                QCoreApplication::translate(
                    "RecertificationManager",
                    "Twój nowy certyfikat będzie ważny od %1.\n\nUruchom program później, gdy nowy certyfikat będzie "
                    "już ważny - zostanie on wtedy zainstalowany na karcie. Będziesz mógł to zrobić w dowolnym "
                    "terminie "
                    "po tej dacie, nawet gdy bieżący certyfikat nie będzie już ważny.\n\n(Opcjonalne) Jeśli chcesz "
                    "zapisać nowy certyfikat na dysku naciśnij przycisk zachowaj.")
                    .arg(QDateTime::fromSecsSinceEpoch(notBefore).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                QMessageBox::Save | QMessageBox::Ok, m_mainWindow, Qt::WindowFlags(), QMessageBox::NoButton);
            // Cancelling the file dialog throws from saveCertificateToFile and leaves this method,
            // so no further key is tried.
            if (question.exec() == QMessageBox::Save) {
                QString path;
                saveCertificateToFile(path);
                // The service's answer is written as it came, not the decoded certificate.
                writeApplicationFile(path, QByteArray::fromStdString(answer));
                recertflow::information(m_title,
                                        QCoreApplication::translate("RecertificationManager",
                                                                    "Certyfikat został poprawnie zapisany do pliku"),
                                        Next, Certificate, nullptr, false);
            }
            // Goes on because another key of the token may have a certificate that is valid
            // already.
            continue;
        }
        recertflow::information(
            QCoreApplication::translate("RecertificationManager", "Znaleziono certyfikat"),
            QCoreApplication::translate("RecertificationManager", "Znaleziono certyfikat dla klucza publicznego: ") +
                hex +
                QCoreApplication::translate("RecertificationManager",
                                            "\nZostaniesz teraz poproszony o zalogowanie się do karty."),
            Next, Certificate, m_mainWindow, false);
        *newCertificate = answer;
        *keyId = id;
        recertlog::info("RecertificationManager findCertificateForTokenOnServer().return true END");
        return true;
    }
    recertlog::warning("RecertificationManager findCertificateForTokenOnServer(). return false END");
    return *notYetValid;
}

// Contacts no server: it looks through the tokens on this computer for the key identifier and
// copies the token that holds it to *token. With no match the user gets a warning and the result
// is false.
bool RecertificationManager::findCertificateOnServerByKeys(TokenDescription *token, const std::string &keyId) {
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    const auto warn = [this](const QString &text) {
        showArrowCursor();
        QMessageBox::warning(nullptr, m_title, text, QMessageBox::Ok);
        return false;
    };
    try {
        const QByteArray wanted = QByteArray::fromStdString(keyId);
        for (const QString &library : guiCtx().pkcs11Libraries()) {
            if (utils.loadDevice(library) != 0) continue;
            QList<TokenDescription> tokens;
            utils.listTokens(tokens, true, false);
            if (tokens.isEmpty()) continue;
            for (const TokenDescription &candidate : tokens) {
                QList<Pkcs11Utils::PublicKey> keys;
                if (utils.publicKeys(keys, candidate) != 0) continue;
                recertlog::info("RecertificationManager findCertificateForTokenOnServer(). publickKeys size" +
                                std::to_string(keys.size()));
                for (const Pkcs11Utils::PublicKey &key : keys) {
                    if (key.id != wanted) continue;
                    *token = candidate;
                    // The library of the matching token stays loaded here, so the token can be
                    // used straight away.
                    return true;
                }
            }
            utils.unloadDevice();
        }
        // Caught by the handler right below, which gives the missing token the same warning box as
        // other errors.
        throw RecertificationException(QCoreApplication::translate(
            "RecertificationManager", "Nie znaleziono żadnego tokenu dla wybranego wniosku!"));
    } catch (const RecertificationException &e) {
        return warn(QString::fromUtf8(e.what()));
    } catch (const std::regex_error &e) {
        return warn(QCoreApplication::translate("RecertificationManager", "Wystąpił nieznany błąd. ") +
                    QString::fromUtf8(e.what()));
    } catch (...) {
        return warn(QCoreApplication::translate("RecertificationManager", "Wystąpił nieznany błąd."));
    }
}
