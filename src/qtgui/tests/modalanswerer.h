#pragma once

// Answers every modal window shown while it lives: message boxes are
// recorded and closed with Ok (or rejected), other dialogs are handed to
// `onDialog`, which must close them.

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QDialog;

struct ShownBox {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QDialog &)> onDialog = {});
    std::vector<ShownBox> boxes;
    // The texts of the boxes, for failure messages.
    std::string texts() const;
    int dialogs = 0;
    // Questions (boxes with a Yes button) answered Yes instead of rejected.
    bool answerYes = false;
    // How long a window stays open before it is answered, as a slow user's.
    int holdMs = 0;
    // A window that says it examines its file (a visible child named
    // "examinationLabel") is handed to `onDialog` only once it is done,
    // unless this is set.
    bool answerWhileExamining = false;

private:
    void answer();
    QPointer<QWidget> seen_;
    QElapsedTimer seenFor_;
    std::function<void(QDialog &)> onDialog_;
    QTimer timer_;
};
