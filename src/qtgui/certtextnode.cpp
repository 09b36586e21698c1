#include "src/qtgui/certtextnode.h"

#include <QTreeWidgetItem>

CertTextNode &CertTextNode::add(const QString &childText)
{
    children.push_back(CertTextNode{childText, {}});
    return children.back();
}

void addTextNodeItems(QTreeWidgetItem *parent, const CertTextNode &node)
{
    for (const CertTextNode &child : node.children) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, child.text);
        addTextNodeItems(item, child);
    }
}
