#pragma once

// Helpers of the dialog tests: screenshots into SCREENSHOT_DIR (each test
// target that takes them defines it), the controls found by their ids and
// the login dialog answered.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <filesystem>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/pindialogs.h"

namespace desktest {

#ifdef SCREENSHOT_DIR
inline void SaveShot(QWidget &window, const char *name)
{
    std::filesystem::create_directories(SCREENSHOT_DIR);
    window.grab().save(QString::fromUtf8(SCREENSHOT_DIR) + u'/' + QString::fromUtf8(name) + QStringLiteral(".png"));
}
#endif

// The control named by `id` below `parent`, a visible one first.
template <class W = QWidget>
W *Child(QWidget *parent, int id)
{
    for (W *widget : parent->findChildren<W *>(QString::number(id)))
        if (widget->isVisibleTo(parent))
            return widget;
    W *widget = parent->findChild<W *>(QString::number(id));
    EXPECT_NE(widget, nullptr) << id;
    return widget;
}

// Logs in on the login dialog `modal` with `pin` (its OK pressed).
inline void EnterLoginPin(QWidget *modal, const QString &pin)
{
    ASSERT_NE(dynamic_cast<CLoginView *>(modal), nullptr) << modal->metaObject()->className();
    Child<QLineEdit>(modal, 1000)->setText(pin);
    Child<QPushButton>(modal, kCtlOk)->click();
}

}  // namespace desktest
