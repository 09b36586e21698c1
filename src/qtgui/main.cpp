// orvalis_signer: the signing program.

#include <QApplication>
#include <QFont>

#include <climits>
#include <string>
#include <unistd.h>

#include "libutils/src/file.h"
#include "platform/display/display.h"
#include "platform/display/programhelp.h"
#include "platform/registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/config/apilogger.h"
#include "src/qtgui/commandline.h"
#include "src/qtgui/guiaction.h"
#include "src/qtgui/offguithread.h"
#include "src/qtgui/orvalissignaturegui.h"
#include "src/qtgui/randombytes.h"
#include "src/xml/libxmlsignature/tslxmlverifier.h"

namespace {

// The mutex marks a running instance from before main on.
SingleInstanceMutex &instanceMark = signerInstanceMutex();

// Keeps the SafeNet client from suppressing its PIN prompts for this user.
void setSafeNetIgnoreSilentMode()
{
    using namespace orvalis::platform;
    RegistryKey key;
    if (RegistryKey::create(RegistryHive::CurrentUser, "Software\\SAFENET\\AUTHENTICATION\\SAC\\GENERAL", key) == 0)
        key.setValue("IgnoreSilentMode", registryDword(1));
}

// The program's own folder, where its Qt plug-ins may lie.
QString programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    const std::string program(path, static_cast<std::size_t>(length));
    return QString::fromLocal8Bit(program.substr(0, program.rfind('/')).c_str());
}

}  // namespace

int main(int argc, char **argv)
{
    if (orvalis::platform::answerHelp(argc, argv, commandLineHelp("orvalis_signer")))
        return 0;
    if (!orvalis::platform::checkDisplay("orvalis_signer", argc, argv))
        return orvalis::platform::kNoDisplayStatus;
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    setSafeNetIgnoreSilentMode();
    setUtf8FileNames(true);
    const QString folder = programFolder();
    if (!folder.isEmpty())
        QCoreApplication::addLibraryPath(folder);
    ApiLogger::instance("ORVALIS SIGNATURE");
    installXmlListVerifier();
    const std::vector<std::uint8_t> seed = randomBytes(32);
    orvInitTSLManager(seed.data(), static_cast<int>(seed.size()), nullptr);
    QFont font(QStringLiteral("Sagoe UI"));
    font.setPointSize(8);
    QApplication::setFont(font);

    OrvalisSignatureGui application(argc, argv);
    // The run ends with its last window: a service call or task left behind
    // by a cancel or a close holds neither the process nor the instance mark.
    endProcessOnAbandonedCall(0);
    if (!application.run())
        return 0;
    return application.exec();
}
