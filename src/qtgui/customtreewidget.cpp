/*
 * Narrows the tree's double click by measuring the clicked item's text before the base class sees
 * the event.
 */
#include "src/qtgui/customtreewidget.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMouseEvent>

CustomTreeWidget::CustomTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName("CustomTreeWidgetClass");
    resize(600, 400);
    if (header()->objectName().isEmpty())
        setWindowTitle(QCoreApplication::translate("CustomTreeWidgetClass", "CustomTreeWidget"));
    QMetaObject::connectSlotsByName(this);
}

void CustomTreeWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->pos());
    if (!item)
        return;
    const QRect area = visualItemRect(item);
    const int textWidth = fontMetrics().horizontalAdvance(item->text(0));
    const int x = event->pos().x();
    // Both ends count: with the row starting at 20 and a text 80 pixels wide, x from 20 through
    // 100 passes and 101 is dropped.
    if (x >= area.left() && x <= area.left() + textWidth)
        QTreeWidget::mouseDoubleClickEvent(event);
}
