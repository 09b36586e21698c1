// The tree that opens an item only on a double click on its text.

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidgetItem>

#include "src/qtgui/customtreewidget.h"
#include "testsupport/qt/qttestapp.h"

namespace {

TEST(CustomTreeWidget, DoubleClickExpandsOnlyOnTheItemsText)
{
    EnsureTestApplication();
    CustomTreeWidget tree;
    EXPECT_EQ(tree.objectName(), "CustomTreeWidgetClass");
    EXPECT_EQ(tree.size(), QSize(600, 400));
    auto *item = new QTreeWidgetItem(&tree, QStringList{"Podmiot"});
    new QTreeWidgetItem(item, QStringList{"CN = Jan"});
    // No branch decorations: a click at the row's left edge lands on the text.
    tree.setRootIsDecorated(false);
    tree.show();
    const QRect area = tree.visualItemRect(item);
    const int textWidth = tree.fontMetrics().horizontalAdvance("Podmiot");

    // A double click as the window system delivers it: a click, then the second press.
    auto doubleClick = [&](QPoint at) {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(QPoint(area.left() + textWidth + 20, area.center().y()));
    EXPECT_FALSE(item->isExpanded());
    doubleClick(QPoint(area.left() + 2, area.center().y()));
    EXPECT_TRUE(item->isExpanded());
    // Below every item: nothing happens, nothing breaks.
    doubleClick(QPoint(5, tree.viewport()->height() - 5));
    EXPECT_TRUE(item->isExpanded());
}

}  // namespace
