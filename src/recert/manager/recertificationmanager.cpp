// RecertificationManager: the run's state, its end, the wiping of spare
// PINs, the renewal code and session, the version check and the language.

#include "src/recert/manager/recertificationmanager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <exception>

#include "src/base/api/orvapi.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/recert/connector/connectorlog.h"
#include "src/recert/manager/managersupport.h"
#include "src/recert/windows/informationdialog.h"

using namespace recertsupport;




// The title is translated once here, in the language active at construction; setLanguage
// translates it again.
RecertificationManager::RecertificationManager() : m_title(programTitle()) {
    recertlog::info("RecertificationManager inited");
}

RecertificationManager::~RecertificationManager() {
    // QString's own destructor frees its buffer without overwriting it, so the PINs are wiped
    // while the members still exist.
    forgetPin(m_oldCardSparePin);
    forgetPin(m_oldCardPin);
    forgetPin(m_newCardSparePin);
    forgetPin(m_newCardPin);
    releaseSigningContext();
}

void RecertificationManager::releaseSigningContext() {
    // Clearing the pointer makes a repeated call harmless, since a null m_ctx is skipped and the
    // context is not freed twice.
    if (m_ctx) orvDeinit(m_ctx);
    m_ctx = nullptr;
}

// Leaves the version check's result alone: after a reset, checkApplicationVersion on the same
// object answers from the stored value. m_ctx is not released here either; that happens in the
// destructor.
void RecertificationManager::reset() {
    m_oldCardLoggedIn = false;
    m_newCardLoggedIn = false;
    m_newCardPin1LoggedIn = false;
    forgetPin(m_oldCardSparePin);
    forgetPin(m_oldCardPin);
    forgetPin(m_newCardSparePin);
    forgetPin(m_newCardPin);
    m_email.clear();
    m_phoneNumber.clear();
    // Treated like a PIN and overwritten before it is emptied, unlike the plain clear() used for
    // the contact data.
    forgetPin(m_installCode);
    m_sessionId.clear();
    m_oldKeyId.clear();
    m_newKeyId.clear();
    Pkcs11Utils::instance().unloadDevice();
    // The engine context may be absent, in which case there is no user certificate to drop.
    if (guiCtx().coreCtx) orvClearSetUserCrtAndKeys(guiCtx().coreCtx, 1);
}

void RecertificationManager::wipePin(bool oldCard) { overwritePin(oldCard ? m_oldCardSparePin : m_newCardSparePin); }


bool RecertificationManager::checkRecertificationCode(QString recertificationCode, QString pokCode) {
    recertlog::info("RecertificationManager::checkRecertificationCode(). BEGIN");
    recertlog::parameters("RecertificationManager::checkRecertificationCode(). recertificationCode: ");
    if (!pokCode.isEmpty())
        recertlog::parameters("RecertificationManager::checkRecertificationCode(). pokCode: " + pokCode.toStdString());
    // Has to come before init, which takes the result. A throwing init leaves this method before
    // the wait cursor is set, so no cursor needs restoring on that path.
    m_isQualified = !isNonQualifiedCode(recertificationCode);
    m_serviceConnector.init(m_isQualified);
    m_recertificationCode = recertificationCode;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    bool windowClosed = false;
    try {
        // Off the window's thread: the window repaints and can be closed
        // while the service answers or times out.
        const std::string code = recertificationCode.toUtf8().toStdString();
        // The lambda borrows both UTF-8 copies by reference, so they must outlive the call:
        // runOffGuiThread may not return while the lambda is still running.
        const std::string pok = pokCode.toUtf8().toStdString();
        QWidget *window = m_mainWindow;
        const auto result = runOffGuiThread(
            [this, &code, &pok] {
                m_sessionId = m_serviceConnector.openSession(code, pok, m_carrierType, m_validPeriod,
                                                             m_plusRemainingDays, m_exchangeCardProgram,
                                                             m_isRecertForeignCa, m_hideDocumentNumber,
                                                             m_restoreDocumentNumber);
            },
            window, [window] { return window && !window->isVisible(); });
        // Only remembered here; the exception is thrown further down, after the cursor is back and
        // outside the try block, whose handler would otherwise show a box for it.
        windowClosed = result != OffGuiThreadResult::Finished;
    } catch (const RecertificationException &e) {
        // Restored before the box opens, so that the user does not answer it under a wait cursor.
        QApplication::restoreOverrideCursor();
        OrvalisMessageBox box(QMessageBox::Critical, m_title, QString::fromUtf8(e.what()), QMessageBox::Ok,
                              m_mainWindow, Qt::WindowFlags(), QMessageBox::NoButton);
        box.exec();
        recertlog::info("RecertificationManager::checkRecertificationCode(). return false END");
        return false;
    }
    QApplication::restoreOverrideCursor();
    if (windowClosed) {
        // Ends the renewal without a message.
        recertlog::info("RecertificationManager::checkRecertificationCode(). window closed END");
        throw RecertificationException(QString());
    }
    // The connector can return normally and still deliver no session. That case is logged and
    // gives false, with no box from this method.
    if (!m_sessionId.empty()) {
        recertlog::info("RecertificationManager  m_serviceConnector.openSession() return sessionID: ");
        recertlog::info("RecertificationManager::checkRecertificationCode(). return true END");
        return true;
    }
    recertlog::error("RecertificationManager  m_serviceConnector.openSession() return EMPTY sessionID");
    recertlog::info("RecertificationManager::checkRecertificationCode(). return false END");
    return false;
}


// Without a start window the answer is false, so a manager used without one is not mistaken for a
// closed run. A hidden window counts as closed.
bool RecertificationManager::windowClosed() const { return m_mainWindow && !m_mainWindow->isVisible(); }

void RecertificationManager::askService(const std::function<void()> &call) {
    // Checked before anything is sent, so that no further service call starts for a run whose
    // window is already gone.
    if (windowClosed()) throw RecertificationException(QString());
    // QPointer turns null when the widget is destroyed. The flag, taken beforehand, tells
    // "destroyed during the call" (ends the run) from "there never was a window" (goes on).
    const bool hasWindow = m_mainWindow != nullptr;
    QPointer<QWidget> window(m_mainWindow);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    OffGuiThreadResult result = OffGuiThreadResult::Finished;
    try {
        result = runOffGuiThread(call, window,
                                 [hasWindow, window] { return hasWindow && (!window || !window->isVisible()); });
    } catch (...) {
        // Override cursors form a stack, so each way out must pop exactly the one pushed above.
        // The exception then goes on unchanged to the caller.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // Tested after the call has ended. The empty text marks an ending that has nothing to show, as
    // in checkRecertificationCode.
    if (result != OffGuiThreadResult::Finished) {
        recertlog::info("RecertificationManager: the window was closed during a service call, the run ends");
        throw RecertificationException(QString());
    }
}


bool RecertificationManager::checkApplicationVersion() {
    // Later calls ask nothing of the server and return the first result, whether it was true or
    // false.
    if (m_versionChecked) return m_versionAccepted;
    // The check does not depend on a renewal code; checkRecertificationCode initialises the
    // connector again with the kind its code calls for.
    m_serviceConnector.init(true);
    std::string minimum;
    m_serviceConnector.getRecertificationParameters(minimum, m_maxAdditionalPeriod, m_foreignCaMaxAdditionalPeriod);
    // Set only after the parameters have arrived: if the service call throws, the flag stays false
    // and the next call asks again.
    m_versionChecked = true;
    m_versionAccepted = versionAccepted(minimum);
    return m_versionAccepted;
}


// Follows m_language, which starts as "pl" and so gives 0 until setLanguage changes it.
int RecertificationManager::languageVersionKey() const { return languageNumber(m_language); }

void RecertificationManager::setLanguage(const QString &code) {
    // Language and title change before the download and are not rolled back when it fails; the
    // failure is reported and the run can go on. The title is set first because the message
    // dialogs below use it.
    m_language = code;
    m_title = programTitle();
    try {
        m_serviceConnector.downloadDictionary(languageNumber(code), m_mainWindow);
    } catch (const RecertificationException &e) {
        // Closed meanwhile: nobody is left to tell.
        if (windowClosed()) return;
        // This exception carries a text meant for the user, which is shown as it came.
        InformationDialog dialog(m_title, QString::fromUtf8(e.what()), NoButton, Warning, m_mainWindow, true);
        dialog.exec();
    } catch (...) {
        // Any other exception has no text fit for the user, so it is logged and replaced by a
        // general message. Nothing thrown by the download leaves this method.
        recertlog::error("RecertificationManager::setLanguage(). downloadDictionary exception");
        if (windowClosed()) return;
        InformationDialog dialog(m_title,
                                 QCoreApplication::translate("RecertificationManager", "Wystąpił nieoczekiwany błąd"),
                                 NoButton, Warning, m_mainWindow, true);
        dialog.exec();
    }
}
