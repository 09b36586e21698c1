/*
 * Shows a window, waits for it to be exposed and saves that part of the screen as a PNG. The grab
 * is taken from the screen and not from the widget, so popups with windows of their own are in the
 * picture.
 */
#include "testsupport/qt/screenshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdio>

bool KeepScreenshot(QWidget &window, const QString &folder, const QString &name, bool raise)
{
    window.show();
    if (raise)
        window.raise();
    if (!QTest::qWaitForWindowExposed(&window, 5000))
        return false;
    // Exposed does not yet mean fully painted; the event loop runs on for 300 ms.
    QTest::qWait(300);
    // Children reaching past the window's frame widen the area.
    const QRect area = window.frameGeometry().united(window.childrenRect().translated(window.pos()));
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width() + 20,
                                                                  area.height() + 300);
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    if (shot.isNull() || !shot.save(path))
        return false;
    std::printf("screenshot %s\n", path.toLocal8Bit().constData());
    return true;
}

bool OnXDisplay()
{
    if (QGuiApplication::platformName() == "xcb")
        return true;
    std::fprintf(stderr, "needs an X display, platform %s\n", qPrintable(QGuiApplication::platformName()));
    return false;
}
