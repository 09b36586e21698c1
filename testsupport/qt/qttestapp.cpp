#include "testsupport/qt/qttestapp.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

#include <gtest/gtest.h>

void EnsureTestApplication()
{
    if (QCoreApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
        timer->stop();
        timer->deleteLater();
        step(modal);
    });
    timer->start(20);
}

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
