/*
 * Puts up the GUI context's message boxes through OrvalisMessageBox. The three public calls differ
 * in icon and title and meet in `showBox`, which runs the box itself or hands it to the GUI
 * thread.
 */
#include "src/qtgui/guictxmessages.h"

#include <QCoreApplication>
#include <QThread>

#include "src/qtgui/orvalismessagebox.h"

namespace {

void showBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    // From a worker thread (a refresh reading the profile) the box is shown
    // by the GUI thread, later.
    QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() != application->thread()) {
        // Title and text are captured by value, since the caller's strings may be gone when the
        // queued call runs.
        QMetaObject::invokeMethod(application, [icon, title, text] { showBox(icon, title, text); },
                                  Qt::QueuedConnection);
        // A worker goes on at once, without waiting for Ok.
        return;
    }
    OrvalisMessageBox box(icon, title, text, QMessageBox::Ok, nullptr,
                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::NoButton);
    box.exec();
}

}  // namespace

QString contextText(const char *text)
{
    return QCoreApplication::translate("OrvGuiCtx", text);
}

static QString errorTitle() { return QCoreApplication::translate("OrvGuiCtx", "Błąd!"); }

void showErrorBox(const QString &text)
{
    showBox(QMessageBox::Critical, errorTitle(), text);
}

void showErrorInformation(const QString &text)
{
    showBox(QMessageBox::Information, errorTitle(), text);
}

void showPlainBox(const QString &text)
{
    showBox(QMessageBox::NoIcon, QString(), text);
}
