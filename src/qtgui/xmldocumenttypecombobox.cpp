/*
 * Mirrors the store of document types in a combo box and adds a last item that acts as a command.
 * Picking that item runs the editor, after which the list is rebuilt from the store.
 */
#include "src/qtgui/xmldocumenttypecombobox.h"

#include <QIcon>
#include <QScopedPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include "src/qtgui/settingsxmldocsconfigdialog.h"
#include "src/qtgui/xmlsignatureconfigstore.h"

XmlDocumentTypeComboBox::XmlDocumentTypeComboBox(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("XmlDocumentTypeComboBox"));
    // The proxy passes every row through; the combo box's own model sits
    // behind it and is kept as the proxy's child.
    proxy_ = new QSortFilterProxyModel(this);
    auto *source = new QStandardItemModel(proxy_);
    proxy_->setSourceModel(source);
    setModel(proxy_);
    // Filled before the signal is connected, so the index changes made while filling don't reach
    // the slot.
    reload();
    setAutoFillBackground(false);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &XmlDocumentTypeComboBox::onCurrentIndexChanged);
    setStyleSheet(QStringLiteral("selection-color: black"));
}

void XmlDocumentTypeComboBox::reload()
{
    // Clearing goes through the proxy and removes the source model's rows as well, so the appends
    // below start from an empty list.
    clear();
    auto *source = static_cast<QStandardItemModel *>(proxy_->sourceModel());
    const XmlSignatureConfigStore &store = XmlSignatureConfigStore::instance();
    QStringList names = store.names();
    names.sort(Qt::CaseSensitive);
    for (const QString &name : names) {
        // The name comes from the store itself, so an entry is found and can be dereferenced.
        const XmlSignatureConfigItem *entry = store.find(name);
        auto *item = new QStandardItem(name);
        item->setData(entry->description, Qt::ToolTipRole);
        item->setData(entry->xpointer, kXpointerRole);
        item->setData(QVariant::fromValue(*entry), kItemRole);
        source->appendRow(item);
    }
    auto *addNew = new QStandardItem(QIcon(QStringLiteral(":/images/images/add-48-org-32.png")), tr("Dodaj nowy ..."));
    addNew->setData(1, kAddNewRole);
    source->appendRow(addNew);
}

void XmlDocumentTypeComboBox::onCurrentIndexChanged(int idx)
{
    // Clearing the list reports index -1, and only the last item carries kAddNewRole, so ordinary
    // choices end here.
    if (idx < 0 || !itemData(idx, kAddNewRole).isValid())
        return;
    QScopedPointer<SettingsXmlDocsConfigDialog> dialog(new SettingsXmlDocsConfigDialog(nullptr));
    dialog->buildView();
    dialog->exec();
    reload();
    // Moves the selection off the command item. With at least one stored type, item 0 is a type,
    // and the nested call of this slot returns at the check above.
    setCurrentIndex(0);
}

QString XmlDocumentTypeComboBox::currentXpointer() const
{
    const XmlSignatureConfigItem *entry = XmlSignatureConfigStore::instance().find(currentText());
    return entry ? entry->xpointer : QString();
}
