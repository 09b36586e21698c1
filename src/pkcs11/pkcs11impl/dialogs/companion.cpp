// The dialogs' companion library: the table the front loads, the
// application object of hosts without Qt, and the GUI-thread hand-over in
// Qt hosts.

#include <dlfcn.h>

#include <QApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdlib>
#include <functional>

#include "src/pkcs11/pkcs11impl/dialogs/companionabi.h"
#include "src/pkcs11/pkcs11impl/dialogs/optionsdialog.h"
#include "src/pkcs11/pkcs11impl/dialogs/pindialog.h"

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

bool CanShow(std::string *why)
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

// Runs `work` on the GUI thread of a Qt host, or makes the application on
// this thread when the host has none; false when no dialog can be shown.
bool OnGuiThread(const std::function<void()> &work)
{
    if (!CanShow(nullptr))
        return false;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "quenzelp11";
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

long RunOptions(P11DialogHost *host, void *owner)
{
    if (!host)
        return -1;
    long result = -1;
    OnGuiThread([&] {
        OptionsDialog dialog(*host, static_cast<QWidget *>(owner));
        result = dialog.exec();
    });
    return result;
}

CK_RV PinPrompt(const P11PinRequest *request, CK_BYTE *buffer, CK_ULONG *length)
{
    CK_RV rv = CKR_FUNCTION_CANCELED;
    OnGuiThread([&] {
        P11PinDialog dialog(*request, *length);
        if (dialog.exec() == QDialog::Accepted) {
            dialog.TakePin(buffer, length);
            rv = kPinPromptEntered;
        }
    });
    return rv;
}

const P11DialogsTable kTable = {kP11DialogsAbiVersion, CanShow, RunOptions, PinPrompt};

}  // namespace

extern "C" __attribute__((visibility("default"))) const P11DialogsTable *QuenzelP11DialogsTable()
{
    return &kTable;
}
