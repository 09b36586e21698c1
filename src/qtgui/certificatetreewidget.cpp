/*
 * Builds tree items for certificates in two modes. setCertificate shows the caller's certificate
 * at top level, while loadCertificates stores the records, copies their certificates and puts each
 * copy under a numbered heading. Both go through addCertificateItems. The copies belong to the
 * widget and are freed on the next load or on destruction, so pointers read from the headings'
 * item data are valid only until then.
 */
#include "src/qtgui/certificatetreewidget.h"

#include <QCoreApplication>
#include <QFont>
#include <QHeaderView>

#include <memory>

#include "src/base/api/orvapi.h"
#include "src/qtgui/certextensionsqtreewidgetitem.h"
#include "src/qtgui/certificatemodel.h"
#include "src/qtgui/certificatepointer.h"
#include "src/qtgui/dnqtreewidgetitem.h"

namespace {

// A null parent means top level. Either constructor appends the item, so the order of calls is the
// order of rows.
QTreeWidgetItem *newItem(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, text);
    return item;
}

// The subject key identifier equals `id` byte for byte (and is not empty).
bool hasSubjectKeyId(SignedCertificate *cert, const std::string &id)
{
    std::uint8_t *keyId = nullptr;
    int length = 0;
    if (orvGetSubjKeyId(cert, &keyId, &length) != 0 || !keyId)
        return false;
    // The length test keeps an empty identifier from matching an empty default id, which would
    // mark certificates as default when none is set.
    const bool equal = length > 0 && std::string(reinterpret_cast<const char *>(keyId), length) == id;
    // The engine allocated the buffer, so it is returned through the engine's own call whether or
    // not the ids match.
    orvDeleteBuffer(keyId, length);
    return equal;
}

}  // namespace

CertificateTreeWidget::CertificateTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    registerCertificatePointerType();
}

CertificateTreeWidget::~CertificateTreeWidget() { deleteOwnedCertificates(); }

void CertificateTreeWidget::initLayout()
{
    setColumnCount(1);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setColumnWidth(0, 280);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHorizontalStretch(0);
    policy.setVerticalStretch(0);
    setSizePolicy(policy);
    setMinimumSize(100, 100);
    setMaximumSize(10000, 10000);
}

// The tree is emptied before the null test, so null leaves it blank and not with the previous
// certificate.
void CertificateTreeWidget::setCertificate(SignedCertificate *cert)
{
    clear();
    if (!cert)
        return;
    addCertificateItems(cert, nullptr);
    resizeColumnToContents(0);
}

// Adds the rows of one certificate below `parent`, or at top level when it is null. Issuer and
// subject are filled from the names directly; the other values come as text nodes from
// certificatemodel.
void CertificateTreeWidget::addCertificateItems(SignedCertificate *cert, QTreeWidgetItem *parent)
{
    TBSCertificate &tbs = cert->tbsCertificate;
    QTreeWidgetItem *issuer = newItem(this, parent, QCoreApplication::translate("CertificateTreeWidget", "Wystawca"));
    DnQTreeWidgetItem::fillItem(&tbs.issuer, issuer);
    issuer->setExpanded(true);
    QTreeWidgetItem *subject = newItem(this, parent, QCoreApplication::translate("CertificateTreeWidget", "Podmiot"));
    DnQTreeWidgetItem::fillItem(&tbs.subject, subject);
    subject->setExpanded(true);
    CertTextNode values;
    certificatemodel::addValueNodes(*cert, values);
    for (const CertTextNode &heading : values.children) {
        QTreeWidgetItem *item = newItem(this, parent, heading.text);
        addTextNodeItems(item, heading);
        // Compares addresses to find the first heading, the validity, which is opened so that its
        // dates can be seen at once.
        if (&heading == &values.children.front())
            item->setExpanded(true);
    }
    if (parent)
        parent->setExpanded(true);
    else
        expandAll();
    // Added after expandAll so that the extensions branch is not opened along with the rest.
    auto *extensions = new CertExtensionsQTreeWidgetItem(cert);
    extensions->setText(0, QCoreApplication::translate("CertificateTreeWidget", "Rozszerzenia"));
    if (parent)
        parent->addChild(extensions);
    else
        addTopLevelItem(extensions);
}

void CertificateTreeWidget::loadCertificates(QLinkedList<CertificateDesc> descs, std::string defaultId)
{
    // The items go first because they hold pointers to the owned copies, which the next call
    // deletes.
    clear();
    deleteOwnedCertificates();
    // Has to be set before addCertificates, which compares each certificate with it.
    defaultCertificateId = std::move(defaultId);
    storeDescriptions(descs);
    QLinkedList<SignedCertificate *> certs;
    // Points into the member list and not into the `descs` parameter; the elements of a std::list
    // keep their addresses.
    for (CertificateDesc &desc : descriptionList)
        certs.append(&desc.certificate);
    addCertificates(certs);
    resizeColumnToContents(0);
}

void CertificateTreeWidget::storeDescriptions(QLinkedList<CertificateDesc> descs)
{
    // Both containers hold the same records in the same order: the list supplies the certificates
    // for the tree, the vector serves access by index in tokenManufacturer.
    descriptionList.assign(descs.begin(), descs.end());
    descriptions.assign(descriptionList.begin(), descriptionList.end());
}

void CertificateTreeWidget::addCertificates(QLinkedList<SignedCertificate *> certs)
{
    int number = 0;
    for (SignedCertificate *cert : certs) {
        // The tree works on its own copy, so its items do not depend on the certificates passed
        // in.
        auto copy = std::make_unique<SignedCertificate>(*cert);
        SignedCertificate *owned = copy.get();
        ownedCertificates.push_back(copy.release());
        QTreeWidgetItem *heading = newItem(this, nullptr, QCoreApplication::translate("CertificateTreeWidget", "Certyfikat nr ") + QString::number(++number));
        if (hasSubjectKeyId(owned, defaultCertificateId)) {
            heading->setText(0, heading->text(0) + QStringLiteral(" - ") + QCoreApplication::translate("CertificateTreeWidget", "domyślny"));
            QFont font = heading->font(0);
            font.setWeight(QFont::Bold);
            heading->setFont(0, font);
        }
        addCertificateItems(owned, heading);
        // Only the heading carries the pointer; the rows below it do not, so code starting from
        // such a row has to go up to its heading.
        heading->setData(0, certificatePointerRole, QVariant::fromValue(owned));
    }
}

void CertificateTreeWidget::deleteOwnedCertificates()
{
    for (SignedCertificate *cert : ownedCertificates)
        delete cert;
    // Without this a later call, at the latest the destructor's, would delete the same
    // certificates again.
    ownedCertificates.clear();
}

std::string CertificateTreeWidget::tokenManufacturer(int index) const
{
    // Indexes count from 0 while headings count from 1, so "Certyfikat nr 1" is index 0. An index
    // outside the loaded records gives an empty string.
    if (index < 0 || index >= static_cast<int>(descriptions.size()))
        return std::string();
    const auto &id = descriptions[static_cast<std::size_t>(index)].manufacturerId;
    return std::string(id.data(), id.size());
}

// Appends to `out` without clearing it. Headings end with a colon and their values follow on lines
// indented by a tab; the extensions of the tree view are not included.
void CertificateTreeWidget::certificateSummary(SignedCertificate *cert, QString &out)
{
    if (!cert)
        return;
    out += QCoreApplication::translate("CertificateTreeWidget", "Wystawca:") + QLatin1Char('\n');
    DnQTreeWidgetItem::attributeLines(&cert->tbsCertificate.issuer, out);
    out += QCoreApplication::translate("CertificateTreeWidget", "Podmiot:") + QLatin1Char('\n');
    DnQTreeWidgetItem::attributeLines(&cert->tbsCertificate.subject, out);
    CertTextNode values;
    certificatemodel::addValueNodes(*cert, values);
    for (const CertTextNode &heading : values.children) {
        out += heading.text + QStringLiteral(":\n");
        for (const CertTextNode &line : heading.children)
            out += QLatin1Char('\t') + line.text + QLatin1Char('\n');
    }
}
