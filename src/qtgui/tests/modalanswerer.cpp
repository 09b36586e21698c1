/*
 * Answers modal windows from a timer, because a modal exec() keeps the test waiting in a nested
 * event loop where timers still fire. Every 20 ms a tick looks at the active modal window and
 * leaves it alone until it has been up for the hold time. A message box is then recorded before it
 * is clicked; another dialog goes to the callback or is rejected.
 */
#include "src/qtgui/tests/modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>

ModalAnswerer::ModalAnswerer(std::function<void(QDialog &)> onDialog) : onDialog_(std::move(onDialog))
{
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start(20);
}

void ModalAnswerer::answer()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // A different window restarts the clock. The QPointer becomes null when its window is deleted,
    // so a later one at the same address still counts as new.
    if (seen_ != modal) {
        seen_ = modal;
        seenFor_.start();
    }
    if (seenFor_.elapsed() < holdMs)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        boxes.push_back({box->icon(), box->windowTitle(), box->text()});
        if (QAbstractButton *yes = box->button(QMessageBox::Yes); yes && answerYes)
            yes->click();
        else if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
        return;
    }
    auto *dialog = qobject_cast<QDialog *>(modal);
    if (!dialog)
        return;
    if (!answerWhileExamining) {
        const auto *examining = dialog->findChild<QWidget *>(QStringLiteral("examinationLabel"));
        if (examining && examining->isVisible())
            return;
    }
    ++dialogs;
    if (onDialog_)
        onDialog_(*dialog);
    else
        dialog->reject();
}

std::string ModalAnswerer::texts() const
{
    std::string out;
    for (const ShownBox &box : boxes)
        out += "[" + box.title.toStdString() + ": " + box.text.toStdString() + "]";
    return out;
}
