#pragma once

// The report texts of a worker task, its own until it delivers them: while
// it is in use on a thread, the GUI context's reports made on that thread
// go into it, so that a task its window gave up on leaves the context's
// texts, and those of the task run next, alone.

#include <QString>

#include "src/base/api/orvapi.h"

class OrvGuiCtx;

class TaskReport {
public:
    // GUI thread, as the task is made: the context's texts so far and the
    // engine context whose processing reports the task takes.
    explicit TaskReport(const OrvGuiCtx &context);

    // The calling thread's reports go into `report` while this lives.
    class Use {
    public:
        explicit Use(TaskReport &report);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        TaskReport *previous_;
    };

    // The report in use on the calling thread, or null.
    static TaskReport *inUse();
    // The texts back into `context`, by a task that was not given up on.
    void deliver(OrvGuiCtx &context) const;

    ORVctx *const engine;
    QString reportText;
    QString resultDetail;
};
