#include "src/qtgui/basictypewizardpage.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QThreadPool>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "src/qtgui/actionthreadfactories.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/ovtoolbar.h"
#include "src/qtgui/qtguioutputfolderwidget.h"
#include "src/qtgui/qtguiprogressdialog.h"
#include "src/qtgui/qtguiselectedfilestreewidget.h"
#include "src/qtgui/taskrequestanswers.h"
#include "src/qtgui/taskticket.h"

namespace {

const char kGroupStyle[] = "QGroupBox{ \nfont-weight: bold;\ncolor: #222222;\n}";

// A result's prepared tree item belongs to the list that shows it; one that
// was never shown goes with the last copy of its result.
void dropUnshownItems(std::list<OVResultEvent> &results)
{
    for (OVResultEvent &result : results) {
        QTreeWidgetItem *item = result.resultItem;
        result.resultItem = nullptr;
        if (item && !item->parent() && !item->treeWidget())
            delete item;
    }
    results.clear();
}

}  // namespace

BasicTypeWizardPage::BasicTypeWizardPage(QWidget *parent) : OrvalisAbstractActionWizardPage(parent)
{
    qRegisterMetaType<ProgressBarEvent>("ProgressBarEvent");
    buildForm();
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

BasicTypeWizardPage::~BasicTypeWizardPage()
{
    OrvGuiCtx &context = guiCtx();
    if (context.actionWindow == this)
        context.actionWindow = nullptr;
    dropUnshownItems(storedResultList);
    delete taskFactory;
}

void BasicTypeWizardPage::buildForm()
{
    setObjectName("BasicTypeWizardPage");
    resize(876, 570);

    auto *verticalLayout3 = new QVBoxLayout(this);
    verticalLayout3->setObjectName("verticalLayout_3");
    verticalLayout3->setSpacing(0);
    verticalLayout3->setContentsMargins(0, 0, 0, 0);

    ovFileToolbar = new OVToolBar(this);
    ovFileToolbar->setObjectName("ovFileToolbar");
    ovFileToolbar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ovFileToolbar->setMinimumHeight(60);
    verticalLayout3->addWidget(ovFileToolbar);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setSpacing(12);
    verticalLayout->setContentsMargins(9, 9, 9, 9);
    verticalLayout3->addLayout(verticalLayout, 1);

    selectedFilesGroupBox = new QGroupBox(this);
    selectedFilesGroupBox->setObjectName("selectedFilesGroupBox");
    selectedFilesGroupBox->setFlat(true);
    selectedFilesGroupBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    selectedFilesGroupBox->setStyleSheet(kGroupStyle);
    auto *verticalLayout2 = new QVBoxLayout(selectedFilesGroupBox);
    verticalLayout2->setObjectName("verticalLayout_2");
    verticalLayout2->setSpacing(0);
    verticalLayout2->setContentsMargins(0, verticalLayout2->contentsMargins().top(), 0,
                                        verticalLayout2->contentsMargins().bottom());
    selectedFilesTreeWidget = new QtGuiSelectedFilesTreeWidget(selectedFilesGroupBox);
    selectedFilesTreeWidget->setObjectName("selectedFilesTreeWidget");
    selectedFilesTreeWidget->setMinimumSize(380, 180);
    selectedFilesTreeWidget->setFrameShape(QFrame::Box);
    selectedFilesTreeWidget->setFrameShadow(QFrame::Plain);
    selectedFilesTreeWidget->setLineWidth(0);
    selectedFilesTreeWidget->setUniformRowHeights(false);
    selectedFilesTreeWidget->setAnimated(true);
    selectedFilesTreeWidget->setHeaderHidden(true);
    selectedFilesTreeWidget->header()->setMinimumSectionSize(40);
    selectedFilesTreeWidget->header()->setDefaultSectionSize(40);
    selectedFilesTreeWidget->header()->setHighlightSections(false);
    selectedFilesTreeWidget->header()->setSortIndicatorShown(false);
    selectedFilesTreeWidget->header()->setStretchLastSection(true);
    verticalLayout2->addWidget(selectedFilesTreeWidget);
    verticalLayout->addWidget(selectedFilesGroupBox);

    optionsTabWidget = new QTabWidget(this);
    optionsTabWidget->setObjectName("optionsTabWidget");
    optionsTabWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    outputFolderTab = new QWidget();
    outputFolderTab->setObjectName("outputFolderTab");
    outputFolderTab->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto *verticalLayout4 = new QVBoxLayout(outputFolderTab);
    verticalLayout4->setObjectName("verticalLayout_4");
    outputFolderWidget = new QtGuiOutputFolderWidget(outputFolderTab);
    outputFolderWidget->setObjectName("outputFolderWidget");
    outputFolderWidget->setFixedHeight(95);
    verticalLayout4->addWidget(outputFolderWidget);
    optionsTabWidget->addTab(outputFolderTab, QString());
    optionsTabWidget->setCurrentIndex(0);
    verticalLayout->addWidget(optionsTabWidget);

    selectedFilesGroupBox->setTitle(tr("GroupBox"));
    retranslateForm();
}

void BasicTypeWizardPage::retranslateForm()
{
    OVGuiUtils::retranslateRemembered(selectedFilesGroupBox);
    optionsTabWidget->setTabText(optionsTabWidget->indexOf(outputFolderTab), tr("Katalogi wyjściowe"));
}

void BasicTypeWizardPage::changeEvent(QEvent *event)
{
    OrvalisAbstractActionWizardPage::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
}

void BasicTypeWizardPage::enterPage()
{
    guiCtx().actionWindow = this;
    if (!threadPool) {
        threadPool = QThreadPool::globalInstance();
        threadPool->setMaxThreadCount(4);
    }
    showStoredResults();
    initializePage();
}

bool BasicTypeWizardPage::leavePage()
{
    validatePage();
    return true;
}

void BasicTypeWizardPage::takeStoredResults(void (QtGuiSelectedFilesTreeWidget::*show)(OVResultEvent *))
{
    // Taken off first: showing may run a nested event loop that stores more.
    std::list<OVResultEvent> results;
    results.swap(storedResultList);
    for (OVResultEvent &result : results)
        (selectedFilesTreeWidget->*show)(&result);
}

void BasicTypeWizardPage::showStoredResults()
{
    takeStoredResults(&QtGuiSelectedFilesTreeWidget::setResult);
}

void BasicTypeWizardPage::setResult(OVResultEvent resultEvent)
{
    storedResultList.push_back(resultEvent);
}

void BasicTypeWizardPage::initializePage() {}

void BasicTypeWizardPage::validatePage() {}

void BasicTypeWizardPage::cancelTaskExceution()
{
    cancelRequestedFlag = true;
    if (!currentTask || !currentTicket || !currentTicket->abandon())
        return;
    currentTicket.reset();
    closeCancelledRun();
}

void BasicTypeWizardPage::closeCancelledRun()
{
    currentTask = nullptr;
    if (!finalProgressPending)
        return;
    finalProgressPending = false;
    auto *closing = new ProgressBarEvent();
    closing->setValue(100);
    closing->setText(QString());
    QCoreApplication::postEvent(this, closing);
}

void BasicTypeWizardPage::clearResult()
{
    dropUnshownItems(storedResultList);
}

void BasicTypeWizardPage::addWidgetToLayout(QWidget *widget)
{
    verticalLayout->addWidget(widget);
}

void BasicTypeWizardPage::setGroupTitle(const QString &title)
{
    selectedFilesGroupBox->setTitle(title);
}

void BasicTypeWizardPage::setRememberedGroupTitle(const char *context, const char *source)
{
    OVGuiUtils::setRememberedText(selectedFilesGroupBox, context, source);
}

void BasicTypeWizardPage::setToolbarActionEnabled(int id, bool on)
{
    if (QAction *action = ovFileToolbar->toolAction(id))
        action->setEnabled(on);
}

void BasicTypeWizardPage::setToolbarActionVisible(int id, bool on)
{
    if (QAction *action = ovFileToolbar->toolAction(id))
        action->setVisible(on);
}

void BasicTypeWizardPage::setThreadFactory(OrvalisAbstractActionQThreadFactory *factory)
{
    if (factory == taskFactory)
        return;
    delete taskFactory;
    taskFactory = factory;
}

void BasicTypeWizardPage::startNextTask()
{
    if (pendingTasks.empty()) {
        if (!cancelRequestedFlag)
            emit tasksFinished();
        return;
    }
    if (!cancelRequestedFlag && (!taskFactory || !(currentTask = taskFactory->create(this)))) {
        // Without a task the run stops as a cancelled one does, so that the
        // modal progress window closes.
        cancelRequestedFlag = true;
    }
    if (cancelRequestedFlag) {
        closeCancelledRun();
        return;
    }
    currentTask->setAutoDelete(true);
    const QSharedPointer<OVTaskParam> param = pendingTasks.takeFirst();
    currentTask->setTaskParam(param);
    ++startedCount;
    emit processedFileName(param->inputPath);
    currentTask->setProgress(startedCount * 100.0 / totalCount);
    emit fileInWork(param->inputPath, int((startedCount - 1) * 100.0 / totalCount),
                    int(startedCount * 100.0 / totalCount));
    if (!threadPool) {
        threadPool = QThreadPool::globalInstance();
        threadPool->setMaxThreadCount(4);
    }
    // A cancel before this point lets the file be processed, the rest skipped.
    currentTicket = std::make_shared<TaskTicket>();
    currentTask->setTicket(currentTicket);
    threadPool->start(currentTask, 0);
}

void BasicTypeWizardPage::runPendingTasks(const QString &label)
{
    cancelRequestedFlag = false;
    finalProgressPending = true;
    if (pendingTasks.empty()) {
        // No task would ever close the progress window.
        startNextTask();
        return;
    }
    QtGuiProgressDialog progress(this);
    progress.setActionLabel(label);
    connect(this, &BasicTypeWizardPage::progressSet, &progress, &QtGuiProgressDialog::selectProgress);
    connect(&progress, &QtGuiProgressDialog::tasksExecutionCancelled, this,
            &BasicTypeWizardPage::cancelTaskExceution);
    connect(this, &BasicTypeWizardPage::processedFileName, &progress, &QtGuiProgressDialog::setFileNameLabel);
    connect(this, &BasicTypeWizardPage::fileInWork, &progress, &QtGuiProgressDialog::followFile);
    startedCount = 0;
    totalCount = double(pendingTasks.size());
    runInProgress = true;
    startNextTask();
    progress.exec();
    runInProgress = false;
    emit runEnded();
}

void BasicTypeWizardPage::cancelForClose()
{
    requestWindows.close([this] { cancelTaskExceution(); });
}

bool BasicTypeWizardPage::event(QEvent *event)
{
    switch (int(event->type())) {
    case OVResultEventType:
        event->accept();
        emit resultSet(*static_cast<OVResultEvent *>(event));
        if (cancelRequestedFlag)
            emit resultClear();
        return true;
    case ProgressBarEventType: {
        event->accept();
        currentTask = nullptr;
        emit progressSet(*static_cast<ProgressBarEvent *>(event));
        startNextTask();
        return true;
    }
    default:
        if (answerTaskRequest(event, [this](QDialog &dialog) { return requestWindows.run(dialog); }))
            return true;
        return OrvalisAbstractActionWizardPage::event(event);
    }
}
