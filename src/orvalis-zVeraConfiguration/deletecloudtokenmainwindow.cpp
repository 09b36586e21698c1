/*
 * Shows the readers, tokens and certificates of the PKCS#11 module as a tree with a details page
 * beside it, and removes a chosen remote token from the configuration file. A timer and the
 * toolbar both lead to updateView, which builds a new model and selects a row; the tree's
 * selection signals then fill the matching page and decide whether deletion is enabled. A mutex
 * keeps refreshes from overlapping and is held from closing until destruction. Deletion works from
 * the current row: it finds the token's section in the file, deals with its certificate, rewrites
 * the file and refreshes the tree.
 */
#include "src/orvalis-zVeraConfiguration/deletecloudtokenmainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "libx509/certificate.h"
#include "platform/certstore/usercertstore.h"
#include "src/base/api/orvapi.h"
#include "src/base/filereplace.h"
#include "src/cloudconfig/cloudconfigfile.h"
#include "src/orvalis-zVeraConfiguration/deletecloudtokentoolbar.h"
#include "src/orvalis-zVeraConfiguration/services/cloudmessages.h"
#include "src/orvalis-zVeraConfiguration/tokensectioncut.h"
#include "src/orvalis-zVeraConfiguration/zverastartup.h"
#include "src/qtgui/certificatetreewidget.h"
#include "src/qtgui/cspcontainers.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/pkcs11utils.h"
#include "src/qtgui/readerheader.h"
#include "src/qtgui/tokenfields.h"
#include "src/qtgui/tokentreeview.h"

namespace {

// The translation context handed to setReaderHeader, so its texts are looked up among this
// window's translations.
constexpr const char *kContext = "DeleteCloudTokenMainWindow";
// The reader header's caption of a remote carrier, which setReaderHeader
// translates in this window's context.
[[maybe_unused]] constexpr const char *kCarrierCaption =
    QT_TRANSLATE_NOOP("DeleteCloudTokenMainWindow", "Nośnik klucza");
constexpr const char *kProgramTitle = QT_TRANSLATE_NOOP("QObject", "Orvalis Konfiguracja zVera / kLoma");
// In milliseconds: the tree is refreshed each 30 seconds while the timer runs.
constexpr int kRefreshMs = 30000;

// The box runs its own event loop until it is closed, so timers of the window can fire while it is
// open.
void showBox(QMessageBox::Icon icon, const QString &title, const QString &message) {
    QMessageBox box(icon, title, message, QMessageBox::Ok);
    box.exec();
}

bool askYesNo(const QString &title, const QString &question) {
    // Closing the box with Escape counts as No, so a destructive step goes ahead on an explicit
    // Yes.
    return QMessageBox::question(nullptr, title, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// PKCS#11 text fields have a fixed width, are padded with blanks and carry no terminating null, so
// the size has to go along with the array. The padding must be gone before removableKind compares
// the result.
QString tokenKind(const CK_TOKEN_INFO &token) { return tokenfields::trimmed(token.model, sizeof token.model); }

// The comparison is exact and case-sensitive: "zVera" is removable, "zvera" or "zVera 2" is not.
// It decides whether the toolbar offers deletion.
bool removableKind(const QString &kind) { return kind == QLatin1String("zVera") || kind == QLatin1String("kLoma"); }

QLabel *valueLabel(QWidget *parent, const char *name) {
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A white header band 42 pixels high, with the given layout's children.
QWidget *headerBand(QWidget *parent, const char *name, QHBoxLayout *&layout, const char *layoutName) {
    auto *band = new QWidget(parent);
    band->setObjectName(QLatin1String(name));
    band->setFixedHeight(42);
    // A child widget does not paint its own background by default; without this the white set in
    // the palette would not show.
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, Qt::white);
    band->setPalette(palette);
    // Handed back through the reference so that the caller can add to the band. Labels added to
    // this layout become children of the band, whatever parent they were created with.
    layout = new QHBoxLayout(band);
    layout->setObjectName(QLatin1String(layoutName));
    return band;
}

QFrame *line(QWidget *parent, const char *name) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

QFont headerFont(const QLabel *label) {
    QFont font = label->font();
    font.setPointSize(10);
    // On the 0 to 99 weight scale 75 is QFont::Bold.
    font.setWeight(75);
    return font;
}

QFormLayout *detailsForm(QWidget *parent, const char *name) {
    auto *layout = new QFormLayout(parent);
    layout->setObjectName(QLatin1String(name));
    // The order is left, top, right, bottom, so the rows are indented by 24 pixels on the left.
    layout->setContentsMargins(24, 12, 12, 12);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return layout;
}

}  // namespace

// Builds the widgets from the outside in and names them as it goes. Texts come last but one, from
// retranslateUi, which expects the labels, the action and the toolbar to exist already. The window
// owns the widgets through their parents, so nothing here is deleted by hand.
void Ui_DeleteCloudTokenMainWindow::setupUi(QMainWindow *window) {
    // A name that the window already has is kept.
    if (window->objectName().isEmpty()) window->setObjectName(QStringLiteral("DeleteCloudTokenMainWindow"));
    window->resize(843, 556);
    window->setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    window->setStyleSheet(QStringLiteral("QMainWindow { background-color: #EFEFEF; }"));
    actionPKCS_11 = new QAction(window);
    actionPKCS_11->setObjectName(QStringLiteral("actionPKCS_11"));
    actionPKCS_11->setCheckable(true);
    actionPKCS_11->setChecked(true);

    centralwidget = new QWidget(window);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    auto *verticalLayout = new QVBoxLayout(centralwidget);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    // The margins are read first and written back with a new bottom, so that the other three keep
    // the style's defaults and the content reaches down to the status bar.
    QMargins margins = verticalLayout->contentsMargins();
    margins.setBottom(0);
    verticalLayout->setContentsMargins(margins);
    stackedWidget = new QStackedWidget(centralwidget);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    pkcs11ViewPage = new QWidget;
    pkcs11ViewPage->setObjectName(QStringLiteral("pkcs11ViewPage"));
    auto *horizontalLayout_5 = new QHBoxLayout(pkcs11ViewPage);
    horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    horizontalLayout_5->setSpacing(0);
    horizontalLayout_5->setContentsMargins(0, 0, 0, 0);
    splitter = new QSplitter(Qt::Horizontal, pkcs11ViewPage);
    splitter->setObjectName(QStringLiteral("splitter"));

    treeView = new TokenTreeView(splitter);
    treeView->setObjectName(QStringLiteral("treeView"));
    // With a fixed horizontal policy and no stretch, the tree leaves the extra width of a larger
    // window to the details pages, which have a stretch of 35.
    treeView->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    treeView->setMinimumWidth(350);
    treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeView->setProperty("showDropIndicator", false);

    stackedWidget_2 = new QStackedWidget(splitter);
    stackedWidget_2->setObjectName(QStringLiteral("stackedWidget_2"));
    QSizePolicy detailsPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    detailsPolicy.setHorizontalStretch(35);
    stackedWidget_2->setSizePolicy(detailsPolicy);
    stackedWidget_2->setMinimumWidth(300);
    stackedWidget_2->setFrameShape(QFrame::StyledPanel);
    stackedWidget_2->setFrameShadow(QFrame::Sunken);

    // The certificate page.
    certificatePage = new QWidget;
    certificatePage->setObjectName(QStringLiteral("certificatePage"));
    auto *verticalLayout_2 = new QVBoxLayout(certificatePage);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    // Null until headerBand fills it in through its reference parameter, so the band has to be
    // made before anything is added to the layout. The other two pages follow the same pattern.
    QHBoxLayout *horizontalLayout_2 = nullptr;
    verticalLayout_2->addWidget(headerBand(certificatePage, "widget", horizontalLayout_2, "horizontalLayout_2"));
    label_2 = valueLabel(certificatePage, "label_2");
    label_2->setFixedSize(24, 24);
    // Lets the picture fit the fixed 24 by 24 label whatever its own size is.
    label_2->setScaledContents(true);
    label_2->setPixmap(QPixmap(QStringLiteral(":/images/images/cert-42.png")));
    horizontalLayout_2->addWidget(label_2);
    label_6 = valueLabel(certificatePage, "label_6");
    label_6->setFont(headerFont(label_6));
    horizontalLayout_2->addWidget(label_6);
    verticalLayout_2->addWidget(line(certificatePage, "line"));
    treeWidget = new CertificateTreeWidget(certificatePage);
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    treeWidget->setHeaderLabels({QStringLiteral("1")});
    treeWidget->setFrameShape(QFrame::NoFrame);
    treeWidget->setLineWidth(0);
    treeWidget->header()->setVisible(false);
    verticalLayout_2->addWidget(treeWidget);
    verticalLayout_2->addWidget(line(certificatePage, "line_2"));
    // The row under the certificate tells whether it is in the system store. The icon and text set
    // here are starting values that showCertificateInfo replaces.
    auto *widget_4 = new QWidget(certificatePage);
    widget_4->setObjectName(QStringLiteral("widget_4"));
    widget_4->setFixedHeight(40);
    auto *horizontalLayout_4 = new QHBoxLayout(widget_4);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    certificateRegisteredIconLabel = valueLabel(widget_4, "certificateRegisteredIconLabel");
    certificateRegisteredIconLabel->setFixedSize(16, 16);
    QFont iconFont = certificateRegisteredIconLabel->font();
    iconFont.setWeight(75);
    certificateRegisteredIconLabel->setFont(iconFont);
    certificateRegisteredIconLabel->setScaledContents(true);
    certificateRegisteredIconLabel->setPixmap(QPixmap(QStringLiteral(":/images/images/ok-48.png")));
    horizontalLayout_4->addWidget(certificateRegisteredIconLabel);
    certificateRegisteredTextLabel = valueLabel(widget_4, "certificateRegisteredTextLabel");
    horizontalLayout_4->addWidget(certificateRegisteredTextLabel);
    // The expanding spacer takes the free width and keeps the icon and text at the left edge.
    horizontalLayout_4->addItem(new QSpacerItem(144, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addWidget(widget_4);
    stackedWidget_2->addWidget(certificatePage);

    // The token page.
    tokenPage = new QWidget;
    tokenPage->setObjectName(QStringLiteral("tokenPage"));
    auto *verticalLayout_3 = new QVBoxLayout(tokenPage);
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(0);
    QHBoxLayout *horizontalLayout_3 = nullptr;
    verticalLayout_3->addWidget(headerBand(tokenPage, "widget_2", horizontalLayout_3, "horizontalLayout_3"));
    label_4 = valueLabel(tokenPage, "label_4");
    label_4->setFont(headerFont(label_4));
    horizontalLayout_3->addWidget(label_4);
    verticalLayout_3->addWidget(line(tokenPage, "line_3"));
    auto *formWidget = new QWidget(tokenPage);
    formWidget->setObjectName(QStringLiteral("formWidget"));
    QFormLayout *formLayout = detailsForm(formWidget, "formLayout");
    tokenNameLabel = valueLabel(formWidget, "tokenNameLabel");
    tokenNameLabel->setMinimumWidth(100);
    tokenName = valueLabel(formWidget, "tokenName");
    formLayout->addRow(tokenNameLabel, tokenName);
    manufacturerNameLabel = valueLabel(formWidget, "manufacturerNameLabel");
    manufacturerName = valueLabel(formWidget, "manufacturerName");
    formLayout->addRow(manufacturerNameLabel, manufacturerName);
    cardModelLabel = valueLabel(formWidget, "cardModelLabel");
    cardModel = valueLabel(formWidget, "cardModel");
    formLayout->addRow(cardModelLabel, cardModel);
    verticalLayout_3->addWidget(formWidget);
    // The stretch takes the height that is left, which keeps the form directly under the header.
    verticalLayout_3->addStretch();
    stackedWidget_2->addWidget(tokenPage);

    // The reader page.
    readerPage = new QWidget;
    readerPage->setObjectName(QStringLiteral("readerPage"));
    auto *verticalLayout_4 = new QVBoxLayout(readerPage);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    QHBoxLayout *horizontalLayout = nullptr;
    verticalLayout_4->addWidget(headerBand(readerPage, "widget_3", horizontalLayout, "horizontalLayout"));
    readerGraphicLabel = valueLabel(readerPage, "readerGraphicLabel");
    readerGraphicLabel->setFixedSize(24, 24);
    readerGraphicLabel->setScaledContents(true);
    readerGraphicLabel->setPixmap(QPixmap(QStringLiteral(":/images/images/reader.png")));
    horizontalLayout->addWidget(readerGraphicLabel);
    readerLabel = valueLabel(readerPage, "readerLabel");
    readerLabel->setFont(headerFont(readerLabel));
    horizontalLayout->addWidget(readerLabel);
    verticalLayout_4->addWidget(line(readerPage, "line_4"));
    auto *formWidget_2 = new QWidget(readerPage);
    formWidget_2->setObjectName(QStringLiteral("formWidget_2"));
    QFormLayout *formLayout_2 = detailsForm(formWidget_2, "formLayout_2");
    slotDescriptionLabel = valueLabel(formWidget_2, "slotDescriptionLabel");
    slotDescription = valueLabel(formWidget_2, "slotDescription");
    formLayout_2->addRow(slotDescriptionLabel, slotDescription);
    manufacturerIDLabel = valueLabel(formWidget_2, "manufacturerIDLabel");
    manufacturerIDLabel->setMinimumWidth(80);
    manufacturerID = valueLabel(formWidget_2, "manufacturerID");
    formLayout_2->addRow(manufacturerIDLabel, manufacturerID);
    verticalLayout_4->addWidget(formWidget_2);
    verticalLayout_4->addStretch();
    stackedWidget_2->addWidget(readerPage);

    // Both widgets were created with the splitter as parent and are in it already. Adding one
    // again moves it to the end, so this order puts the tree on the left and the details on the
    // right.
    splitter->addWidget(treeView);
    splitter->addWidget(stackedWidget_2);
    horizontalLayout_5->addWidget(splitter);
    stackedWidget->addWidget(pkcs11ViewPage);
    verticalLayout->addWidget(stackedWidget);
    window->setCentralWidget(centralwidget);

    auto *statusbar = new QStatusBar(window);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    window->setStatusBar(statusbar);
    toolBar = new DeleteCloudTokenToolBar(window);
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setMinimumHeight(42);
    window->addToolBar(Qt::TopToolBarArea, toolBar);

    // Placeholders until a token or a reader is shown. They are not translated, and retranslateUi
    // leaves these labels alone, so a language change does not wipe values read from the card.
    for (QLabel *value : {tokenName, manufacturerName, cardModel, slotDescription, manufacturerID})
        value->setText(QStringLiteral("TextLabel"));
    retranslateUi(window);
    stackedWidget->setCurrentIndex(0);
    stackedWidget_2->setCurrentIndex(0);
    // Connects slots by object name, so it has to come after the names have been set.
    QMetaObject::connectSlotsByName(window);
}

// Resets more than the language: the window title becomes empty and the certificate row gets its
// "registered" text whatever the real state is. A caller that runs this on a live window has to
// restore both, as changeEvent does.
void Ui_DeleteCloudTokenMainWindow::retranslateUi(QMainWindow *window) {
    window->setWindowTitle(QString());
    actionPKCS_11->setText(QCoreApplication::translate("DeleteCloudTokenMainWindow", "PKCS#11"));
    label_6->setText(QCoreApplication::translate("DeleteCloudTokenMainWindow", "Certyfikat"));
    certificateRegisteredTextLabel->setText(
        QCoreApplication::translate("DeleteCloudTokenMainWindow", "Certyfikat jest zarejestrowany w systemie."));
    label_4->setText(QCoreApplication::translate("DeleteCloudTokenMainWindow", "Token"));
    tokenNameLabel->setText(QCoreApplication::translate("DeleteCloudTokenMainWindow", "Nazwa:"));
    manufacturerNameLabel->setText(QCoreApplication::translate("DeleteCloudTokenMainWindow", "Producent:"));
    cardModelLabel->setText(QCoreApplication::translate("DeleteCloudTokenMainWindow", "Model:"));
    readerLabel->setText(QCoreApplication::translate("DeleteCloudTokenMainWindow", "Czytnik"));
    slotDescriptionLabel->setText(QCoreApplication::translate("DeleteCloudTokenMainWindow", "Nazwa:"));
    manufacturerIDLabel->setText(QCoreApplication::translate("DeleteCloudTokenMainWindow", "Producent:"));
    toolBar->setWindowTitle(QCoreApplication::translate("DeleteCloudTokenMainWindow", "toolBar"));
}

// Loads the module before it connects signals, starts the timer and fills the tree. If the module
// cannot be loaded it shows the reason and throws std::runtime_error, so the creator has to be
// ready to catch it and has no window then.
DeleteCloudTokenMainWindow::DeleteCloudTokenMainWindow(QWidget *parent, const std::string &configurationPath_)
    : QMainWindow(parent) {
    ui.setupUi(this);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect frame = frameGeometry();
        // Centres the window on the primary screen: on a screen 1920 wide, a frame 843 wide starts
        // at 960 - 421 = 539.
        move(screen->geometry().width() / 2 - frame.width() / 2, screen->geometry().height() / 2 - frame.height() / 2);
    }
    // The header bands are painted white, so the text colour is fixed as well; a desktop palette
    // with light text would make the captions hard to read.
    for (QLabel *label : {ui.label_4, ui.readerLabel, ui.label_6, ui.cardModel, ui.cardModelLabel, ui.tokenName,
                          ui.tokenNameLabel, ui.manufacturerName, ui.manufacturerNameLabel, ui.manufacturerID,
                          ui.manufacturerIDLabel, ui.slotDescription, ui.slotDescriptionLabel,
                          ui.certificateRegisteredTextLabel})
        label->setStyleSheet(QStringLiteral("QLabel { color : black; }"));
    configurationPath = configurationPath_;
    // setupUi left the title empty, so the parent's title is taken over. The question boxes of
    // this window use it too.
    if (parent) setWindowTitle(parent->windowTitle());
    actionGroup = new QActionGroup(this);
    actionGroup->setExclusive(true);
    actionGroup->addAction(ui.actionPKCS_11);
    tokenModel = QSharedPointer<QStandardItemModel>::create();

    Pkcs11Utils &utilities = Pkcs11Utils::instance();
    // A module loaded earlier in the process is dropped first, so that the one chosen below is
    // what the tree shows.
    utilities.unloadDevice();
    // Kept as a member because a forced refresh loads the module again from the same path.
    modulePath = chooseKalvexModule(guiCtx().guiConfig ? guiCtx().guiConfig->PKCS11Library : QString());
    if (const int result = utilities.loadDevice(modulePath); result != 0) {
        showBox(QMessageBox::Critical, parent ? parent->windowTitle() : QString(), Pkcs11Utils::errorText(result));
        throw std::runtime_error("PKCS#11 error");
    }

    connect(ui.treeView, &TokenTreeView::certificateElementSelected, this,
            [this](QSharedPointer<SignedCertificate> certificate, QModelIndex index) {
                // The view makes the row current only after it told the selection.
                selectedIndex = index;
                showCertificateInfo(certificate);
            });
    connect(ui.treeView, &TokenTreeView::tokenElementSelected, this,
            [this](QSharedPointer<CK_TOKEN_INFO> token, QModelIndex) { showTokenInfo(token); });
    // The three selection signals are connected before the first updateView at the end, so the row
    // it selects already fills its page.
    connect(ui.treeView, &TokenTreeView::slotElementSelected, this, &DeleteCloudTokenMainWindow::showSlotInfo);
    connect(ui.toolBar, &DeleteCloudTokenToolBar::viewRefresh, this, &DeleteCloudTokenMainWindow::forceRefreshView);
    connect(ui.toolBar, &DeleteCloudTokenToolBar::zVeraDeleteToken, this,
            &DeleteCloudTokenMainWindow::zVeraDeleteTokenView);
    connect(ui.actionPKCS_11, &QAction::triggered, this, &DeleteCloudTokenMainWindow::showPkcsView);

    statusBar()->setSizeGripEnabled(true);
    // The state before anything is read: an empty reader page and a status that says there is no
    // card. The first refresh replaces it when the model gets rows.
    showStatus(QT_TR_NOOP("Brak karty"));
    showSlotInfo(QSharedPointer<CK_SLOT_INFO>());

    // Has to exist before the timer starts and before the first updateView, since both lead to
    // code that uses it without a test.
    refreshLock = std::make_unique<QMutex>();
    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &DeleteCloudTokenMainWindow::refreshView);
    refreshTimer->setSingleShot(false);
    refreshTimer->setInterval(kRefreshMs);
    refreshTimer->start();

    // Comes before updateView on purpose: selecting a removable token there enables the action,
    // and the reverse order would switch it off again.
    ui.toolBar->deleteAction->setEnabled(false);
    updateView(false);
}

// Destroying a locked QMutex is undefined, so the lock that closeEvent kept is given back first.
DeleteCloudTokenMainWindow::~DeleteCloudTokenMainWindow() {
    if (lockHeldForGood) refreshLock->unlock();
    // The timer is a child of the window; deleting it here also takes it off the parent's list, so
    // it is not deleted twice.
    delete refreshTimer;
    refreshTimer = nullptr;
}

// Ends refreshing for good. The timer stops, and the lock is kept until the destructor, so an
// updateView called later finds it taken and returns at once.
void DeleteCloudTokenMainWindow::closeEvent(QCloseEvent *event) {
    refreshTimer->stop();
    // The mutex is not recursive. Without the flag a second close event would wait for a lock that
    // this same thread holds, and the program would hang.
    if (!lockHeldForGood) {
        refreshLock->lock();
        lockHeldForGood = true;
    }
    if (guiCtx().guiConfig) guiCtx().guiConfig->disableModuleLogging();
    QMainWindow::closeEvent(event);
}

void DeleteCloudTokenMainWindow::showEvent(QShowEvent *event) {
    // The counterpart of closeEvent, which switches the module's logging off again.
    if (guiCtx().guiConfig) guiCtx().guiConfig->enableModuleLogging();
    QMainWindow::showEvent(event);
}

// Rebuilds the tree from what the module reports. With force, used by the toolbar, the module is
// loaded again first and a wait cursor is shown; the timer's refresh uses the loaded module and
// leaves the cursor alone.
void DeleteCloudTokenMainWindow::updateView(bool force) {
    // Does not wait: if a refresh is under way or the window has been closed, this one is dropped.
    if (!refreshLock->tryLock(0)) return;
    if (tokenModel) tokenModel->removeRows(0, tokenModel->rowCount());
    tokenModel = QSharedPointer<QStandardItemModel>::create();
    if (force) {
        setCursor(Qt::WaitCursor);
        if (Pkcs11Utils::instance().loadDevice(modulePath) != 0) {
            // The early return has to undo by hand what was done above. A lock left behind would
            // block later refreshes without a sign.
            unsetCursor();
            refreshLock->unlock();
            return;
        }
    }
    // With a result of 1 the view is not given the new model, and the selection and status are
    // left alone.
    if (Pkcs11Utils::instance().buildTokenModel(tokenModel, force ? this : nullptr, true, false) != 1) {
        // The view does not take ownership of a model, so tokenModel has to keep it alive while it
        // is on display.
        ui.treeView->setModel(tokenModel.data());
        ui.treeView->expandAll();
        if (tokenModel->rowCount() > 0) {
            statusBar()->clearMessage();
            // Finds the row to select. The loops stop at the first certificate, and the first
            // token seen on the way is remembered. If slot 0 is empty, slot 1 has a token without
            // certificates and slot 2 a token with one, that certificate is chosen; without it the
            // token in slot 1 is, and with no token at all slot 0.
            QStandardItem *certificate = nullptr, *token = nullptr;
            for (int s = 0; s < tokenModel->rowCount() && !certificate; ++s) {
                QStandardItem *slot = tokenModel->item(s);
                for (int t = 0; t < slot->rowCount() && !certificate; ++t) {
                    QStandardItem *tokenItem = slot->child(t);
                    if (!tokenItem) continue;
                    if (!token) token = tokenItem;
                    for (int c = 0; c < tokenItem->rowCount() && !certificate; ++c)
                        if (tokenItem->child(c)) certificate = tokenItem->child(c);
                }
            }
            QStandardItem *chosen = certificate ? certificate : token ? token : tokenModel->item(0);
            const QModelIndex index = chosen->index();
            // The selection makes the tree report the element, which fills the details page
            // through the handlers connected in the constructor.
            ui.treeView->selectionModel()->select(index, QItemSelectionModel::Select);
            ui.treeView->setCurrentIndex(index);
        } else {
            showStatus(QT_TR_NOOP("Brak czytnika"));
            showSlotInfo(QSharedPointer<CK_SLOT_INFO>());
        }
    }
    if (force) unsetCursor();
    refreshLock->unlock();
}

// Runs when a certificate row is selected. The row itself does not tell what kind of token it
// belongs to, so that is read from the parent row, which carries the token's data.
void DeleteCloudTokenMainWindow::showCertificateInfo(QSharedPointer<SignedCertificate> certificate) {
    if (!certificate) return;
    bool removable = false;
    // selectedIndex was stored just before by the selection handler; the view's current index
    // serves when it is not valid.
    const QModelIndex parent = (selectedIndex.isValid() ? QModelIndex(selectedIndex) : ui.treeView->currentIndex()).parent();
    const auto token = parent.data(TokenModelRole::Token).value<QSharedPointer<CK_TOKEN_INFO>>();
    // Without token data in the parent row the certificate counts as not removable.
    if (token) removable = removableKind(tokenKind(*token));
    ui.toolBar->deleteAction->setEnabled(removable);
    ui.treeWidget->initLayout();
    ui.treeWidget->setCertificate(certificate.data());
    // Hidden again after the widget was laid out anew, so the single column has no caption
    // whatever initLayout did to the header.
    ui.treeWidget->header()->setVisible(false);
    ui.stackedWidget_2->setCurrentWidget(ui.certificatePage);

    std::vector<std::uint8_t> der;
    // Starts with the error text and the warning icon, so a certificate that cannot be encoded, or
    // a lookup that fails, needs no branch of its own.
    const char *state = QT_TRANSLATE_NOOP("QObject", "Błąd sprawdzania certyfikatu w systemie.");
    QString icon = QStringLiteral(":/images/images/warning.png");
    if (certificate->encode(der) > 0 && !der.empty()) {
        // 0 means found and ENOENT not found. Another code, such as EACCES, says nothing about the
        // certificate and keeps the error text.
        const int found = orvalis::platform::WritableCertStore::lookUp("MY", der);
        if (found == 0) {
            state = QT_TRANSLATE_NOOP("QObject", "Certyfikat jest zarejestrowany w systemie.");
            icon = QStringLiteral(":/images/images/ok-48.png");
        } else if (found == ENOENT) {
            state = QT_TRANSLATE_NOOP("QObject", "Certyfikat nie jest zarejestrowany w systemie.");
        }
    }
    // The untranslated source is kept so that changeEvent can translate it again. The pointer
    // stays valid because it refers to a string literal.
    certificateState = state;
    ui.certificateRegisteredTextLabel->setText(QCoreApplication::translate("QObject", state));
    ui.certificateRegisteredIconLabel->setPixmap(QPixmap(icon));
}

void DeleteCloudTokenMainWindow::showTokenInfo(QSharedPointer<CK_TOKEN_INFO> token) {
    if (token) {
        // The fields are blank-padded arrays without a terminating null, hence the explicit sizes.
        ui.tokenName->setText(tokenfields::trimmed(token->label, sizeof token->label));
        ui.manufacturerName->setText(tokenfields::trimmed(token->manufacturerID, sizeof token->manufacturerID));
        ui.cardModel->setText(tokenKind(*token));
        ui.toolBar->deleteAction->setEnabled(removableKind(ui.cardModel->text()));
    } else {
        ui.tokenName->clear();
        ui.manufacturerName->clear();
        ui.cardModel->clear();
    }
    ui.stackedWidget_2->setCurrentWidget(ui.tokenPage);
}

void DeleteCloudTokenMainWindow::showSlotInfo(QSharedPointer<CK_SLOT_INFO> slot) {
    // A reader is not a token, so there is nothing to delete while its row is selected. Without a
    // slot the page is shown with empty values.
    ui.toolBar->deleteAction->setEnabled(false);
    if (slot) {
        const QString description = tokenfields::trimmed(slot->slotDescription, sizeof slot->slotDescription);
        ui.slotDescription->setText(description);
        ui.manufacturerID->setText(tokenfields::trimmed(slot->manufacturerID, sizeof slot->manufacturerID));
        // Kept for changeEvent, which has to build the header again in the new language.
        readerDescription = description;
        if (!description.isEmpty()) setReaderHeader(*ui.readerLabel, *ui.readerGraphicLabel, description, kContext);
    } else {
        ui.slotDescription->clear();
        ui.manufacturerID->clear();
    }
    ui.stackedWidget_2->setCurrentWidget(ui.readerPage);
}

// Keeps the pointer and not a copy, so the text must outlive the window's use of it. Callers pass
// literals marked with QT_TR_NOOP, which are translated here and again after a language change.
void DeleteCloudTokenMainWindow::showStatus(const char *source) {
    statusSource = source;
    statusBar()->showMessage(tr(source));
}

void DeleteCloudTokenMainWindow::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        // This overwrites the title, the certificate state and the reader header with their
        // defaults; the lines after it put back what the window was showing.
        ui.retranslateUi(this);
        if (parentWidget()) setWindowTitle(parentWidget()->windowTitle());
        if (certificateState)
            ui.certificateRegisteredTextLabel->setText(QCoreApplication::translate("QObject", certificateState));
        if (!readerDescription.isEmpty())
            setReaderHeader(*ui.readerLabel, *ui.readerGraphicLabel, readerDescription, kContext);
        // A cleared message stays cleared. updateView removes the "no card" text when it finds
        // readers but leaves statusSource set, and without the second test a language change would
        // bring that text back.
        if (statusSource && !statusBar()->currentMessage().isEmpty()) statusBar()->showMessage(tr(statusSource));
    }
    QMainWindow::changeEvent(event);
}

void DeleteCloudTokenMainWindow::showPkcsView() {
    ui.stackedWidget->setCurrentWidget(ui.pkcs11ViewPage);
    showStatus(QT_TR_NOOP("widok pkcs#11"));
}

void DeleteCloudTokenMainWindow::forceRefreshView() { updateView(true); }

void DeleteCloudTokenMainWindow::refreshView() { updateView(false); }

// Removes the token of the current row, or of the certificate row's parent. The user confirms
// first; then the token's section is looked up in the configuration file, and only when it is
// found are the certificate and the file changed. A token that is the user's default certificate
// needs a second Yes.
void DeleteCloudTokenMainWindow::zVeraDeleteTokenView() {
    const QString programTitle = QCoreApplication::translate("QObject", kProgramTitle);
    // The question runs an event loop in which the timer could fire; a refresh there would replace
    // the model and select another row than the one the user is asked about. Starting the timer
    // again begins a full interval.
    refreshTimer->stop();
    const bool confirmed = askYesNo(windowTitle(), tr("Czy na pewno chcesz usunąć wybrany token?"));
    refreshTimer->start();
    if (!confirmed) return;

    // Puts the cursor back on each of the returns below. It is created after the question, so the
    // wait cursor does not cover that one.
    struct CursorGuard {
        QWidget *window;
        explicit CursorGuard(QWidget *w) : window(w) { window->setCursor(Qt::WaitCursor); }
        ~CursorGuard() { window->unsetCursor(); }
    } cursor(this);

    QModelIndex current = ui.treeView->currentIndex();
    QVariant tokenData = current.data(TokenModelRole::Token);
    if (!tokenData.isValid() || tokenData.isNull()) {
        // On a certificate row the token's data is one level up. A reader row has none there
        // either, and the method ends without a message.
        tokenData = current.parent().data(TokenModelRole::Token);
        if (!tokenData.isValid() || tokenData.isNull()) return;
        current = current.parent();
        // The token's row becomes the current one, so the tree shows what is about to be removed.
        ui.treeView->setCurrentIndex(current);
    }
    const auto token = tokenData.value<QSharedPointer<CK_TOKEN_INFO>>();
    if (!token) return;

    // The text of the token's first child row that has one. It helps findTokenSection to tell this
    // token from others of the same kind in the file, and stays empty for a token without
    // certificates.
    std::string certificateText;
    if (const auto *model = qobject_cast<const QStandardItemModel *>(current.model())) {
        if (QStandardItem *tokenItem = model->itemFromIndex(current)) {
            for (int c = 0; c < tokenItem->rowCount(); ++c) {
                QStandardItem *child = tokenItem->child(c);
                if (child && child->data(Qt::DisplayRole).isValid()) {
                    certificateText = child->text().toStdString();
                    break;
                }
            }
        }
    }
    if (configurationPath.empty()) return;

    std::string content;
    if (readConfigFile(configurationPath, content) == FileRead::Unreadable) {
        // Written back, an unread file would lose every token.
        showBox(QMessageBox::Critical, programTitle,
                tr("Wystąpił błąd odczytu konfiguracji!!! ") + QString::fromLocal8Bit(configurationPath.c_str()));
        return;
    }
    // The file marks the two kinds of token with different headers, so the search has to start
    // from the one that fits the selected token.
    const char *header = tokenKind(*token).contains(QLatin1String("kLoma")) ? kKLomaTokenMarker : kZVeraTokenMarker;
    const std::optional<TokenSection> section =
        findTokenSection(content, header, cloudMessageText(25), certificateText);
    if (!section) {
        // Ends before the certificate store and the file are touched, which is what the message
        // promises.
        showBox(QMessageBox::Warning, programTitle,
                tr("Nie znaleziono wybranego tokenu w pliku z konfiguracją. Plik nie został zmieniony."));
        return;
    }

    bool defaultReset = false;
    // The section holds the bare certificate text, so the PEM lines are put around it for the
    // engine. If it still does not parse, the default check and the removal from the store are
    // skipped, but the section is erased from the file.
    const std::string pem =
        "-----BEGIN CERTIFICATE-----\n" + section->certificate + "\n-----END CERTIFICATE-----";
    SignedCertificate *certificate = nullptr;
    if (orvAllocateCertFromMem(pem.data(), static_cast<int>(pem.size()), &certificate) == 0 && certificate) {
        // Releases the certificate at the end of the block and also on the return after a No.
        releaseEngineObject certificateGuard(certificate);
        GuiConfig *settings = guiCtx().guiConfig.get();
        // With no default certificate set there is nothing to compare, and the key id is not
        // fetched.
        if (settings && !settings->defaultCertificate.empty()) {
            std::uint8_t *keyId = nullptr;
            int length = 0;
            const int result = orvGetSubjKeyId(certificate, &keyId, &length);
            bool isDefault = false;
            if (result != 0 || !keyId || length <= 0) {
                showBox(QMessageBox::Critical, programTitle, tr("Błąd podczas pobierania ID certyfikatu."));
            } else {
                // Compares the raw bytes with an explicit length. A key id is binary and may
                // contain a zero byte, at which a plain C string would end too early.
                isDefault = settings->defaultCertificate ==
                            std::string(reinterpret_cast<const char *>(keyId), static_cast<std::size_t>(length));
            }
            // Released before the question and outside the branches, so neither a No nor an
            // unusable result leaks the buffer. isDefault already holds what is needed from it.
            if (keyId) orvDeleteBuffer(keyId, length);
            if (isDefault) {
                const QString question = tr("Wybrany token zawiera certyfikat, który jest ustawiony jako domyślny.") +
                                         QLatin1Char(' ') + tr("Czy na pewno chcesz usunąć wybrany token?") +
                                         QLatin1Char(' ') +
                                         tr("Spowoduje to zresetowanie ustawień domyślnego certyfikatu.");
                // A No leaves everything as it was: the file is not touched.
                if (!askYesNo(windowTitle(), question)) return;
                // A failed reset is reported but does not stop the removal. defaultReset stays
                // false then, so the closing message does not claim that the setting was reset.
                if (guiCtx().resetDefaultCertificate() != 0)
                    showBox(QMessageBox::Critical, programTitle,
                            tr("Błąd podczas resetowania domyślnego certyfikatu."));
                else
                    defaultReset = true;
            }
        }
        CspContainers::deleteCertificateFromStore(certificate);
    }

    // Cuts the one section out of the text read earlier and leaves the rest byte for byte: begin
    // 120 and length 80 remove the bytes 120 to 199.
    content.erase(section->begin, section->length);
    const std::vector<std::uint8_t> bytes(content.begin(), content.end());
    // The mode 0600 lets the file's owner read and write it and nobody else.
    if (replaceFileContents(configurationPath, bytes, 0600) != FileReplaceResult::Done) {
        showBox(QMessageBox::Critical, programTitle,
                tr("Nie można zapisać pliku z konfiguracją: ") + QString::fromLocal8Bit(configurationPath.c_str()));
        return;
    }
    // Done before the closing box, so that it does not appear under a wait cursor. The guard
    // repeats the call on leaving, which changes nothing.
    unsetCursor();
    // Refreshes with the module that is already loaded, before the user is told that the removal
    // is done.
    updateView(false);
    showBox(QMessageBox::Information, programTitle,
            defaultReset ? tr("Certyfikat został usunięty oraz zresetowano ustawienia domyślnego certyfikatu. "
                              "Proszę ponownie uruchomić program Orvalis Signature, aby zmiany zostały zastosowane.")
                         : tr("Certyfikat został usunięty."));
}
