#pragma once

// The answers of a task window (action dialog or wizard page) to the
// requests a task posts and then waits on: overwrite question, new name, PIN
// and message. The answer goes into the request, then the waiting task is
// woken.

#include <functional>

class QDialog;
class QEvent;

// Runs a request's window modally and returns its exit code.
using RequestDialogRunner = std::function<int(QDialog &)>;

// False, touching nothing, for an event that is not such a request.
bool answerTaskRequest(QEvent *event, const RequestDialogRunner &runDialog);

// Takes the context's mutex and wakes every task waiting for an answer.
void releaseWaitingTasks();
