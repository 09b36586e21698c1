/*
 * Hosts the certificate list in a frameless scroll area and reads the selected certificate back
 * from its row. The pointers handed in pass on to the list, and a selected row returns its pointer
 * through a model role, so the result is valid just as long as the caller's certificates. A double
 * click is wired to the dialog, not handled here.
 */
#include "src/qtgui/selectusercertificatewidget.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "src/qtgui/certificatelistwidget.h"

namespace {
// The 10 pixel bottom border is painted as a gradient from #dddddd to #f4f4f4, which makes it look
// like a gap between the cards.
constexpr char kListStyle[] =
    "QListWidget::item { background-color: white; border-bottom: 10px solid QLinearGradient(x1: 0, y1: 0, x2: 0, "
    "y2: 1, stop: 0 #dddddd, stop: 1 #f4f4f4); color: #222222; }\n"
    "QListWidget::item:selected { color: #c3e6ff; }";
}  // namespace

SelectUserCertificateWidget::SelectUserCertificateWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName("SelectUserCertificateWidget");
    resize(752, 600);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *verticalLayout3 = new QVBoxLayout(this);
    verticalLayout3->setObjectName("verticalLayout_3");
    verticalLayout3->setSpacing(6);
    verticalLayout3->setContentsMargins(0, 0, 0, 0);

    auto *scrollArea = new QScrollArea(this);
    scrollArea->setObjectName("scrollArea");
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setLineWidth(0);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    scrollArea->setWidgetResizable(true);
    auto *contents = new QWidget;
    contents->setObjectName("scrollAreaWidgetContents");
    // A starting size; since the scroll area is set to resize its widget, the contents then follow
    // the viewport.
    contents->setGeometry(0, 0, 752, 600);
    auto *verticalLayout2 = new QVBoxLayout(contents);
    verticalLayout2->setObjectName("verticalLayout_2");
    verticalLayout2->setSpacing(6);
    verticalLayout2->setContentsMargins(0, 0, 0, 0);

    listWidget = new CertificateListWidget(contents);
    listWidget->setObjectName("listWidget");
    listWidget->setFrameShape(QFrame::NoFrame);
    listWidget->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    listWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Static movement keeps the user from dragging the cards, and the fixed resize mode means that
    // the items are not laid out again when the view changes size.
    listWidget->setMovement(QListView::Static);
    listWidget->setResizeMode(QListView::Fixed);
    listWidget->setStyleSheet(kListStyle);
    verticalLayout2->addWidget(listWidget);
    scrollArea->setWidget(contents);
    verticalLayout3->addWidget(scrollArea);

    // The slot is found by name at run time, so a rename in the dialog would not be caught by the
    // compiler. Without a parent no connection is made.
    if (parent)
        connect(listWidget, SIGNAL(itemDoubleClicked(QListWidgetItem *)), parent, SLOT(on_buttonbox_accepted()));
}

void SelectUserCertificateWidget::setCertificates(QLinkedList<SignedCertificate *> certs)
{
    listWidget->setCertificates(std::move(certs));
}

SignedCertificate *SelectUserCertificateWidget::selectedCertificate()
{
    const QList<QListWidgetItem *> selected = listWidget->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    // If the role holds no certificate pointer, value() gives null, which callers see as no
    // selection.
    return selected.first()->data(kCertificateRole).value<SignedCertificate *>();
}
