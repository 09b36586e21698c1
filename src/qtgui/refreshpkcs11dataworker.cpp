/*
 * Collects the tokens of a list of PKCS#11 libraries on a worker thread and sends them on as one
 * model. The function that supplies the list is shared by the workers and has its own mutex, while
 * the device work runs under the lock passed to the constructor. run() reads the list, loads the
 * libraries one after another into the same model, then moves the model to the application's
 * thread before emitting it.
 */
#include "src/qtgui/refreshpkcs11dataworker.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <mutex>

#include "src/qtgui/guitables.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/tokendescription.h"

namespace {

// Guards the function held by librarySource(), which a worker may copy while another thread
// replaces it.
std::mutex sourceMutex;
RefreshPkcs11DataWorker::LibraryListSource &librarySource()
{
    static RefreshPkcs11DataWorker::LibraryListSource source;
    return source;
}

QString libraryList()
{
    // Copied under the mutex but called after its release, so a slow source holds nobody up and
    // one that calls setLibraryListSource() does not deadlock.
    RefreshPkcs11DataWorker::LibraryListSource source;
    {
        std::lock_guard<std::mutex> lock(sourceMutex);
        source = librarySource();
    }
    return source ? source() : guiCtx().externalPkcs11Modules();
}

}  // namespace

RefreshPkcs11DataWorker::RefreshPkcs11DataWorker(bool force, std::shared_ptr<std::atomic<bool>> warningShown,
                                                 QWidget *parentWidget, QMutex *deviceLock)
    : force(force), warningShown(std::move(warningShown)), parentWidget(parentWidget), deviceLock(deviceLock)
{
    registerMetaTypes();
}

RefreshPkcs11DataWorker::~RefreshPkcs11DataWorker() = default;

void RefreshPkcs11DataWorker::registerMetaTypes()
{
    registerTokenMetaTypes();
    qRegisterMetaType<Pkcs11Utils::Pkcs11Ret>("Pkcs11Utils::Pkcs11Ret");
    qRegisterMetaType<QSharedPointer<QStandardItemModel>>("QSharedPointer<QStandardItemModel>");
}

void RefreshPkcs11DataWorker::setLibraryListSource(LibraryListSource source)
{
    std::lock_guard<std::mutex> lock(sourceMutex);
    librarySource() = std::move(source);
}

QString RefreshPkcs11DataWorker::installationHint(const QString &libraryPath)
{
    const QString link = caSoftwareLink();
    if (libraryPath.contains("IDPrimePKCS11", Qt::CaseInsensitive))
        return tr("Proszę zainstalować oprogramowanie SAC ze strony ") + link;
    if (libraryPath.contains("quenzelp11.dll", Qt::CaseInsensitive) ||
        libraryPath.contains("libkalvexp11", Qt::CaseInsensitive))
        return tr("Proszę zainstalować oprogramowanie KALVEX ze strony ") + link;
    return {};
}

void RefreshPkcs11DataWorker::run()
{
    QSharedPointer<QStandardItemModel> model(new QStandardItemModel);
    // "a;;b" gives three entries, and an empty list gives one empty entry, which takes the failure
    // path below.
    const QStringList paths = libraryList().split(';', Qt::KeepEmptyParts);
    Pkcs11Utils::Pkcs11Ret result = 0;
    {
        QMutexLocker lock(deviceLock);
        Pkcs11Utils &utils = Pkcs11Utils::instance();
        utils.unloadDevice();
        for (const QString &path : paths) {
            // An empty entry names no library: it fails like one that does not load.
            const Pkcs11Utils::Pkcs11Ret code = path.isEmpty() ? -1 : utils.loadDevice(path);
            // `result` keeps the code of the last model build; a library that does not load leaves
            // it alone, so it is 0 when none loads.
            if (code == 0) {
                result = utils.buildTokenModel(model, nullptr, true, false);
                continue;
            }
            // exchange() sets the flag and returns its old value in one step, so of several
            // workers sharing it only one sees false.
            if (warningShown && !warningShown->exchange(true)) {
                const QString hint = installationHint(path);
                if (!hint.isEmpty())
                    emit showWarning(QString::fromUtf8(kApplicationTitle), Pkcs11Utils::errorText(code) + " " + hint);
            }
        }
    }
    // Made on this thread; from now on the GUI thread's.
    if (QCoreApplication::instance())
        model->moveToThread(QCoreApplication::instance()->thread());
    emit refreshPkcs11View(force, result, model, parentWidget);
}
