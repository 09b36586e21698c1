#include "src/TokenDesk/propertiesview.h"

#include "src/TokenDesk/objectproperties.h"
#include "src/TokenDesk/tokendeskapp.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The value shown while the row's children are hidden and while they show
// (rows keep no pointer into a tree its node may rebuild).
constexpr int kCollapsedRole = Qt::UserRole + 1;
constexpr int kExpandedRole = Qt::UserRole + 2;

}  // namespace

CMTreeListCtrl::CMTreeListCtrl(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("treeList"));
    setColumnCount(2);
    setHeaderLabels({QString::fromUtf8("Nazwa"), QString::fromUtf8("Wartość")});
    header()->setStretchLastSection(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { UpdateValue(item); });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) { UpdateValue(item); });
}

void CMTreeListCtrl::UpdateValue(QTreeWidgetItem *item)
{
    const bool open = item->isExpanded() && item->childCount() > 0;
    item->setText(1, item->data(1, open ? kExpandedRole : kCollapsedRole).toString());
}

void CMTreeListCtrl::Fill(QTreeWidgetItem *item, const ObjectProperties &row)
{
    item->setText(0, row.GetCaption());
    item->setData(1, kCollapsedRole, row.GetShownValue(false));
    item->setData(1, kExpandedRole, row.GetShownValue(true));
    for (int i = 0; i < row.GetChildCount(); ++i)
        Fill(new QTreeWidgetItem(item), *row.GetChild(i));
    item->setText(1, row.GetShownValue(false));
}

void CMTreeListCtrl::SetRoot(const ObjectProperties *root)
{
    clear();
    if (!root)
        return;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        const ObjectProperties &row = *root->GetChild(i);
        auto *item = new QTreeWidgetItem(this);
        Fill(item, row);
        if (!row.StartsCollapsed() && item->childCount() > 0)
            item->setExpanded(true);
        UpdateValue(item);
    }
    SetColumnWidth(0, -3);
    // The value column keeps at least half of the view.
    const int half = std::max(120, viewport()->width() / 2);
    if (columnWidth(0) > half)
        setColumnWidth(0, half);
}

void CMTreeListCtrl::SetColumnWidth(int column, int width)
{
    if (width == -3)
        resizeColumnToContents(column);
    else
        setColumnWidth(column, width);
}

CPropertiesView::CPropertiesView(QWidget *parent)
    : QWidget(parent), m_icon(new QLabel(this)), m_header(new QLabel(this)), m_list(new CMTreeListCtrl(this))
{
    setObjectName(QStringLiteral("propertiesView"));
    m_icon->setObjectName(QStringLiteral("headerIcon"));
    m_header->setObjectName(QStringLiteral("headerText"));
    QFont font = m_header->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    m_header->setFont(font);
    auto *head = new QHBoxLayout;
    head->addWidget(m_icon);
    head->addWidget(m_header, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(head);
    layout->addWidget(m_list, 1);
}

void CPropertiesView::ShowItem(const ObjectProperties *root, int imageIndex)
{
    if (!root) {
        m_caption.clear();
        m_imageIndex = -1;
        m_header->clear();
        m_icon->clear();
        m_list->SetRoot(nullptr);
        return;
    }
    const CImageObjectHolder &images = CTokendeskApp::GetImageHolder();
    m_imageIndex = imageIndex >= 0 && imageIndex < images.GetImageCount() ? imageIndex : CImageObjectHolder::kError;
    m_caption = root->GetCaption();
    m_header->setText(m_caption);
    m_icon->setPixmap(images.GetPixmap(m_imageIndex, 32));
    m_list->SetRoot(root);
}
