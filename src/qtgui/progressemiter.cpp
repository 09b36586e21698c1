/*
 * Allocates an event for each progress step and hands it to Qt's queue, which owns and deletes it,
 * so the emitting thread does not wait.
 */
#include "src/qtgui/progressemiter.h"

#include <QCoreApplication>

#include "src/qtgui/ovevents.h"

ProgressEmiter::ProgressEmiter(QObject *parent) : QObject(parent) {}

void ProgressEmiter::emitProgress()
{
    post(0);
}

void ProgressEmiter::emitDone()
{
    post(100);
}

void ProgressEmiter::post(int value)
{
    auto *event = new ProgressBarEvent;
    event->setValue(value);
    QCoreApplication::postEvent(receiver, event, Qt::NormalEventPriority);
}
