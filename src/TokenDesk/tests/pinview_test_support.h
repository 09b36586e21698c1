#pragma once

// The PIN dialog views' controls found by id, typed into and pressed.

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace pintest {

template <class T = QWidget>
T *Control(QWidget *dialog, int id)
{
    T *found = dialog->findChild<T *>(QString::number(id));
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
}

inline void Type(QWidget *dialog, int id, const QString &text)
{
    if (auto *edit = Control<QLineEdit>(dialog, id))
        edit->setText(text);
}

inline void Type(QWidget *dialog, int id, const char *utf8) { Type(dialog, id, QString::fromUtf8(utf8)); }

inline void Press(QWidget *dialog, int id)
{
    if (auto *button = Control<QPushButton>(dialog, id))
        button->click();
}

}  // namespace pintest
