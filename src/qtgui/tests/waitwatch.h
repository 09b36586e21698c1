#pragma once

// Watches a window while it waits for a service that never answers: at
// 300 ms whether it is disabled, whether its Anuluj is enabled and what its
// wait line says, and a repaint asked for; at 500 ms whether the repaint
// came and, as asked, its close (and whether the close hid it at once) or a
// click of its Anuluj.

#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <chrono>

#include "src/qtgui/qtguisigndialogbuttonbox.h"
#include "src/qtgui/tests/eventwait.h"

enum class WaitEnd { LeftOpen, Closed, Cancelled };

class WaitWatch : public QObject {
public:
    WaitWatch(QWidget &window, WaitEnd end) : window_(window)
    {
        window.installEventFilter(this);
        QTimer::singleShot(300, &window, [this] {
            ticked = true;
            disabled = !window_.isEnabled();
            if (QPushButton *cancel = cancelButton())
                cancelEnabled = cancel->isEnabled() && cancel->isVisible();
            if (auto *line = window_.findChild<QLabel *>("serviceWaitLabel"); line && line->isVisible())
                waitText = line->text();
            paintsBefore_ = paints_;
            window_.update();
        });
        QTimer::singleShot(500, &window, [this, end] {
            repainted = paints_ > paintsBefore_;
            if (end == WaitEnd::Closed) {
                window_.close();
                hiddenAtOnce = !window_.isVisible();
            } else if (end == WaitEnd::Cancelled) {
                if (QPushButton *cancel = cancelButton())
                    cancel->click();
            }
        });
    }
    ~WaitWatch() override { window_.removeEventFilter(this); }

    bool ticked = false, disabled = false, cancelEnabled = false, repainted = false, hiddenAtOnce = false;
    QString waitText;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

private:
    QPushButton *cancelButton() const
    {
        auto *buttons = window_.findChild<QtGuiSignDialogButtonBox *>();
        return buttons ? buttons->cancelButton : nullptr;
    }

    QWidget &window_;
    int paints_ = 0, paintsBefore_ = 0;
};

// How a window waits: disabled as a whole, or with its Anuluj enabled and a
// line saying what it waits for.
enum class WaitView { Disabled, CancelKept };

// What `watch` saw of `window` while it waited `took` for a call with a
// network time-out of one second: it waited as `view` says and repainted;
// left open it waited for the call's end, bounded; closed (hidden at once)
// or cancelled it was back within two seconds, the call left behind, whose
// end is then waited for.
inline void expectWaitedClosable(const WaitWatch *watch, const QWidget &window, WaitEnd end,
                                 std::chrono::steady_clock::duration took, WaitView view)
{
    ASSERT_TRUE(watch);
    EXPECT_TRUE(watch->ticked);
    EXPECT_TRUE(watch->repainted);
    if (view == WaitView::Disabled) {
        EXPECT_TRUE(watch->disabled);
    } else {
        EXPECT_FALSE(watch->disabled);
        EXPECT_TRUE(watch->cancelEnabled);
        EXPECT_EQ(watch->waitText, QString::fromUtf8("Sprawdzanie statusu certyfikatu…"));
    }
    EXPECT_EQ(window.isVisible(), end != WaitEnd::Closed);
    if (end == WaitEnd::LeftOpen) {
        EXPECT_GE(took, std::chrono::milliseconds(950));
        EXPECT_LT(took, std::chrono::seconds(30));
    } else {
        EXPECT_LT(took, std::chrono::seconds(2));
        if (end == WaitEnd::Closed) {
            EXPECT_TRUE(watch->hiddenAtOnce);
        }
        EXPECT_TRUE(waitForAbandonedWork());
    }
}
