/*
 * Counts the ticks of a repeating timer as seconds against a limit.
 */
#include "src/qtgui/pintimer.h"

#include "src/qtgui/orvguictx.h"

namespace {
constexpr int kTickMilliseconds = 10000;
}

PinTimer::PinTimer(QObject *parent) : QTimer(parent)
{
    setSingleShot(false);
    setInterval(kTickMilliseconds);
}

void PinTimer::pinTimerTimeout()
{
    // With a limit of 60 and a count from 1, the sixth tick finds 51, above 50, and stops the
    // timer.
    if (limitSeconds - kTickMilliseconds / 1000 < elapsedSeconds) {
        elapsedSeconds = 1;
        guiCtx().checkRemoteTokenSession();
        stop();
        return;
    }
    elapsedSeconds += kTickMilliseconds / 1000;
}
