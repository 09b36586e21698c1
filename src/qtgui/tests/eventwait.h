#pragma once

// Waiting for Qt events in the GUI tests.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

// Serves events until `done` holds or `limitMs` have passed; `done` at the end.
inline bool waitFor(const std::function<bool()> &done, int limitMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
