#pragma once

// Watches a window while it waits for a service that never answers: at
// 300 ms whether it is disabled, and a repaint asked for; at 500 ms whether
// the repaint came and, when it is to be closed, its close, and whether the
// close hid it at once.

#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>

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

// What `watch` saw of `window` while it waited `took` for a call with a
// network time-out of one second: it waited disabled and repainted, the
// call's end was waited for but bounded, and (when it was closed) the close
// hid the window at once.
inline void expectWaitedClosable(const WaitWatch *watch, const QWidget &window, bool closed,
                                 std::chrono::steady_clock::duration took)
{
    ASSERT_TRUE(watch);
    EXPECT_TRUE(watch->ticked);
    EXPECT_TRUE(watch->disabled);
    EXPECT_TRUE(watch->repainted);
    EXPECT_GE(took, std::chrono::milliseconds(950));
    EXPECT_LT(took, std::chrono::seconds(30));
    EXPECT_EQ(window.isVisible(), !closed);
    if (closed)
        EXPECT_TRUE(watch->hiddenAtOnce);
}
