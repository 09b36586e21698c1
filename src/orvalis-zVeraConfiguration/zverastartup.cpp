/*
 * Prepares Qt and runs the configuration program from loading the settings to the closing of its
 * window. prepareZVeraApplication comes before the application object, runZVeraConfiguration
 * inside it. The run loads the context, starts the core, gives way to an instance already running
 * and picks the PKCS#11 module. It then stays in a local event loop until the window's close ends
 * it.
 */
#include "src/orvalis-zVeraConfiguration/zverastartup.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QTextCodec>
#include <QTranslator>

#include "src/orvalis-zVeraConfiguration/cloudconfigurationdialog.h"
#include "src/orvalis-zVeraConfiguration/services/cloudmessages.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/languages.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/singleinstancemutex.h"

namespace {

constexpr const char *kWindowsModuleName = "quenzelp11.dll";
constexpr const char *kLinuxModuleName = "quenzelp11-x64.so";

QString messageText(int number) { return QString::fromStdString(cloudMessageText(static_cast<std::uint8_t>(number))); }

}  // namespace

// Only the file name's 14 characters are cut, so the folder stays: /opt/q/QUENZELP11.DLL becomes
// /opt/q/quenzelp11-x64.so.
QString linuxModulePath(const QString &path) {
    const QString name = QLatin1String(kWindowsModuleName);
    if (!path.endsWith(name, Qt::CaseInsensitive)) return path;
    return path.left(path.size() - name.size()) + QLatin1String(kLinuxModuleName);
}

// The first part that findKalvexModule accepts wins. The default takes the same way out, so a list
// without a match gives quenzelp11-x64.so with no folder.
QString chooseKalvexModule(const QString &libraryList) {
    QString chosen = QLatin1String(kWindowsModuleName);
    for (const QString &part : libraryList.split(QLatin1Char(';'))) {
        if (Pkcs11Utils::findKalvexModule(part)) {
            chosen = part;
            break;
        }
    }
    return linuxModulePath(chosen);
}

void prepareZVeraApplication() {
    QCoreApplication::addLibraryPath(QStringLiteral("."));
    // From here on toLocal8Bit, which the install page uses for the key identifier, yields UTF-8.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    // Qt reads this attribute while the application object is built; set later, it has no effect.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    // The family name is the program's own, as it always was.
    QFont font(QStringLiteral("Sagoe UI"), 8);
    QApplication::setFont(font);
}

int runZVeraConfiguration(const SingleInstanceMutex &instance) {
    OrvGuiCtx &context = guiCtx();
    if (!context.load()) return 0;
    context.readProfile(false);
    if (!context.initCore()) return 1;
    // Tested after the profile is read, because the box needs the stored language.
    if (instance.alreadyExists()) {
        // In the stored language, as the window would show it; the catalogues go with the box.
        QTranslator program, toolkit;
        OVGuiUtils::installCatalogues(program, toolkit,
                                      QString::fromStdString(usableLanguageCode(context.language().toStdString())));
        OrvalisMessageBox box(QMessageBox::Information, messageText(8), messageText(24) + messageText(8),
                              QMessageBox::Ok, nullptr, Qt::Dialog, QMessageBox::NoButton);
        box.exec();
        return 1;
    }
    GuiConfig &settings = *context.guiConfig;
    const QString module = chooseKalvexModule(settings.PKCS11Library);
    CloudConfigurationDialog window(nullptr, settings.GuiZVeraConfigurationPath.toStdString(),
                                    settings.GuiZVeraCaCertPath.toStdString(),
                                    settings.GuiZVeraSubCaCertPath.toStdString(), module.toStdString(),
                                    settings.language.toStdString());
    window.show();
    QEventLoop loop;
    // The path is kept as the window closes, also when a service call left
    // behind by the close ends the process at once.
    QObject::connect(&window, &CloudConfigurationDialog::close, &loop, [&] {
        // An empty stored path is filled in even when the user changed nothing; otherwise only a
        // changed path is written. The captured references stay valid because loop.exec returns
        // before `window` and `loop` go out of scope.
        if (settings.GuiZVeraConfigurationPath.isEmpty() || window.pathChanged)
            settings.writeZVeraConfigurationPath(QString::fromStdString(window.configurationPath));
        loop.quit();
    });
    loop.exec();
    return 0;
}
