#pragma once

// One result entry of a file's task: the code of one step, the action it
// belongs to and its message (shared between copies).

#include <QSharedPointer>
#include <QString>

struct OVTaskResult {
    int code = -20;
    int actionType = 4;
    QSharedPointer<QString> text;
};
