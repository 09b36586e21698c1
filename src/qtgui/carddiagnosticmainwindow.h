#pragma once

// The card diagnostics window: the slots, tokens and certificates of the
// profile's PKCS#11 libraries (rebuilt on a worker every 50 seconds and on
// request) with the details of one element, and the PC/SC readers with their
// cards. Opened by the application object with its device lock; shown by the
// opener and not deleted when it closes.

#include <QMainWindow>
#include <QModelIndex>
#include <QMutex>
#include <QPointer>
#include <QSharedPointer>
#include <QStandardItemModel>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

#include "pkcs11.h"
#include "src/config/universalconfmgr.h"
#include "src/qtgui/refreshpkcs11dataworker.h"
#include "src/qtgui/pkcs11utils.h"

class CardDiagnosticToolBar;
class CertificateTreeWidget;
class GetAdminPinWorker;
class PleaseWaitDialog;
class QAction;
class QActionGroup;
class QFrame;
class QGridLayout;
class QFormLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTimer;
class RefreshPkcs11DataWorker;
class SignedCertificate;
class TokenTreeView;

// The widgets of the window, by the object names they carry.
struct Ui_CardDiagnosticMainWindow {
    QWidget *centralwidget = nullptr;
    QMenuBar *menuBar = nullptr;
    QMenu *menuWidok = nullptr;
    QAction *actionPKCS_11 = nullptr;
    QAction *actionPCSC = nullptr;
    CardDiagnosticToolBar *toolBar = nullptr;
    QStatusBar *statusbar = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *pkcs11ViewPage = nullptr;
    QSplitter *splitter2 = nullptr;
    QSplitter *splitter = nullptr;
    QStackedWidget *stackedWidget_3 = nullptr;
    QWidget *page = nullptr;
    QWidget *page_2 = nullptr;
    TokenTreeView *treeView = nullptr;
    QLabel *cardIconLabel = nullptr;
    QLabel *selectedCardLabel = nullptr;
    QGridLayout *cardSummaryLayout = nullptr;
    QLabel *cardModelLabel_2 = nullptr;
    QLabel *cardModelValueLabel = nullptr;
    QLabel *serialNumberLabel_2 = nullptr;
    QLabel *serialNumberValueLabel = nullptr;
    QStackedWidget *stackedWidget_2 = nullptr;
    // certificate page
    QWidget *certificatePage = nullptr;
    QWidget *widget = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_6 = nullptr;
    QFrame *line = nullptr;
    QFrame *line_2 = nullptr;
    CertificateTreeWidget *treeWidget = nullptr;
    QWidget *widget_4 = nullptr;
    QLabel *certificateRegisteredIconLabel = nullptr;
    QLabel *certificateRegisteredTextLabel = nullptr;
    // token page
    QWidget *tokenPage = nullptr;
    QWidget *widget_2 = nullptr;
    QLabel *label_4 = nullptr;
    QFrame *line_3 = nullptr;
    QWidget *formWidget = nullptr;
    QFormLayout *formLayout = nullptr;
    QLabel *tokenNameLabel = nullptr;
    QLabel *tokenName = nullptr;
    QLabel *serialNumberLabel = nullptr;
    QLabel *serialNumber = nullptr;
    QLabel *manufacturerNameLabel = nullptr;
    QLabel *manufacturerName = nullptr;
    QLabel *cardModelLabel = nullptr;
    QLabel *cardModel = nullptr;
    QLabel *pinMinLengthLabel = nullptr;
    QLabel *pinMinLength = nullptr;
    QLabel *pinMaxLengthLabel = nullptr;
    QLabel *pinMaxLength = nullptr;
    QLabel *privateMemoryTotalLabel = nullptr;
    QLabel *privateMemoryTotal = nullptr;
    QLabel *privateMemoryFreeLabel = nullptr;
    QLabel *privateMemoryFree = nullptr;
    QLabel *publicMemoryTotalLabel = nullptr;
    QLabel *publicMemoryTotal = nullptr;
    QLabel *publicMemoryFreeLabel = nullptr;
    QLabel *publicMemoryFree = nullptr;
    // reader page
    QWidget *readerPage = nullptr;
    QWidget *readerWidget = nullptr;
    QLabel *readerGraphicLabel = nullptr;
    QLabel *readerLabel = nullptr;
    QFrame *line_4 = nullptr;
    QWidget *formWidget_2 = nullptr;
    QFormLayout *formLayout_2 = nullptr;
    QLabel *slotDescriptionLabel = nullptr;
    QLabel *slotDescription = nullptr;
    QLabel *manufacturerIDLabel = nullptr;
    QLabel *manufacturerID = nullptr;
    // PC/SC page
    QWidget *pcscViewPage = nullptr;
    TokenTreeView *treeView_2 = nullptr;
};

class CardDiagnosticMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Kinds of the element in the details pane.
    enum SelectedKind { SelectedNone = 0, SelectedSlot = 1, SelectedToken = 2, SelectedCertificate = 3 };

    CardDiagnosticMainWindow(QMutex *deviceLock, QWidget *parent);
    ~CardDiagnosticMainWindow() override;

    // Shows the summary under the tree for `token` (null: hides it) in the
    // reader `slotDescription`.
    void showCardSummary(const CK_TOKEN_INFO *token, const QString &slotDescription);
    // Shows or hides the serial-number row and the six PIN and memory rows.
    void setTokenDetailsVisible(bool visible);
    // The PC/SC page's rebuild, on the GUI thread; nothing while the view is locked.
    void refreshPcscView(bool forced);

    const Ui_CardDiagnosticMainWindow &form() const { return ui; }
    int selectedElementKind() const { return selectedKind; }
    QSharedPointer<QStandardItemModel> pkcs11Model() const { return pkcs11DataModel; }
    QSharedPointer<QStandardItemModel> pcscModel() const { return pcscDataModel; }
    RefreshPkcs11DataWorker *currentWorker() const { return refreshWorker; }
    QTimer *refreshTimer() const { return timer; }

signals:
    void getAdminPinStep1(const CK_TOKEN_INFO *tokenInfo);
    void getAdminPinStep2(QString serialNumber);
    void showWait();
    void hideWait();

public slots:
    void showCertificateInfo(QSharedPointer<SignedCertificate> certPtr, QModelIndex modelIndex);
    void showTokenInfo(QSharedPointer<CK_TOKEN_INFO> tokenPtr, QModelIndex modelIndex);
    void showSlotInfo(QSharedPointer<CK_SLOT_INFO> slotPtr);
    void showPcscView();
    void showPkcsView();
    void forceRefreshView();
    void refreshView();
    void showWaitDialog();
    void hideWaitDialog();
    void on_refreshPkcs11View(bool forced, Pkcs11Utils::Pkcs11Ret ret, QSharedPointer<QStandardItemModel> dataModel,
                              QWidget *parentWidget);
    void on_showWarning(QString title, QString text);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    // The fixed texts, in the current language.
    void retranslateForm();
    // The status line's message `source` (untranslated), in the current language.
    void showStatus(const char *source);
    // Starts a worker (`force` for a requested refresh) and remembers it.
    void startRefreshWorker(bool force);
    // After an applied refresh: the element shown last, else the first of the model.
    void reshowElement();
    // The certificate page's line on whether the shown certificate is in the user's store.
    void showRegistrationState(SignedCertificate *certificate);

    Ui_CardDiagnosticMainWindow ui;
    QSharedPointer<QStandardItemModel> pkcs11DataModel;
    QSharedPointer<QStandardItemModel> pcscDataModel;
    QPointer<RefreshPkcs11DataWorker> refreshWorker;
    QTimer *timer = nullptr;
    std::unique_ptr<QMutex> viewLock;
    // Whether a close took viewLock (it then stays taken).
    bool viewLockHeld = false;
    QMutex *deviceLock = nullptr;
    QActionGroup *viewActionGroup = nullptr;
    PleaseWaitDialog *waitDialog = nullptr;
    int selectedKind = SelectedNone;
    // Shared with the workers, which may outlive the window.
    std::shared_ptr<std::atomic<bool>> warningShown;
    QSharedPointer<CK_TOKEN_INFO> currentToken;
    QSharedPointer<SignedCertificate> currentCertificate;
    QSharedPointer<CK_SLOT_INFO> currentSlot;

    // The thread of the administrator-PIN worker, started on first use; the
    // destructor asks it to quit and waits, then deletes the worker.
    QThread adminPinThread;
    std::unique_ptr<QObject> adminPinWorker;
    bool certificateRegistered = false;
    // The source of the status line's message, shown again on a language change.
    const char *statusSource = nullptr;

    // The constructor calls setUpCertificateActions() and setUpAdminPinWorker()
    // (below); each connects its tool-bar actions.

    // ---- administrator-PIN download (carddiagnosticadminpin.cpp)
public slots:
    void showErrorMessage(QString error);
    void downloadPinForThales();
    void getAdminPin(QString idPrimeLib, QString tokenName, QString serialNumber);
    void showAdminPinInfo(QString adminPin);

private slots:
    // Creates the worker on adminPinThread, makes its connections and
    // connects the tool bar's download action.
    void setUpAdminPinWorker();

private:
    GetAdminPinWorker *adminPinTask() const;
    // ---- end of administrator-PIN download

    // ---- certificate and logging actions (carddiagnosticactions.cpp)
public slots:
    // Registers the shown certificate in the user's store, linked to the
    // key container of a smart-card provider.
    void registerCerificate();
    // Saves the shown certificate as a bare DER ".crt" file.
    void saveCertificate();
    // Switches the card line's module logging in its options.
    void setLoggingForKalvex();
    // Loads the module's options; whether its logging is on.
    bool getLoggingForKalvex();

private slots:
    // Connects the tool bar's register, save and logging actions and sets
    // the logging action from the module's options.
    void setUpCertificateActions();

private:
    UniversalConfMgr moduleOptions;
    bool loggingEnabled = false;
    // ---- end of certificate and logging actions
};
