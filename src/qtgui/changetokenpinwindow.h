#pragma once

// The window in which the user picks a token from the readers, tokens and
// certificates of the profile's PKCS#11 libraries and changes its PIN. The
// tree is rebuilt by a refresh worker at opening, every 50 seconds and on
// request; the PIN change takes the window's device lock, so it never
// touches the module while a worker does.

#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QMutex>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <memory>

#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/tokendescription.h"

class CertificateTreeWidget;
class ChangePinDialog;
class ChangePinToolBar;
class PleaseWaitDialog;
class QLabel;
class QStackedWidget;
class QStandardItemModel;
class QTimer;
class RefreshPkcs11DataWorker;
class SignedCertificate;
class TokenTreeView;

class ChangeTokenPinWindow : public QMainWindow {
    Q_OBJECT
public:
    // Throws std::runtime_error "PKCS#11 error" (after a message) when the
    // profile's first library does not load.
    explicit ChangeTokenPinWindow(QWidget *parent);
    ~ChangeTokenPinWindow() override;

    // The IDPrime partner of a token: the digital-signature PIN token of a
    // card PIN token and back (label and reader suffixes added or removed).
    static TokenDescription idPrimePartner(const TokenDescription &token);

signals:
    void showWait();
    void hideWait();

public slots:
    void showCertificateInfo(QSharedPointer<SignedCertificate> certPtr, QModelIndex modelIndex);
    void showTokenInfo(QSharedPointer<CK_TOKEN_INFO> tokenPtr, QModelIndex modelIndex);
    void showSlotInfo(QSharedPointer<CK_SLOT_INFO> slotPtr);
    void forceRefreshView();
    void refreshView();
    void changeTokenPin();
    void showWaitDialog();
    void hideWaitDialog();
    void on_refreshPkcs11View(bool forced, Pkcs11Utils::Pkcs11Ret ret, QSharedPointer<QStandardItemModel> model,
                              QWidget *parentWidget);
    void on_showWarning(QString title, QString text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Form {
        QWidget *centralwidget = nullptr;
        QLabel *label_7 = nullptr;
        QStackedWidget *stackedWidget = nullptr;
        TokenTreeView *treeView = nullptr;
        QStackedWidget *stackedWidget_2 = nullptr;
        CertificateTreeWidget *treeWidget = nullptr;
        QLabel *certificateRegisteredIconLabel = nullptr;
        QLabel *certificateRegisteredTextLabel = nullptr;
        QLabel *tokenName = nullptr;
        QLabel *serialNumber = nullptr;
        QLabel *manufacturerName = nullptr;
        QLabel *cardModel = nullptr;
        QLabel *pinMinLength = nullptr;
        QLabel *pinMaxLength = nullptr;
        QLabel *privateMemoryTotal = nullptr;
        QLabel *privateMemoryFree = nullptr;
        QLabel *publicMemoryTotal = nullptr;
        QLabel *publicMemoryFree = nullptr;
        QLabel *slotDescription = nullptr;
        QLabel *manufacturerID = nullptr;
        ChangePinToolBar *toolBar = nullptr;
    };
    enum Page { CertificatePage = 0, TokenPage = 1, ReaderPage = 2 };

    void setupUi();
    void startWorker(bool force);
    // Takes the device lock, keeping the window's events going behind the
    // wait dialog while a refresh worker still holds it.
    void lockDevice();
    void changePinOnLibrary(const QString &path, const TokenDescription &token);
    void idPrimeFollowUp(ChangePinDialog &dialog, const TokenDescription &changed);
    void showRegistration(SignedCertificate *certificate);
    // The fixed texts, then the shown token or certificate, in the current language.
    void retranslateForm();

    Form ui;
    // The element shown on the details pane, shown again on a language change.
    QSharedPointer<CK_TOKEN_INFO> shownToken;
    QSharedPointer<SignedCertificate> shownCertificate;
    // The status line's message: its context and untranslated source.
    const char *statusContext = nullptr;
    const char *statusSource = nullptr;
    QSharedPointer<QStandardItemModel> model_;
    RefreshPkcs11DataWorker *latestWorker = nullptr;
    // Every worker not yet finished: the destructor waits for them, since
    // they use the device lock and the warning flag.
    QList<QPointer<RefreshPkcs11DataWorker>> runningWorkers;
    QTimer *refreshTimer = nullptr;
    QMutex *viewLock = nullptr;
    QMutex *deviceLock = nullptr;
    PleaseWaitDialog *waitDialog = nullptr;
    // Shared with the workers, which may outlive the window.
    std::shared_ptr<std::atomic<bool>> warningShown = std::make_shared<std::atomic<bool>>(false);
    bool viewLockHeld = false;
};
