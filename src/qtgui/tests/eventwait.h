#pragma once

// Waiting for Qt events in the GUI tests.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

#include "src/qtgui/offguithread.h"

// Serves events until `done` holds or `limitMs` have passed; `done` at the end.
inline bool waitFor(const std::function<bool()> &done, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Serves events until no call or task given up on runs any more (its late
// outcome has been dropped by then); false when one still runs after
// `limitMs`.
inline bool waitForAbandonedWork(int limitMs = 20000)
{
    return waitFor([] { return abandonedWorkCount() == 0; }, limitMs);
}
