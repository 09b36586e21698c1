#pragma once

// Trusted lists of the engine's process-wide store: the member-state names,
// the list model of the settings page and download batches run one task at a
// time on a private pool.

#include <QMap>
#include <QObject>
#include <QRunnable>
#include <QString>

class ProgressEmiter;
class QStandardItemModel;
class QThreadPool;
struct ORVctx;

class TSLUtils : public QObject {
    Q_OBJECT
public:
    explicit TSLUtils(QObject *parent = nullptr);
    // Waits for the queued and running tasks.
    ~TSLUtils() override;

    // Appends one row per enumerated list and sorts the model.
    void buildTSLListDataModel(ORVctx *ctx, QStandardItemModel *model);
    // Downloads the EU list of lists here, then queues one task per national
    // list and the end task; returns once the batch is queued. `emitter`
    // must outlive the batch (see waitForPool).
    void downloadTSLIntoContext(ORVctx *ctx, ProgressEmiter *emitter);
    // The translated name of `code`; false (and `name` empty) when unknown.
    bool countryName(const QString &code, QString &name) const;
    // Blocks until the pool has no queued or running task.
    void waitForPool();

    // The text of one row: name, code, state, last download time, address.
    QString rowText(const QString &code, const QString &url, int status, const QString &fileTime) const;
    static QString statusText(int status);
    // A stored list's modification time in local time ("%d.%m.%Y %H:%M:%S");
    // that of time 0 when the file cannot be read.
    static QString fileTimeText(const char *path);

private:
    QThreadPool *pool = nullptr;
    QMap<QString, QString> countryNames;
};

// Downloads one national list unless the batch was cancelled, then reports
// one step of progress.
class DownloadTSLTask : public QRunnable {
public:
    DownloadTSLTask(const QString &countryCode, ProgressEmiter *emitter);
    void run() override;

protected:
    QString countryCode;
    ProgressEmiter *emitter = nullptr;
};

// Reports the end of a batch, cancelled or not.
class EndDownloadTSLTask : public DownloadTSLTask {
public:
    explicit EndDownloadTSLTask(ProgressEmiter *emitter);
    void run() override;
};
