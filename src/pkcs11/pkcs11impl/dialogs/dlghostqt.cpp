#include "src/pkcs11/pkcs11impl/dialogs/dlghostqt.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <cstring>

#include "platform/display/display.h"

namespace {

// Set when this library made the application: nothing runs its event loop
// between dialogs, so work cannot be handed to its thread.
bool g_ownApplication = false;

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
    if (!DialogsCanShow(nullptr))
        return false;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[64];
        std::strncpy(name, appName ? appName : "dialogs", sizeof name - 1);
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);  // kept for the process's life
        g_ownApplication = true;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (QThread::currentThread() == app->thread())
        work();
    else
        QMetaObject::invokeMethod(app, work, Qt::BlockingQueuedConnection);
    return true;
}
