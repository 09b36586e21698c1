#include "src/recert/windows/recertstartup.h"

#include <QApplication>
#include <QFont>
#include <QTextCodec>

#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guilogger.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/recert/connector/recertificationexception.h"
#include "src/recert/windows/recertmainwindow.h"

namespace {

// Kept for the life of the process; the window is its only event loop.
RecertMainWindow *startWindow = nullptr;

constexpr Qt::WindowFlags kBoxFlags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;

}  // namespace

void prepareRecertApplication()
{
    GuiLogger::setFileName(kRecertLogFileName);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QCoreApplication::addLibraryPath(QStringLiteral("."));
    QFont font(QStringLiteral("Sagoe UI"));
    font.setPointSize(8);
    QApplication::setFont(font);
}

int runRecert(const SingleInstanceMutex &instance)
{
    // The stored language from the first box on; the start window applies
    // it again with the service's dictionary.
    RecertMainWindow::installLanguage(
        QString::fromStdString(usableLanguageCode(GuiConfig::readLanguage().toStdString())));
    if (!guiCtx().initEngine())
        return 1;
    const QString title = QCoreApplication::translate("RecertMainWindow", "Orvalis Odnowienie certyfikatu");
    if (instance.alreadyExists()) {
        OrvalisMessageBox box(QMessageBox::Information, title,
                              QCoreApplication::translate("RecertMainWindow",
                                                          "W celu uruchomienia programu należy zamknąć drugą instancję") +
                                  QLatin1Char(' ') + title,
                              QMessageBox::Ok, nullptr, kBoxFlags, QMessageBox::NoButton);
        box.exec();
        return 1;
    }
    try {
        startWindow = new RecertMainWindow(title);
        startWindow->exec();
    } catch (const RecertificationException &e) {
        // No text: the window was closed while the service was asked.
        if (*e.what()) {
            QApplication::setOverrideCursor(Qt::ArrowCursor);
            OrvalisMessageBox box(QMessageBox::Critical, title, QString::fromUtf8(e.what()), QMessageBox::Ok, nullptr,
                                  kBoxFlags, QMessageBox::NoButton);
            box.exec();
        }
    }
    return 0;
}
