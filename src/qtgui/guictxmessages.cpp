#include "src/qtgui/guictxmessages.h"

#include <QCoreApplication>

#include "src/qtgui/orvalismessagebox.h"

namespace {

void showBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    OrvalisMessageBox box(icon, title, text, QMessageBox::Ok, nullptr,
                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::NoButton);
    box.exec();
}

}  // namespace

QString contextText(const char *text)
{
    return QCoreApplication::translate("OrvGuiCtx", text);
}

static QString errorTitle()
{
    return contextText("Błąd!");
}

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
