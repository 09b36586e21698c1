#include "src/qtgui/readerheader.h"
#include "src/qtgui/carddiagnosticmainwindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>
#include <vector>

#include "src/qtgui/carddiagnostictoolbar.h"
#include "src/qtgui/certificateregistration.h"
#include "src/qtgui/certificatetreewidget.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pleasewaitdialog.h"
#include "src/qtgui/tokendescription.h"
#include "src/qtgui/tokentreeview.h"

namespace {

constexpr int kRefreshIntervalMs = 50000;

// A blank-padded, unterminated field of a PKCS#11 structure as text.
template <std::size_t N>
QString fieldText(const CK_UTF8CHAR (&field)[N])
{
    return QString::fromUtf8(reinterpret_cast<const char *>(field), static_cast<int>(N)).trimmed();
}

// The application cursor: the wait cursor, or the normal arrow (no override).
void setApplicationWaitCursor()
{
    if (QApplication::overrideCursor())
        QApplication::changeOverrideCursor(Qt::WaitCursor);
    else
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void setApplicationArrowCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QLabel *boldLabel(QWidget *parent, const QString &name, const QString &text, int points)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPointSize(points);
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *imageLabel(QWidget *parent, const QString &name, const QString &image, int side)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(side, side);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(image));
    return label;
}

// A form row: "label" and its value label ("TextLabel" until filled).
QLabel *formRow(QFormLayout *form, QWidget *parent, QLabel *&label, const QString &labelName, const QString &text,
                const QString &valueName)
{
    label = new QLabel(text, parent);
    label->setObjectName(labelName);
    auto *value = new QLabel(QStringLiteral("TextLabel"), parent);
    value->setObjectName(valueName);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long value gives way, never the label before it.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    form->addRow(label, value);
    return value;
}

QFormLayout *detailsForm(QWidget *widget, const QString &name)
{
    auto *form = new QFormLayout(widget);
    form->setObjectName(name);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(12);
    form->setContentsMargins(24, 12, 12, 12);
    return form;
}

QStackedWidget *panel(QWidget *parent, const QString &name, int minimumWidth)
{
    auto *stack = new QStackedWidget(parent);
    stack->setObjectName(name);
    stack->setMinimumWidth(minimumWidth);
    stack->setFrameShape(QFrame::StyledPanel);
    stack->setFrameShadow(QFrame::Sunken);
    return stack;
}

}  // namespace

CardDiagnosticMainWindow::CardDiagnosticMainWindow(QMutex *deviceLock, QWidget *parent)
    : QMainWindow(parent), deviceLock(deviceLock), warningShown(std::make_shared<std::atomic<bool>>(false))
{
    RefreshPkcs11DataWorker::registerMetaTypes();
    buildForm();
    OVGuiUtils::centerOnScreen(this);
    setWindowModality(Qt::ApplicationModal);
    retranslateForm();

    viewActionGroup = new QActionGroup(this);
    viewActionGroup->setExclusive(true);
    viewActionGroup->addAction(ui.actionPKCS_11);
    viewActionGroup->addAction(ui.actionPCSC);

    pkcs11DataModel.reset(new QStandardItemModel);
    pcscDataModel.reset(new QStandardItemModel);
    ui.treeView->setModel(pkcs11DataModel.data());
    ui.treeView_2->setModel(pcscDataModel.data());

    connect(ui.treeView, &TokenTreeView::certificateElementSelected, this,
            &CardDiagnosticMainWindow::showCertificateInfo);
    connect(ui.treeView, &TokenTreeView::tokenElementSelected, this, &CardDiagnosticMainWindow::showTokenInfo);
    connect(ui.treeView, &TokenTreeView::slotElementSelected, this, &CardDiagnosticMainWindow::showSlotInfo);
    connect(ui.actionPCSC, &QAction::triggered, this, &CardDiagnosticMainWindow::showPcscView);
    connect(ui.actionPKCS_11, &QAction::triggered, this, &CardDiagnosticMainWindow::showPkcsView);
    connect(ui.toolBar, &CardDiagnosticToolBar::viewRefresh, this, &CardDiagnosticMainWindow::forceRefreshView);
    ui.toolBar->adminPinAction->setEnabled(false);
    ui.toolBar->loggingAction->setEnabled(false);

    ui.statusbar->setSizeGripEnabled(true);
    showStatus(QT_TR_NOOP("Brak karty"));
    showSlotInfo({});

    viewLock = std::make_unique<QMutex>();
    timer = new QTimer(this);
    timer->setSingleShot(false);
    timer->setInterval(kRefreshIntervalMs);
    connect(timer, &QTimer::timeout, this, &CardDiagnosticMainWindow::refreshView);
    timer->start();

    selectedKind = SelectedNone;
    // The opener has just read it; a re-read would free the profile that a
    // worker of an earlier window may still be reading.
    guiCtx().readProfile(false);
    warningShown->store(false);

    connect(this, &CardDiagnosticMainWindow::showWait, this, &CardDiagnosticMainWindow::showWaitDialog);
    connect(this, &CardDiagnosticMainWindow::hideWait, this, &CardDiagnosticMainWindow::hideWaitDialog);
    emit showWait();
    startRefreshWorker(true);

    setUpCertificateActions();
    ui.treeView_2->expandAll();
    setUpAdminPinWorker();

    ui.toolBar->registerAction->setEnabled(false);
    ui.toolBar->saveAction->setEnabled(false);
}

CardDiagnosticMainWindow::~CardDiagnosticMainWindow()
{
    guiCtx().authenticated = false;
    if (viewLockHeld) {
        viewLock->unlock();
        viewLockHeld = false;
    }
    adminPinThread.quit();
    adminPinThread.wait();
    adminPinWorker.reset();
    delete timer;
    timer = nullptr;
    delete waitDialog;
    waitDialog = nullptr;
    // The views let go of the models before these are released.
    ui.treeView->setModel(nullptr);
    ui.treeView_2->setModel(nullptr);
}

void CardDiagnosticMainWindow::buildForm()
{
    setObjectName(QStringLiteral("CardDiagnosticMainWindow"));
    resize(895, 684);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));

    ui.menuBar = new QMenuBar(this);
    ui.menuBar->setObjectName(QStringLiteral("menuBar"));
    ui.menuBar->setGeometry(0, 0, 895, 25);
    ui.menuWidok = ui.menuBar->addMenu(tr("Widok"));
    ui.menuWidok->setObjectName(QStringLiteral("menuWidok"));
    ui.actionPKCS_11 = new QAction(tr("PKCS#11"), this);
    ui.actionPKCS_11->setObjectName(QStringLiteral("actionPKCS_11"));
    ui.actionPKCS_11->setCheckable(true);
    ui.actionPKCS_11->setChecked(true);
    ui.actionPCSC = new QAction(tr("PCSC"), this);
    ui.actionPCSC->setObjectName(QStringLiteral("actionPCSC"));
    ui.actionPCSC->setCheckable(true);
    ui.menuWidok->addAction(ui.actionPKCS_11);
    ui.menuWidok->addAction(ui.actionPCSC);
    setMenuBar(ui.menuBar);

    ui.toolBar = new CardDiagnosticToolBar(this);
    ui.toolBar->setObjectName(QStringLiteral("toolBar"));
    ui.toolBar->setWindowTitle(QStringLiteral("toolBar"));
    ui.toolBar->setMinimumHeight(42);
    addToolBar(Qt::TopToolBarArea, ui.toolBar);

    ui.statusbar = new QStatusBar(this);
    ui.statusbar->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(ui.statusbar);

    ui.centralwidget = new QWidget(this);
    ui.centralwidget->setObjectName(QStringLiteral("centralwidget"));
    auto *central = new QVBoxLayout(ui.centralwidget);
    ui.stackedWidget = new QStackedWidget(ui.centralwidget);
    ui.stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    central->addWidget(ui.stackedWidget);
    setCentralWidget(ui.centralwidget);

    // Page 0: the PKCS#11 tree with the card summary, and the details pane.
    ui.pkcs11ViewPage = new QWidget;
    ui.pkcs11ViewPage->setObjectName(QStringLiteral("pkcs11ViewPage"));
    auto *pkcs11Layout = new QHBoxLayout(ui.pkcs11ViewPage);
    pkcs11Layout->setContentsMargins(0, 0, 0, 0);
    ui.splitter2 = new QSplitter(Qt::Horizontal, ui.pkcs11ViewPage);
    ui.splitter2->setObjectName(QStringLiteral("splitter2"));
    ui.splitter2->setFrameShape(QFrame::NoFrame);
    ui.stackedWidget_3 = panel(ui.splitter2, QStringLiteral("stackedWidget_3"), 350);
    ui.page = new QWidget;
    ui.page->setObjectName(QStringLiteral("page"));
    auto *pageLayout = new QVBoxLayout(ui.page);
    ui.treeView = new TokenTreeView(ui.page);
    ui.treeView->setObjectName(QStringLiteral("treeView"));
    ui.treeView->setMinimumSize(350, 451);
    ui.treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.treeView->setDropIndicatorShown(false);
    pageLayout->addWidget(ui.treeView, 1);
    auto *summary = new QHBoxLayout;
    ui.cardIconLabel = imageLabel(ui.page, QStringLiteral("cardIconLabel"), QStringLiteral(":/images/images/card.png"), 30);
    summary->addWidget(ui.cardIconLabel, 0, Qt::AlignTop);
    auto *summaryText = new QVBoxLayout;
    ui.selectedCardLabel = boldLabel(ui.page, QStringLiteral("selectedCardLabel"), tr("Wykryta karta"), 9);
    summaryText->addWidget(ui.selectedCardLabel);
    ui.cardSummaryLayout = new QGridLayout;
    ui.cardSummaryLayout->setHorizontalSpacing(15);
    ui.cardModelLabel_2 = boldLabel(ui.page, QStringLiteral("cardModelLabel_2"), tr("Model"), 9);
    ui.cardModelValueLabel = new QLabel(QStringLiteral("TextLabel"), ui.page);
    ui.cardModelValueLabel->setObjectName(QStringLiteral("cardModelValueLabel"));
    ui.serialNumberLabel_2 = boldLabel(ui.page, QStringLiteral("serialNumberLabel_2"), tr("Nr seryjny:"), 9);
    ui.serialNumberLabel_2->setMinimumWidth(100);
    ui.serialNumberValueLabel = new QLabel(QStringLiteral("TextLabel"), ui.page);
    ui.serialNumberValueLabel->setObjectName(QStringLiteral("serialNumberValueLabel"));
    ui.serialNumberValueLabel->setMinimumWidth(120);
    ui.cardSummaryLayout->addWidget(ui.cardModelLabel_2, 0, 0);
    ui.cardSummaryLayout->addWidget(ui.cardModelValueLabel, 0, 1);
    ui.cardSummaryLayout->addWidget(ui.serialNumberLabel_2, 1, 0);
    ui.cardSummaryLayout->addWidget(ui.serialNumberValueLabel, 1, 1);
    ui.cardSummaryLayout->setColumnStretch(1, 1);
    summaryText->addLayout(ui.cardSummaryLayout);
    summary->addLayout(summaryText, 1);
    pageLayout->addLayout(summary);
    ui.stackedWidget_3->addWidget(ui.page);
    ui.page_2 = new QWidget;
    ui.page_2->setObjectName(QStringLiteral("page_2"));
    ui.stackedWidget_3->addWidget(ui.page_2);
    ui.splitter2->addWidget(ui.stackedWidget_3);

    ui.splitter = new QSplitter(Qt::Horizontal, ui.pkcs11ViewPage);
    ui.splitter->setObjectName(QStringLiteral("splitter"));
    ui.stackedWidget_2 = panel(ui.splitter, QStringLiteral("stackedWidget_2"), 300);
    QSizePolicy detailsPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    detailsPolicy.setHorizontalStretch(35);
    ui.stackedWidget_2->setSizePolicy(detailsPolicy);
    ui.splitter->addWidget(ui.stackedWidget_2);
    pkcs11Layout->addWidget(ui.splitter2);
    pkcs11Layout->addWidget(ui.splitter, 1);

    // Certificate page.
    ui.certificatePage = new QWidget;
    ui.certificatePage->setObjectName(QStringLiteral("certificatePage"));
    auto *certificateLayout = new QVBoxLayout(ui.certificatePage);
    certificateLayout->setContentsMargins(0, 0, 0, 0);
    certificateLayout->setSpacing(0);
    ui.widget = new QWidget(ui.certificatePage);
    ui.widget->setObjectName(QStringLiteral("widget"));
    ui.widget->setFixedHeight(42);
    ui.widget->setAutoFillBackground(true);
    auto *certificateHeader = new QHBoxLayout(ui.widget);
    ui.label_2 = imageLabel(ui.widget, QStringLiteral("label_2"), QStringLiteral(":/images/images/cert-42.png"), 24);
    ui.label_6 = boldLabel(ui.widget, QStringLiteral("label_6"), tr("Certyfikat"), 10);
    certificateHeader->addWidget(ui.label_2);
    certificateHeader->addWidget(ui.label_6, 1);
    certificateLayout->addWidget(ui.widget);
    ui.line = OVGuiUtils::greyLine(ui.certificatePage, QStringLiteral("line"));
    certificateLayout->addWidget(ui.line);
    ui.line_2 = OVGuiUtils::greyLine(ui.certificatePage, QStringLiteral("line_2"));
    certificateLayout->addWidget(ui.line_2);
    ui.treeWidget = new CertificateTreeWidget(ui.certificatePage);
    ui.treeWidget->setObjectName(QStringLiteral("treeWidget"));
    ui.treeWidget->setFrameShape(QFrame::NoFrame);
    ui.treeWidget->setHeaderHidden(true);
    certificateLayout->addWidget(ui.treeWidget, 1);
    ui.widget_4 = new QWidget(ui.certificatePage);
    ui.widget_4->setObjectName(QStringLiteral("widget_4"));
    ui.widget_4->setFixedHeight(40);
    auto *registration = new QHBoxLayout(ui.widget_4);
    ui.certificateRegisteredIconLabel = imageLabel(ui.widget_4, QStringLiteral("certificateRegisteredIconLabel"),
                                                   QStringLiteral(":/images/images/ok-48.png"), 16);
    ui.certificateRegisteredTextLabel = new QLabel(tr("Certyfikat jest zarejestrowany w systemie."), ui.widget_4);
    ui.certificateRegisteredTextLabel->setObjectName(QStringLiteral("certificateRegisteredTextLabel"));
    registration->addWidget(ui.certificateRegisteredIconLabel);
    registration->addWidget(ui.certificateRegisteredTextLabel, 1);
    certificateLayout->addWidget(ui.widget_4);
    ui.stackedWidget_2->addWidget(ui.certificatePage);

    // Token page.
    ui.tokenPage = new QWidget;
    ui.tokenPage->setObjectName(QStringLiteral("tokenPage"));
    auto *tokenLayout = new QVBoxLayout(ui.tokenPage);
    tokenLayout->setContentsMargins(0, 0, 0, 0);
    tokenLayout->setSpacing(0);
    ui.widget_2 = OVGuiUtils::whiteHeaderBand(ui.tokenPage, QStringLiteral("widget_2"), 42);
    auto *tokenHeader = new QHBoxLayout(ui.widget_2);
    ui.label_4 = boldLabel(ui.widget_2, QStringLiteral("label_4"), tr("Token"), 10);
    tokenHeader->addWidget(ui.label_4);
    tokenLayout->addWidget(ui.widget_2);
    ui.line_3 = OVGuiUtils::greyLine(ui.tokenPage, QStringLiteral("line_3"));
    tokenLayout->addWidget(ui.line_3);
    ui.formWidget = new QWidget(ui.tokenPage);
    ui.formWidget->setObjectName(QStringLiteral("formWidget"));
    ui.formLayout = detailsForm(ui.formWidget, QStringLiteral("formLayout"));
    ui.formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    QWidget *w = ui.formWidget;
    QFormLayout *f = ui.formLayout;
    ui.tokenName = formRow(f, w, ui.tokenNameLabel, "tokenNameLabel", tr("Nazwa:"), "tokenName");
    ui.tokenNameLabel->setMinimumWidth(100);
    ui.serialNumber = formRow(f, w, ui.serialNumberLabel, "serialNumberLabel", tr("Numer seryjny:"), "serialNumber");
    ui.manufacturerName =
        formRow(f, w, ui.manufacturerNameLabel, "manufacturerNameLabel", tr("Producent:"), "manufacturerName");
    ui.cardModel = formRow(f, w, ui.cardModelLabel, "cardModelLabel", tr("Model:"), "cardModel");
    ui.pinMinLength =
        formRow(f, w, ui.pinMinLengthLabel, "pinMinLengthLabel", tr("Minimalna długość PIN-u:"), "pinMinLength");
    ui.pinMaxLength =
        formRow(f, w, ui.pinMaxLengthLabel, "pinMaxLengthLabel", tr("Maksymalna długość PIN-u:"), "pinMaxLength");
    ui.privateMemoryTotal = formRow(f, w, ui.privateMemoryTotalLabel, "privateMemoryTotalLabel",
                                    tr("Całkowita pamięć na obiekty prywatne:"), "privateMemoryTotal");
    ui.privateMemoryFree = formRow(f, w, ui.privateMemoryFreeLabel, "privateMemoryFreeLabel",
                                   tr("Wolna pamięć na obiekty prywatne:"), "privateMemoryFree");
    ui.publicMemoryTotal = formRow(f, w, ui.publicMemoryTotalLabel, "publicMemoryTotalLabel",
                                   tr("Całkowita pamięć na obiekty publiczne:"), "publicMemoryTotal");
    ui.publicMemoryFree = formRow(f, w, ui.publicMemoryFreeLabel, "publicMemoryFreeLabel",
                                  tr("Wolna pamięć na obiekty publiczne:"), "publicMemoryFree");
    tokenLayout->addWidget(ui.formWidget);
    tokenLayout->addStretch(1);
    ui.stackedWidget_2->addWidget(ui.tokenPage);

    // Reader page.
    ui.readerPage = new QWidget;
    ui.readerPage->setObjectName(QStringLiteral("readerPage"));
    auto *readerLayout = new QVBoxLayout(ui.readerPage);
    readerLayout->setContentsMargins(0, 0, 0, 0);
    readerLayout->setSpacing(0);
    ui.readerWidget = OVGuiUtils::whiteHeaderBand(ui.readerPage, QStringLiteral("readerWidget"), 42);
    auto *readerHeader = new QHBoxLayout(ui.readerWidget);
    ui.readerGraphicLabel = imageLabel(ui.readerWidget, QStringLiteral("readerGraphicLabel"),
                                       QStringLiteral(":/images/images/reader.png"), 24);
    ui.readerLabel = boldLabel(ui.readerWidget, QStringLiteral("readerLabel"), tr("Czytnik"), 10);
    readerHeader->addWidget(ui.readerGraphicLabel);
    readerHeader->addWidget(ui.readerLabel, 1);
    readerLayout->addWidget(ui.readerWidget);
    ui.line_4 = OVGuiUtils::greyLine(ui.readerPage, QStringLiteral("line_4"));
    readerLayout->addWidget(ui.line_4);
    ui.formWidget_2 = new QWidget(ui.readerPage);
    ui.formWidget_2->setObjectName(QStringLiteral("formWidget_2"));
    ui.formLayout_2 = detailsForm(ui.formWidget_2, QStringLiteral("formLayout_2"));
    ui.slotDescription = formRow(ui.formLayout_2, ui.formWidget_2, ui.slotDescriptionLabel, "slotDescriptionLabel",
                                 tr("Nazwa:"), "slotDescription");
    ui.manufacturerID = formRow(ui.formLayout_2, ui.formWidget_2, ui.manufacturerIDLabel, "manufacturerIDLabel",
                                tr("Producent:"), "manufacturerID");
    ui.manufacturerIDLabel->setMinimumWidth(80);
    readerLayout->addWidget(ui.formWidget_2);
    readerLayout->addStretch(1);
    ui.stackedWidget_2->addWidget(ui.readerPage);
    ui.stackedWidget_2->setCurrentWidget(ui.tokenPage);

    ui.stackedWidget->addWidget(ui.pkcs11ViewPage);

    // Page 1: the PC/SC readers.
    ui.pcscViewPage = new QWidget;
    ui.pcscViewPage->setObjectName(QStringLiteral("pcscViewPage"));
    auto *pcscLayout = new QVBoxLayout(ui.pcscViewPage);
    pcscLayout->setContentsMargins(0, 0, 0, 0);
    ui.treeView_2 = new TokenTreeView(ui.pcscViewPage);
    ui.treeView_2->setObjectName(QStringLiteral("treeView_2"));
    ui.treeView_2->setMinimumWidth(350);
    ui.treeView_2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.treeView_2->setDropIndicatorShown(false);
    pcscLayout->addWidget(ui.treeView_2);
    ui.stackedWidget->addWidget(ui.pcscViewPage);
    ui.stackedWidget->setCurrentIndex(0);
}

void CardDiagnosticMainWindow::startRefreshWorker(bool force)
{
    auto *worker = new RefreshPkcs11DataWorker(force, warningShown, nullptr, deviceLock);
    refreshWorker = worker;
    connect(worker, &RefreshPkcs11DataWorker::refreshPkcs11View, this, &CardDiagnosticMainWindow::on_refreshPkcs11View);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    connect(worker, &RefreshPkcs11DataWorker::showWarning, this, &CardDiagnosticMainWindow::on_showWarning);
    worker->start(QThread::InheritPriority);
    setApplicationWaitCursor();
}

void CardDiagnosticMainWindow::refreshView()
{
    if (ui.stackedWidget->currentIndex() == 0)
        startRefreshWorker(false);
    else
        refreshPcscView(false);
}

void CardDiagnosticMainWindow::forceRefreshView()
{
    if (ui.stackedWidget->currentIndex() == 0) {
        emit showWait();
        startRefreshWorker(true);
    } else {
        refreshPcscView(true);
    }
}

void CardDiagnosticMainWindow::refreshPcscView(bool forced)
{
    if (!viewLock->tryLock(0))
        return;
    if (forced)
        setCursor(Qt::WaitCursor);
    if (Pkcs11Utils::buildReaderModel(pcscDataModel, forced ? this : nullptr)) {
        QItemSelectionModel *oldSelection = ui.treeView_2->selectionModel();
        ui.treeView_2->setModel(pcscDataModel.data());
        if (oldSelection && oldSelection != ui.treeView_2->selectionModel())
            oldSelection->deleteLater();
        ui.treeView_2->expandAll();
        if (pcscDataModel->rowCount() == 0)
            showStatus(QT_TR_NOOP("Brak czytnika"));
    }
    if (forced)
        setCursor(Qt::ArrowCursor);
    viewLock->unlock();
}

void CardDiagnosticMainWindow::on_refreshPkcs11View(bool, Pkcs11Utils::Pkcs11Ret,
                                                    QSharedPointer<QStandardItemModel> dataModel, QWidget *)
{
    if (viewLock->tryLock(0)) {
        if (!dataModel)
            dataModel.reset(new QStandardItemModel);
        QSharedPointer<QStandardItemModel> old = pkcs11DataModel;
        old->removeRows(0, old->rowCount());
        pkcs11DataModel = dataModel;
        if (selectedKind == SelectedNone)
            selectedKind = SelectedCertificate;
        ui.treeView->clearSelection();
        ui.treeView->setCurrentIndex(QModelIndex());
        QItemSelectionModel *oldSelection = ui.treeView->selectionModel();
        ui.treeView->setModel(pkcs11DataModel.data());
        if (oldSelection && oldSelection != ui.treeView->selectionModel())
            oldSelection->deleteLater();
        old.reset();
        ui.treeView->expandAll();
        if (pkcs11DataModel->rowCount() > 0) {
            ui.statusbar->clearMessage();
            reshowElement();
        } else {
            showStatus(QT_TR_NOOP("Brak czytnika"));
            showSlotInfo({});
        }
        setCursor(Qt::ArrowCursor);
        ui.toolBar->registerAction->setEnabled(false);
        ui.toolBar->saveAction->setEnabled(false);
        viewLock->unlock();
    }
    emit hideWait();
}

void CardDiagnosticMainWindow::reshowElement()
{
    QStandardItemModel *model = pkcs11DataModel.data();
    QStandardItem *foundItem = nullptr;
    QStandardItem *firstSlot = nullptr, *firstToken = nullptr, *firstCertificate = nullptr;

    for (int s = 0; s < model->rowCount(); ++s) {
        QStandardItem *slotItem = model->item(s);
        if (!slotItem)
            continue;
        const auto slot = slotItem->data(TokenModelRole::Slot).value<QSharedPointer<CK_SLOT_INFO>>();
        if (!firstSlot)
            firstSlot = slotItem;
        if (selectedKind == SelectedSlot && !foundItem && slot && currentSlot &&
            std::memcmp(slot->slotDescription, currentSlot->slotDescription, sizeof slot->slotDescription) == 0)
            foundItem = slotItem;
        for (int t = 0; t < slotItem->rowCount(); ++t) {
            QStandardItem *tokenItem = slotItem->child(t);
            if (!tokenItem)
                continue;
            const auto token = tokenItem->data(TokenModelRole::Token).value<QSharedPointer<CK_TOKEN_INFO>>();
            if (!firstToken)
                firstToken = tokenItem;
            if (selectedKind == SelectedToken && token && currentToken &&
                std::memcmp(token->serialNumber, currentToken->serialNumber, sizeof token->serialNumber) == 0)
                foundItem = tokenItem;
            for (int c = 0; c < tokenItem->rowCount(); ++c) {
                QStandardItem *certificateItem = tokenItem->child(c);
                if (!certificateItem)
                    continue;
                const auto certificate =
                    certificateItem->data(TokenModelRole::Certificate).value<QSharedPointer<SignedCertificate>>();
                if (!firstCertificate)
                    firstCertificate = certificateItem;
                if (selectedKind != SelectedCertificate || foundItem || !certificate)
                    continue;
                if (!currentCertificate) {
                    currentCertificate = certificate;
                    foundItem = certificateItem;
                } else if (certificate->tbsCertificate.serialNumber.equals(
                               currentCertificate->tbsCertificate.serialNumber)) {
                    foundItem = certificateItem;
                }
            }
        }
    }

    if (foundItem) {
        const QModelIndex index = foundItem->index();
        if (selectedKind == SelectedCertificate)
            emit ui.treeView->certificateElementSelected(currentCertificate, index);
        else if (selectedKind == SelectedToken)
            emit ui.treeView->tokenElementSelected(currentToken, index);
        else
            emit ui.treeView->slotElementSelected(currentSlot);
        return;
    }
    if (firstCertificate)
        emit ui.treeView->certificateElementSelected(
            firstCertificate->data(TokenModelRole::Certificate).value<QSharedPointer<SignedCertificate>>(),
            firstCertificate->index());
    else if (firstToken)
        emit ui.treeView->tokenElementSelected(
            firstToken->data(TokenModelRole::Token).value<QSharedPointer<CK_TOKEN_INFO>>(), firstToken->index());
    else if (firstSlot)
        emit ui.treeView->slotElementSelected(firstSlot->data(TokenModelRole::Slot).value<QSharedPointer<CK_SLOT_INFO>>());
}

void CardDiagnosticMainWindow::showSlotInfo(QSharedPointer<CK_SLOT_INFO> slotPtr)
{
    if (slotPtr) {
        selectedKind = SelectedSlot;
        currentSlot = slotPtr;
        const QString description = fieldText(slotPtr->slotDescription);
        if (!description.isEmpty())
            setReaderHeader(*ui.readerLabel, *ui.readerGraphicLabel, description, "CardDiagnosticMainWindow");
        ui.slotDescription->setText(description);
        ui.manufacturerID->setText(fieldText(slotPtr->manufacturerID));
    } else {
        selectedKind = SelectedNone;
        ui.slotDescription->clear();
        ui.manufacturerID->clear();
    }
    ui.stackedWidget_2->setCurrentWidget(ui.readerPage);
    ui.toolBar->registerAction->setEnabled(false);
    ui.toolBar->saveAction->setEnabled(false);
    ui.toolBar->adminPinAction->setEnabled(false);
    ui.toolBar->loggingAction->setEnabled(ui.manufacturerID->text().contains(QLatin1String("QUENZEL"), Qt::CaseInsensitive));
    currentToken.reset();
    showCardSummary(nullptr, QString());
}

void CardDiagnosticMainWindow::showTokenInfo(QSharedPointer<CK_TOKEN_INFO> tokenPtr, QModelIndex modelIndex)
{
    if (tokenPtr) {
        selectedKind = SelectedToken;
        currentToken = tokenPtr;
        const auto slot = modelIndex.parent().data(TokenModelRole::Slot).value<QSharedPointer<CK_SLOT_INFO>>();
        if (!slot)
            return;
        const QString slotDescriptionText = fieldText(slot->slotDescription);
        showCardSummary(tokenPtr.data(), slotDescriptionText);
        // Label and manufacturer are read as one 64-byte field.
        char nameBytes[sizeof tokenPtr->label + sizeof tokenPtr->manufacturerID];
        std::memcpy(nameBytes, tokenPtr->label, sizeof tokenPtr->label);
        std::memcpy(nameBytes + sizeof tokenPtr->label, tokenPtr->manufacturerID, sizeof tokenPtr->manufacturerID);
        QString name = QString::fromUtf8(nameBytes, static_cast<int>(sizeof nameBytes)).trimmed();
        if (name.contains(QString(10, ' ')))
            name.replace(QString(9, ' '), QString());
        ui.tokenName->setText(name);
        ui.manufacturerName->setText(fieldText(tokenPtr->manufacturerID));
        ui.cardModel->setText(ui.cardModelValueLabel->text());
        ui.serialNumber->setText(fieldText(tokenPtr->serialNumber));
        const bool remote = slotDescriptionText == QLatin1String("zVera") || slotDescriptionText == QLatin1String("kLoma");
        setTokenDetailsVisible(!remote);
        if (!remote) {
            const QString bytes = QStringLiteral(" ") + tr("bajtów");
            ui.pinMinLength->setText(QString::number(tokenPtr->ulMinPinLen));
            ui.pinMaxLength->setText(QString::number(tokenPtr->ulMaxPinLen));
            ui.privateMemoryTotal->setText(QString::number(tokenPtr->ulTotalPrivateMemory) + bytes);
            ui.privateMemoryFree->setText(QString::number(tokenPtr->ulFreePrivateMemory) + bytes);
            ui.publicMemoryTotal->setText(QString::number(tokenPtr->ulTotalPublicMemory) + bytes);
            ui.publicMemoryFree->setText(QString::number(tokenPtr->ulFreePublicMemory) + bytes);
        }
    } else {
        currentToken.reset();
        for (QLabel *value : {ui.tokenName, ui.serialNumber, ui.manufacturerName, ui.cardModel, ui.pinMinLength,
                              ui.pinMaxLength, ui.privateMemoryTotal, ui.privateMemoryFree, ui.publicMemoryTotal,
                              ui.publicMemoryFree})
            value->clear();
        selectedKind = SelectedNone;
    }
    ui.stackedWidget_2->setCurrentWidget(ui.tokenPage);
    ui.toolBar->registerAction->setEnabled(false);
    ui.toolBar->saveAction->setEnabled(false);
    const QString model = ui.cardModel->text();
    const QString name = ui.tokenName->text();
    ui.toolBar->adminPinAction->setEnabled(model.contains(QLatin1String("ID Prime")) &&
                                           name.contains(ui.serialNumber->text()) &&
                                           !name.contains(QLatin1String("Digital")));
    ui.toolBar->loggingAction->setEnabled(!model.contains(QLatin1String("ID Prime")));
}

void CardDiagnosticMainWindow::setTokenDetailsVisible(bool visible)
{
    for (QLabel *label : {ui.serialNumberLabel, ui.serialNumber, ui.pinMinLengthLabel, ui.pinMinLength,
                          ui.pinMaxLengthLabel, ui.pinMaxLength, ui.privateMemoryTotalLabel, ui.privateMemoryTotal,
                          ui.privateMemoryFreeLabel, ui.privateMemoryFree, ui.publicMemoryTotalLabel,
                          ui.publicMemoryTotal, ui.publicMemoryFreeLabel, ui.publicMemoryFree})
        label->setVisible(visible);
}

void CardDiagnosticMainWindow::showCertificateInfo(QSharedPointer<SignedCertificate> certPtr, QModelIndex modelIndex)
{
    certificateRegistered = false;
    if (!certPtr) {
        selectedKind = SelectedNone;
        return;
    }
    selectedKind = SelectedCertificate;
    currentCertificate = certPtr;
    const QModelIndex tokenIndex = modelIndex.parent();
    const auto token = tokenIndex.data(TokenModelRole::Token).value<QSharedPointer<CK_TOKEN_INFO>>();
    if (!token)
        return;
    const bool gemalto = std::memcmp(token->manufacturerID, "Gemalto", 7) == 0;
    ui.toolBar->registerAction->setEnabled(!gemalto);
    ui.toolBar->loggingAction->setEnabled(!gemalto);
    const auto slot = tokenIndex.parent().data(TokenModelRole::Slot).value<QSharedPointer<CK_SLOT_INFO>>();
    if (!slot)
        return;
    showCardSummary(token.data(), fieldText(slot->slotDescription));
    ui.toolBar->saveAction->setEnabled(true);
    ui.toolBar->adminPinAction->setEnabled(false);
    ui.treeWidget->initLayout();
    ui.treeWidget->setCertificate(certPtr.data());
    ui.treeWidget->setHeaderHidden(true);
    ui.stackedWidget_2->setCurrentWidget(ui.certificatePage);
    showRegistrationState(certPtr.data());
}

void CardDiagnosticMainWindow::showRegistrationState(SignedCertificate *certificate)
{
    const CertificateRegistration state = certificateRegistration(certificate);
    certificateRegistered = state == CertificateRegistration::Registered;
    if (certificateRegistered) {
        ui.certificateRegisteredTextLabel->setText(tr("Certyfikat jest zarejestrowany w systemie."));
        ui.certificateRegisteredIconLabel->setPixmap(QPixmap(QStringLiteral(":/images/images/ok-48.png")));
        return;
    }
    ui.certificateRegisteredTextLabel->setText(state == CertificateRegistration::NotRegistered
                                                   ? tr("Certyfikat nie jest zarejestrowany w systemie.")
                                                   : tr("Błąd sprawdzania certyfikatu w systemie."));
    ui.certificateRegisteredIconLabel->setPixmap(QPixmap(QStringLiteral(":/images/images/warning.png")));
}

void CardDiagnosticMainWindow::showCardSummary(const CK_TOKEN_INFO *token, const QString &slotDescription)
{
    if (!token) {
        for (QLabel *label : {ui.serialNumberLabel_2, ui.serialNumberValueLabel, ui.cardModelLabel_2,
                              ui.cardModelValueLabel, ui.selectedCardLabel, ui.cardIconLabel})
            label->hide();
        return;
    }
    for (QLabel *label : {ui.cardModelLabel_2, ui.cardModelValueLabel, ui.selectedCardLabel, ui.cardIconLabel})
        label->show();
    const QString serial = fieldText(token->serialNumber);
    ui.serialNumberValueLabel->setText(serial);
    ui.serialNumberValueLabel->setVisible(!serial.isEmpty());
    ui.serialNumberLabel_2->setVisible(!serial.isEmpty());
    const QString model = fieldText(token->model);
    if (model.contains(QLatin1String("ID Prime")) && !slotDescription.isEmpty()) {
        const QString variant = Pkcs11Utils::cardVariant(slotDescription);
        ui.cardModelValueLabel->setText(variant.isEmpty() ? model : model + "_" + variant);
        ui.cardModelLabel_2->setText(tr("Model"));
        return;
    }
    ui.cardModelValueLabel->setText(model);
    if (model.isEmpty())
        return;
    const bool remote = model.contains(QLatin1String("zVera")) || model.contains(QLatin1String("kLoma"));
    ui.cardIconLabel->setVisible(!remote);
    ui.selectedCardLabel->setVisible(!remote);
    ui.cardModelLabel_2->setText(remote ? tr("Typ") : tr("Model"));
}

void CardDiagnosticMainWindow::showPkcsView()
{
    ui.stackedWidget->setCurrentWidget(ui.pkcs11ViewPage);
    ui.toolBar->registerAction->setVisible(true);
    ui.toolBar->saveAction->setVisible(true);
    showStatus(QT_TR_NOOP("widok pkcs#11"));
}

void CardDiagnosticMainWindow::showPcscView()
{
    ui.stackedWidget->setCurrentWidget(ui.pcscViewPage);
    ui.toolBar->registerAction->setVisible(false);
    ui.toolBar->saveAction->setVisible(false);
    showStatus(QT_TR_NOOP("widok pcsc"));
}

void CardDiagnosticMainWindow::showWaitDialog()
{
    delete waitDialog;
    waitDialog = new PleaseWaitDialog(nullptr);
    waitDialog->show();
    ui.toolBar->setEnabled(false);
}

void CardDiagnosticMainWindow::hideWaitDialog()
{
    if (waitDialog) {
        waitDialog->hide();
        delete waitDialog;
        waitDialog = nullptr;
    }
    setApplicationArrowCursor();
    ui.toolBar->setEnabled(true);
}

void CardDiagnosticMainWindow::retranslateForm()
{
    setWindowTitle(OVGuiUtils::windowTitleOf(tr("Diagnostyka")));
    ui.menuWidok->setTitle(tr("Widok"));
    ui.actionPKCS_11->setText(tr("PKCS#11"));
    ui.actionPCSC->setText(tr("PCSC"));
    ui.selectedCardLabel->setText(tr("Wykryta karta"));
    ui.cardModelLabel_2->setText(tr("Model"));
    ui.serialNumberLabel_2->setText(tr("Nr seryjny:"));
    ui.label_6->setText(tr("Certyfikat"));
    // The shown certificate's line is made again with it.
    ui.certificateRegisteredTextLabel->setText(tr("Certyfikat jest zarejestrowany w systemie."));
    ui.label_4->setText(tr("Token"));
    ui.tokenNameLabel->setText(tr("Nazwa:"));
    ui.serialNumberLabel->setText(tr("Numer seryjny:"));
    ui.manufacturerNameLabel->setText(tr("Producent:"));
    ui.cardModelLabel->setText(tr("Model:"));
    ui.pinMinLengthLabel->setText(tr("Minimalna długość PIN-u:"));
    ui.pinMaxLengthLabel->setText(tr("Maksymalna długość PIN-u:"));
    ui.privateMemoryTotalLabel->setText(tr("Całkowita pamięć na obiekty prywatne:"));
    ui.privateMemoryFreeLabel->setText(tr("Wolna pamięć na obiekty prywatne:"));
    ui.publicMemoryTotalLabel->setText(tr("Całkowita pamięć na obiekty publiczne:"));
    ui.publicMemoryFreeLabel->setText(tr("Wolna pamięć na obiekty publiczne:"));
    ui.readerLabel->setText(tr("Czytnik"));
    ui.slotDescriptionLabel->setText(tr("Nazwa:"));
    ui.manufacturerIDLabel->setText(tr("Producent:"));
}

void CardDiagnosticMainWindow::showStatus(const char *source)
{
    statusSource = source;
    ui.statusbar->showMessage(tr(source));
}

void CardDiagnosticMainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || !ui.statusbar)
        return;
    retranslateForm();
    if (statusSource && !ui.statusbar->currentMessage().isEmpty())
        ui.statusbar->showMessage(tr(statusSource));
    // The shown element's texts (reader header, card summary, units, the
    // certificate's registration line) are made again.
    if (selectedKind != SelectedNone)
        reshowElement();
}

void CardDiagnosticMainWindow::on_showWarning(QString title, QString text)
{
    QMessageBox::warning(nullptr, title, text, QMessageBox::Ok);
}

void CardDiagnosticMainWindow::showEvent(QShowEvent *event)
{
    if (guiCtx().guiConfig)
        guiCtx().guiConfig->enableModuleLogging();
    QMainWindow::showEvent(event);
}

void CardDiagnosticMainWindow::closeEvent(QCloseEvent *event)
{
    timer->stop();
    if (!viewLockHeld)
        viewLockHeld = viewLock->tryLock(0);
    if (guiCtx().guiConfig)
        guiCtx().guiConfig->disableModuleLogging();
    QMainWindow::closeEvent(event);
}
