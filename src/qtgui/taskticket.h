#pragma once

// A window's hold on the task it runs: abandoned, the task's later outcome
// is dropped, nothing of it is moved into place any more and the files it
// made go (only those, known by identity; a later run's files of the same
// names stay).

#include "src/base/publishgate.h"
#include "src/qtgui/offguithread.h"

class TaskTicket {
public:
    // The window: true when the task was still running. Atomic with the
    // task's moves into place: none lands after this answered true.
    bool abandon();
    bool abandoned() const { return work_.abandoned(); }
    // The task, before it finishes its output: false when abandoned.
    bool claim() { return work_.claim(); }
    // The task, last: false when abandoned (the files it made since go too,
    // before the work counts as ended).
    bool end();
    // The task's thread installs it while the task runs.
    PublishGate &gate() { return gate_; }

private:
    AbandonableWork work_;
    PublishGate gate_;
};
