#pragma once

// The entries a combo box cuts: the current entry beside its icon in the
// closed box (the style clips what runs past the edit field), and every
// entry of the open list (its view elides what does not fit).

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <string>

// One line per entry cut ("closed: text" or "list: text"); empty when none.
// The box is shown in its window first; its current entry is kept.
inline std::string cutComboEntries(QComboBox &box) {
    QStringList cut;
    const QSignalBlocker quiet(&box);
    const int current = box.currentIndex();
    for (int i = 0; i < box.count(); ++i) {
        box.setCurrentIndex(i);
        QStyleOptionComboBox option;
        option.initFrom(&box);
        option.editable = box.isEditable();
        option.frame = box.hasFrame();
        option.currentText = box.itemText(i);
        option.currentIcon = box.itemIcon(i);
        option.iconSize = box.iconSize();
        const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &box);
        const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + 4;
        // The label is drawn one pixel in from either side of what the icon leaves.
        if (box.fontMetrics().horizontalAdvance(option.currentText) > field.width() - icon - 2)
            cut << QStringLiteral("closed: ") + option.currentText + QStringLiteral(" %1 %2 %3 %4").arg(box.fontMetrics().horizontalAdvance(option.currentText)).arg(field.width()).arg(box.width()).arg(box.sizeHint().width());
    }
    box.setCurrentIndex(current);
    box.showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView *list = box.view();
    if (list->viewport()->width() < list->sizeHintForColumn(0))
        cut << QStringLiteral("list: %1 < %2").arg(list->viewport()->width()).arg(list->sizeHintForColumn(0));
    box.hidePopup();
    QCoreApplication::processEvents();
    return cut.join(QLatin1Char('\n')).toStdString();
}
