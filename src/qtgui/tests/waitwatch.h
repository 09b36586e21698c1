#pragma once

// Watches a window while it waits for a service that never answers: at
// 300 ms whether it is disabled, and a repaint asked for; at 500 ms whether
// the repaint came and, when it is to be closed, its close, and whether the
// close hid it at once.

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

class WaitWatch : public QObject {
public:
    WaitWatch(QWidget &window, bool closeIt) : window_(window)
    {
        window.installEventFilter(this);
        QTimer::singleShot(300, &window, [this] {
            ticked = true;
            disabled = !window_.isEnabled();
            paintsBefore_ = paints_;
            window_.update();
        });
        QTimer::singleShot(500, &window, [this, closeIt] {
            repainted = paints_ > paintsBefore_;
            if (!closeIt)
                return;
            window_.close();
            hiddenAtOnce = !window_.isVisible();
        });
    }
    ~WaitWatch() override { window_.removeEventFilter(this); }

    bool ticked = false, disabled = false, repainted = false, hiddenAtOnce = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

private:
    QWidget &window_;
    int paints_ = 0, paintsBefore_ = 0;
};
