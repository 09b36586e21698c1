/*
 * Shows each certificate as a card inside a frame widget that is attached to a list item.
 * setCertificates builds the rows; afterwards a click in a card's tree goes through selectRowOf to
 * the current row, and each selection change makes markSelectedFrames restyle the frames.
 */
#include "src/qtgui/certificatelistwidget.h"

#include <QStyle>
#include <QVBoxLayout>

#include "src/qtgui/certificatedetailswidget.h"

namespace {

// The unselected frame has a transparent border of the same width, so selecting a row does not
// shift its content.
constexpr char kFrameStyle[] =
    "QWidget#frameWrapper { border: 2px solid transparent; border-radius: 4px; }\n"
    "QWidget#frameWrapper[selected=\"true\"] { border: 2px solid #0078d7; }";

}  // namespace

CertificateListWidget::CertificateListWidget(QWidget *parent) : QListWidget(parent)
{
    registerCertificatePointerType();
    connect(this, &QListWidget::itemSelectionChanged, this, &CertificateListWidget::markSelectedFrames);
}

CertificateListWidget::~CertificateListWidget() = default;

void CertificateListWidget::setCertificates(QLinkedList<SignedCertificate *> certs)
{
    clear();
    for (SignedCertificate *cert : certs) {
        auto *item = new QListWidgetItem;
        auto *wrapper = new QWidget(this);
        wrapper->setObjectName("frameWrapper");
        wrapper->setStyleSheet(kFrameStyle);
        auto *layout = new QVBoxLayout(wrapper);
        layout->setContentsMargins(2, 2, 2, 2);
        auto *card = new CertificateDetailsWidget(this);
        connect(card, &CertificateDetailsWidget::detailsTreeClicked, this, [this, card] { selectRowOf(card); });
        card->listItem = item;
        card->setCertificate(cert);
        layout->addWidget(card);
        item->setData(certificatePointerRole, QVariant::fromValue(cert));
        // Taken once the filled card is in the layout, so that the hint covers its real content.
        item->setSizeHint(wrapper->sizeHint());
        addItem(item);
        // The item must already be in the list, because the widget is attached through the item's
        // index. The list takes over the wrapper and the card in it.
        setItemWidget(item, wrapper);
    }
}

void CertificateListWidget::selectRowOf(CertificateDetailsWidget *card)
{
    for (int row = 0; row < count(); ++row) {
        QWidget *wrapper = itemWidget(item(row));
        // The card sits inside the wrapper, so the row is found by ancestry and not by comparing
        // pointers.
        if (wrapper && wrapper->isAncestorOf(card)) {
            setCurrentRow(row);
            return;
        }
    }
}

void CertificateListWidget::markSelectedFrames()
{
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem *rowItem = item(row);
        QWidget *wrapper = itemWidget(rowItem);
        if (!wrapper || !wrapper->findChild<CertificateDetailsWidget *>())
            continue;
        wrapper->setProperty("selected", rowItem->isSelected());
        // Changing a dynamic property does not make Qt evaluate the style sheet again; unpolish
        // and polish force the [selected="true"] rule to be matched anew.
        wrapper->style()->unpolish(wrapper);
        wrapper->style()->polish(wrapper);
    }
}
