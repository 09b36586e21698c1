#pragma once

// The window that follows a run of tasks: the action, the file being
// processed and a percentage (within a file, the bytes read of it), with
// Cancel. Completion and cancellation reach the owner through signals.

#include <QDialog>

#include "src/qtgui/ovevents.h"

class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QTimer;

class QtGuiProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit QtGuiProgressDialog(QWidget *parent = nullptr);

signals:
    void tasksExecutionCompleted();
    void tasksExecutionCancelled();

public slots:
    void setActionLabel(QString txt);
    void setFileNameLabel(QString txt);
    // At 100 the run is complete: the window says so and closes.
    void selectProgress(ProgressBarEvent progressEvent);
    // While its task runs, the bar moves from `from` towards `to` (percent of
    // the run) as the file `path` is read; never to `to` itself, which the
    // task's own progress event reaches.
    void followFile(QString path, int from, int to);
    // Escape: before 100 a cancel, as a close is; the window stays.
    void reject() override;

private slots:
    void onTaskCancel();
    void showFileProgress();

protected:
    // Refused before 100: closing then means cancelling.
    void closeEvent(QCloseEvent *event) override;

private:
    QGroupBox *groupBox = nullptr;
    QLabel *fileNameLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *cancellingLabel = nullptr;
    QDialogButtonBox *buttonBox = nullptr;
    QTimer *fileTimer = nullptr;
    QString followedPath;
    int followedFrom = 0;
    int followedTo = 0;
};
