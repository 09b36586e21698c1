#include "src/orvalis-zVeraConfiguration/cloudactivationwidget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QToolButton>
#include <QVBoxLayout>

#include <unistd.h>

#include <chrono>
#include <climits>
#include <stdexcept>
#include <thread>

#include "src/orvalis-zVeraConfiguration/cloudmanager.h"
#include "src/orvalis-zVeraConfiguration/services/cloudmessages.h"
#include "src/orvalis-zVeraConfiguration/zverapageparts.h"
#include "src/qtgui/cloudacceptondevicedialog.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/ovguiutils.h"

namespace {

constexpr auto kPollInterval = std::chrono::seconds(1);
constexpr auto kPollSlice = std::chrono::milliseconds(50);

QString message(int number) { return QString::fromStdString(cloudMessageText(static_cast<std::uint8_t>(number))); }

void showBox(QMessageBox::Icon icon, const QString &text) {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    OrvalisMessageBox box(icon, message(8), text, QMessageBox::NoButton, nullptr,
                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::NoButton);
    box.exec();
    QApplication::restoreOverrideCursor();
}

}  // namespace

CloudActivationWidget::CloudActivationWidget(QWidget *parent, CloudManager *cloudManager_)
    : QWidget(parent), form(new Form), cloudManager(cloudManager_) {
    setObjectName(QStringLiteral("CloudActivationWidgetClass"));
    resize(720, 600);
    QVBoxLayout *content = zverapage::contentLayout(this);
    form->titleLabel = zverapage::label(this, "titleLabel");
    content->addWidget(form->titleLabel);
    form->subtitleLabel = zverapage::label(this, "subtitleLabel");
    content->addWidget(form->subtitleLabel);
    zverapage::gap(content, 10, true);
    zverapage::gap(content, 14, true);
    form->infoLabel = zverapage::infoFrame(this, content, form->infoIconLabel);
    form->infoLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    form->infoLabel->setMinimumHeight(20);
    QVBoxLayout *fields = zverapage::formLayout(content);
    zverapage::field(this, fields, form->fieldLabel, "fieldLabel", form->friendlyComputerNameLineEdit,
                     "friendlyComputerNameLineEdit", form->hintLabel, "hintLabel", "horizontalLayout_4",
                     Qt::AlignVCenter);
    QFont bold = form->fieldLabel->font();
    bold.setBold(true);
    form->fieldLabel->setFont(bold);
    zverapage::gap(fields, 12, true);
    zverapage::gap(fields, 15);
    zverapage::field(this, fields, form->fieldLabel_2, "fieldLabel_2", form->zVeraKeyIdLineEdit, "zVeraKeyIdLineEdit",
                     form->hintLabel_2, "hintLabel_2", "horizontalLayout_3", Qt::AlignVCenter);
    zverapage::gap(fields, 8, true);
    zverapage::field(this, fields, form->fieldLabel_3, "fieldLabel_3", form->descriptionTextEdit, "descriptionTextEdit",
                     form->hintLabel_3, "hintLabel_3", "horizontalLayout_2", Qt::AlignVCenter, 8);
    for (QLabel *hint : {form->hintLabel, form->hintLabel_2, form->hintLabel_3}) hint->setMinimumHeight(20);
    zverapage::gap(content, 14, true);
    form->activateButton = zverapage::actionButton(this, content, "activateButton");
    retranslate();
    QMetaObject::connectSlotsByName(this);

    form->friendlyComputerNameLineEdit->setText(computerName());
    form->activateButton->setEnabled(false);
    connect(form->zVeraKeyIdLineEdit, &QLineEdit::textChanged, this, &CloudActivationWidget::updateActivateButton);
    connect(form->friendlyComputerNameLineEdit, &QLineEdit::textChanged, this,
            &CloudActivationWidget::updateActivateButton);
}

CloudActivationWidget::~CloudActivationWidget() { delete form; }

QString CloudActivationWidget::computerName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return QStringLiteral("Windows");
    return QString::fromLocal8Bit(name);
}

void CloudActivationWidget::retranslate() {
    setWindowTitle(QCoreApplication::translate("CloudActivationWidgetClass", "Dalmoro - Aktywacja nowego urządzenia"));
    form->titleLabel->setText(QCoreApplication::translate("CloudActivationWidgetClass", "Aktywacja nowego urządzenia"));
    form->subtitleLabel->setText(QCoreApplication::translate(
        "CloudActivationWidgetClass", "Wprowadź dane konfiguracyjne, aby aktywować podpis/pieczęć."));
    form->infoLabel->setText(
        QCoreApplication::translate("CloudActivationWidgetClass",
                                    "Do odczytania danych niezbędnych do aktywacji nowego urządzenia wymagany jest "
                                    "dostęp do aplikacji mobilnej zVera lub kLoma."));
    form->fieldLabel->setText(QCoreApplication::translate("CloudActivationWidgetClass", "Przyjazna nazwa komputera "));
    form->friendlyComputerNameLineEdit->setPlaceholderText(
        QCoreApplication::translate("CloudActivationWidgetClass", "np. Laptop-Jan-Kowalski"));
    form->hintLabel->setText(QCoreApplication::translate(
        "CloudActivationWidgetClass", "Nazwa identyfikująca to urządzenie na liście aktywnych urządzeń"));
    form->fieldLabel_2->setText(
        QCoreApplication::translate("CloudActivationWidgetClass", "Identyfikator klucza zVera/kLoma "));
    form->zVeraKeyIdLineEdit->setPlaceholderText(
        QCoreApplication::translate("CloudActivationWidgetClass", "np. 78A3F2D1..."));
    form->hintLabel_2->setText(QCoreApplication::translate(
        "CloudActivationWidgetClass",
        "Unikalny identyfikator klucza przypisany do certyfikatu (odczytany z aplikacji mobilnej)"));
    form->fieldLabel_3->setText(QCoreApplication::translate("CloudActivationWidgetClass", "Opis"));
    form->descriptionTextEdit->setPlaceholderText(
        QCoreApplication::translate("CloudActivationWidgetClass", "np. Komputer służbowy - dział IT"));
    form->hintLabel_3->setText(QCoreApplication::translate("CloudActivationWidgetClass", "Opcjonalny opis urządzenia"));
    form->activateButton->setText(QCoreApplication::translate("CloudActivationWidgetClass", "Aktywuj"));
}

void CloudActivationWidget::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void CloudActivationWidget::setActivateButtonVisible(bool visible) { form->activateButton->setVisible(visible); }

void CloudActivationWidget::clearKeyId() { form->zVeraKeyIdLineEdit->clear(); }

void CloudActivationWidget::updateActivateButton() {
    form->activateButton->setEnabled(!form->zVeraKeyIdLineEdit->text().isEmpty() &&
                                     !form->friendlyComputerNameLineEdit->text().isEmpty());
}

void CloudActivationWidget::keyPressEvent(QKeyEvent *event) {
    if (zverapage::isEnterKey(event->key()) && form->activateButton->isEnabled()) activate();
    event->accept();
}

void CloudActivationWidget::on_activateButton_clicked() { activate(); }

void CloudActivationWidget::runWorker(CloudManager &manager, Run &run, const std::atomic_bool &stop) {
    if (stop) return;
    manager.activate(run.failed, run.message, run.deviceIdInternalId, run.keyId, run.deviceName, run.description);
    if (run.failed) return;
    while (!stop) {
        if (manager.getDeviceIdState(run.failed, run.message, run.deviceIdInternalId, run.devId) || run.failed) return;
        // One query a second; a cancel is seen within a slice.
        const auto until = std::chrono::steady_clock::now() + kPollInterval;
        while (!stop && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(kPollSlice);
    }
}

void CloudActivationWidget::activate() {
    Run run;
    run.deviceName = form->friendlyComputerNameLineEdit->text().toLocal8Bit().toStdString();
    run.keyId = form->zVeraKeyIdLineEdit->text().toLocal8Bit().toStdString();
    if (run.deviceName.empty()) {
        OrvalisMessageBox box(QMessageBox::Critical, message(8), message(10), QMessageBox::Ok, nullptr, Qt::Dialog,
                              QMessageBox::NoButton);
        box.exec();
        form->friendlyComputerNameLineEdit->setText(computerName());
        return;
    }
    if (run.keyId.empty()) {
        OrvalisMessageBox box(QMessageBox::Critical, message(8), message(0), QMessageBox::Ok, nullptr, Qt::Dialog,
                              QMessageBox::NoButton);
        box.exec();
        return;
    }
    run.description = form->descriptionTextEdit->text().toLocal8Bit().toStdString();

    SignedCertificate *certificate = nullptr;
    releaseEngineObject certificateGuard(certificate);
    try {
        std::string pem;
        {
            // The key service is asked off the window's thread: the window
            // repaints and can be closed while it answers or times out.
            QProgressDialog waiting(QCoreApplication::translate("ZVeraInstallCertWidget",
                                                                "Proszę czekać. Trwa pobieranie certyfikatu."),
                                    QString(), 0, 0, this);
            waiting.setObjectName(QStringLiteral("certificateWaitingDialog"));
            waiting.setWindowTitle(message(8));
            waiting.setWindowModality(Qt::NonModal);
            waiting.setMinimumDuration(0);
            waiting.show();
            CloudManager &manager = *cloudManager;
            const std::string keyId = run.keyId;
            // Closed meanwhile: the wait's box goes with the window, and the
            // activation ends without another box or step.
            const auto closed = [this, &waiting, shown = window()->isVisible()] {
                if (!shown || window()->isVisible()) return false;
                waiting.hide();
                return true;
            };
            if (runOffGuiThread([&manager, &keyId, &pem] { manager.getCertificateById(keyId, pem); }, window(),
                                closed) != OffGuiThreadResult::Finished)
                return;
        }
        if (cloudManager->isCertificateConfigured(pem)) throw std::runtime_error(cloudMessageText(11));
        if (orvAllocateCertFromMem(pem.data(), static_cast<int>(pem.size()), &certificate) != 0 || !certificate)
            throw std::runtime_error(cloudMessageText(19));
        const bool isSeal = OVGuiUtils::isSealCertificate(certificate);

        const std::atomic_bool *stopFlag = nullptr;
        {
            CloudAcceptOnDeviceDialog waiting(nullptr, isSeal ? 1 : 0, true);
            waiting.setObjectName(QStringLiteral("activationWaitingDialog"));
            CloudManager &manager = *cloudManager;
            waiting.execWhileWaiting([&manager, &run, &stopFlag](std::atomic_bool *stop) {
                stopFlag = stop;
                runWorker(manager, run, *stop);
            });
            if (stopFlag && *stopFlag) return;
        }
        if (run.failed) throw std::runtime_error(run.message);
        cloudManager->addTokenEntry(run.devId, pem, isSeal);
        try {
            cloudManager->registerCert(pem, isSeal);
        } catch (const std::runtime_error &error) {
            GuiLogger::instance().error(
                (std::string("cloudManager->registerCert throw exception ") + error.what()).c_str(), nullptr);
            showBox(QMessageBox::Critical,
                    isSeal ? QCoreApplication::translate("CloudActivationWidget",
                                                         "Certyfikat kLoma został aktywowany, ale wystąpił błąd "
                                                         "podczas rejestracji certyfikatu w systemie.")
                           : QCoreApplication::translate("CloudActivationWidget",
                                                         "Certyfikat zVera został aktywowany, ale wystąpił błąd "
                                                         "podczas rejestracji certyfikatu w systemie."));
            emit activationFinished();
            return;
        }
        showBox(QMessageBox::Information, message(12));
        emit activationFinished();
    } catch (const std::runtime_error &error) {
        showBox(QMessageBox::Critical, QString::fromUtf8(error.what()));
    }
}
