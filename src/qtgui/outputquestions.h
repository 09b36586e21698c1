#pragma once

// The overwrite and new-name questions of the output-file steps, asked on
// the GUI thread while the worker waits.

#include <QString>

class OrvGuiCtx;

// Exit codes of the overwrite question.
enum OverwriteAnswer {
    OverwriteInterrupt = 0,
    OverwriteReplace = 1,
    OverwriteReplaceAll = 2,
    OverwriteLeave = 3,
    OverwriteRename = 4,
};

// The answer for the existing file `path`.
int askOverwriteQuestion(OrvGuiCtx &ctx, const QString &path);
// The new name for `path`; empty when the user cancelled.
QString askNewFileName(OrvGuiCtx &ctx, const QString &path);
