/*
 * Fills the item once, during construction: the extensions are decoded into a local text tree,
 * which is then turned into child items.
 */
#include "src/qtgui/certextensionsqtreewidgetitem.h"

#include "src/qtgui/certextensionsmodel.h"

CertExtensionsQTreeWidgetItem::CertExtensionsQTreeWidgetItem(SignedCertificate *certificate)
    : QObject(nullptr), QTreeWidgetItem(0)
{
    if (!certificate)
        return;
    CertTextNode model;
    certextensions::fillExtensions(certificate, model);
    addTextNodeItems(this, model);
}

CertExtensionsQTreeWidgetItem::~CertExtensionsQTreeWidgetItem() = default;
