/*
 * Shows the progress of a run and treats a bar value of 100 as its end. selectProgress() sets
 * exact values from task events, while followFile() starts a timer whose ticks estimate the
 * progress within one file from its read position. The estimate stays below 100, because the bar's
 * value also decides whether Escape or closing ends the window or asks for cancellation.
 */
#include "src/qtgui/qtguiprogressdialog.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "src/qtgui/fileprogress.h"
#include "src/qtgui/ovguiutils.h"

namespace {

constexpr int kFileProgressMilliseconds = 250;

}  // namespace

QtGuiProgressDialog::QtGuiProgressDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName("QtGuiProgressDialog");
    resize(433, 150);
    setWindowIcon(QIcon(":/images/images/app_icon.png"));

    auto *verticalLayout2 = new QVBoxLayout(this);
    verticalLayout2->setObjectName("verticalLayout_2");
    verticalLayout2->setSpacing(12);
    verticalLayout2->setContentsMargins(-1, 18, -1, 12);

    groupBox = new QGroupBox(this);
    groupBox->setObjectName("groupBox");
    QFont groupFont = groupBox->font();
    groupFont.setFamily("Segoe UI");
    groupBox->setFont(groupFont);
    auto *verticalLayout = new QVBoxLayout(groupBox);
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(-1, -1, -1, 14);
    fileNameLabel = new QLabel(groupBox);
    fileNameLabel->setObjectName("fileNameLabel");
    verticalLayout->addWidget(fileNameLabel);
    progressBar = new QProgressBar(groupBox);
    progressBar->setObjectName("progressBar");
    progressBar->setRange(0, 100);
    verticalLayout->addWidget(progressBar);
    verticalLayout2->addWidget(groupBox);

    auto *horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setContentsMargins(9, -1, -1, -1);
    cancellingLabel = new QLabel(this);
    cancellingLabel->setObjectName("cancellingLabel");
    QPalette darkRed = cancellingLabel->palette();
    darkRed.setColor(QPalette::WindowText, QColor(170, 0, 0));
    cancellingLabel->setPalette(darkRed);
    horizontalLayout->addWidget(cancellingLabel, 1);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName("buttonBox");
    horizontalLayout->addWidget(buttonBox);
    verticalLayout2->addLayout(horizontalLayout);

    setWindowTitle(OVGuiUtils::boxTitle(parentWidget()));
    setWindowState(Qt::WindowNoState);
    show();
    progressBar->setValue(0);
    // Cancel goes straight to onTaskCancel() and leaves the window open while the tasks wind down.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QtGuiProgressDialog::onTaskCancel);
    buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Anuluj"));
    setCursor(Qt::WaitCursor);
    fileTimer = new QTimer(this);
    fileTimer->setInterval(kFileProgressMilliseconds);
    connect(fileTimer, &QTimer::timeout, this, &QtGuiProgressDialog::showFileProgress);
}

void QtGuiProgressDialog::setActionLabel(QString txt)
{
    groupBox->setTitle(txt);
}

void QtGuiProgressDialog::setFileNameLabel(QString txt)
{
    fileNameLabel->setText(txt);
}

void QtGuiProgressDialog::selectProgress(ProgressBarEvent progressEvent)
{
    // Ends the estimate first, so that no later tick moves the bar past the value this event
    // reports.
    fileTimer->stop();
    followedPath.clear();
    // Must precede close(), since closeEvent() accepts only when the bar already stands at 100.
    progressBar->setValue(progressEvent.value);
    fileNameLabel->setText(progressEvent.text);
    if (progressEvent.value == 100) {
        emit tasksExecutionCompleted();
        close();
    }
}

void QtGuiProgressDialog::followFile(QString path, int from, int to)
{
    followedPath = path;
    // Keeps the range ordered and its start below 100: from 100 and to 50 become 99 and 99.
    followedFrom = std::clamp(from, 0, 99);
    followedTo = std::clamp(to, followedFrom, 100);
    progressBar->setValue(std::max(progressBar->value(), followedFrom));
    fileTimer->start();
}

void QtGuiProgressDialog::showFileProgress()
{
    if (followedPath.isEmpty())
        return;
    const qint64 size = QFileInfo(followedPath).size();
    const std::int64_t done = openFilePosition(followedPath.toStdString());
    // Nothing to show for an empty or missing file or without a read position; this also prevents
    // a division by zero below.
    if (size <= 0 || done <= 0)
        return;
    const int span = followedTo - followedFrom;
    // From 20 to 40 with 500 of 1000 bytes read gives 20 + 10 = 30. With all bytes read it gives
    // 40, which the next step lowers to 39. A position beyond the size counts as the whole file.
    const int value = followedFrom + int(double(span) * double(std::min<std::int64_t>(done, size)) / double(size));
    // The task's own event ends the file; 100 would end the run.
    const int shown = std::min({value, followedTo - 1, 99});
    // Moves forward only, so a task that goes back in its file does not pull the bar back.
    if (shown > progressBar->value())
        progressBar->setValue(shown);
}

void QtGuiProgressDialog::onTaskCancel()
{
    cancellingLabel->setText(tr("Anulowanie. Proszę czekać."));
    // Prevents a second click on Cancel while the tasks are still stopping.
    buttonBox->setEnabled(false);
    emit tasksExecutionCancelled();
}

void QtGuiProgressDialog::reject()
{
    if (progressBar->value() == 100)
        QDialog::reject();
    else
        onTaskCancel();
}

void QtGuiProgressDialog::closeEvent(QCloseEvent *event)
{
    if (progressBar->value() == 100) {
        event->accept();
        return;
    }
    // QDialog's own handler is not called, so the window stays until selectProgress() reports 100
    // and closes it.
    onTaskCancel();
    event->ignore();
}
