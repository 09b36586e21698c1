#pragma once

// Keeps a timed PIN: ticks every 10 s and, once `limitSeconds` have passed,
// stops and lets the GUI context check the cached PIN.

#include <QTimer>

class PinTimer : public QTimer {
    Q_OBJECT
public:
    explicit PinTimer(QObject *parent = nullptr);

    int limitSeconds = 1;
    int elapsedSeconds = 0;

public slots:
    void pinTimerTimeout();
};
