// The card diagnostics window's certificate and logging actions: registering
// the shown certificate in the user's store, saving it, switching the card
// line's module logging.

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <exception>
#include <vector>

#include "libx509/certificate.h"
#include "src/qtgui/carddiagnosticactionsmodel.h"
#include "src/qtgui/carddiagnosticmainwindow.h"
#include "src/qtgui/carddiagnostictoolbar.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/tokendescription.h"
#include "src/qtgui/tokentreeview.h"
#include "src/qtgui/userfiles.h"

namespace {

QString title() { return OVGuiUtils::boxTitle(); }

// The wait cursor on a window until the object goes.
class WindowWaitCursor {
public:
    explicit WindowWaitCursor(QWidget *window) : window_(window) { window_->setCursor(Qt::WaitCursor); }
    ~WindowWaitCursor() { window_->setCursor(Qt::ArrowCursor); }
    WindowWaitCursor(const WindowWaitCursor &) = delete;
    WindowWaitCursor &operator=(const WindowWaitCursor &) = delete;

private:
    QWidget *window_;
};

bool encodeCertificate(SignedCertificate &certificate, std::vector<std::uint8_t> &der) {
    try {
        return certificate.encode(der) > 0 && !der.empty();
    } catch (const std::exception &) {
        return false;
    }
}

// The slot description: 64 bytes of UTF-8, blank-padded.
std::string slotDescriptionOf(const CK_SLOT_INFO &slot) {
    return QString::fromUtf8(reinterpret_cast<const char *>(slot.slotDescription), sizeof slot.slotDescription)
        .trimmed()
        .toStdString();
}

}  // namespace

void CardDiagnosticMainWindow::setUpCertificateActions() {
    connect(ui.toolBar, &CardDiagnosticToolBar::selectedCertificateRegister, this,
            &CardDiagnosticMainWindow::registerCerificate);
    connect(ui.toolBar, &CardDiagnosticToolBar::selectedCertificateSave, this,
            &CardDiagnosticMainWindow::saveCertificate);
    connect(ui.toolBar, &CardDiagnosticToolBar::setLoggingForKalvex, this,
            &CardDiagnosticMainWindow::setLoggingForKalvex);
    loggingEnabled = getLoggingForKalvex();
    if (loggingEnabled) ui.toolBar->loggingAction->setToolTip(tr("Wyłącz logowanie"));
    ui.toolBar->loggingAction->setChecked(loggingEnabled);
}

bool CardDiagnosticMainWindow::getLoggingForKalvex() { return CardDiagnosticActions::readModuleLogging(moduleOptions); }

void CardDiagnosticMainWindow::setLoggingForKalvex() {
    const bool enable = !loggingEnabled;
    std::string folder;
    std::string error;
    const auto change = CardDiagnosticActions::switchModuleLogging(moduleOptions, enable, folder, error);
    QAction *action = ui.toolBar->loggingAction;
    if (change != CardDiagnosticActions::LoggingChange::Done) {
        // The action toggled itself when pressed; it keeps showing the state.
        action->setChecked(loggingEnabled);
        QString text = enable ? tr("Wystąpił błąd podczas włączania logowania")
                              : tr("Wystąpił błąd podczas wyłączania logowania");
        if (!error.empty()) text += QLatin1Char('\n') + QString::fromStdString(error);
        QMessageBox::critical(nullptr, title(), text, QMessageBox::Ok);
        return;
    }
    loggingEnabled = enable;
    action->setChecked(loggingEnabled);
    if (loggingEnabled) {
        QMessageBox::information(
            nullptr, title(),
            tr("Logowanie dla biblioteki Kalvex zostało włączone i logi będą tworzyły się w katalogu:") +
                QLatin1Char('\n') + QString::fromStdString(folder) + QLatin1Char('\n') +
                tr("Proszę ponownie uruchomić program") + QLatin1Char('.'),
            QMessageBox::Ok);
        action->setToolTip(tr("Wyłącz logowanie"));
    } else {
        QMessageBox::information(nullptr, title(),
                                 tr("Logowanie dla biblioteki Kalvex zostało wyłączone") + QLatin1Char('.') +
                                     QLatin1Char('\n') + tr("Proszę ponownie uruchomić program") +
                                     QLatin1Char('.'),
                                 QMessageBox::Ok);
        action->setToolTip(tr("Włącz logowanie"));
    }
}

void CardDiagnosticMainWindow::registerCerificate() {
    const QModelIndex index = ui.treeView->currentIndex();
    const auto certificate = index.data(TokenModelRole::Certificate).value<QSharedPointer<SignedCertificate>>();
    if (!certificate) return;
    if (certificateRegistered) {
        QMessageBox::information(nullptr, title(), tr("Certyfikat jest zarejestrowany w systemie."), QMessageBox::Ok);
        return;
    }
    const QModelIndex tokenIndex = index.parent();
    const auto token = tokenIndex.data(TokenModelRole::Token).value<QSharedPointer<CK_TOKEN_INFO>>();
    const auto slot = tokenIndex.parent().data(TokenModelRole::Slot).value<QSharedPointer<CK_SLOT_INFO>>();
    if (!token || !slot) return;
    const std::string slotDescription = slotDescriptionOf(*slot);

    int result = 0;
    {
        WindowWaitCursor wait(this);
        std::vector<std::uint8_t> der;
        if (encodeCertificate(*certificate, der))
            result = CardDiagnosticActions::registerCardCertificate(der, slotDescription);
    }
    if (result == 1)
        QMessageBox::information(nullptr, title(), tr("Certyfikat został pomyślnie zarejestrowany w systemie."),
                                 QMessageBox::Ok);
    else if (result == 0)
        QMessageBox::critical(nullptr, title(), tr("Nie można zarejestrować certyfikatu w systemie."),
                              QMessageBox::Ok);
}

void CardDiagnosticMainWindow::saveCertificate() {
    const QModelIndex index = ui.treeView->currentIndex();
    const auto certificate = index.data(TokenModelRole::Certificate).value<QSharedPointer<SignedCertificate>>();
    const auto token = index.parent().data(TokenModelRole::Token).value<QSharedPointer<CK_TOKEN_INFO>>();
    if (!certificate || !token) return;
    std::vector<std::uint8_t> der;
    if (!encodeCertificate(*certificate, der)) {
        showOrvalisMessage(QMessageBox::Critical, tr("Wystapił błąd podczas zapisywania pliku:"));
        return;
    }
    const QString chosen = QFileDialog::getSaveFileName(
        this, tr("Zapisz plik"), OVGuiUtils::documentsDir(),
        tr("Pliki certyfikatów (*.crt)") + QStringLiteral(";;") + tr("Wszystkie pliki (*.*)"), nullptr,
        OVGuiUtils::fileDialogOptions());
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    OVGuiUtils::setDocumentsDir(info.absolutePath());
    const QString path =
        QString::fromStdString(CardDiagnosticActions::certificateFileName(info.absoluteFilePath().toStdString()));

    const FileWrite written = OVGuiUtils::writeUserFile(
        path, QByteArray(reinterpret_cast<const char *>(der.data()), static_cast<int>(der.size())));
    if (!OVGuiUtils::toldWriteFailure(written, path))
        showOrvalisMessage(QMessageBox::Information,
                           tr("Certyfikat został poprawnie zapisany do pliku:") + QLatin1Char('\n') + path);
}
