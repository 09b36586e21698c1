#pragma once

// Answers a shown PIN dialog of the provider: the PIN typed into its field
// (id 1000), then the named button pressed.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace cspdialogstest {

inline void typeAndPress(QWidget *dialog, const char *pin, const char *button) {
    auto *edit = dialog->findChild<QLineEdit *>("1000");
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, pin);
    auto *b = dialog->findChild<QAbstractButton *>(button);
    ASSERT_NE(b, nullptr);
    b->click();
}

}  // namespace cspdialogstest
