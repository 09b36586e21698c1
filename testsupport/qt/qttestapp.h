#pragma once

#include <functional>

class QFileDialog;
class QString;

class QWidget;

// The test's application on the offscreen platform, made on first use.
void EnsureTestApplication();
// Runs `step` on the next modal dialog once it is shown (polling every 20 ms).
void WhenModalShown(std::function<void(QWidget *)> step);
// Accepts the next modal window, which must be a message box, once it is
// shown; its text into `text`.
void AcceptBoxWhenShown(QString &text);

// Chooses `path` in Qt's own file dialog as a user types it, then accepts
// the dialog: no listing of a folder still loading can change the choice.
void ChooseInFileDialog(QFileDialog *dialog, const QString &path);
