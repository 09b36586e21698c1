#pragma once

#include <functional>

class QFileDialog;
class QString;
class QTimer;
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

// While it lives, a modal window that stays the active one for longer than
// `seconds` (nobody answers it) fails the test and is closed, so a wrong or
// missing step ends the run instead of hanging it.
class ModalGuard {
public:
    explicit ModalGuard(int seconds = 20);
    ~ModalGuard();
    ModalGuard(const ModalGuard &) = delete;
    ModalGuard &operator=(const ModalGuard &) = delete;

private:
    QTimer *m_timer;
};
