/*
 * Builds child items or plain text from the lines of dnAttributeLines, so a null name adds
 * nothing.
 */
#include "src/qtgui/dnqtreewidgetitem.h"

#include "src/qtgui/dnattributelines.h"

DnQTreeWidgetItem::DnQTreeWidgetItem(const DistinguishedName *dn, int type) : QObject(nullptr), QTreeWidgetItem(type)
{
    addAttributeItems(dn, this);
}

void DnQTreeWidgetItem::addAttributeItems(const DistinguishedName *dn, QTreeWidgetItem *parent)
{
    for (const DnAttributeLine &line : dnAttributeLines(dn)) {
        // Passing the parent appends the item to it and hands over ownership.
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, line.text);
        item->setData(0, Qt::UserRole, line.code);
    }
}

void DnQTreeWidgetItem::fillItem(const DistinguishedName *dn, QTreeWidgetItem *parent)
{
    // The helper, built from a null name, stays childless and only lends its member function.
    DnQTreeWidgetItem helper(nullptr, 0);
    helper.addAttributeItems(dn, parent);
}

void DnQTreeWidgetItem::attributeLines(const DistinguishedName *dn, QString &out)
{
    for (const DnAttributeLine &line : dnAttributeLines(dn))
        out += QLatin1Char('\t') + line.text + QLatin1Char('\n');
}
