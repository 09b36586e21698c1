/*
 * Builds the page that installs a renewed certificate by its key identifier, and runs the
 * installation behind it. The constructor assembles the page from the zverapage helpers, and
 * retranslate sets the texts, again after a language change. A click on the install button, or
 * Enter while it is enabled, reaches on_installButton_clicked. That slot fetches the PEM off the
 * GUI thread, then has the CloudManager check, store and register it in that order;
 * installFinished follows a success.
 */
#include "src/orvalis-zVeraConfiguration/zverainstallcertwidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

#include "src/orvalis-zVeraConfiguration/cloudmanager.h"
#include "src/orvalis-zVeraConfiguration/services/cloudmessages.h"
#include "src/orvalis-zVeraConfiguration/services/zveraexception.h"
#include "src/orvalis-zVeraConfiguration/zverapageparts.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/ovguiutils.h"

namespace {

QString message(int number) { return QString::fromStdString(cloudMessageText(static_cast<std::uint8_t>(number))); }

void showBox(QMessageBox::Icon icon, const QString &text) {
    OrvalisMessageBox box(icon, message(8), text, QMessageBox::Ok, nullptr, Qt::Dialog, QMessageBox::NoButton);
    box.exec();
}

}  // namespace

// Rows appear in the order they are added here. The widgets must exist before retranslate, which
// dereferences them, and before connectSlotsByName, which finds installButton by its object name
// and ties its clicked signal to on_installButton_clicked. The page's own object name is what the
// style sheet's background rule selects.
ZVeraInstallCertWidget::ZVeraInstallCertWidget(QWidget *parent, CloudManager *cloudManager_)
    : QWidget(parent), form(new Form), cloudManager(cloudManager_) {
    setObjectName(QStringLiteral("ZVeraInstallCertWidgetClass"));
    resize(720, 525);
    QVBoxLayout *content = zverapage::contentLayout(this);
    form->titleLabel = zverapage::label(this, "titleLabel");
    form->titleLabel->setWordWrap(true);
    content->addWidget(form->titleLabel);
    form->subtitleLabel = zverapage::label(this, "subtitleLabel");
    content->addWidget(form->subtitleLabel);
    zverapage::gap(content, 15);
    form->infoLabel = zverapage::infoFrame(this, content, form->infoIconLabel);
    QVBoxLayout *fields = zverapage::formLayout(content);
    zverapage::field(this, fields, form->fieldLabel, "fieldLabel", form->zVeraKeyIdLineEdit, "zVeraKeyIdLineEdit",
                     form->hintLabel, "hintLabel", "horizontalLayout", Qt::AlignTop);
    zverapage::gap(content, 30);
    form->installButton = zverapage::actionButton(this, content, "installButton");
    zverapage::gap(content, 40, true);
    retranslate();
    QMetaObject::connectSlotsByName(this);

    // The line edit starts empty and textChanged reports later changes only, so the first state is
    // set by hand.
    form->installButton->setEnabled(false);
    connect(form->zVeraKeyIdLineEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { form->installButton->setEnabled(!text.isEmpty()); });
}

// Only the struct of pointers is freed here; the labels, line edit and button are children of the
// page or its frame and go with it in the QWidget destructor.
ZVeraInstallCertWidget::~ZVeraInstallCertWidget() { delete form; }

void ZVeraInstallCertWidget::retranslate() {
    setWindowTitle(QCoreApplication::translate("ZVeraInstallCertWidgetClass",
                                               "Dalmoro - Instalacja odnowionego certyfikatu na innym komputerze"));
    form->titleLabel->setText(QCoreApplication::translate("ZVeraInstallCertWidgetClass",
                                                          "Instalacja odnowionego certyfikatu na innym komputerze"));
    form->subtitleLabel->setText(QCoreApplication::translate(
        "ZVeraInstallCertWidgetClass", "Podaj identyfikator klucza, aby zainstalować certyfikat na tym urządzeniu."));
    form->infoLabel->setText(
        QCoreApplication::translate("ZVeraInstallCertWidgetClass",
                                    "Identyfikator klucza znajdziesz w potwierdzeniu odnowienia certyfikatu "
                                    "przesłanym na Twój adres e-mail."));
    form->fieldLabel->setText(QCoreApplication::translate("ZVeraInstallCertWidgetClass", "Identyfikator klucza"));
    form->zVeraKeyIdLineEdit->setPlaceholderText(
        QCoreApplication::translate("ZVeraInstallCertWidgetClass", "np. 78A3F2D1..."));
    form->hintLabel->setText(QCoreApplication::translate(
        "ZVeraInstallCertWidgetClass", "Unikalny identyfikator klucza przypisany do odnowionego certyfikatu"));
    form->installButton->setText(QCoreApplication::translate("ZVeraInstallCertWidgetClass", "Zainstaluj certyfikat"));
}

void ZVeraInstallCertWidget::clearKeyId() { form->zVeraKeyIdLineEdit->clear(); }

void ZVeraInstallCertWidget::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void ZVeraInstallCertWidget::setInstallButtonVisible(bool visible) { form->installButton->setVisible(visible); }

// The isEnabled test keeps the rule of a non-empty identifier for the keyboard too. Every key that
// gets here is accepted, so none travels on to the parent, where Escape, for example, could close
// a dialog.
void ZVeraInstallCertWidget::keyPressEvent(QKeyEvent *event) {
    if (zverapage::isEnterKey(event->key()) && form->installButton->isEnabled()) on_installButton_clicked();
    event->accept();
}

void ZVeraInstallCertWidget::on_installButton_clicked() {
    const std::string keyId = form->zVeraKeyIdLineEdit->text().toLocal8Bit().toStdString();
    if (keyId.empty()) {
        showBox(QMessageBox::Critical, message(0));
        return;
    }
    QProgressDialog progress(nullptr);
    progress.setObjectName(QStringLiteral("installProgressDialog"));
    auto *progressLabel = new QLabel(QCoreApplication::translate("ZVeraInstallCertWidget",
                                                                 "Proszę czekać. Trwa pobieranie certyfikatu."));
    progressLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    progress.setLabel(progressLabel);
    progress.setCancelButtonText(message(5));
    // Not modal: the main window stays closable while the service is asked.
    progress.setWindowModality(Qt::NonModal);
    // The steps are 4 for the fetched PEM, 6 for the passed duplicate check, 8 for the replaced
    // certificate and 10 for the registered one. Reaching 10 resets and hides the dialog by
    // QProgressDialog's defaults, so it is gone before the success box opens.
    progress.setRange(0, 10);
    progress.setValue(0);
    progress.setWindowTitle(message(8));
    progress.setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    progress.setMinimumSize(500, 150);
    progress.setMinimumDuration(0);
    progress.show();
    QCoreApplication::processEvents();

    SignedCertificate *certificate = nullptr;
    releaseEngineObject certificateGuard(certificate);
    try {
        std::string pem;
        CloudManager &manager = *cloudManager;
        // Cancelled, or the window closed (the wait's box goes with it).
        const auto abandoned = [this, &progress, shown = window()->isVisible()] {
            if (progress.wasCanceled()) return true;
            // `shown` holds the window's state from before the wait, so a window hidden from the
            // start does not count as closed; only a change from visible to hidden does.
            if (!shown || window()->isVisible()) return false;
            progress.hide();
            return true;
        };
        // A result other than Finished leaves without a message, and none of the checks and
        // changes below run.
        if (runOffGuiThread([&manager, &keyId, &pem] { manager.getCertificateById(keyId, pem); }, window(),
                            abandoned) != OffGuiThreadResult::Finished)
            return;
        progress.setValue(4);
        // Checked before anything is replaced, so a certificate already configured ends in a
        // warning and is not registered again.
        if (cloudManager->isCertificateConfigured(pem)) {
            progress.close();
            showBox(QMessageBox::Warning, message(1));
            return;
        }
        progress.setValue(6);
        cloudManager->replaceCertificate(pem);
        progress.setValue(8);
        progressLabel->setText(message(7));
        // The parsed certificate serves only to answer isSealCertificate for the registration. A
        // non-zero result and a null pointer both count as failure and go to the
        // std::runtime_error handler below, which puts message(6) before the text.
        if (orvAllocateCertFromMem(pem.data(), static_cast<int>(pem.size()), &certificate) != 0 || !certificate)
            throw std::runtime_error(cloudMessageText(19));
        cloudManager->registerCert(pem, OVGuiUtils::isSealCertificate(certificate));
        progress.setValue(10);
        showBox(QMessageBox::Information, message(3));
        // Sent only after the user closed the success box, because exec in showBox blocks.
        emit installFinished();
        progress.close();
    } catch (const ZVeraException &error) {
        progress.close();
        showBox(QMessageBox::Critical, QString::fromUtf8(error.what()));
    } catch (const std::runtime_error &error) {
        progress.close();
        showBox(QMessageBox::Critical, message(6) + QString::fromUtf8(error.what()));
    }
}
