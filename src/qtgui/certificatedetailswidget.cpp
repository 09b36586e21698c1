/*
 * Builds and fills the card of one certificate: a summary label above a small tree, with a picture
 * at the right. setCertificate keeps the pointer and runs the three fill steps, and changeEvent
 * later reruns the two text steps from that same pointer. Expanding or collapsing the tree's
 * branch leads to resizeToTree, which adapts the tree's maximum height and, when listItem is set,
 * the size hint of the list row. The picture depends on two token searches made while the card is
 * being filled, so filling takes as long as they do.
 */
#include "src/qtgui/certificatedetailswidget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QListWidgetItem>
#include <QPixmap>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <list>
#include <string>

#include "libx509/certificate.h"
#include "src/qtgui/certificatecardtexts.h"
#include "src/qtgui/customtreewidget.h"
#include "src/qtgui/guictxmessages.h"
#include "src/qtgui/guiexceptions.h"
#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/selectusercertificatedialog.h"

namespace {

constexpr char kCardPicture[] = ":/images/images/karta_color_no_text_small.png";
constexpr char kSealPicture[] = ":/images/images/seal_color_small.png";
constexpr char kZVeraPicture[] = ":/images/images/zVera.svg";
constexpr char kKLomaPicture[] = ":/images/images/kLoma.svg";

// The sheet is set on the card and reaches its child widgets. Selection and focus are drawn
// transparent so that a click into the details leaves no mark inside the card; the selected state
// is shown by the frame the list puts around it.
constexpr char kWidgetStyle[] =
    "#CertificateDetailsWidget { background: transparent; }\n"
    "QLabel, QTreeWidget { background: transparent; color: black; selection-background-color: transparent; "
    "selection-color: black; outline: none; }\n"
    "QTreeWidget::item:focus, QTreeWidget::item:selected { background: transparent; border: none; outline: none; }";
constexpr char kTreeStyle[] = "QTreeWidget { border-bottom: none; margin-bottom: 0px; color: black; }";

// Returns a changed copy and leaves `base` alone. The weight 75 is QFont::Bold on Qt 5's scale;
// without `bold` the weight of `base` is kept.
QFont sizedFont(const QFont &base, int points, bool bold)
{
    QFont font(base);
    font.setPointSize(points);
    if (bold)
        font.setWeight(75);
    return font;
}

// Heights of the visible rows below `item`: its shown children, and the
// shown children of every expanded child, recursively.
int visibleRowsHeight(QTreeWidget &tree, QTreeWidgetItem *item)
{
    int height = 0;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *child = item->child(i);
        // A hidden child is skipped with its whole subtree, even if it is still marked as
        // expanded.
        if (child->isHidden())
            continue;
        // An item below a collapsed parent has an empty rectangle and adds 0. That is why the sum
        // drops to 0 after the top item is collapsed, although its own expanded state is not
        // tested here.
        height += tree.visualItemRect(child).height();
        if (child->isExpanded() && child->childCount() > 0)
            height += visibleRowsHeight(tree, child);
    }
    return height;
}

}  // namespace

CertificateDetailsWidget::CertificateDetailsWidget(QWidget *parent) : QWidget(parent)
{
    buildForm();
    // Connects on_detailsTree_clicked to the clicked signal of the child whose object name is
    // "detailsTree". It therefore has to follow buildForm, and renaming the slot or the object
    // breaks the link without a compile error.
    QMetaObject::connectSlotsByName(this);
    connect(detailsTree, &QTreeWidget::itemExpanded, this, &CertificateDetailsWidget::resizeToTree);
    connect(detailsTree, &QTreeWidget::itemCollapsed, this, &CertificateDetailsWidget::resizeToTree);
    setStyleSheet(kWidgetStyle);
    setFocusPolicy(Qt::NoFocus);
    // findChildren searches recursively, so the tree's inner widgets, such as its header, lose
    // keyboard focus too. Widgets created after this loop are not covered.
    for (QWidget *child : findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
}

// Creates the widgets in code: the left column holds the label above the tree, the right side the
// picture. The object names matter, because the style sheet and the connection by name look them
// up.
void CertificateDetailsWidget::buildForm()
{
    setObjectName("CertificateDetailsWidget");
    resize(614, 146);
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    setSizePolicy(policy);
    setMinimumSize(0, 0);
    setBaseSize(0, 0);
    setWindowTitle(QStringLiteral("Form"));

    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setContentsMargins(0, 0, 15, 0);
    verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName("verticalLayout_2");
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setSizeConstraint(QLayout::SetMinimumSize);
    // Only the left and top margins are replaced; the right and bottom ones keep the values the
    // layout reports.
    const QMargins defaults = verticalLayout_2->contentsMargins();
    verticalLayout_2->setContentsMargins(11, 4, defaults.right(), defaults.bottom());

    QFont font(QStringLiteral("Segoe UI"), 12, 50);
    certificateInfo = new QLabel(this);
    certificateInfo->setObjectName("certificateInfo");
    certificateInfo->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    certificateInfo->setFont(font);
    certificateInfo->setStyleSheet(QStringLiteral("color: black;"));
    certificateInfo->setLineWidth(0);
    certificateInfo->setWordWrap(false);
    certificateInfo->setMargin(5);
    certificateInfo->setText(QStringLiteral("<html><head/><body><p style=\"line-height:500%\"></p></body></html>"));
    verticalLayout_2->addWidget(certificateInfo);

    detailsTree = new CustomTreeWidget(this);
    detailsTree->setObjectName("detailsTree");
    // The header item has a single column, so the tree starts with one; fillDetails raises the
    // count to two.
    auto *headerItem = new QTreeWidgetItem;
    headerItem->setText(0, QStringLiteral("1"));
    detailsTree->setHeaderItem(headerItem);
    detailsTree->header()->setVisible(false);
    detailsTree->header()->setMinimumSectionSize(0);
    detailsTree->header()->setDefaultSectionSize(0);
    detailsTree->header()->setStretchLastSection(true);
    detailsTree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    detailsTree->setMinimumSize(0, 1);
    // Room for little more than the collapsed top row; resizeToTree replaces this limit at the
    // first expansion or collapse.
    detailsTree->setMaximumHeight(45);
    detailsTree->setFont(font);
    detailsTree->setMouseTracking(true);
    detailsTree->setFocusPolicy(Qt::NoFocus);
    detailsTree->setFrameShape(QFrame::NoFrame);
    detailsTree->setLineWidth(0);
    detailsTree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    detailsTree->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    detailsTree->setAutoScrollMargin(16);
    detailsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    detailsTree->setSelectionMode(QAbstractItemView::NoSelection);
    detailsTree->setRootIsDecorated(true);
    detailsTree->setUniformRowHeights(false);
    detailsTree->setExpandsOnDoubleClick(true);
    detailsTree->setProperty("stretch", 0);
    detailsTree->setStyleSheet(kTreeStyle);
    verticalLayout_2->addWidget(detailsTree);
    horizontalLayout->addLayout(verticalLayout_2);

    labelIcon = new QLabel(this);
    labelIcon->setObjectName("labelIcon");
    labelIcon->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    labelIcon->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    labelIcon->setLineWidth(0);
    labelIcon->setToolTipDuration(-1);
    labelIcon->setText(QString());
    // The default picture, loaded at its own size; fillIcon scales it down and replaces it for
    // seals and remote certificates.
    labelIcon->setPixmap(QPixmap(kCardPicture));
    horizontalLayout->addWidget(labelIcon);
}

// Null leaves the card as it was, including the certificate shown before.
void CertificateDetailsWidget::setCertificate(SignedCertificate *cert)
{
    if (!cert)
        return;
    // Only the pointer is kept, because changeEvent needs the certificate again when the language
    // changes.
    shown = cert;
    fillSummary(*cert);
    fillDetails(*cert);
    fillIcon(*cert);
}

void CertificateDetailsWidget::fillSummary(SignedCertificate &cert)
{
    const QString summary = certificatecard::summaryText(cert);
    // In "110%;" the percent sign is followed by no digit, so arg() takes only %1 as a place
    // marker. The summary is inserted as HTML, since it brings its own markup.
    certificateInfo->setText(
        QStringLiteral("<html><head/><body><p style=\"line-height:110%; font-size:10pt;\">%1</p></body></html>")
            .arg(summary));
    certificateInfo->setAccessibleName(summary);
    certificateInfo->setAccessibleDescription(summary);
}

void CertificateDetailsWidget::fillDetails(SignedCertificate &cert)
{
    // Deletes the items of an earlier fill, so the method can run again for a language change.
    // Item pointers obtained before this call are invalid afterwards.
    detailsTree->clear();
    const QFont base = detailsTree->font();
    const QFont labelFont = sizedFont(base, 10, true);
    const QFont valueFont = sizedFont(base, 13, false);
    // Passing the tree to the constructor appends the item and gives the tree its ownership; the
    // rows below belong to `top` in the same way.
    auto *top = new QTreeWidgetItem(detailsTree);
    top->setText(0, QCoreApplication::translate("CertificateDetailsWidget", "Szczegóły") + QStringLiteral(":"));
    top->setFont(0, labelFont);
    detailsTree->show();

    std::string serial;
    cert.tbsCertificate.serialNumber.getHex(serial, true);
    const QString rows[2][2] = {
        {QCoreApplication::translate("CertificateDetailsWidget", "Numer seryjny"), QString::fromStdString(serial)},
        {QCoreApplication::translate("CertificateDetailsWidget", "Przeznaczenie klucza"), certificatecard::keyUsageText(cert)},
    };
    for (const auto &row : rows) {
        auto *item = new QTreeWidgetItem(top);
        item->setText(0, row[0] + QStringLiteral(": "));
        item->setFont(0, labelFont);
        item->setText(1, row[1]);
        item->setFont(1, valueFont);
    }
    // Column 1 has to exist before its resize mode can be set, hence this order.
    detailsTree->setColumnCount(2);
    detailsTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    detailsTree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

// Searches with the service's name as token text, then accepts a record only if its slot
// description begins with that name and its certificate equals `cert`. An empty result gives
// false.
bool CertificateDetailsWidget::isOnRemoteToken(ORVctx *ctx, SignedCertificate *cert, bool seal)
{
    if (!cert)
        return false;
    const char *service = seal ? "kLoma" : "zVera";
    // Five characters: no token label filters the search.
    std::string token = service;
    std::list<CertificateDesc> found;
    try {
        found = SelectUserCertificateDialog::certificateSearch(ctx, token, true, true);
    } catch (const OrvGuiException &error) {
        // The failure is shown to the user here and then counts as "not found". As fillIcon calls
        // this twice, one fill can show two message boxes.
        showErrorBox(QString::fromStdString(error.what()));
        return false;
    }
    return std::any_of(found.begin(), found.end(), [&](const CertificateDesc &desc) {
        // The slot description has no terminating zero, so exactly the five bytes of the name are
        // compared, with case. The cheap comparison comes first and spares comparing certificates
        // from other slots.
        return std::memcmp(desc.slotDescription.data(), service, 5) == 0 && desc.certificate == *cert;
    });
}

// Later steps override earlier ones: the scaled current picture, then the seal picture, then the
// picture of a remote service. If both services hold the certificate, the signature service wins.
void CertificateDetailsWidget::fillIcon(SignedCertificate &cert)
{
    ORVctx *ctx = guiCtx().coreCtx;
    const bool onSignatureService = isOnRemoteToken(ctx, &cert, false);
    const bool onSealService = isOnRemoteToken(ctx, &cert, true);
    // Fits the picture into 90 by 90 while keeping its proportions: one of 300 by 200 becomes 90
    // by 60. A null pixmap, as from a picture that did not load, is left alone.
    if (const QPixmap current = labelIcon->pixmap(Qt::ReturnByValue); !current.isNull())
        labelIcon->setPixmap(current.scaled(90, 90, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    if (!onSealService && OVGuiUtils::qcTypeOf(&cert) == OVGuiUtils::kQcTypeSeal)
        labelIcon->setPixmap(QPixmap(kSealPicture).scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Going through QIcon has the SVG rendered for the requested size instead of scaling a
    // finished bitmap.
    if (onSignatureService)
        labelIcon->setPixmap(QIcon(kZVeraPicture).pixmap(100, 100));
    else if (onSealService)
        labelIcon->setPixmap(QIcon(kKLomaPicture).pixmap(100, 100));
}

// Rebuilds the translated texts on a language change. The picture carries no text and is left out,
// which also avoids two more token searches.
void CertificateDetailsWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || !shown)
        return;
    const QTreeWidgetItem *top = detailsTree->topLevelItem(0);
    // Has to be read before fillDetails, which deletes the item `top` points to.
    const bool expanded = top && top->isExpanded();
    fillSummary(*shown);
    fillDetails(*shown);
    // The new top item starts collapsed. Expanding it emits itemExpanded, so resizeToTree also
    // measures the rows with the new texts.
    if (expanded && detailsTree->topLevelItem(0))
        detailsTree->topLevelItem(0)->setExpanded(true);
}

// Passes the tree's click on as the card's own signal; the list connects it to select the card's
// row.
void CertificateDetailsWidget::on_detailsTree_clicked()
{
    emit detailsTreeClicked();
}

void CertificateDetailsWidget::resizeToTree()
{
    QTreeWidgetItem *top = detailsTree->topLevelItem(0);
    if (!top)
        return;
    const int rows = visibleRowsHeight(*detailsTree, top);
    const int topHeight = detailsTree->visualItemRect(top).height();
    if (listItem) {
        // With a label 100 high, a top row of 20 and child rows of 50, the list row becomes 100 +
        // 10 + 50 + 20 + 15 = 195 high and the tree may grow to 50 + 20 + 35 = 105. Collapsed, the
        // values are 145 and 55.
        const int height = std::max(0, certificateInfo->height() + 10 + rows + topHeight) + 15;
        listItem->setSizeHint(QSize(listItem->sizeHint().width(), height));
    }
    detailsTree->setMaximumHeight(rows + topHeight + 35);
}
