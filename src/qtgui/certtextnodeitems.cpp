/*
 * Mirrors a text tree into widget items, depth first; each new item belongs to its parent.
 */
#include <QTreeWidgetItem>

#include "src/qtgui/certtextnode.h"

void addTextNodeItems(QTreeWidgetItem *parent, const CertTextNode &node)
{
    for (const CertTextNode &child : node.children) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, child.text);
        addTextNodeItems(item, child);
    }
}
