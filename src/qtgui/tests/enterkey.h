#pragma once

// Enter pressed in a window, with any other modal window that it opens
// closed again; the class of that window, empty when none opened.

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

inline QString pressEnterClosingOtherModals(QWidget *target)
{
    QString opened;
    QWidget *window = target->window();
    QTimer guard;
    guard.setInterval(20);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != window) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    guard.start();
    QTest::keyClick(target, Qt::Key_Return);
    guard.stop();
    return opened;
}
