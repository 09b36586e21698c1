#pragma once

// The XML document type chosen per XML file in the signing dialog: one item per
// stored type (sorted by name, description as tool tip), then "Dodaj nowy ..."
// which opens the types editor.

#include <QComboBox>

class QSortFilterProxyModel;

class XmlDocumentTypeComboBox : public QComboBox {
    Q_OBJECT
public:
    // The type's XPointer under kXpointerRole, the whole XmlSignatureConfigItem
    // under kItemRole, and 1 under kAddNewRole on the "Dodaj nowy ..." item.
    static constexpr int kXpointerRole = Qt::UserRole + 1;
    static constexpr int kItemRole = Qt::UserRole + 2;
    static constexpr int kAddNewRole = Qt::UserRole + 3;

    explicit XmlDocumentTypeComboBox(QWidget *parent = nullptr);

    // Refills the items from the store.
    void reload();

    // The XPointer of the type named by the current text; empty when there is
    // none (the "Dodaj nowy ..." item).
    QString currentXpointer() const;

public slots:
    void onCurrentIndexChanged(int idx);

private:
    QSortFilterProxyModel *proxy_ = nullptr;
};
