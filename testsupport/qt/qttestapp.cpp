#include "testsupport/qt/qttestapp.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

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
