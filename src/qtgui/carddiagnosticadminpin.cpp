// The card diagnostics window's administrator-PIN download: the service
// steps run on adminPinThread (GetAdminPinWorker), the authentication and
// every message box, cursor and timer change on the GUI thread.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include "src/qtgui/carddiagnosticmainwindow.h"
#include "src/qtgui/carddiagnostictoolbar.h"
#include "src/qtgui/cardservicemanager.h"
#include "src/qtgui/getadminpinworker.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"

namespace {

QString title() { return OVGuiUtils::boxTitle(); }

// The cursor becomes the arrow (the authentication left the wait cursor).
void arrowCursor() {
    if (QApplication::overrideCursor()) QApplication::changeOverrideCursor(Qt::ArrowCursor);
}

}  // namespace

GetAdminPinWorker *CardDiagnosticMainWindow::adminPinTask() const {
    return static_cast<GetAdminPinWorker *>(adminPinWorker.get());
}

void CardDiagnosticMainWindow::setUpAdminPinWorker() {
    adminPinWorker = std::make_unique<GetAdminPinWorker>();
    GetAdminPinWorker *worker = adminPinTask();
    worker->moveToThread(&adminPinThread);
    connect(worker, &GetAdminPinWorker::allWorkFinished, timer, qOverload<>(&QTimer::start));
    connect(this, &CardDiagnosticMainWindow::getAdminPinStep1, worker, &GetAdminPinWorker::adminPinOperationStep1);
    connect(this, &CardDiagnosticMainWindow::getAdminPinStep2, worker, &GetAdminPinWorker::adminPinOperationStep2);
    connect(worker, &GetAdminPinWorker::hideWait, this, &CardDiagnosticMainWindow::hideWaitDialog);
    connect(worker, &GetAdminPinWorker::authAndGetPin, this, &CardDiagnosticMainWindow::getAdminPin);
    connect(worker, &GetAdminPinWorker::showError, this, &CardDiagnosticMainWindow::showErrorMessage);
    connect(worker, &GetAdminPinWorker::showAdminPin, this, &CardDiagnosticMainWindow::showAdminPinInfo);
    connect(ui.toolBar, &CardDiagnosticToolBar::downloadPinForCurrentToken, this,
            &CardDiagnosticMainWindow::downloadPinForThales);
}

void CardDiagnosticMainWindow::downloadPinForThales() {
    timer->stop();
    showWaitDialog();
    // The TLS context is prepared here: its failures are message boxes,
    // which the worker's thread may not show.
    guiCtx().initOrvTls();
    adminPinThread.start(QThread::InheritPriority);
    emit getAdminPinStep1(currentToken.data());
}

void CardDiagnosticMainWindow::getAdminPin(QString idPrimeLib, QString tokenName, QString serialNumber) {
    try {
        std::unique_ptr<CardServiceManager> service(new CardServiceManager());
        if (service->authentication(idPrimeLib, tokenName)) {
            showWaitDialog();
            emit getAdminPinStep2(serialNumber);
            return;
        }
        arrowCursor();
        QMessageBox::warning(nullptr, title(), tr("Autoryzacja zakończona niepowodzeniem."), QMessageBox::Ok);
    } catch (const std::runtime_error &e) {
        arrowCursor();
        QMessageBox::critical(nullptr, title(), QString::fromUtf8(e.what()), QMessageBox::Ok);
    }
    timer->start();
}

void CardDiagnosticMainWindow::showAdminPinInfo(QString adminPin) {
    if (adminPin.isEmpty()) return;
    arrowCursor();
    OrvalisMessageBox box;
    box.setWindowTitle(title());
    box.setText(tr("Twój PIN administratora to:") + "\n" + adminPin);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void CardDiagnosticMainWindow::showErrorMessage(QString error) {
    arrowCursor();
    QMessageBox::critical(nullptr, title(), error, QMessageBox::Ok);
    timer->start();
}
