#pragma once

// One result of a step of a file's task, kept in OVTaskParam::results.

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

struct OVTaskResult {
    // An engine code, -1 for a file skipped at the user's request, -20 for an
    // internal error or a missing result.
    int code = -20;
    // The GUI context's currentAction when the result was added.
    int actionType = 4;
    // The message of the step; copies of a result share it.
    QSharedPointer<QString> text;
};

// The joined result texts of a file, carried by its item in the file list.
Q_DECLARE_METATYPE(QSharedPointer<QString>)
