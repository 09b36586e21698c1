/*
 * Shows the model's tree of readers and cards with the selected item's properties, and passes
 * clicks, selections and timer ticks back to the model. The caller sets the device, flags and
 * prompt, then calls initialise(), which opens the model, fills the tree and starts the refresh
 * timer. From then on a tick goes to the model, whose answer says whether to redraw, which timer
 * to start next or whether to close. The tree is rebuilt from the model after a refresh, and the
 * rows' positions serve as the model's indexes.
 */
#include "csp/dialogs/selectcarddlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "csp/dialogs/dialogimages.h"

namespace csp {
namespace {

QString text(const std::string &s) { return QString::fromStdString(s); }

}  // namespace

CSelectCardDlg::CSelectCardDlg(QWidget *owner) : QDialog(owner) {
    setObjectName("113");
    setWindowTitle(text(model_.title));
    auto *frame = new QFrame(this);
    frame->setObjectName("1027");
    frame->setFrameShape(QFrame::Box);
    banner_ = new QLabel(frame);
    banner_->setObjectName("1018");
    banner_->setMinimumSize(390, 94);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    frameLayout->addWidget(banner_);
    prompt_ = new QLabel(text(model_.promptText), this);
    prompt_->setObjectName("1023");
    prompt_->setWordWrap(true);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName("1022");
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    propertiesBox_ = new QGroupBox(QString::fromUtf8("Właściwości "), this);
    propertiesBox_->setObjectName("1026");
    propertiesText_ = new QPlainTextEdit(propertiesBox_);
    propertiesText_->setObjectName("1025");
    propertiesText_->setReadOnly(true);
    icon_ = new QLabel(propertiesBox_);
    icon_->setObjectName("1024");
    icon_->setFixedSize(32, 32);
    auto *propertiesLayout = new QHBoxLayout(propertiesBox_);
    propertiesLayout->addWidget(icon_, 0, Qt::AlignTop);
    propertiesLayout->addWidget(propertiesText_);
    closeOnInsert_ = new QCheckBox(QString::fromUtf8("Za&mknij okno po włożeniu karty"), this);
    closeOnInsert_->setObjectName("1028");
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("1");
    ok_->setDefault(true);
    cancel_ = new QPushButton("Anuluj", this);
    cancel_->setObjectName("2");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(closeOnInsert_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addWidget(prompt_);
    layout->addWidget(tree_, 1);
    layout->addWidget(propertiesBox_);
    layout->addLayout(buttons);
    refreshTimer_ = new QTimer(this);
    // Single-shot, so the next tick comes after the model has handled this one and asked for
    // another; a slow card refresh cannot pile up ticks.
    refreshTimer_->setSingleShot(true);
    closeTimer_ = new QTimer(this);
    closeTimer_->setSingleShot(true);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { onTimer(SelectCardModel::kRefreshTimer); });
    connect(closeTimer_, &QTimer::timeout, this, [this] { onTimer(SelectCardModel::kCloseTimer); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { onSelectionChanged(); });
    // clicked() reports the user's action and is not sent by setChecked(), so ticking the box in
    // initialise() does not reach the model as a choice.
    connect(closeOnInsert_, &QCheckBox::clicked, this, [this](bool on) { onCheckBox(on); });
    connect(ok_, &QPushButton::clicked, this, &CSelectCardDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

// Works once: a later call returns at the guard, so the device, flags and prompt have to be set
// before the first one.
void CSelectCardDlg::initialise() {
    if (initialised_) return;
    initialised_ = true;
    banner_->setPixmap(selectCardBanner(banner_->minimumSize()));
    // open() settles the flags and texts that the lines below copy into the widgets, so it must
    // come before them.
    model_.open();
    closeOnInsert_->setVisible(model_.checkBoxVisible);
    closeOnInsert_->setChecked(model_.closeOnInsert > 0);
    setWindowTitle(text(model_.title));
    prompt_->setText(text(model_.promptText));
    ok_->setVisible(model_.okVisible);
    fillTree();
    refreshTimer_->start(SelectCardModel::kTimerPeriodMs);
}

void CSelectCardDlg::fillTree() {
    // Clearing the tree and setting its current item both trigger onSelectionChanged(). Without
    // this flag that handler would call select() on a half-built tree and overwrite the selection
    // the loops compare against.
    filling_ = true;
    tree_->clear();
    QTreeWidgetItem *selected = nullptr;
    for (std::size_t r = 0; r < model_.roots.size(); ++r) {
        const SelectCardModel::Item &root = model_.roots[r];
        auto *rootItem = new QTreeWidgetItem(tree_, QStringList(text(root.text)));
        rootItem->setIcon(0, treeImage(root.image));
        // A child of -1 stands for the reader itself: selection {1, -1} marks the second reader's
        // row, {1, 0} the first card below it.
        if (model_.selection.root == static_cast<int>(r) && model_.selection.child < 0) selected = rootItem;
        for (std::size_t c = 0; c < root.children.size(); ++c) {
            auto *cardItem = new QTreeWidgetItem(rootItem, QStringList(text(root.children[c].text)));
            cardItem->setIcon(0, treeImage(root.children[c].image));
            if (model_.selection.root == static_cast<int>(r) && model_.selection.child == static_cast<int>(c))
                selected = cardItem;
        }
        rootItem->setExpanded(root.expanded);
    }
    if (selected != nullptr) tree_->setCurrentItem(selected);
    filling_ = false;
    showProperties();
}

void CSelectCardDlg::showProperties() {
    propertiesBox_->setTitle(text(model_.properties.caption));
    propertiesText_->setPlainText(text(model_.properties.text));
    icon_->setPixmap(propertiesIcon(model_.properties.icon));
}

void CSelectCardDlg::onSelectionChanged() {
    if (filling_) return;
    SelectCardModel::Selection selection;
    // With no current item both indexes stay -1, the model's empty selection; for a top-level row
    // just the child stays -1.
    if (QTreeWidgetItem *item = tree_->currentItem()) {
        if (QTreeWidgetItem *parent = item->parent()) {
            selection.root = tree_->indexOfTopLevelItem(parent);
            selection.child = parent->indexOfChild(item);
        } else {
            selection.root = tree_->indexOfTopLevelItem(item);
        }
    }
    model_.select(selection);
    showProperties();
}

void CSelectCardDlg::onTimer(int timer) {
    const SelectCardModel::TimerAction action = model_.onTimer(timer);
    if (action.endWithOk) {
        // Calls the base class and not the override below, so model_.ok() is not asked: no warning
        // appears and the model's selectedSlot keeps its value.
        QDialog::accept();
        return;
    }
    if (action.refreshed) fillTree();
    if (action.disableCheckBox) closeOnInsert_->setEnabled(false);
    if (action.startTimer == SelectCardModel::kRefreshTimer) refreshTimer_->start(SelectCardModel::kTimerPeriodMs);
    if (action.startTimer == SelectCardModel::kCloseTimer) closeTimer_->start(SelectCardModel::kTimerPeriodMs);
}

void CSelectCardDlg::onCheckBox(bool on) {
    model_.checkBoxClicked(on);
    ok_->setDefault(model_.okDefault);
    ok_->setVisible(model_.okVisible);
}

void CSelectCardDlg::accept() {
    const SelectCardModel::OkAction action = model_.ok();
    if (!action.accept) {
        // The message box runs its own event loop, so timer ticks can rebuild the tree behind it;
        // `action` is a local copy that they do not touch.
        QMessageBox::warning(this, "KALVEX CSP (x64)", text(action.warning));
        return;
    }
    // Stopped before closing, so that no later tick queries the device or ends the dialog a second
    // time.
    refreshTimer_->stop();
    closeTimer_->stop();
    QDialog::accept();
}

}  // namespace csp
