#pragma once

// The answers of a task window (action dialog or wizard page) to the
// requests a task posts and then waits on: overwrite question, new name, PIN
// and message. The answer goes into the request, then the waiting task is
// woken.

#include <functional>

#include <QPointer>

class QDialog;
class QEvent;

// Runs a request's window modally and returns its exit code.
using RequestDialogRunner = std::function<int(QDialog &)>;

// False, touching nothing, for an event that is not such a request.
bool answerTaskRequest(QEvent *event, const RequestDialogRunner &runDialog);

// Takes the context's mutex and wakes every task waiting for an answer.
void releaseWaitingTasks();

// The request windows of a task window that can be closed while its run is
// in progress: once the close came, a request is answered with its cancel
// value without a window, and the window open at that moment is cancelled,
// so that no task waits for an answer that nobody gives.
class RunRequestWindows {
public:
    // Runs `dialog` modally and returns its exit code; 0 once the close came.
    int run(QDialog &dialog);
    // The close came: `cancelRun` runs with closing() already true, then the
    // open request window, if any, is cancelled.
    void close(const std::function<void()> &cancelRun);
    bool closing() const { return closing_; }
    // A task waits for the user's answer in an open window.
    bool windowOpen() const { return !openWindow_.isNull(); }

private:
    bool closing_ = false;
    QPointer<QDialog> openWindow_;
};
