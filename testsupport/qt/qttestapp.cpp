/*
 * Answers Qt's modal dialogs from timers, because a dialog's exec() holds the test in a nested
 * event loop until something closes it. A test therefore arranges its step or creates a ModalGuard
 * before it opens the dialog.
 */
#include "testsupport/qt/qttestapp.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

void EnsureTestApplication()
{
    if (QCoreApplication::instance())
        return;
    // Qt picks its platform while QApplication is constructed, so the variable is set before that.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to argc and argv, so these are static.
    static int argc = 1;
    static char name[] = "qt_test";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

void WhenModalShown(std::function<void(QWidget *)> step)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the step, which may itself run an event loop where the timer would fire
        // again.
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start(20);
}

// `text` is held by reference and must live until the box has been answered.
void AcceptBoxWhenShown(QString &text)
{
    WhenModalShown([&text](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        box->accept();
    });
}

void ChooseInFileDialog(QFileDialog *dialog, const QString &path)
{
    auto *typed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (typed == nullptr) {
        ADD_FAILURE() << "the file dialog is not Qt's own";
        dialog->reject();
        return;
    }
    typed->setText(path);
    static_cast<QDialog *>(dialog)->accept();
}

ModalGuard::ModalGuard(int seconds) : m_timer(new QTimer)
{
    struct Watch {
        QPointer<QWidget> modal;
        QElapsedTimer since;
    };
    auto watch = std::make_shared<Watch>();
    const qint64 limit = static_cast<qint64>(seconds) * 1000;
    QObject::connect(m_timer, &QTimer::timeout, [watch, limit] {
        QWidget *modal = QApplication::activeModalWidget();
        // The QPointer turns null when its window is deleted, so a new window at the same address
        // still starts a new count.
        if (modal != watch->modal) {
            watch->modal = modal;
            watch->since.start();
            return;
        }
        if (!modal || watch->since.elapsed() < limit)
            return;
        ADD_FAILURE() << "modal window left open: " << modal->objectName().toStdString() << " \""
                      << modal->windowTitle().toStdString() << "\"";
        // Forgetting the window starts a fresh count, should it stay open after this.
        watch->modal = nullptr;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    });
    m_timer->start(100);
}

ModalGuard::~ModalGuard() { delete m_timer; }
