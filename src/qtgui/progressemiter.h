#pragma once

// Posts progress events (0 one more item done, 100 all done) to a receiver
// from any thread; its owner sets `cancelled` to stop pending downloads.

#include <QObject>

#include <atomic>

class ProgressEmiter : public QObject {
    Q_OBJECT
public:
    explicit ProgressEmiter(QObject *parent = nullptr);

    void setReceiver(QObject *newReceiver) { receiver = newReceiver; }
    void setCancelled(bool value) { cancelled = value; }
    bool isCancelled() const { return cancelled; }

signals:
    void progressChanged();
    void progressDone();

public slots:
    void emitProgress();
    void emitDone();

private:
    void post(int value);

    QObject *receiver = nullptr;
    std::atomic<bool> cancelled{false};
};
