/*
 * Turns a request event into a modal window run by the caller's runner, stores the outcome through
 * the pointers the event carries, and then wakes the waiting tasks. RunRequestWindows::run() can
 * serve as that runner; after close() it returns 0 without opening a window.
 */
#include "src/qtgui/taskrequestanswers.h"

#include <QDialog>
#include <QMessageBox>
#include <QMutexLocker>

#include "src/qtgui/cloudpindialog.h"
#include "src/qtgui/guitables.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/overwriteextquestiondialog.h"
#include "src/qtgui/ovevents.h"
#include "src/qtgui/pindialog.h"
#include "src/qtgui/renamefiledialog.h"
#include "src/qtgui/secretwipe.h"

namespace {

void answerPin(ShowPinDialogEvent *request, const RequestDialogRunner &runDialog)
{
    *request->dialogResult = 0;
    QString typed;
    int code = 0;
    bool accepted = false;
    if (request->zVeraToken || request->kLomaToken) {
        CloudPinDialog dialog(nullptr, request->kLomaToken);
        code = runDialog(dialog);
        // Here just code 1 is an acceptance, whereas the PinDialog branch takes any code other
        // than 0.
        accepted = code == 1;
        if (accepted)
            typed = dialog.pin();
    } else {
        PinDialog dialog(request->secretKinds, nullptr, false, QString::fromUtf8(kApplicationTitle));
        code = runDialog(dialog);
        accepted = code != 0;
        if (accepted)
            typed = dialog.pin();
    }
    *request->dialogResult = code;
    if (accepted) {
        // The old content goes first, because append() would add the new PIN behind it. After a
        // cancel the string is left as it was.
        discardSecret(*request->pin);
        request->pin->append(typed);
    }
    // `typed` shares its characters with the answer the task takes over.
    typed = QString();
}

}  // namespace

bool answerTaskRequest(QEvent *event, const RequestDialogRunner &runDialog)
{
    switch (int(event->type())) {
    case ShowOverwriteExtQuestionDialogEventType: {
        auto *request = static_cast<ShowOverwriteExtQuestionDialogEvent *>(event);
        OverwriteExtQuestionDialog question(request->fileInfo, nullptr);
        *request->answer = runDialog(question);
        break;
    }
    case ShowRenameDialogEventType: {
        auto *request = static_cast<ShowRenameDialogEvent *>(event);
        RenameFileDialog question(nullptr);
        question.setNewFileName(request->fileInfo.absoluteFilePath());
        question.setCurrentFileName(request->fileInfo.absoluteFilePath());
        // A cancelled rename is answered with a null string, which is how the task can tell it
        // from a name.
        const bool accepted = runDialog(question) == QDialog::Accepted;
        *request->newName = accepted ? question.newFileName() : QString();
        break;
    }
    case ShowPinDialogEventType:
        answerPin(static_cast<ShowPinDialogEvent *>(event), runDialog);
        break;
    case ShowMessageBoxEventType: {
        auto *request = static_cast<ShowMessageBoxEvent *>(event);
        OrvalisMessageBox box;
        box.setText(request->text);
        box.setIcon(QMessageBox::Icon(request->icon));
        runDialog(box);
        break;
    }
    default:
        return false;
    }
    // This follows the stored answer, since a woken task may read it at once.
    releaseWaitingTasks();
    event->accept();
    return true;
}

void releaseWaitingTasks()
{
    OrvGuiCtx &context = guiCtx();
    QMutexLocker lock(&context.mutex);
    context.waitCondition.wakeAll();
}

int RunRequestWindows::run(QDialog &dialog)
{
    if (closing_)
        return 0;
    openWindow_ = &dialog;
    const int code = dialog.exec();
    openWindow_ = nullptr;
    // close() can arrive from within exec()'s own event loop, so the flag is read again and even
    // an accepted window then counts as 0.
    return closing_ ? 0 : code;
}

void RunRequestWindows::close(const std::function<void()> &cancelRun)
{
    // The flag is set before `cancelRun`, so a request that arrives during that call gets no
    // window.
    closing_ = true;
    cancelRun();
    if (openWindow_)
        openWindow_->reject();
}
