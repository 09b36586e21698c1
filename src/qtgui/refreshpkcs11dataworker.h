#pragma once

// One rebuild of the token model of the profile's PKCS#11 libraries on a
// thread of its own: under the device lock the loaded module is dropped,
// each library is loaded in turn and its slots, tokens (remote ones too) and
// certificates are added to a new model, which is handed over by the queued
// `refreshPkcs11View`. The first library of a window that does not load
// spends the window's one warning (shown for the IDPrime and the card line's
// libraries only). Start it and forget it: finished() deletes it.

#include <QMutex>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

#include "src/qtgui/pkcs11utils.h"

Q_DECLARE_METATYPE(QSharedPointer<QStandardItemModel>)

class RefreshPkcs11DataWorker : public QThread {
    Q_OBJECT
public:
    // `warningShown` is shared by the workers of one window and may outlive
    // it; `deviceLock` is held from the unload to the last model build.
    RefreshPkcs11DataWorker(bool force, std::shared_ptr<std::atomic<bool>> warningShown, QWidget *parentWidget,
                            QMutex *deviceLock);
    ~RefreshPkcs11DataWorker() override;

    // Registers the argument types of the queued result signal.
    static void registerMetaTypes();

    // The hint after the error text for a library that does not load; empty
    // for a library that gets no warning.
    static QString installationHint(const QString &libraryPath);

    // The source of the ";"-separated library list, read on the worker's
    // thread; by default the signing profile's list.
    using LibraryListSource = std::function<QString()>;
    static void setLibraryListSource(LibraryListSource source);

signals:
    void refreshPkcs11View(bool force, Pkcs11Utils::Pkcs11Ret ret, QSharedPointer<QStandardItemModel> pPkcs11DataModel,
                           QWidget *parentWidget);
    void showWarning(QString title, QString text);

protected:
    void run() override;

private:
    bool force;
    std::shared_ptr<std::atomic<bool>> warningShown;
    QWidget *parentWidget;
    QMutex *deviceLock;
};
