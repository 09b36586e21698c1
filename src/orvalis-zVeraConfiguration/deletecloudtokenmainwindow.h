#pragma once

// The removal of a remote (zVera or kLoma) token: the card line's module's
// readers, tokens and certificates as a tree with a details page; the
// selected remote token's section leaves the remote-token file, its
// certificate the user's "MY" store, and (when the user agrees) a default
// certificate setting naming it is cleared.

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <QSharedPointer>

#include <memory>
#include <string>

#include "src/qtgui/tokendescription.h"

class CertificateTreeWidget;
class DeleteCloudTokenToolBar;
class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMutex;
class QSplitter;
class QStackedWidget;
class QStandardItemModel;
class QTimer;
class TokenTreeView;

// The window's widgets, by their object names.
class Ui_DeleteCloudTokenMainWindow {
public:
    QAction *actionPKCS_11 = nullptr;
    QWidget *centralwidget = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QWidget *pkcs11ViewPage = nullptr;
    QSplitter *splitter = nullptr;
    TokenTreeView *treeView = nullptr;
    QStackedWidget *stackedWidget_2 = nullptr;
    QWidget *certificatePage = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_6 = nullptr;
    CertificateTreeWidget *treeWidget = nullptr;
    QLabel *certificateRegisteredIconLabel = nullptr;
    QLabel *certificateRegisteredTextLabel = nullptr;
    QWidget *tokenPage = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *tokenNameLabel = nullptr;
    QLabel *tokenName = nullptr;
    QLabel *manufacturerNameLabel = nullptr;
    QLabel *manufacturerName = nullptr;
    QLabel *cardModelLabel = nullptr;
    QLabel *cardModel = nullptr;
    QWidget *readerPage = nullptr;
    QLabel *readerGraphicLabel = nullptr;
    QLabel *readerLabel = nullptr;
    QLabel *slotDescriptionLabel = nullptr;
    QLabel *slotDescription = nullptr;
    QLabel *manufacturerIDLabel = nullptr;
    QLabel *manufacturerID = nullptr;
    DeleteCloudTokenToolBar *toolBar = nullptr;

    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);
};

class DeleteCloudTokenMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Throws std::runtime_error("PKCS#11 error") after its box when the
    // card line's module cannot be loaded.
    DeleteCloudTokenMainWindow(QWidget *parent, const std::string &configurationPath);
    ~DeleteCloudTokenMainWindow() override;

    // Rebuilds the tree; `force` reloads the module first. Skipped while
    // another rebuild runs or after the window was closed.
    void updateView(bool force);

    Ui_DeleteCloudTokenMainWindow ui;
    QTimer *refreshTimer = nullptr;
    std::unique_ptr<QMutex> refreshLock;
    QActionGroup *actionGroup = nullptr;
    std::string configurationPath;
    QSharedPointer<QStandardItemModel> tokenModel;
    QString modulePath;

public slots:
    void showCertificateInfo(QSharedPointer<SignedCertificate> certificate);
    void showTokenInfo(QSharedPointer<CK_TOKEN_INFO> token);
    void showSlotInfo(QSharedPointer<CK_SLOT_INFO> slot);
    void showPkcsView();
    void forceRefreshView();
    void refreshView();
    void zVeraDeleteTokenView();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The status line's text, kept to be shown again in another language.
    void showStatus(const char *source);

    const char *statusSource = nullptr;
    const char *certificateState = nullptr;
    QString readerDescription;
    bool lockHeldForGood = false;
    QPersistentModelIndex selectedIndex;
};
