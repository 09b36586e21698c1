// The second run of a move from another certification authority: the
// application the user signed outside the program is checked, sent and the
// issued certificate installed on the new carrier.

#include <QApplication>

#include "src/qtgui/pkcs11utils.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/manager/flowsteps.h"
#include "src/recert/manager/recertificationmanager.h"
#include "src/recert/windows/acceptrecertificationparametersdialog.h"
#include "src/recert/windows/informationdialog.h"
#include "src/recert/windows/maildialog.h"
#include "src/recert/windows/recertzveraactivationdialog.h"

namespace {

const char kCancelLine[] = "RecertificationManager::recertifyWithAgreement(). Recertification cancelled";
const char kEndLine[] = "RecertificationManager recertifyWithAgreement(). END";

// Only logs. Unlike cancelRun it comes back, so the caller has to return or throw right after it.
void quietEnd()
{
    recertlog::warning(kCancelLine);
    recertlog::info(kEndLine);
}

}  // namespace

// Covers the second half of recertify(): no application is prepared and nothing is signed here.
// The signed file is verified first, then contact data and carrier are collected, the summary is
// confirmed and the request is sent. When the file or the card's keys do not match, control goes
// back to recertify() and the whole run starts again.
void RecertificationManager::recertifyWithAgreement()
{
    recertlog::info("RecertificationManager::recertifyWithAgreement(). BEGIN");
    // Derived here because recertify() hands over before its own step 8. For example, carrier 1
    // gives kind 2 and carrier 2 gives kind 3.
    m_recertType = m_carrierType == 2 ? 3 : m_carrierType != 0 ? 2 : (m_isZVera ? 1 : 0);

    QByteArray agreement, digest;
    QString path;
    if (!getAndVerifyAgreement(agreement, path, digest)) {
        // A rejected file is not asked for again here. The fresh run repeats its opening question,
        // so the user can come back with another file or start a new application.
        recertify();
        return;
    }
    // The start date was chosen when the application was made, so it is not asked again but looked
    // up by the digest of the verified document: true is stored as 1, a start after the old
    // certificate.
    askService([&] { m_certificateBeginning = m_serviceConnector.getRecertificationContractData(digest) ? 1 : 0; });

    std::vector<MarketingAgreement> agreements;
    if (m_recertType == 3) {
        RecertZVeraActivationDialog activation(path, m_mainWindow);
        // raiseIfCancelled may leave by an exception; if it does not, the run ends quietly and
        // nothing has been sent.
        if (activation.exec() != QDialog::Accepted) {
            activation.raiseIfCancelled();
            quietEnd();
            return;
        }
        m_installCode = activation.installCode();
        MailDialog mail(0, false, true, m_mainWindow);
        if (mail.exec() != QDialog::Accepted) {
            quietEnd();
            return;
        }
        m_email = mail.mail();
        m_phoneNumber = mail.phoneNumber;
        agreements = recertflow::agreementVector(mail.marketingAgreements());
    } else {
        if (!showInsertCard(true)) {
            quietEnd();
            throw RecertificationException(
                QCoreApplication::translate("RecertificationManager", "Anulowano operację."));
        }
        // Ties the inserted card to the application through its keys and fills m_newToken and
        // m_newKeyId. Without a match the certificate could not be used with this card, so the
        // process starts over.
        if (!findCertificateOnServerByKeys(&m_newToken, m_newKeyId)) {
            recertify();
            return;
        }
        MailDialog mail(0, true, true, m_mainWindow);
        if (mail.exec() != QDialog::Accepted && recertflow::askCancel())
            recertflow::cancelRun(kCancelLine, kEndLine);
        m_email = mail.mail();
        m_phoneNumber = mail.phoneNumber;
        agreements = recertflow::agreementVector(mail.marketingAgreements());
    }

    std::vector<NewDnEntry> newDn;
    std::string notBefore, notAfter;
    {
        const QByteArray der(reinterpret_cast<const char *>(m_oldCertificateDer.data()),
                             static_cast<int>(m_oldCertificateDer.size()));
        askService([&] {
            // Uses the start just read from the server, so the dates in the summary agree with the
            // signed application.
            newDn = m_serviceConnector.getNewDn(m_certificateBeginning == 0, der, m_recertificationCode.toStdString(),
                                                notBefore, notAfter);
        });
    }
    const int additionalDays = m_isRecertForeignCa ? m_foreignCaMaxAdditionalPeriod : m_maxAdditionalPeriod;
    {
        AcceptRecertificationParametersDialog summary(
            newDn, QString::fromStdString(notBefore), QString::fromStdString(notAfter), m_oldCertificate,
            additionalDays, m_validPeriod, m_plusRemainingDays, m_certificateBeginning, m_email, m_phoneNumber,
            m_recertType, m_isZVera, m_mainWindow);
        recertflow::runGuarded(summary, [] { recertflow::cancelRun(kCancelLine, kEndLine); });
        // Both values are taken back as they stand, even when no phone number was entered earlier,
        // which differs from recertify().
        m_email = summary.mail();
        m_phoneNumber = summary.phoneNumber();
    }

    std::string issued;
    bool completed = false;
    askService([&] {
        // The document goes out exactly as the user signed it; changing a byte would break the
        // signature.
        completed = m_serviceConnector.recertify(issued, m_sessionId, agreement, agreements, m_email.toStdString(),
                                                 m_installCode.toStdString(), m_phoneNumber.toStdString());
    });
    // The request is in, but the certificate is still to come. The run ends without an error and
    // without touching the card.
    if (!completed) {
        recertflow::showVerificationInProgress(m_newCarrierIsZVera);
        recertlog::info("recertifyWithAgreement recertify(). END");
        return;
    }

    SignedCertificate newCertificate;
    recertflow::takeIssuedCertificate(issued, m_newCertificateDer, newCertificate, kEndLine);
    if (m_recertType == 3) {
        // A remote carrier has nothing to write to, so the user is informed and the configuration
        // program is started.
        recertflow::showRemoteCertificateIssued(
            QCoreApplication::translate("RecertificationManager", "Orvalis Odnowienie certyfikatu"), m_mainWindow);
        startConfigurationApp(m_title);
    } else {
        // Repeated until the new token is selected; only then may the certificate be written.
        while (!selectToken(true)) {
        }
        // Written at once whatever the start date, since the old certificate belongs to another
        // authority and is not replaced here.
        saveCertToCard(newCertificate, 1);
        recertflow::information(QCoreApplication::translate("RecertificationManager", "Orvalis Odnowienie certyfikatu"),
                                QCoreApplication::translate(
                                    "RecertificationManager",
                                    "Nowy certyfikat został poprawnie wystawiony i zainstalowany na Twojej karcie."),
                                Finish, Certificate, m_mainWindow, false);
    }
    recertlog::info("RecertificationManager recertifyWithAgreement(). Success END");
}
