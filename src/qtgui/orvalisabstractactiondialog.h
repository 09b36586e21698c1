#pragma once

// The window of the file actions that run as plain dialogs: the common form,
// the answers to every event the tasks post, and the task loop (one task per
// file, each started when the previous one reports its progress).

#include <QDialog>
#include <QPair>
#include <QPoint>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <list>
#include <memory>

#include "src/qtgui/ovevents.h"
#include "src/qtgui/taskrequestanswers.h"

class OVTaskParam;
class OVToolBar;
class OrvalisAbstractActionQThread;
class OrvalisAbstractActionQThreadFactory;
class QtGuiOutputFolderWidget;
class QtGuiProgressDialog;
class QtGuiSignDialogButtonBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QThreadPool;
class QtGuiSelectedFilesTreeWidget;
class TaskTicket;

class OrvalisAbstractActionDialog : public QDialog {
    Q_OBJECT
public:
    explicit OrvalisAbstractActionDialog(QWidget *parent = nullptr);
    ~OrvalisAbstractActionDialog() override;

    void initializeView();
    void addFiles(const QStringList &paths);
    void setThreadFactory(OrvalisAbstractActionQThreadFactory *factory);
    void reportRejectedFiles();
    // Starts the run; refused while a run is in progress.
    void runTasks(const QString &actionLabel);
    void showResultsView(bool withReport);
    void showFileListView();
    void hideProgressDialog();
    void setOptionsButtonVisible(bool visible);
    void setFilesGroupTitle(const QString &title);
    void setToolbarActionEnabled(int id, bool enabled);
    void setToolbarActionVisible(int id, bool visible);

    // A task has been started and its progress has not arrived yet.
    bool isRunning() const { return taskInFlight; }
    // The signer's certificate checked (OrvGuiCtx::checkUserCertificate)
    // while the form waits disabled but for Anuluj and the window says what
    // it waits for; Anuluj, Escape or a close abandons the check: false at
    // once.
    bool checkSignerCertificate();
    // The last check ended by Anuluj or Escape.
    bool certificateCheckCancelled() const { return serviceWaitAbandoned; }

    virtual void applyFileFilter(QString);
    virtual void setActionTitle(QString actionName);
    virtual void setActionIcon(QString iconPath);
    virtual QString fileFilter();

    bool event(QEvent *event) override;

    // The frame of `window`, an action window (dialog or wizard) being
    // hidden: the next one opens there.
    static void rememberFrame(const QWidget &window);
    // Moves `window` (keeping its size) to the frame remembered last, inside
    // the available area of a screen; false, leaving it, when none was.
    static bool restoreRememberedFrame(QWidget &window);

signals:
    void statusSet(OVResultEvent *resultEvent);
    void progressSet(ProgressBarEvent progressEvent);
    void processedFileName(QString actualFileName);
    // The task of `path` started: the run's progress goes from `from` to `to`.
    void fileInWork(QString path, int from, int to);

public slots:
    virtual void startAction();
    virtual void showOptionsDialog();
    virtual void onTreeItemSelectionChanged(int selectedItemType);
    virtual void displayResults();
    // Cancels the run: the running task is abandoned and the run ends now.
    void cancelTaskExceution();
    // Mid-run: cancels, answers an open request, and closes once the run
    // has ended; during a service wait it abandons the wait.
    void reject() override;

protected slots:
    void verifyBeforeActionStart();

protected:
    QtGuiSelectedFilesTreeWidget *fileList() const { return selectedFilesTreeWidget; }
    OVToolBar *fileToolbar() const { return ovFileToolbar; }
    QtGuiSignDialogButtonBox *actionButtons() const { return buttonBox; }
    QtGuiProgressDialog *currentProgressDialog() const { return progressDialog; }
    // Moves the window so that its frame, title bar included, lies inside
    // the available area of the screen under it.
    void keepFrameOnScreen();


    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    std::list<QSharedPointer<OVTaskParam>> pendingTasks;
    std::list<QPair<QString, int>> rejectedFiles;
    int viewState = 0;

private:
    void buildForm();
    void connectToolbarToFileList();
    void retranslateForm();
    void startNextTask();
    // Once per run: buttons back, then the subclass shows the results.
    void finishRun();
    void cancelForClose();
    // The task in flight is given up on: its file is reported skipped and the
    // run ends at once; false when the task had already begun to finish.
    bool abandonRunningTask();
    void reportFileResult(const QString &path, int code);

    QThreadPool *threadPool = nullptr;
    int startedCount = 0;
    double taskCount = 0;
    OrvalisAbstractActionQThread *currentTask = nullptr;
    std::shared_ptr<TaskTicket> currentTicket;
    QString currentTaskPath;
    OrvalisAbstractActionQThreadFactory *threadFactory = nullptr;

    QtGuiProgressDialog *progressDialog = nullptr;
    bool runActive = false;
    bool taskInFlight = false;
    RunRequestWindows requestWindows;
    bool serviceWaitRunning = false;
    bool serviceWaitAbandoned = false;

    QLabel *iconLabel = nullptr;
    QLabel *textLabel = nullptr;
    QLabel *logoLabel = nullptr;
    OVToolBar *ovFileToolbar = nullptr;
    QGroupBox *selectedFilesGroupBox = nullptr;
    QtGuiSelectedFilesTreeWidget *selectedFilesTreeWidget = nullptr;
    QGroupBox *outputFolderGroupBox = nullptr;
    QtGuiOutputFolderWidget *outputFolderWidget = nullptr;
    QGroupBox *verticalGroupBox = nullptr;
    QLabel *serviceWaitLabel = nullptr;
    QtGuiSignDialogButtonBox *buttonBox = nullptr;
    QPushButton *optionsButton = nullptr;
    QPushButton *nextButton = nullptr;
};
