#include "src/activator/activatorstartup.h"

#include <QApplication>
#include <QFont>
#include <QTextCodec>

#include <cstdio>

#include "src/activator/activatecarddialog.h"
#include "src/activator/activatorboxes.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"

bool loadActivatorContext() {
    OrvGuiCtx &context = guiCtx();
    context.profileName.clear();
    context.profileStorage = OVGuiUtils::readCommonProfilesFlag(kActivatorProgramKey);
    context.guiConfig->migrateOldSettings(GuiConfig::UserRegistry, QString(), false);
    context.guiConfig->readSettings();
    return context.readProfile(false) && context.initCore();
}

int runActivator(int argc, char **argv, const SingleInstanceMutex &instance) {
    QCoreApplication::addLibraryPath(QStringLiteral("."));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    QFont font(QStringLiteral("Sagoe UI"));
    font.setPointSize(8);
    QApplication::setFont(font);
    QApplication application(argc, argv);

    if (!loadActivatorContext()) return 1;
    if (instance.alreadyExists()) {
        activatorboxes::show(QMessageBox::Information,
                             QObject::tr("W celu uruchomienia programu należy zamknąć drugą instancję") +
                                 QLatin1Char(' ') + activatorboxes::programTitle());
        return 1;
    }
    ActivateCardDialog window;
    window.setWindowModality(Qt::NonModal);
    if (argc == 2) window.codeFilePath = QString::fromLatin1(argv[1]);
    if (argc > 2) {
        std::fputs("Usage: orvalis_activator [activation code file path]\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    const int result = window.exec() == QDialog::Accepted ? 1 : 0;
    guiCtx().deinit(false);
    return result;
}
