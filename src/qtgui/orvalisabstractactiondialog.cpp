#include "src/qtgui/orvalisabstractactiondialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "src/qtgui/actionthreadfactories.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/qtguioutputfolderwidget.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/taskrequestanswers.h"
#include "src/qtgui/taskticket.h"

namespace {

const char kApplicationTitle[] = "Orvalis Signature";
const char kGroupStyle[] = "QGroupBox{ \nfont-weight: bold;\ncolor: #222222;\n}";
const char kButtonFrameStyle[] =
    "QGroupBox{\n     background-color: transparent;\n     border: 1px solid grey;\n     border-left:0px;\n"
    "     border-right:0px;\n     border-bottom:0px;\n     border-radius: 0px;\n }";

// Disables widgets for a while and gives each its own state back.
class DisabledForAWhile {
public:
    explicit DisabledForAWhile(std::initializer_list<QWidget *> widgets)
    {
        for (QWidget *widget : widgets) {
            states_.emplace_back(widget, widget->isEnabled());
            widget->setEnabled(false);
        }
    }
    ~DisabledForAWhile()
    {
        for (const auto &[widget, enabled] : states_)
            if (widget)
                widget->setEnabled(enabled);
    }
    DisabledForAWhile(const DisabledForAWhile &) = delete;
    DisabledForAWhile &operator=(const DisabledForAWhile &) = delete;

private:
    std::vector<std::pair<QPointer<QWidget>, bool>> states_;
};

// The frame of the last hidden action window (dialog or wizard), with its
// margins; the next one opens there.
struct RememberedFrame {
    bool kept = false;
    QRect frame;
    QMargins margins;
};
RememberedFrame rememberedFrame;

}  // namespace

void OrvalisAbstractActionDialog::rememberFrame(const QWidget &window)
{
    rememberedFrame = {true, OVGuiUtils::frameGeometry(window), OVGuiUtils::frameMargins(window)};
}

bool OrvalisAbstractActionDialog::restoreRememberedFrame(QWidget &window)
{
    if (!rememberedFrame.kept)
        return false;
    const QRect frame(rememberedFrame.frame.topLeft(), window.size().grownBy(rememberedFrame.margins));
    OVGuiUtils::setFrameGeometryOnScreen(window, frame, rememberedFrame.margins);
    return true;
}

OrvalisAbstractActionDialog::OrvalisAbstractActionDialog(QWidget *parent) : QDialog(parent)
{
    qRegisterMetaType<ProgressBarEvent>("ProgressBarEvent");
    buildForm();
    setWindowFlags(Qt::Window);
    setWindowTitle(kApplicationTitle);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &OrvalisAbstractActionDialog::reject);
    connect(nextButton, &QPushButton::clicked, this, &OrvalisAbstractActionDialog::verifyBeforeActionStart);
    connect(optionsButton, &QPushButton::clicked, this, &OrvalisAbstractActionDialog::showOptionsDialog);
    connect(this, &OrvalisAbstractActionDialog::statusSet, selectedFilesTreeWidget,
            &QtGuiSelectedFilesTreeWidget::appendResult);
    connect(selectedFilesTreeWidget, &QtGuiSelectedFilesTreeWidget::treeItemSelected, this,
            &OrvalisAbstractActionDialog::onTreeItemSelectionChanged);
    showFileListView();

    threadPool = QThreadPool::globalInstance();
    threadPool->setMaxThreadCount(4);
    guiCtx().readProfile(false);
    guiCtx().actionWindow = this;

    show();
    activateWindow();
    if (QScreen *screen = QApplication::primaryScreen()) {
        const int desktopHeight = screen->availableGeometry().height();
        if (desktopHeight < 900) {
            const int formWidth = width();
            setMinimumHeight(desktopHeight - 120);
            adjustSize();
            // Only the height follows the desktop: the toolbar needs the form's width.
            resize(std::min(std::max(width(), formWidth), screen->availableGeometry().width()), height());
        }
    }
    if (!restoreRememberedFrame(*this))
        keepFrameOnScreen();
}

void OrvalisAbstractActionDialog::keepFrameOnScreen()
{
    const QMargins margins = OVGuiUtils::expectedFrameMargins(*this, nullptr);
    OVGuiUtils::setFrameGeometryOnScreen(*this, geometry().marginsAdded(margins), margins);
}

OrvalisAbstractActionDialog::~OrvalisAbstractActionDialog()
{
    // A task still running is given up on; one that has begun to finish
    // posts to this window and may wait on it: cancel, answer and wait for
    // its report before anything goes.
    if (taskInFlight) {
        guiCtx().cancelAll = true;
        if (!abandonRunningTask())
            cancelForClose();
        while (taskInFlight)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    delete progressDialog;
    progressDialog = nullptr;
    OrvGuiCtx &context = guiCtx();
    if (context.actionWindow == this)
        context.actionWindow = nullptr;
    context.resetActionState();
    context.deinit(true);
    delete threadFactory;
}

void OrvalisAbstractActionDialog::buildForm()
{
    setObjectName("OrvalisAbstractActionDialog");
    resize(790, 680);
    setMinimumSize(600, 550);
    setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    setWindowIcon(QIcon(":/images/images/app_icon.png"));

    auto *verticalLayout3 = new QVBoxLayout(this);
    verticalLayout3->setObjectName("verticalLayout_3");
    verticalLayout3->setSpacing(0);
    verticalLayout3->setContentsMargins(0, 0, 0, 0);

    auto *logoWidget = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("logoWidget"));
    auto *horizontalLayout2 = new QHBoxLayout(logoWidget);
    horizontalLayout2->setObjectName("horizontalLayout_2");
    iconLabel = new QLabel(logoWidget);
    iconLabel->setObjectName("iconLabel");
    horizontalLayout2->addWidget(iconLabel);
    textLabel = new QLabel(logoWidget);
    textLabel->setObjectName("textLabel");
    QFont titleFont = textLabel->font();
    titleFont.setPointSize(10);
    textLabel->setFont(titleFont);
    horizontalLayout2->addWidget(textLabel, 1);
    logoLabel = new QLabel(logoWidget);
    logoLabel->setObjectName("logoLabel");
    logoLabel->setPixmap(QPixmap(":/images/images/quenzel-logo.png"));
    logoLabel->setScaledContents(true);
    horizontalLayout2->addWidget(logoLabel);
    verticalLayout3->addWidget(logoWidget);

    auto *line = new QFrame(this);
    line->setObjectName("line");
    line->setFrameShape(QFrame::HLine);
    verticalLayout3->addWidget(line);

    ovFileToolbar = new OVToolBar(this);
    ovFileToolbar->setObjectName("ovFileToolbar");
    verticalLayout3->addWidget(ovFileToolbar);

    selectedFilesGroupBox = new QGroupBox(this);
    selectedFilesGroupBox->setObjectName("selectedFilesGroupBox");
    selectedFilesGroupBox->setStyleSheet(kGroupStyle);
    selectedFilesGroupBox->setFlat(true);
    auto *filesLayout = new QVBoxLayout(selectedFilesGroupBox);
    selectedFilesTreeWidget = new QtGuiSelectedFilesTreeWidget(selectedFilesGroupBox);
    selectedFilesTreeWidget->setObjectName("selectedFilesTreeWidget");
    selectedFilesTreeWidget->setDragEnabled(true);
    selectedFilesTreeWidget->setDragDropMode(QAbstractItemView::DragOnly);
    selectedFilesTreeWidget->setAnimated(true);
    selectedFilesTreeWidget->setUniformRowHeights(false);
    selectedFilesTreeWidget->header()->setMinimumSectionSize(40);
    selectedFilesTreeWidget->header()->setDefaultSectionSize(40);
    selectedFilesTreeWidget->header()->setHighlightSections(false);
    selectedFilesTreeWidget->header()->setSortIndicatorShown(false);
    selectedFilesTreeWidget->header()->setStretchLastSection(true);
    filesLayout->addWidget(selectedFilesTreeWidget);
    verticalLayout3->addWidget(selectedFilesGroupBox, 1);

    outputFolderGroupBox = new QGroupBox(this);
    outputFolderGroupBox->setObjectName("outputFolderGroupBox");
    outputFolderGroupBox->setStyleSheet(kGroupStyle);
    outputFolderGroupBox->setFlat(true);
    auto *outputLayout = new QVBoxLayout(outputFolderGroupBox);
    outputLayout->setContentsMargins(0, 4, 0, 0);
    outputFolderWidget = new QtGuiOutputFolderWidget(outputFolderGroupBox);
    outputFolderWidget->setObjectName("outputFolderWidget");
    outputLayout->addWidget(outputFolderWidget);
    verticalLayout3->addWidget(outputFolderGroupBox);

    verticalGroupBox = new QGroupBox(this);
    verticalGroupBox->setObjectName("verticalGroupBox");
    verticalGroupBox->setStyleSheet(kButtonFrameStyle);
    auto *buttonsLayout = new QVBoxLayout(verticalGroupBox);
    serviceWaitLabel = new QLabel(verticalGroupBox);
    serviceWaitLabel->setObjectName("serviceWaitLabel");
    serviceWaitLabel->hide();
    buttonsLayout->addWidget(serviceWaitLabel);
    buttonBox = new QtGuiSignDialogButtonBox(verticalGroupBox);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setStyleSheet(QString());
    optionsButton = buttonBox->optionsButton;
    nextButton = buttonBox->nextButton;
    buttonsLayout->addWidget(buttonBox);
    verticalLayout3->addWidget(verticalGroupBox);

    retranslateForm();
}

void OrvalisAbstractActionDialog::retranslateForm()
{
    textLabel->setText(tr("Podpis elektroniczny"));
    selectedFilesGroupBox->setTitle(tr("GroupBox"));
    outputFolderGroupBox->setTitle(tr("Katalogi wyjściowe"));
    iconLabel->setText(QString());
    logoLabel->setText(QString());
    verticalGroupBox->setTitle(QString());
}

void OrvalisAbstractActionDialog::initializeView()
{
    selectedFilesTreeWidget->initTree();
    outputFolderWidget->initialize();
    const int action = guiCtx().currentAction;
    if ((action >= 0 && action <= 3) || action == 12) {
        outputFolderGroupBox->setVisible(true);
        outputFolderGroupBox->setEnabled(true);
    } else if (action >= 5 && action <= 9) {
        outputFolderGroupBox->setVisible(false);
        outputFolderGroupBox->setEnabled(false);
    }
    applyFileFilter(fileFilter());
}

void OrvalisAbstractActionDialog::addFiles(const QStringList &paths)
{
    QStringList files;
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            selectedFilesTreeWidget->folderAdded(path);
        else
            files << path;
    }
    if (!files.isEmpty())
        selectedFilesTreeWidget->filesAdded(files);
}

void OrvalisAbstractActionDialog::connectToolbarToFileList()
{
    QtGuiSelectedFilesTreeWidget *list = selectedFilesTreeWidget;
    const Qt::ConnectionType unique = Qt::UniqueConnection;
    connect(ovFileToolbar, &OVToolBar::signalRemoveAll, list, &QtGuiSelectedFilesTreeWidget::onRemoveAllAction, unique);
    connect(ovFileToolbar, &OVToolBar::signalAddFolder, list, &QtGuiSelectedFilesTreeWidget::onAddFolderAction, unique);
    connect(ovFileToolbar, &OVToolBar::signalAddFiles, list, &QtGuiSelectedFilesTreeWidget::onAddFileAction, unique);
    connect(ovFileToolbar, &OVToolBar::signalRemoveFile, list, &QtGuiSelectedFilesTreeWidget::onRemoveFileAction, unique);
    connect(ovFileToolbar, &OVToolBar::signalAddAttachments, list,
            &QtGuiSelectedFilesTreeWidget::onAddAttachmentAction, unique);
    connect(ovFileToolbar, &OVToolBar::signalDocumentView, list, &QtGuiSelectedFilesTreeWidget::viewDocument,
            unique);
}

void OrvalisAbstractActionDialog::setThreadFactory(OrvalisAbstractActionQThreadFactory *factory)
{
    if (factory == threadFactory)
        return;
    delete threadFactory;
    threadFactory = factory;
}

void OrvalisAbstractActionDialog::reportRejectedFiles()
{
    for (const QPair<QString, int> &rejected : rejectedFiles)
        reportFileResult(rejected.first, rejected.second);
}

void OrvalisAbstractActionDialog::reportFileResult(const QString &path, int code)
{
    const int action = guiCtx().currentAction;
    OVResultEvent result;
    result.taskParam = QSharedPointer<OVTaskParam>::create();
    result.taskParam->inputPath = path;
    result.taskParam->action = action;
    result.addResult(code, QString(), action, true);
    emit statusSet(&result);
}

void OrvalisAbstractActionDialog::runTasks(const QString &actionLabel)
{
    if (taskInFlight || requestWindows.closing())
        return;
    if (pendingTasks.empty()) {
        displayResults();
        return;
    }
    delete progressDialog;
    progressDialog = new QtGuiProgressDialog(nullptr);
    progressDialog->setActionLabel(actionLabel);
    connect(this, &OrvalisAbstractActionDialog::progressSet, progressDialog, &QtGuiProgressDialog::selectProgress);
    connect(progressDialog, &QtGuiProgressDialog::tasksExecutionCompleted, this,
            &OrvalisAbstractActionDialog::finishRun);
    connect(progressDialog, &QtGuiProgressDialog::tasksExecutionCancelled, this,
            &OrvalisAbstractActionDialog::cancelTaskExceution);
    connect(this, &OrvalisAbstractActionDialog::processedFileName, progressDialog,
            &QtGuiProgressDialog::setFileNameLabel);
    connect(this, &OrvalisAbstractActionDialog::fileInWork, progressDialog, &QtGuiProgressDialog::followFile);
    startedCount = 0;
    taskCount = pendingTasks.size();
    runActive = true;
    progressDialog->show();
    optionsButton->setEnabled(false);
    nextButton->setEnabled(false);
    startNextTask();
}

void OrvalisAbstractActionDialog::startNextTask()
{
    if (pendingTasks.empty() || requestWindows.closing() || !threadFactory) {
        hideProgressDialog();
        return;
    }
    currentTask = threadFactory->create(this);
    if (!currentTask)
        return;
    currentTask->setAutoDelete(true);
    const QSharedPointer<OVTaskParam> param = pendingTasks.front();
    pendingTasks.pop_front();
    currentTask->setTaskParam(param);
    currentTicket = std::make_shared<TaskTicket>();
    currentTask->setTicket(currentTicket);
    currentTaskPath = param->inputPath;
    ++startedCount;
    emit processedFileName(param->inputPath);
    currentTask->setProgress(startedCount * 100.0 / taskCount);
    emit fileInWork(param->inputPath, int((startedCount - 1) * 100.0 / taskCount),
                    int(startedCount * 100.0 / taskCount));
    taskInFlight = true;
    threadPool->start(currentTask, 0);
}

void OrvalisAbstractActionDialog::finishRun()
{
    if (!runActive)
        return;
    runActive = false;
    nextButton->setEnabled(true);
    optionsButton->setEnabled(true);
    displayResults();
}

bool OrvalisAbstractActionDialog::event(QEvent *event)
{
    switch (int(event->type())) {
    case OVResultEventType:
        event->accept();
        emit statusSet(static_cast<OVResultEvent *>(event));
        return true;
    case ProgressBarEventType: {
        const ProgressBarEvent progressEvent = *static_cast<ProgressBarEvent *>(event);
        taskInFlight = false;
        currentTask = nullptr;
        // At 100 the progress window reports completion, which ends the run.
        emit progressSet(progressEvent);
        event->accept();
        if (requestWindows.closing()) {
            hideProgressDialog();
            QDialog::reject();
            return true;
        }
        // Also when the last value fell short of 100.
        if (pendingTasks.empty())
            finishRun();
        else
            startNextTask();
        return true;
    }
    default:
        if (answerTaskRequest(event, [this](QDialog &dialog) { return requestWindows.run(dialog); }))
            return true;
        return QWidget::event(event);
    }
}

void OrvalisAbstractActionDialog::cancelForClose()
{
    requestWindows.close([this] { cancelTaskExceution(); });
}

bool OrvalisAbstractActionDialog::abandonRunningTask()
{
    // A task waiting for the user's answer is not at a service: answered,
    // it goes on to skip its file.
    if (requestWindows.windowOpen())
        return false;
    if (!taskInFlight || !currentTicket || !currentTicket->abandon())
        return false;
    taskInFlight = false;
    currentTask = nullptr;
    currentTicket.reset();
    // Each file left is skipped on the user's request.
    reportFileResult(currentTaskPath, -1);
    for (const QSharedPointer<OVTaskParam> &task : pendingTasks)
        reportFileResult(task->inputPath, -1);
    pendingTasks.clear();
    return true;
}

bool OrvalisAbstractActionDialog::checkSignerCertificate()
{
    serviceWaitRunning = true;
    serviceWaitAbandoned = false;
    bool checked = false;
    {
        const DisabledForAWhile form({ovFileToolbar, selectedFilesGroupBox, outputFolderGroupBox, optionsButton,
                                      nextButton});
        serviceWaitLabel->setText(tr("Sprawdzanie statusu certyfikatu…"));
        serviceWaitLabel->show();
        checked = guiCtx().checkUserCertificate(this, [this] { return serviceWaitAbandoned; });
        serviceWaitLabel->hide();
    }
    serviceWaitRunning = false;
    return checked;
}

void OrvalisAbstractActionDialog::reject()
{
    // Hidden, it is the close of the window held back during the wait.
    if (serviceWaitRunning && isVisible()) {
        serviceWaitAbandoned = true;
        return;
    }
    if (!taskInFlight) {
        QDialog::reject();
        return;
    }
    // Closed by the progress event of the running task.
    cancelForClose();
}

void OrvalisAbstractActionDialog::closeEvent(QCloseEvent *event)
{
    if (taskInFlight) {
        cancelForClose();
        // Closed by the progress event of a task that had begun to finish.
        if (taskInFlight) {
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}

void OrvalisAbstractActionDialog::verifyBeforeActionStart()
{
    if (taskInFlight || requestWindows.closing())
        return;
    if (!outputFolderWidget->validate())
        return;
    startAction();
}

void OrvalisAbstractActionDialog::cancelTaskExceution()
{
    guiCtx().cancelAll = true;
    optionsButton->setEnabled(true);
    if (!abandonRunningTask())
        return;
    hideProgressDialog();
    if (requestWindows.closing())
        QDialog::reject();
    else
        finishRun();
}

void OrvalisAbstractActionDialog::showResultsView(bool withReport)
{
    viewState = 3;
    outputFolderGroupBox->setVisible(false);
    buttonBox->showFinishedState();
    QList<int> actions{8, 14};
    if (withReport)
        actions << 12;
    ovFileToolbar->setActions(actions << 1 << 7);
    selectedFilesTreeWidget->setAcceptDrops(false);
    selectedFilesTreeWidget->setDragEnabled(false);
    if (guiCtx().xmlDocumentsMode)
        selectedFilesTreeWidget->setDocumentTypesEditable(false);
    selectedFilesTreeWidget->setContextMenuEntries({QtGuiSelectedFilesTreeWidget::MenuPresentDoc,
                                                    QtGuiSelectedFilesTreeWidget::MenuSeparator,
                                                    QtGuiSelectedFilesTreeWidget::MenuShowRaport});
    disconnect(ovFileToolbar, nullptr, selectedFilesTreeWidget, nullptr);
    connect(ovFileToolbar, &OVToolBar::signalDocumentView, selectedFilesTreeWidget,
            &QtGuiSelectedFilesTreeWidget::viewDocument);
    connect(ovFileToolbar, &OVToolBar::signalOpenDirectory, selectedFilesTreeWidget,
            &QtGuiSelectedFilesTreeWidget::openDirectory);
    connect(ovFileToolbar, &OVToolBar::signalRaportView, selectedFilesTreeWidget,
            &QtGuiSelectedFilesTreeWidget::onShowRaportAction);
}

void OrvalisAbstractActionDialog::showFileListView()
{
    viewState = 1;
    outputFolderGroupBox->setVisible(true);
    ovFileToolbar->setVisible(true);
    buttonBox->showInitialState();
    ovFileToolbar->setActions({2, 3, 4, 5, 6, 1, 8, 7});
    disconnect(ovFileToolbar, nullptr, selectedFilesTreeWidget, nullptr);
    connectToolbarToFileList();
}

void OrvalisAbstractActionDialog::hideProgressDialog()
{
    if (progressDialog)
        progressDialog->hide();
}

void OrvalisAbstractActionDialog::setToolbarActionEnabled(int id, bool enabled)
{
    if (QAction *action = ovFileToolbar->toolAction(id))
        action->setEnabled(enabled);
}

void OrvalisAbstractActionDialog::setToolbarActionVisible(int id, bool visible)
{
    if (QAction *action = ovFileToolbar->toolAction(id))
        action->setVisible(visible);
}

void OrvalisAbstractActionDialog::setOptionsButtonVisible(bool visible)
{
    optionsButton->setVisible(visible);
}

void OrvalisAbstractActionDialog::setFilesGroupTitle(const QString &title)
{
    selectedFilesGroupBox->setTitle(title);
}

void OrvalisAbstractActionDialog::applyFileFilter(QString)
{
    selectedFilesTreeWidget->setFileFilter(fileFilter());
}

void OrvalisAbstractActionDialog::setActionTitle(QString actionName)
{
    textLabel->setText(actionName);
    setWindowTitle(OVGuiUtils::windowTitleOf(actionName));
}

void OrvalisAbstractActionDialog::setActionIcon(QString iconPath)
{
    iconLabel->setPixmap(
        QPixmap(iconPath).scaled(42, 42, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QString OrvalisAbstractActionDialog::fileFilter()
{
    return tr("Wszystkie pliki (*.*)");
}

void OrvalisAbstractActionDialog::startAction() {}

void OrvalisAbstractActionDialog::showOptionsDialog() {}

void OrvalisAbstractActionDialog::onTreeItemSelectionChanged(int) {}

void OrvalisAbstractActionDialog::displayResults() {}

void OrvalisAbstractActionDialog::hideEvent(QHideEvent *event)
{
    rememberFrame(*this);
    QDialog::hideEvent(event);
}

void OrvalisAbstractActionDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
}
