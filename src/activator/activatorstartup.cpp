/*
 * Brings the activation program from its settings to its window and turns the outcome into an exit
 * code. The settings, the signing profile and the engine go into the shared `guiCtx()` first,
 * because both the second-instance box and the window depend on that context. A failed load
 * therefore ends the run before the instance check.
 */
#include "src/activator/activatorstartup.h"

#include <QApplication>
#include <QFont>
#include <QTextCodec>
#include <QTranslator>

#include <cstdio>

#include "src/activator/activatecarddialog.h"
#include "src/activator/activatorboxes.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/profileattr.h"

namespace {

// The name of the first signing profile of the store; empty without one.
QString firstProfileName(int storage) {
    int count = 0;
    ProfileIterator *iterator = nullptr;
    releaseEngineObject iteratorGuard(iterator);
    if (orvGetProfileIterator(storage, OrvGuiCtx::kProfileRegistryKey, &count, &iterator) > 10 || !iterator ||
        count == 0)
        return QString();
    OrvProfile *found = nullptr;
    releaseEngineObject foundGuard(found);
    QString name;
    if (orvGetNextProfile(iterator, &found) != 0 || !found || readProfileText(found, ORVPROFILE_ATTR_NAME, name) != 0)
        return QString();
    return name;
}

}  // namespace

bool loadActivatorContext() {
    OrvGuiCtx &context = guiCtx();
    context.profileStorage = OVGuiUtils::readCommonProfilesFlag(kActivatorProgramKey);
    // The migration comes before the read, so that settings it carries over are there to be read.
    context.guiConfig->migrateOldSettings(GuiConfig::UserRegistry, QString(), false);
    context.guiConfig->readSettings();
    // Built without a profile name: the signing profile is the store's.
    context.profileName = firstProfileName(context.profileStorage);
    // The engine is started only after the profile was read; a failed read skips initCore.
    return context.readProfile(false) && context.initCore();
}

void prepareActivatorApplication() {
    QCoreApplication::addLibraryPath(QStringLiteral("."));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QFont font(QStringLiteral("Sagoe UI"));
    font.setPointSize(8);
    QApplication::setFont(font);
}

int runActivator(const QStringList &arguments, const SingleInstanceMutex &instance) {
    if (!loadActivatorContext()) return 1;
    if (instance.alreadyExists()) {
        // In the stored language, as the window would show it; the catalogues go with the box.
        QTranslator program, toolkit;
        OVGuiUtils::installCatalogues(
            program, toolkit, QString::fromStdString(usableLanguageCode(guiCtx().language().toStdString())));
        // The text is translated here, after the catalogues are installed; translated any earlier
        // it would come out in the source language.
        activatorboxes::show(QMessageBox::Information,
                             QCoreApplication::translate("ActivateCardDialog",
                                                         "W celu uruchomienia programu należy zamknąć drugą instancję") +
                                 QLatin1Char(' ') + activatorboxes::programTitle());
        return 1;
    }
    ActivateCardDialog window;
    // The path is handed over before exec(), so the window has it from the start. With two or more
    // arguments the window is never shown and only the usage line is printed.
    if (arguments.size() == 1) window.codeFilePath = arguments.first();
    if (arguments.size() > 1) {
        std::fputs("Usage: orvalis_activator [activation code file path]\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    return window.exec() == QDialog::Accepted ? 1 : 0;
}
