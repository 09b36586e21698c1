#include "src/pkcs11/pkcs11impl/dialogs/dlghostqt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>

#include <cstring>
#include <optional>
#include <string>

#include "platform/display/display.h"
#include "platform/display/sigpipeblock.h"

namespace {

// Set when this library made the application: nothing runs its event loop
// between dialogs, so work cannot be handed to its thread.
bool g_ownApplication = false;

// The platform that starts without a server, last in the application's list.
constexpr const char kFallbackPlatform[] = "offscreen";

// Makes the application on the platform the display check found. A server
// that answered the check may still refuse Qt's own connection (one at its
// client limit or going down, a failing forwarding), and Qt ends the process
// when its last platform fails: the platform list goes on to one that always
// starts, and an application that lands there is taken down again, as there
// is no window to show.
bool MakeApplication(const char *appName)
{
    const std::string platform = orvalis::platform::startingPlatform();
    if (platform.empty())
        return false;
    const bool guarded = !orvalis::platform::platformNeedsNoServer(platform);
    const std::string platforms = guarded ? platform + ";" + kFallbackPlatform : platform;
    // Qt keeps argc and argv for the application's life and takes its own
    // options out of them.
    static int argc;
    static char name[64];
    static char option[] = "-platform";
    static char list[512];
    static char *argv[4];
    if (platforms.size() >= sizeof list)
        return false;
    std::strncpy(name, appName ? appName : "dialogs", sizeof name - 1);
    std::memcpy(list, platforms.c_str(), platforms.size() + 1);
    argc = 3;
    argv[0] = name;
    argv[1] = option;
    argv[2] = list;
    argv[3] = nullptr;
    auto *app = new QApplication(argc, argv);  // kept for the process's life
    if (guarded && QGuiApplication::platformName() == QLatin1String(kFallbackPlatform)) {
        delete app;
        return false;
    }
    g_ownApplication = true;
    return true;
}

}  // namespace

bool DialogsCanShow(std::string *why)
{
    if (QCoreApplication::instance()) {
        if (g_ownApplication && QThread::currentThread() != QCoreApplication::instance()->thread()) {
            if (why)
                *why = "the dialogs run on the thread that showed the first one";
            return false;
        }
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            return true;
        if (why)
            *why = "the host's Qt application has no widgets";
        return false;
    }
    // Qt ends the process when the platform it picks cannot start.
    if (orvalis::platform::displayAvailable())
        return true;
    if (why)
        *why = "no display for the dialogs";
    return false;
}

bool DialogsOnGuiThread(const std::function<void()> &work, const char *appName)
{
    if (!QCoreApplication::instance()) {
        // Qt's threads, started now, keep the blocked SIGPIPE.
        const orvalis::platform::SigpipeBlock quiet;
        if (!MakeApplication(appName))
            return false;
    } else if (!DialogsCanShow(nullptr)) {
        return false;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread()) {
        // This thread writes to the display's socket while the dialog runs.
        std::optional<orvalis::platform::SigpipeBlock> quiet;
        if (g_ownApplication)
            quiet.emplace();
        work();
    } else {
        QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
    }
    return true;
}
