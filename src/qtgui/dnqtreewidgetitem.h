#pragma once

// A name as a tree item whose children are its attribute lines.

#include <QObject>
#include <QString>
#include <QTreeWidgetItem>

class DistinguishedName;

class DnQTreeWidgetItem : public QObject, public QTreeWidgetItem {
    Q_OBJECT

public:
    static constexpr int itemType = QTreeWidgetItem::UserType + 5;

    explicit DnQTreeWidgetItem(const DistinguishedName *dn, int type = itemType);

    // One child per attribute line, with the code under Qt::UserRole.
    void addAttributeItems(const DistinguishedName *dn, QTreeWidgetItem *parent);
    static void fillItem(const DistinguishedName *dn, QTreeWidgetItem *parent);
    // "\t" + line + "\n" per attribute line.
    static void attributeLines(const DistinguishedName *dn, QString &out);
};
