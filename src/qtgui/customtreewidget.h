#pragma once

// A tree whose double click expands, collapses, edits or activates an item
// only when it lands on the item's column-0 text.

#include <QTreeWidget>

class CustomTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit CustomTreeWidget(QWidget *parent = nullptr);

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
