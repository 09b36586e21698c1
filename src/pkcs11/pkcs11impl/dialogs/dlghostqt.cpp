#include "src/pkcs11/pkcs11impl/dialogs/dlghostqt.h"

#include <dlfcn.h>

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdlib>
#include <cstring>

namespace {

bool EnvSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value;
}

// Whether an X server answers on $DISPLAY (Qt's xcb platform ends the
// process when it does not).
bool XServerAnswers()
{
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    void *xcb = dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb)
        return false;
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool answers = false;
    if (connect && hasError && disconnect) {
        void *connection = connect(nullptr, nullptr);
        answers = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);
    }
    return answers;
}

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
    const bool explicitPlatform = EnvSet("QT_QPA_PLATFORM");
    if (explicitPlatform || EnvSet("WAYLAND_DISPLAY") || (EnvSet("DISPLAY") && XServerAnswers()))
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
