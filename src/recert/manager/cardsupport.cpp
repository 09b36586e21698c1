// The carriers of a renewal: whether a card model may carry the renewed
// certificate, the old or new card's token selected again, the new card
// activated with its transport code, the old certificate removed.

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QMessageBox>

#include <algorithm>
#include <exception>
#include <string>

#include "src/activator/activatecarddialog.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/secretwipe.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/windows/activatekalvexpindialog.h"

namespace {

// Formats the day in the local time zone without zero padding, for example 2030/3/7. It serves the
// log only; the validity check compares the raw seconds.
std::string localDate(time_t when)
{
    const QDate date = QDateTime::fromSecsSinceEpoch(when).date();
    return std::to_string(date.year()) + "/" + std::to_string(date.month()) + "/" + std::to_string(date.day());
}

}  // namespace

// Returns whether the card may carry the certificate. The message pointer may be null and is
// written only on refusal. A certificateEnd of 0 means the end date is not checked, only the
// model.
bool RecertificationManager::cardIsSupported(QString *message, const QString &model, const QString &slotDescription,
                                             time_t certificateEnd)
{
    recertlog::info("RecertificationManager::cardIsSupported(). BEGIN");
    recertlog::info("RecertificationManager::cardIsSupported(). Card model: " + model.toStdString());
    // This exit skips both the model list and the date limit, so neither applies to a
    // non-qualified renewal or to a model containing "zVera". The match is case-sensitive.
    if (!m_isQualified || model.contains(QLatin1String("zVera"))) {
        recertlog::info("RecertificationManager::cardIsSupported() is zVera. Return TRUE END");
        return true;
    }
    QString fullName = model;
    // One ID Prime model name covers several list entries, so the slot description supplies a
    // suffix: model "ID Prime" with suffix "X" is looked up as "ID Prime_X". With an empty
    // description or suffix the plain model name is looked up.
    if (model.contains(QLatin1String("ID Prime")) && !slotDescription.isEmpty()) {
        try {
            const QString suffix = Pkcs11Utils::idPrimeModelName(slotDescription);
            if (!suffix.isEmpty())
                fullName = model + QLatin1Char('_') + suffix;
        } catch (const std::exception &) {
            // A failed suffix lookup is not an error here; the search goes on with the plain model
            // name.
            fullName = model;
        }
    }
    recertlog::info("RecertificationManager::cardIsSupported(). Card model full name: " + fullName.toStdString());

    const std::string wanted = fullName.toStdString();
    // Points into m_supportedCards and owns nothing. The first entry whose model equals the full
    // name exactly wins, and null entries are skipped.
    const RecertService::ns1__supportedCardModel *entry = nullptr;
    for (const RecertService::ns1__supportedCardModel *card : m_supportedCards)
        if (card && card->model == wanted) {
            entry = card;
            break;
        }
    if (!entry) {
        recertlog::error("RecertificationManager::cardIsSupported(). Card model is not supported!");
        recertlog::info("RecertificationManager::cardIsSupported(). Return FALSE END");
        if (message)
            *message = QCoreApplication::translate("RecertificationManager", "Ten model karty nie jest obsługiwany.");
        return false;
    }
    recertlog::info("RecertificationManager::cardIsSupported(). Card model is supported!");
    // The card's limit is optional: a null pointer means the list sets no end date, and the model
    // match alone is enough.
    if (certificateEnd != 0 && entry->maxCertificateValidityDate) {
        const time_t cardEnd = *entry->maxCertificateValidityDate;
        recertlog::info("RecertificationManager::cardIsSupported(). Card is supported to: " + localDate(cardEnd));
        recertlog::info("RecertificationManager::cardIsSupported(). End date of the certificate: " +
                        localDate(certificateEnd));
        // Equal times pass: with a card limit of 1000, an end of 1000 is accepted and 1001
        // refused. As seconds are compared, the two logged dates can be the same day and the card
        // still be refused.
        if (certificateEnd > cardEnd) {
            recertlog::error("RecertificationManager::cardIsSupported(). End time of certificate is after validity of Card!");
            recertlog::info("RecertificationManager::cardIsSupported(). Return FALSE END");
            if (message)
                *message = QCoreApplication::translate("RecertificationManager",
                                                       "Recertyfikacja na taki okres nie jest możliwa") +
                           QCoreApplication::translate(
                               "RecertificationManager",
                               ", ponieważ data końca ważności nowego certyfikatu jest późniejsza niż data "
                               "ważności karty.");
            return false;
        }
    }
    recertlog::info("RecertificationManager::cardIsSupported(). Return TRUE END");
    return true;
}

// There are two kinds of failure: a library that cannot be loaded throws, while a token that is
// not found shows a message and returns false, so the caller can tell a missing card from a broken
// setup.
bool RecertificationManager::selectToken(bool newCard)
{
    const TokenDescription &token = newCard ? m_newToken : m_oldToken;
    Pkcs11Utils &p11 = Pkcs11Utils::instance();
    if (p11.loadDevice(token.libraryPath) != 0)
        throw RecertificationException(
            QCoreApplication::translate("RecertificationManager", "Nie udało sie zainicjować biblioteki PKCS#11"));
    // Copies are passed to the search, so the stored token description stays as it was whatever
    // the call does with its arguments. The model and manufacturer are not used afterwards.
    QString label = token.label, serialNumber = token.serialNumber, slotDescription = token.slotDescription;
    QString model, manufacturer;
    if (p11.findToken(label, serialNumber, slotDescription, model, manufacturer) == 0)
        return true;
    QMessageBox::critical(
        m_mainWindow, m_title,
        QCoreApplication::translate("RecertificationManager", "Nie udało się wybrać tokenu. ") +
            (newCard ? QCoreApplication::translate("RecertificationManager",
                                                   "Włóż nową kartę, na której został rozpoczęty proces odnowienia.")
                     : QCoreApplication::translate("RecertificationManager",
                                                   "Włóż kartę z certyfikatem do odnowienia, na której został "
                                                   "rozpoczęty proces odnowienia.")),
        QMessageBox::Ok);
    return false;
}

// Returns true once the card is activated, and false if the PIN dialog is not accepted or the
// activation fails. A missing or malformed transport code throws instead. On the Kalvex route
// m_newCardPin is replaced by the PIN the user chose; the other route uses the PINs already held
// in the members.
bool RecertificationManager::activateNewCard()
{
    recertlog::info("RecertificationManager activateNewCard(). BEGIN");
    std::string transportCode;
    // The lambda writes to the local string by reference, and the code below reads it at once, so
    // it has to have run before askService() returns.
    askService([this, &transportCode] { transportCode = m_serviceConnector.getTransportCode(m_sessionId); });
    QString code = QString::fromStdString(transportCode);
    // The QString holds its own converted copy, so the source can be zeroed now. Doing it before
    // the empty check covers the throwing path too.
    std::fill(transportCode.begin(), transportCode.end(), '\0');
    if (code.isEmpty())
        throw RecertificationException(QCoreApplication::translate(
            "RecertificationManager", "Błąd pobrania kodu transpotowego. Nie można aktywować nowej karty."));
    recertlog::error("RecertificationManager activateNewCard() transportCode: ");

    ActivateCardDialog activation(nullptr);
    bool secondPin = false;
    // The result is kept in a variable so that the code can be wiped before the branch, on success
    // and failure alike. Parsing must precede the PIN dialog, which is prepared with secondPin.
    const bool parsed = activation.parseActivationCode(code, secondPin, true);
    wipeSecret(code);
    if (!parsed)
        throw RecertificationException(QCoreApplication::translate(
            "RecertificationManager", "Błędny kod transportowy. Nie można aktywować nowej karty."));

    guiCtx().setPkcs11Library(m_newToken.libraryPath);

    const QString &library = m_newToken.libraryPath;
    // The library path chooses the activation route. It is a substring match that ignores case, so
    // a full path ending in "QuenzelP11.DLL" matches; any other library takes the IDPrime route.
    if (library.contains(QLatin1String("quenzelp11.dll"), Qt::CaseInsensitive) ||
        library.contains(QLatin1String("libkalvexp11"), Qt::CaseInsensitive)) {
        recertlog::info("RecertificationManager activateNewCard() Start Kalvex activation");
        ActivateKalvexPinDialog pinDialog(m_mainWindow);
        // If prepare() fails, the dialog is never shown, and the result is the same as when the
        // user cancels.
        if (!pinDialog.prepare(secondPin) || pinDialog.exec() != QDialog::Accepted) {
            recertlog::error("RecertificationManager activateNewCard()  return FALSE. END");
            return false;
        }
        QStringList pins = pinDialog.pins();
        QString puk = pinDialog.puk();
        const bool activated = activation.activateKalvex(pins, puk);
        // The PUK is not needed after the call, so it is wiped before the result is looked at. The
        // PINs must live longer, since the first of them is still to be stored.
        wipeSecret(puk);
        if (!activated) {
            // This early return needs its own wipe of the PINs; m_newCardPin keeps its former
            // value.
            for (QString &pin : pins)
                wipeSecret(pin);
            recertlog::error("RecertificationManager activateNewCard(): activateKalvex return FALSE. END");
            return false;
        }
        // The old PIN is wiped first, because assigning a new string would let go of the old
        // buffer without clearing it.
        wipeSecret(m_newCardPin);
        // A copy of its own: the typed PINs are wiped in their buffers below.
        m_newCardPin = QString(pins[0].constData(), pins[0].size());
        for (QString &pin : pins)
            wipeSecret(pin);
        recertlog::info("RecertificationManager activateNewCard() return TRUE. END");
        return true;
    }

    recertlog::error("RecertificationManager activateNewCard() Start IDPrime activation");
    // No dialog is shown on this route. The token is set before the call, on the same object that
    // parsed the transport code.
    activation.setToken(m_newToken);
    if (!activation.activateIdprime(m_newCardSparePin, m_newCardPin, false)) {
        recertlog::error("RecertificationManager activateNewCard()  return FALSE. END");
        return false;
    }
    recertlog::info("RecertificationManager activateNewCard() return TRUE. END");
    return true;
}

// A normal return means the certificate was deleted; any non-zero result throws. No token is
// selected here, though selectToken() works through the same shared Pkcs11Utils instance.
void RecertificationManager::deleteOldCertificate(SignedCertificate &certificate)
{
    if (Pkcs11Utils::instance().deleteCertificate(certificate) == 0)
        return;
    throw RecertificationException(
        QCoreApplication::translate("RecertificationManager", "Nie udało się skasować starego certyfikatu z karty."));
}
