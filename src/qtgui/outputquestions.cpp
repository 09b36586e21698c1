/*
 * Both functions post an event holding a pointer to one of their own locals, so they must not
 * return before the window has answered.
 */
#include "src/qtgui/outputquestions.h"

#include <QFileInfo>

#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovevents.h"

int askOverwriteQuestion(OrvGuiCtx &ctx, const QString &path) {
    // Without a written answer this stays OverwriteInterrupt.
    int answer = 0;
    auto *event = new ShowOverwriteExtQuestionDialogEvent;
    event->fileInfo = QFileInfo(path);
    event->answer = &answer;
    ctx.postEventAndWait(event);
    return answer;
}

QString askNewFileName(OrvGuiCtx &ctx, const QString &path) {
    QString newName;
    auto *event = new ShowRenameDialogEvent;
    event->fileInfo = QFileInfo(path);
    event->newName = &newName;
    ctx.postEventAndWait(event);
    return newName;
}
