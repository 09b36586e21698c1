/*
 * Shows readers, tokens and certificates of a PKCS#11 module in a tree beside a details page, and
 * runs the PIN change for the token on display. RefreshPkcs11DataWorker threads fetch the data:
 * the constructor, a timer or the tool bar starts one, and its signal hands a new model to
 * on_refreshPkcs11View(). The tree's signals then fill the details page, from whose labels
 * changeTokenPin() reads the token back. Two mutexes are shared: deviceLock covers work with the
 * module, and viewLock stops model swaps once the window has been closed.
 */
#include "src/qtgui/changetokenpinwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/qtgui/certificateregistration.h"
#include "src/qtgui/certificatetreewidget.h"
#include "src/qtgui/changepindialog.h"
#include "src/qtgui/changepinrules.h"
#include "src/qtgui/changepintoolbar.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/pleasewaitdialog.h"
#include "src/qtgui/refreshpkcs11dataworker.h"
#include "src/qtgui/secretwipe.h"
#include "src/qtgui/tokentreeview.h"

namespace {

// Fifty seconds between the timer's unforced refreshes. The timer stands still while a PIN is
// being changed.
constexpr int kRefreshIntervalMs = 50000;
// Suffixes that tell the two PINs of one IDPrime card apart: the first belongs to token labels,
// the second to slot descriptions. idPrimePartner() adds or removes them as a pair.
const char kDigital[] = " (Digital";
const char kDigitalReader[] = " (Digital Signature Pin)";

// The title of the window and of its message boxes.
QString title()
{
    return OVGuiUtils::windowTitleOf(QCoreApplication::translate("ChangeTokenPinWindow", "Zmiana PIN w tokenie"));
}

// The property of a fixed label that holds its untranslated text.
constexpr char kSourceText[] = "orvalisSourceText";

// A blank-padded field of a PKCS#11 structure as text.
QString fixedText(const unsigned char *bytes, int width)
{
    // PKCS#11 pads these fields with blanks and does not end them with a null, so the width is
    // what bounds the read. It must be the size of the field in its structure.
    return QString::fromUtf8(reinterpret_cast<const char *>(bytes), width).trimmed();
}

QString bytesText(CK_ULONG value)
{
    return QString::number(qulonglong(value)) + " " + QObject::tr("bajtów");
}

// A white header band of a details page: an icon and a bold title.
QWidget *pageHeader(QWidget *page, const char *name, const char *iconName, const char *iconPath, QSize iconSize,
                    const char *titleName, const char *text)
{
    QWidget *header = OVGuiUtils::whiteHeaderBand(page, QString::fromLatin1(name), 42);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(12, 0, 12, 0);
    auto *icon = new QLabel(header);
    icon->setObjectName(iconName);
    icon->setFixedSize(iconSize);
    icon->setPixmap(QPixmap(QString::fromLatin1(iconPath)));
    icon->setScaledContents(true);
    layout->addWidget(icon);
    auto *label = new QLabel(QCoreApplication::translate("ChangeTokenPinWindow", text), header);
    label->setObjectName(titleName);
    // The untranslated text stays with the label, because retranslateForm() finds the labels to
    // translate by this property. Without it the title would keep the old language.
    label->setProperty(kSourceText, QByteArray(text));
    QFont font = label->font();
    font.setPointSize(10);
    font.setBold(true);
    label->setFont(font);
    layout->addWidget(label, 1);
    return header;
}

// One line of a formPage() form: the caption's object name and untranslated text, then where to
// store the pointer to the new value label, and that label's object name. `value` is written
// through, so it must point to a live pointer variable.
struct Row {
    const char *labelName;
    const char *text;
    QLabel **value;
    const char *valueName;
};

QWidget *formPage(QWidget *parent, const char *name, const std::vector<Row> &rows, int labelMinimumWidth)
{
    auto *form = new QWidget(parent);
    form->setObjectName(name);
    auto *layout = new QFormLayout(form);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(12);
    layout->setContentsMargins(24, 12, 12, 12);
    bool first = true;
    // Captions get the source text property and value labels do not, so retranslateForm()
    // translates the former and passes over the latter.
    for (const Row &row : rows) {
        auto *label = new QLabel(QCoreApplication::translate("ChangeTokenPinWindow", row.text), form);
        label->setObjectName(row.labelName);
        label->setProperty(kSourceText, QByteArray(row.text));
        // The captions share one column, so a minimum width on the first of them is enough to
        // widen it for all rows.
        if (first)
            label->setMinimumWidth(labelMinimumWidth);
        first = false;
        *row.value = new QLabel(QStringLiteral("TextLabel"), form);
        (*row.value)->setObjectName(row.valueName);
        (*row.value)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addRow(label, *row.value);
    }
    return form;
}

}  // namespace

ChangeTokenPinWindow::ChangeTokenPinWindow(QWidget *parent) : QMainWindow(parent)
{
    // Worker signals cross threads in queued form, and Qt can queue only argument types it knows.
    // The registration therefore has to come before any worker starts.
    RefreshPkcs11DataWorker::registerMetaTypes();
    registerTokenMetaTypes();
    setupUi();
    OVGuiUtils::centerOnScreen(this);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(title());
    model_.reset(new QStandardItemModel);

    OrvGuiCtx &context = guiCtx();
    // Only the first module of the list is browsed: "a;b" gives "a". changeTokenPin() goes through
    // the whole list instead.
    const QString first = context.externalPkcs11Modules().split(';').value(0);
    // A module that cannot be loaded ends the construction: the user is told, then the exception
    // goes to whoever creates the window, who has to catch it. Locks, timer and workers are set up
    // further down, so none of them exists yet at this point.
    const int loaded = Pkcs11Utils::instance().loadDevice(first);
    if (loaded != 0) {
        QMessageBox::critical(nullptr, title(), Pkcs11Utils::errorText(loaded), QMessageBox::Ok);
        throw std::runtime_error("PKCS#11 error");
    }

    connect(ui.treeView, &TokenTreeView::certificateElementSelected, this, &ChangeTokenPinWindow::showCertificateInfo);
    connect(ui.treeView, &TokenTreeView::tokenElementSelected, this, &ChangeTokenPinWindow::showTokenInfo);
    connect(ui.treeView, &TokenTreeView::slotElementSelected, this, &ChangeTokenPinWindow::showSlotInfo);
    connect(ui.toolBar, &ChangePinToolBar::viewRefresh, this, &ChangeTokenPinWindow::forceRefreshView);
    connect(ui.toolBar, &ChangePinToolBar::changePin, this, &ChangeTokenPinWindow::changeTokenPin);

    statusBar()->setSizeGripEnabled(true);
    // The status text is remembered as a translation context and an untranslated source, so that
    // retranslateForm() can look it up again in another language. Both must be set together, since
    // a source text is found only under its own context.
    statusContext = "ChangeTokenPinWindow";
    statusSource = QT_TR_NOOP("Brak karty");
    statusBar()->showMessage(tr(statusSource));
    // Starts on an empty reader page, which also switches the PIN action off until a token is
    // shown.
    showSlotInfo({});

    // Both locks must exist before the first worker starts: startWorker() passes deviceLock on,
    // and the slot that receives the result uses viewLock.
    viewLock = new QMutex;
    deviceLock = new QMutex;
    refreshTimer = new QTimer(this);
    refreshTimer->setInterval(kRefreshIntervalMs);
    refreshTimer->setSingleShot(false);
    connect(refreshTimer, &QTimer::timeout, this, &ChangeTokenPinWindow::refreshView);
    refreshTimer->start();

    // Connected ahead of the first emit, or the initial load would run without its wait dialog.
    // on_refreshPkcs11View() emits hideWait when the worker's data arrives.
    connect(this, &ChangeTokenPinWindow::showWait, this, &ChangeTokenPinWindow::showWaitDialog);
    connect(this, &ChangeTokenPinWindow::hideWait, this, &ChangeTokenPinWindow::hideWaitDialog);
    emit showWait();
    startWorker(true);
}

ChangeTokenPinWindow::~ChangeTokenPinWindow()
{
    setCursor(Qt::ArrowCursor);
    if (refreshTimer)
        refreshTimer->stop();
    // A worker still running uses the device lock and the warning flag.
    for (const QPointer<RefreshPkcs11DataWorker> &worker : runningWorkers)
        if (worker)
            worker->wait();
    // closeEvent() leaves viewLock locked. A QMutex must not be destroyed while locked, and it has
    // to be unlocked by the thread that locked it, here the GUI thread.
    if (viewLock && viewLockHeld)
        viewLock->unlock();
    // deviceLock may go only now that the workers have been waited for. The timer is also a child
    // of the window; deleting it here takes it off the parent's list, so it is not deleted twice.
    // The wait dialog was created without a parent and has to be deleted by hand.
    delete refreshTimer;
    delete viewLock;
    delete deviceLock;
    delete waitDialog;
    // The module was loaded again here: the next signing action logs in afresh.
    guiCtx().authenticated = false;
}

void ChangeTokenPinWindow::setupUi()
{
    setObjectName("ChangeTokenPinWindow");
    resize(878, 571);
    setWindowIcon(QIcon(":/images/images/app_icon.png"));

    auto *actionPkcs11 = new QAction(tr("PKCS#11"), this);
    actionPkcs11->setObjectName("actionPKCS_11");
    actionPkcs11->setCheckable(true);
    actionPkcs11->setChecked(true);

    ui.centralwidget = new QWidget(this);
    ui.centralwidget->setObjectName("centralwidget");
    auto *verticalLayout = new QVBoxLayout(ui.centralwidget);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(9, 9, 9, 0);
    ui.label_7 = new QLabel(tr("Wybierz token, w którym chcesz zmienić PIN"), ui.centralwidget);
    ui.label_7->setObjectName("label_7");
    verticalLayout->addWidget(ui.label_7);

    ui.stackedWidget = new QStackedWidget(ui.centralwidget);
    ui.stackedWidget->setObjectName("stackedWidget");
    auto *pkcs11ViewPage = new QWidget;
    pkcs11ViewPage->setObjectName("pkcs11ViewPage");
    auto *horizontalLayout5 = new QHBoxLayout(pkcs11ViewPage);
    horizontalLayout5->setObjectName("horizontalLayout_5");
    horizontalLayout5->setContentsMargins(0, 0, 0, 0);
    auto *splitter = new QSplitter(Qt::Horizontal, pkcs11ViewPage);
    splitter->setObjectName("splitter");
    ui.treeView = new TokenTreeView(splitter);
    ui.treeView->setObjectName("treeView");
    ui.treeView->setMinimumWidth(350);
    ui.treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.treeView->setDragDropOverwriteMode(false);
    ui.treeView->setProperty("showDropIndicator", false);
    ui.treeView->setModel(nullptr);

    // Pages are addressed by index, and the index follows from the order of the addWidget() calls
    // below: certificate 0, token 1, reader 2. CertificatePage, TokenPage and ReaderPage rely on
    // that order, so a new page belongs at the end.
    ui.stackedWidget_2 = new QStackedWidget(splitter);
    ui.stackedWidget_2->setObjectName("stackedWidget_2");
    QSizePolicy detailsPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    detailsPolicy.setHorizontalStretch(35);
    ui.stackedWidget_2->setSizePolicy(detailsPolicy);
    ui.stackedWidget_2->setMinimumWidth(300);
    ui.stackedWidget_2->setFrameShape(QFrame::StyledPanel);
    ui.stackedWidget_2->setFrameShadow(QFrame::Sunken);

    // Certificate page.
    auto *certificatePage = new QWidget;
    certificatePage->setObjectName("certificatePage");
    auto *certificateLayout = new QVBoxLayout(certificatePage);
    certificateLayout->setContentsMargins(0, 0, 0, 0);
    certificateLayout->setSpacing(0);
    certificateLayout->addWidget(pageHeader(certificatePage, "widget", "label_2", ":/images/images/cert-42.png",
                                            QSize(24, 24), "label_6", QT_TR_NOOP("Certyfikat")));
    certificateLayout->addWidget(OVGuiUtils::greyLine(certificatePage, QStringLiteral("line")));
    ui.treeWidget = new CertificateTreeWidget(certificatePage);
    ui.treeWidget->setObjectName("treeWidget");
    ui.treeWidget->setFrameShape(QFrame::NoFrame);
    ui.treeWidget->headerItem()->setText(0, QStringLiteral("1"));
    certificateLayout->addWidget(ui.treeWidget, 1);
    certificateLayout->addWidget(OVGuiUtils::greyLine(certificatePage, QStringLiteral("line_2")));
    auto *registration = new QWidget(certificatePage);
    registration->setObjectName("widget_4");
    registration->setFixedHeight(40);
    auto *registrationLayout = new QHBoxLayout(registration);
    registrationLayout->setContentsMargins(12, 0, 12, 0);
    ui.certificateRegisteredIconLabel = new QLabel(registration);
    ui.certificateRegisteredIconLabel->setObjectName("certificateRegisteredIconLabel");
    ui.certificateRegisteredIconLabel->setFixedSize(16, 16);
    ui.certificateRegisteredIconLabel->setScaledContents(true);
    ui.certificateRegisteredIconLabel->setPixmap(QPixmap(":/images/images/ok-48.png"));
    ui.certificateRegisteredTextLabel =
        new QLabel(tr("Certyfikat jest zarejestrowany w systemie."), registration);
    ui.certificateRegisteredTextLabel->setObjectName("certificateRegisteredTextLabel");
    registrationLayout->addWidget(ui.certificateRegisteredIconLabel);
    registrationLayout->addWidget(ui.certificateRegisteredTextLabel);
    registrationLayout->addStretch(1);
    certificateLayout->addWidget(registration);
    ui.stackedWidget_2->addWidget(certificatePage);

    // Token page.
    auto *tokenPage = new QWidget;
    tokenPage->setObjectName("tokenPage");
    auto *tokenLayout = new QVBoxLayout(tokenPage);
    tokenLayout->setContentsMargins(0, 0, 0, 0);
    tokenLayout->setSpacing(0);
    tokenLayout->addWidget(pageHeader(tokenPage, "widget_2", "label", ":/images/images/card-blue.png", QSize(32, 32),
                                      "label_4", QT_TR_NOOP("Token")));
    // formPage() stores the value labels in the ui members through these rows, so the members are
    // usable only after this call. A row left out here would leave its member unset for
    // showTokenInfo(), which writes to all ten.
    tokenLayout->addWidget(formPage(
        tokenPage, "formWidget",
        {{"tokenNameLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Nazwa:"), &ui.tokenName, "tokenName"},
         {"serialNumberLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Numer seryjny:"), &ui.serialNumber,
          "serialNumber"},
         {"manufacturerNameLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Producent:"), &ui.manufacturerName,
          "manufacturerName"},
         {"cardModelLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Model:"), &ui.cardModel, "cardModel"},
         {"pinMinLengthLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Minimalna długość PIN-u:"), &ui.pinMinLength,
          "pinMinLength"},
         {"pinMaxLengthLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Maksymalna długość PIN-u:"), &ui.pinMaxLength,
          "pinMaxLength"},
         {"privateMemoryTotalLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Całkowita pamięć na obiekty prywatne:"),
          &ui.privateMemoryTotal, "privateMemoryTotal"},
         {"privateMemoryFreeLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Wolna pamięć na obiekty prywatne:"),
          &ui.privateMemoryFree, "privateMemoryFree"},
         {"publicMemoryTotalLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Całkowita pamięć na obiekty publiczne:"),
          &ui.publicMemoryTotal, "publicMemoryTotal"},
         {"publicMemoryFreeLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Wolna pamięć na obiekty publiczne:"),
          &ui.publicMemoryFree, "publicMemoryFree"}},
        100));
    tokenLayout->addStretch(1);
    ui.stackedWidget_2->addWidget(tokenPage);

    // Reader page.
    auto *readerPage = new QWidget;
    readerPage->setObjectName("readerPage");
    auto *readerLayout = new QVBoxLayout(readerPage);
    readerLayout->setContentsMargins(0, 0, 0, 0);
    readerLayout->setSpacing(0);
    readerLayout->addWidget(pageHeader(readerPage, "widget_3", "label_3", ":/images/images/reader.png", QSize(32, 32),
                                       "label_5", QT_TR_NOOP("Czytnik")));
    QWidget *readerForm = formPage(readerPage, "formWidget_2",
                                   {{"slotDescriptionLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Nazwa:"),
                                     &ui.slotDescription, "slotDescription"},
                                    {"manufacturerIDLabel", QT_TRANSLATE_NOOP("ChangeTokenPinWindow", "Producent:"),
                                     &ui.manufacturerID, "manufacturerID"}},
                                   0);
    // formPage() was given 0 for the first caption, and the column gets its minimum from the
    // second one instead. The label is looked up by object name, so the name here must match the
    // one in the row above; findChild() returns null otherwise.
    readerForm->findChild<QLabel *>("manufacturerIDLabel")->setMinimumWidth(80);
    readerLayout->addWidget(readerForm);
    readerLayout->addStretch(1);
    ui.stackedWidget_2->addWidget(readerPage);
    ui.stackedWidget_2->setCurrentIndex(ReaderPage);

    // Both widgets already have the splitter as their parent. Adding a widget that is already
    // there moves it to the end, so these two calls settle the order: tree first, details second.
    splitter->addWidget(ui.treeView);
    splitter->addWidget(ui.stackedWidget_2);
    horizontalLayout5->addWidget(splitter);
    ui.stackedWidget->addWidget(pkcs11ViewPage);
    ui.stackedWidget->setCurrentIndex(0);
    verticalLayout->addWidget(ui.stackedWidget, 1);
    setCentralWidget(ui.centralwidget);

    auto *status = new QStatusBar(this);
    status->setObjectName("statusbar");
    setStatusBar(status);
    ui.toolBar = new ChangePinToolBar(this);
    ui.toolBar->setObjectName("toolBar");
    ui.toolBar->setWindowTitle(QStringLiteral("toolBar"));
    ui.toolBar->setMinimumHeight(42);
    addToolBar(Qt::TopToolBarArea, ui.toolBar);
}

void ChangeTokenPinWindow::startWorker(bool force)
{
    // The worker gets no parent, since it deletes itself when finished. It shares warningShown and
    // deviceLock with the window, which is why the destructor waits for the workers in
    // runningWorkers.
    auto *worker = new RefreshPkcs11DataWorker(force, warningShown, nullptr, deviceLock);
    latestWorker = worker;
    // Workers that have deleted themselves leave null pointers behind. Dropping them here keeps
    // the list from growing with each timer tick.
    runningWorkers.removeAll(nullptr);
    runningWorkers.append(worker);
    // The signals are connected before start(), so no early result is lost. The window lives in
    // the GUI thread, so what the worker emits from its own thread arrives there as a queued call,
    // and the slots may touch widgets.
    connect(worker, &RefreshPkcs11DataWorker::refreshPkcs11View, this, &ChangeTokenPinWindow::on_refreshPkcs11View);
    connect(worker, &RefreshPkcs11DataWorker::showWarning, this, &ChangeTokenPinWindow::on_showWarning);
    // The thread object itself belongs to the thread that created it, so the deferred deletion
    // happens in that thread's event loop, after the work has ended.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::InheritPriority);
}

void ChangeTokenPinWindow::forceRefreshView()
{
    // The wait dialog also disables the tool bar, so a second refresh cannot be clicked until
    // hideWait is emitted.
    emit showWait();
    startWorker(true);
}

void ChangeTokenPinWindow::refreshView()
{
    // The timer's refresh goes on without a wait dialog, and the window stays usable meanwhile.
    startWorker(false);
}

void ChangeTokenPinWindow::on_refreshPkcs11View(bool, Pkcs11Utils::Pkcs11Ret, QSharedPointer<QStandardItemModel> model,
                                                QWidget *)
{
    // After closeEvent() the lock stays taken, and a late result is dropped here instead of
    // blocking the GUI thread. hideWait is emitted either way, so the wait dialog goes and the
    // tool bar comes back even when the model is not swapped.
    if (viewLock->tryLock()) {
        if (model_)
            model_->removeRows(0, model_->rowCount());
        // The view holds a plain pointer to its model. `previous` keeps the old model alive until
        // setModel() has moved the view to the new one; otherwise the assignment below could
        // delete the model still in use.
        QSharedPointer<QStandardItemModel> previous = model_;
        // A null result becomes an empty model, so model_ can be used unchecked from here on and
        // takes the branch for no readers.
        model_ = model ? model : QSharedPointer<QStandardItemModel>(new QStandardItemModel);
        if (QItemSelectionModel *selection = ui.treeView->selectionModel()) {
            selection->clearSelection();
            selection->clearCurrentIndex();
        }
        ui.treeView->setModel(model_.data());
        previous.reset();
        ui.treeView->expandAll();
        if (model_->rowCount() > 0) {
            statusBar()->clearMessage();
            QModelIndex reader, token;
            // Looks for the first top-level row with slot data, and the next loop for the first
            // token under any top-level row. The two need not belong together: with an empty
            // reader A and a token in reader B, A and B's token are chosen.
            for (int row = 0; row < model_->rowCount() && !reader.isValid(); ++row) {
                const QModelIndex index = model_->index(row, 0);
                if (index.data(TokenModelRole::Slot).isValid())
                    reader = index;
            }
            for (int row = 0; row < model_->rowCount() && !token.isValid(); ++row) {
                const QModelIndex top = model_->index(row, 0);
                for (int child = 0; child < model_->rowCount(top) && !token.isValid(); ++child) {
                    const QModelIndex index = model_->index(child, 0, top);
                    if (index.data(TokenModelRole::Token).isValid())
                        token = index;
                }
            }
            QItemSelectionModel *selection = ui.treeView->selectionModel();
            // The token comes last, so it ends up as the current index; without a token the reader
            // keeps that place. Select adds to the selection, so the reader stays selected beside
            // the token.
            for (const QModelIndex &index : {reader, token}) {
                if (!index.isValid() || !selection)
                    continue;
                selection->select(index, QItemSelectionModel::Select);
                selection->setCurrentIndex(index, QItemSelectionModel::Select);
            }
        } else {
            // This text is registered under the QObject context, so the context is switched along
            // with the source. The empty reader page then replaces details of a token that is no
            // longer listed.
            statusContext = "QObject";
            statusSource = QT_TRANSLATE_NOOP("QObject", "Brak czytnika");
            statusBar()->showMessage(QCoreApplication::translate(statusContext, statusSource));
            showSlotInfo({});
        }
        setCursor(Qt::ArrowCursor);
        viewLock->unlock();
    }
    emit hideWait();
}

void ChangeTokenPinWindow::on_showWarning(QString warningTitle, QString text)
{
    // Widgets may be used only in the GUI thread, so a worker sends its warning here as a signal
    // instead of opening the box itself.
    QMessageBox::warning(this, warningTitle, text, QMessageBox::Ok);
}

void ChangeTokenPinWindow::showWaitDialog()
{
    auto *wait = new PleaseWaitDialog(nullptr);
    // A second showWait, for instance from lockDevice() during a refresh, replaces the dialog that
    // is still open, so there is one at most.
    delete waitDialog;
    waitDialog = wait;
    waitDialog->show();
    ui.toolBar->setEnabled(false);
}

void ChangeTokenPinWindow::hideWaitDialog()
{
    // With no dialog open, as after a timer refresh, only the cursor and the tool bar are reset.
    // The member is cleared before the dialog is hidden and deleted, so it never points to a
    // deleted one.
    if (waitDialog) {
        PleaseWaitDialog *wait = waitDialog;
        waitDialog = nullptr;
        wait->hide();
        delete wait;
    }
    setArrowOverrideCursor();
    ui.toolBar->setEnabled(true);
}

void ChangeTokenPinWindow::retranslateForm()
{
    setWindowTitle(title());
    ui.label_7->setText(tr("Wybierz token, w którym chcesz zmienić PIN"));
    // The shown certificate's line is made again with it.
    ui.certificateRegisteredTextLabel->setText(tr("Certyfikat jest zarejestrowany w systemie."));
    // Labels without the source text property give an empty array and keep their text; these are
    // the values read from the device. The headers and captions were translated under this class's
    // context, so tr() finds the same entries.
    for (QLabel *label : ui.stackedWidget_2->findChildren<QLabel *>()) {
        const QByteArray source = label->property(kSourceText).toByteArray();
        if (!source.isEmpty())
            label->setText(tr(source.constData()));
    }
    // statusSource keeps its last value after clearMessage(). The test for a message on show is
    // what stops "Brak karty" from coming back once readers have been listed.
    if (statusSource && !statusBar()->currentMessage().isEmpty())
        statusBar()->showMessage(QCoreApplication::translate(statusContext, statusSource));
    // Some contents are put together with translated words, such as the unit after a byte count,
    // so the page on show is filled again from the pointer kept for it. The reader page holds
    // device text only and needs no second pass.
    if (ui.stackedWidget_2->currentIndex() == TokenPage && shownToken)
        showTokenInfo(shownToken, {});
    else if (ui.stackedWidget_2->currentIndex() == CertificatePage && shownCertificate)
        showCertificateInfo(shownCertificate, {});
}

void ChangeTokenPinWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The pointer check holds back a language event that comes before the details pages have been
    // built.
    if (event->type() == QEvent::LanguageChange && ui.stackedWidget_2)
        retranslateForm();
}

void ChangeTokenPinWindow::showSlotInfo(QSharedPointer<CK_SLOT_INFO> slotPtr)
{
    // A PIN belongs to a token, so the action is off for a reader, as it is for a certificate.
    // showTokenInfo() is the one place that can switch it on.
    ui.toolBar->changePinAction()->setEnabled(false);
    if (slotPtr) {
        // 64 and 32 are the PKCS#11 widths of these fields.
        ui.slotDescription->setText(fixedText(slotPtr->slotDescription, 64));
        ui.manufacturerID->setText(fixedText(slotPtr->manufacturerID, 32));
    } else {
        ui.slotDescription->clear();
        ui.manufacturerID->clear();
    }
    ui.stackedWidget_2->setCurrentIndex(ReaderPage);
}

void ChangeTokenPinWindow::showTokenInfo(QSharedPointer<CK_TOKEN_INFO> tokenPtr, QModelIndex)
{
    // Kept for retranslateForm(), which fills the page again from it. A null pointer is stored
    // too, and then that step is skipped.
    shownToken = tokenPtr;
    if (tokenPtr) {
        const CK_TOKEN_INFO &info = *tokenPtr;
        // changeTokenPin() reads label, serial number, model and manufacturer back from these
        // labels to find the token again. They must hold the bare field text: a unit or prefix
        // added for display would break the match.
        ui.tokenName->setText(fixedText(info.label, 32));
        ui.manufacturerName->setText(fixedText(info.manufacturerID, 32));
        ui.cardModel->setText(fixedText(info.model, 16));
        ui.serialNumber->setText(fixedText(info.serialNumber, 16));
        ui.pinMinLength->setText(QString::number(qulonglong(info.ulMinPinLen)));
        ui.pinMaxLength->setText(QString::number(qulonglong(info.ulMaxPinLen)));
        ui.privateMemoryTotal->setText(bytesText(info.ulTotalPrivateMemory));
        ui.privateMemoryFree->setText(bytesText(info.ulFreePrivateMemory));
        ui.publicMemoryTotal->setText(bytesText(info.ulTotalPublicMemory));
        ui.publicMemoryFree->setText(bytesText(info.ulFreePublicMemory));
        const QString type = ui.cardModel->text();
        // The comparison is exact and case-sensitive, on the text with its padding already
        // removed. A token of either model can be viewed, but the PIN action stays off.
        ui.toolBar->changePinAction()->setEnabled(type != QLatin1String("zVera") && type != QLatin1String("kLoma"));
    } else {
        for (QLabel *value : {ui.tokenName, ui.manufacturerName, ui.cardModel, ui.serialNumber, ui.pinMinLength,
                              ui.pinMaxLength, ui.privateMemoryTotal, ui.privateMemoryFree, ui.publicMemoryTotal,
                              ui.publicMemoryFree})
            value->clear();
    }
    ui.stackedWidget_2->setCurrentIndex(TokenPage);
}

void ChangeTokenPinWindow::showCertificateInfo(QSharedPointer<SignedCertificate> certPtr, QModelIndex)
{
    // Unlike the reader and token pages, a null pointer leaves the page and the action as they
    // are.
    if (!certPtr)
        return;
    // The tree widget is given a plain pointer. Holding the shared pointer here keeps the
    // certificate alive while it is shown, even after a refresh has dropped the model it came
    // from.
    shownCertificate = certPtr;
    ui.toolBar->changePinAction()->setEnabled(false);
    ui.treeWidget->initLayout();
    ui.treeWidget->setCertificate(certPtr.data());
    ui.treeWidget->header()->hide();
    ui.stackedWidget_2->setCurrentIndex(CertificatePage);
    // Comes last because it may open a message box, and by then the page behind the box is already
    // the right one.
    showRegistration(certPtr.data());
}

void ChangeTokenPinWindow::showRegistration(SignedCertificate *certificate)
{
    const CertificateRegistration state = certificateRegistration(certificate);
    // Only Registered gets the ok icon. NotRegistered and the failures share the warning icon and
    // differ in their text, and EncodeFailed adds a message box.
    const bool registered = state == CertificateRegistration::Registered;
    ui.certificateRegisteredTextLabel->setText(
        registered ? QObject::tr("Certyfikat jest zarejestrowany w systemie.")
        : state == CertificateRegistration::NotRegistered ? QObject::tr("Certyfikat nie jest zarejestrowany w systemie.")
                                                           : QObject::tr("Błąd sprawdzania certyfikatu w systemie."));
    ui.certificateRegisteredIconLabel->setPixmap(
        QPixmap(registered ? QStringLiteral(":/images/images/ok-48.png") : QStringLiteral(":/images/images/warning.png")));
    // Told in a box on the GUI thread, the window going on.
    if (state == CertificateRegistration::EncodeFailed)
        QMessageBox::critical(nullptr, title(), QStringLiteral("Error writing user certificate"), QMessageBox::Ok);
}

// Returns only with deviceLock held; the caller has to unlock it. A free lock is taken at once,
// without a flash of the wait dialog.
void ChangeTokenPinWindow::lockDevice()
{
    if (deviceLock->tryLock())
        return;
    // A refresh worker still works with the module: wait for it behind the
    // wait dialog, the window's events going on meanwhile.
    emit showWait();
    // Waits up to 20 ms at a time, then lets queued events run so the window keeps painting. User
    // input is held back, so a click cannot start a second PIN change or close the window from
    // inside this loop.
    while (!deviceLock->tryLock(20))
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    emit hideWait();
}

void ChangeTokenPinWindow::changeTokenPin()
{
    // Stopped before lockDevice(), whose event loop would otherwise let the timer start yet
    // another worker to wait for. It starts again at the end, whether or not a token was found.
    refreshTimer->stop();
    lockDevice();
    // Read only after the lock is held: a refresh handled while waiting may have changed the page,
    // and the token now on show is the one that counts.
    TokenDescription token;
    token.label = ui.tokenName->text();
    token.serialNumber = ui.serialNumber->text();
    token.model = ui.cardModel->text();
    token.manufacturer = ui.manufacturerName->text();

    Pkcs11Utils &utils = Pkcs11Utils::instance();
    bool tried = false;
    // The first module that both loads and knows the token is used. With "a;b;c" and the token
    // known to b only, a is loaded and passed over, b runs the dialog, and c is not touched. Each
    // loadDevice() goes through the one shared Pkcs11Utils instance.
    for (const QString &path : guiCtx().externalPkcs11Modules().split(';')) {
        if (utils.loadDevice(path) != 0)
            continue;
        // A fresh copy for each module, so that whatever fillTokenSlot() writes for one that does
        // not fit is not carried over to the next.
        TokenDescription candidate = token;
        if (utils.fillTokenSlot(candidate) != 0 || candidate.slotDescription.isEmpty())
            continue;
        // Records that a module was found, not that the PIN was changed. A cancelled dialog
        // therefore does not bring up the message about a missing library.
        tried = true;
        changePinOnLibrary(path, candidate);
        break;
    }
    // Unlocked before the message box, so a worker does not have to wait until the user closes it.
    deviceLock->unlock();
    if (!tried)
        QMessageBox::critical(nullptr, title(), QObject::tr("Nie znaleziono odpowiedniej biblioteki!"),
                              QMessageBox::Ok);
    refreshTimer->start();
}

void ChangeTokenPinWindow::changePinOnLibrary(const QString &path, const TokenDescription &token)
{
    // The card family is recognised by the module's path, ignoring case, so "idprimepkcs11.dll"
    // matches as well.
    const bool idPrime = path.contains(QLatin1String("IDPrimePKCS11"), Qt::CaseInsensitive);
    ChangePinDialog dialog(nullptr);
    const bool ready = dialog.runPinOperation(ChangePinDialog::ChangeMode, token);
    setCursor(Qt::ArrowCursor);
    // The dialog opens only if the preparation succeeded, and the second PIN is offered only after
    // an accepted change on an IDPrime module. The dialog object must outlive that step, which
    // reads the typed PINs from it.
    if (ready && dialog.exec() == QDialog::Accepted && idPrime)
        idPrimeFollowUp(dialog, token);
}

TokenDescription ChangeTokenPinWindow::idPrimePartner(const TokenDescription &token)
{
    // Label "Card" in slot "Reader 0" becomes "Card (Digital" in "Reader 0 (Digital Signature
    // Pin)", and the reverse call gives the first pair back. The label alone decides the
    // direction. Serial number, model and manufacturer stay the same, as both tokens are on one
    // card.
    TokenDescription partner = token;
    if (!token.label.contains(QLatin1String(kDigital))) {
        partner.label += QLatin1String(kDigital);
        partner.slotDescription += QLatin1String(kDigitalReader);
    } else {
        partner.label.remove(QLatin1String(kDigital));
        partner.slotDescription.remove(QLatin1String(kDigitalReader));
    }
    return partner;
}

// Offers to give the card's other PIN the same new value, without asking for the PINs again. It
// runs while changeTokenPin() still holds deviceLock, so no worker comes between the two changes.
void ChangeTokenPinWindow::idPrimeFollowUp(ChangePinDialog &dialog, const TokenDescription &changed)
{
    const bool signaturePinChanged = changed.label.contains(QLatin1String("Digital"));
    const QString question =
        (signaturePinChanged ? QObject::tr("Zmieniłeś PIN do podpisu. Czy chcesz też zmienić PIN do karty?")
                             : QObject::tr("Zmieniłeś PIN do karty. Czy chcesz też zmienić PIN do podpisu?")) +
        "\n" +
        QObject::tr("Jeśli nie użyłeś opcji „zaawansowanych” przy aktywacji karty, to oba PINy są takie same. Jeśli "
                    "chcesz, aby tak pozostało kliknij TAK.");
    const auto answer = QMessageBox::question(nullptr, title(), question, QMessageBox::Yes | QMessageBox::No,
                                              QMessageBox::Yes);
    // Declining changes nothing more; the box only says which of the two PINs still has its old
    // value.
    if (answer != QMessageBox::Yes) {
        QMessageBox::information(
            nullptr, title(),
            changed.label.contains(QLatin1String(kDigital))
                ? QObject::tr("Zmieniono PIN do podpisu. Karta jest zabezpieczona również PINem do karty, który nie "
                              "został zmieniony.")
                : QObject::tr("Zmieniono PIN do karty. Karta jest zabezpieczona również PINem do podpisu, który nie "
                              "został zmieniony."),
            QMessageBox::Ok);
        return;
    }
    TokenDescription partner = idPrimePartner(changed);
    Pkcs11Utils &utils = Pkcs11Utils::instance();
    // changePin() takes no token, so the partner must be selected here first. On failure the
    // function ends before any PIN is sent; the first change stays in force.
    if (utils.findToken(partner.label, partner.serialNumber, partner.slotDescription, partner.model,
                        partner.manufacturer) != 0) {
        QMessageBox::critical(nullptr, title(), QObject::tr("Wystąpił błąd podczas wybierania tokenu!"),
                              QMessageBox::Ok);
        return;
    }
    // The first characters only reach the card, as in the dialog.
    const int cut = int(ChangePinRules::kPinCut);
    const QString typedCurrent = dialog.currentPin(), typedNew = dialog.newPin();
    // Copied from the characters, at most 64 of them, so 70 typed characters give 64. An
    // assignment would share the dialog's buffer; these strings have buffers of their own, which
    // discardSecret() gets below.
    QString current(typedCurrent.constData(), qMin(typedCurrent.size(), cut));
    QString fresh(typedNew.constData(), qMin(typedNew.size(), cut));
    const int result = utils.changePin(current, fresh);
    // Both copies are discarded before the result is looked at, so none of the message boxes below
    // is open while they are still held.
    discardSecret(current);
    discardSecret(fresh);
    if (result == 0) {
        QMessageBox::information(nullptr, title(), QObject::tr("PIN'y do podpisu i karty zostały zmienione"),
                                 QMessageBox::Ok);
    } else if (result == 3) {
        // The typed current PIN did not fit the partner token. The text names the partner's PIN,
        // not the one just changed: after a change of the card PIN the partner label has the
        // suffix, and the signature PIN is named.
        const QString text =
            partner.label.contains(QLatin1String(kDigital))
                ? QObject::tr("Nie zmieniono PINu do podpisu, ponieważ ma on inną wartość niż PIN do karty. Jeśli "
                              "znasz PIN do podpisu, możesz go zmienić poprzez klawisz")
                : QObject::tr("Nie zmieniono PINu do karty, ponieważ ma on inną wartość niż PIN do podpisu. Jeśli "
                              "znasz PIN do karty, możesz go zmienić poprzez klawisz");
        QMessageBox::information(nullptr, title(), text + QStringLiteral(" \"Zmień PIN\""), QMessageBox::Ok);
    } else {
        QMessageBox::warning(nullptr, title(), Pkcs11Utils::errorText(result), QMessageBox::Ok);
    }
}

void ChangeTokenPinWindow::closeEvent(QCloseEvent *event)
{
    refreshTimer->stop();
    // The lock is kept until the destructor, so a worker's late result no longer swaps the model.
    // The flag matters when the window gets a second close event: locking this non-recursive mutex
    // again in the same thread would hang.
    if (!viewLockHeld) {
        viewLock->lock();
        viewLockHeld = true;
    }
    if (GuiConfig *config = guiCtx().guiConfig.get())
        config->disableModuleLogging();
    QMainWindow::closeEvent(event);
}
