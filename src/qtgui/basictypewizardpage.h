#pragma once

// The page every wizard page derives from: a toolbar, the file list and the
// output options, the results handed over by the previous page (shown when
// this page is entered), the answers to the tasks' requests, and a task loop
// that runs one task per file behind a modal progress window.

#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>

#include <list>
#include <memory>

#include "src/qtgui/orvalisabstractactionwizardpage.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/ovtaskparam.h"
#include "src/qtgui/taskrequestanswers.h"

class OVToolBar;
class OrvalisAbstractActionQThread;
class OrvalisAbstractActionQThreadFactory;
class QGroupBox;
class QTabWidget;
class QThreadPool;
class QVBoxLayout;
class TaskTicket;
class QtGuiOutputFolderWidget;
class QtGuiSelectedFilesTreeWidget;

class BasicTypeWizardPage : public OrvalisAbstractActionWizardPage {
    Q_OBJECT
public:
    explicit BasicTypeWizardPage(QWidget *parent = nullptr);
    ~BasicTypeWizardPage() override;

    // Makes the page the receiver of the tasks' events, shows the stored
    // results, then initializePage().
    void enterPage() override;
    // validatePage(), then true.
    bool leavePage() override;

    virtual void showStoredResults();

    void addWidgetToLayout(QWidget *widget);
    void setGroupTitle(const QString &title);
    // The title `source` of `context`, in the language of the moment.
    void setRememberedGroupTitle(const char *context, const char *source);
    void setToolbarActionEnabled(int id, bool on);
    void setToolbarActionVisible(int id, bool on);
    // Takes ownership; replaces (and deletes) the previous factory.
    void setThreadFactory(OrvalisAbstractActionQThreadFactory *factory);
    // One step of the task loop.
    void startNextTask();
    // Runs the pending tasks behind a modal progress window; returns when
    // the run has finished or was cancelled, after runEnded().
    void runPendingTasks(const QString &label);
    bool isRunning() const { return runInProgress; }
    // A task has been started and has not reported nor been given up on.
    bool taskInFlight() const { return currentTask != nullptr; }
    // The window is closed mid-run: the run is cancelled (its running task
    // given up on), an open request window is cancelled and later requests
    // are answered so without a window.
    void cancelForClose();

    QtGuiSelectedFilesTreeWidget *fileList() const { return selectedFilesTreeWidget; }
    OVToolBar *fileToolbar() const { return ovFileToolbar; }
    QTabWidget *optionsTabs() const { return optionsTabWidget; }
    QtGuiOutputFolderWidget *outputFolder() const { return outputFolderWidget; }
    const std::list<OVResultEvent> &storedResults() const { return storedResultList; }
    bool cancelRequested() const { return cancelRequestedFlag; }

    bool event(QEvent *event) override;

signals:
    void statusSet(OVResultEvent *resultEvent);
    void progressSet(ProgressBarEvent progresBarEvent);
    void resultSet(OVResultEvent resultEvent);
    void resultClear();
    void processedFileName(QString actualFileName);
    // The task of `path` started: the run's progress goes from `from` to `to`.
    void fileInWork(QString path, int from, int to);
    void userDataDelete();
    void tasksFinished();
    // The run's progress window has gone, however the run ended.
    void runEnded();

public slots:
    // Stores a copy; shown when the page is entered.
    virtual void setResult(OVResultEvent resultEvent);
    virtual void initializePage();
    virtual void validatePage();
    // Also abandons the running task, so that the run ends at once.
    virtual void cancelTaskExceution();
    virtual void clearResult();

protected:
    void changeEvent(QEvent *event) override;
    // Hands the stored results, in arrival order, to the file list.
    void takeStoredResults(void (QtGuiSelectedFilesTreeWidget::*show)(OVResultEvent *));

    // In file order; filled by OrvGuiCtx::prepareFileTasks.
    OVTaskList pendingTasks;
    FailedFileList failedFiles;

private:
    void buildForm();
    void retranslateForm();
    void releaseWaitingTask();
    // The progress at 100 that closes the progress window of a cancelled run.
    void closeCancelledRun();

    QThreadPool *threadPool = nullptr;
    int startedCount = 0;
    double totalCount = 0;
    OrvalisAbstractActionQThread *currentTask = nullptr;
    std::shared_ptr<TaskTicket> currentTicket;
    OrvalisAbstractActionQThreadFactory *taskFactory = nullptr;
    std::list<OVResultEvent> storedResultList;
    bool cancelRequestedFlag = false;
    bool finalProgressPending = true;
    bool runInProgress = false;
    RunRequestWindows requestWindows;

    OVToolBar *ovFileToolbar = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QGroupBox *selectedFilesGroupBox = nullptr;
    QtGuiSelectedFilesTreeWidget *selectedFilesTreeWidget = nullptr;
    QTabWidget *optionsTabWidget = nullptr;
    QWidget *outputFolderTab = nullptr;
    QtGuiOutputFolderWidget *outputFolderWidget = nullptr;
};
