/*
 * Builds the activation program's modal message boxes and passes its module-logging switch on to
 * the GUI context. The boxes run through exec(), so the caller continues only after the user has
 * answered.
 */
#include "src/activator/activatorboxes.h"

#include <QCoreApplication>

#include "src/activator/activationmodel.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"

namespace activatorboxes {

QString programTitle() { return QCoreApplication::translate("ActivateCardDialog", ActivationModel::kProgramTitle); }

void show(QMessageBox::Icon icon, const QString &text) { showTitled(icon, programTitle(), text); }

void showTitled(QMessageBox::Icon icon, const QString &title, const QString &text, QWidget *parent) {
    OrvalisMessageBox box(icon, title, text, QMessageBox::Ok, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint,
                          QMessageBox::Ok);
    // Set once more after construction, so that an empty title stays empty whatever the box made
    // of it.
    if (title.isEmpty()) box.setWindowTitle(QString());
    box.exec();
}

bool ask(const QString &title, const QString &text, QWidget *parent) {
    // No is the default button, so pressing Enter at once does not confirm.
    OrvalisMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent,
                          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint, QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void setModuleLogging(bool on) {
    GuiConfig *config = guiCtx().guiConfig.get();
    // Without a configuration in the context the switch has no effect.
    if (!config) return;
    if (on)
        config->enableModuleLogging();
    else
        config->disableModuleLogging();
}

}  // namespace activatorboxes
