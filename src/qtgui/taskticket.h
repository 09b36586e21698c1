#pragma once

// A window's hold on the task it runs: abandoned, the task's later outcome
// is dropped and the output files it created are removed, with the
// temporary copies the engine writes beside them.

#include <QMutex>
#include <QStringList>

#include "src/qtgui/offguithread.h"

class TaskTicket {
public:
    // The window: true when the task was still running; its new outputs go.
    bool abandon();
    bool abandoned() const { return work_.abandoned(); }
    // The task: of `paths`, those that do not exist yet are its new outputs.
    void noteOutputs(const QStringList &paths);
    // The task, before it finishes its output: false when abandoned.
    bool claim() { return work_.claim(); }
    // The task, last: false when abandoned (its new outputs go again, in
    // case it wrote them after the abandon).
    bool end();

private:
    void removeOutputs();

    AbandonableWork work_;
    QMutex mutex_;
    QStringList newOutputs_;
};
