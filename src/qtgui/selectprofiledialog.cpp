/*
 * Lets the user pick one profile name from a flat list and keeps the pick as a string that can be
 * read after the dialog closes. The widgets are built in code, and the slots are then bound to
 * them by object name. Filling the list preselects its first row; a click or OK copies the row's
 * text into the string. Cancel leaves the string as it was, so a caller has to look at the
 * dialog's result before using the name.
 */
#include "src/qtgui/selectprofiledialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "src/qtgui/guitables.h"
#include "src/qtgui/ovguiutils.h"

namespace {

constexpr const char *kContext = "SelectProfileDialogClass";

// Both end points share x = 100, so the colour changes from top to bottom alone: 244 grey at the
// edges and 254 in the middle. The length of 35 equals the row height hint in setProfiles(), and
// the two have to change together.
QBrush rowBackground() {
    QLinearGradient gradient(100, 0, 100, 35);
    gradient.setColorAt(0, QColor(244, 244, 244));
    gradient.setColorAt(0.5, QColor(254, 254, 254));
    gradient.setColorAt(1, QColor(244, 244, 244));
    return QBrush(gradient);
}

}  // namespace

SelectProfileDialog::SelectProfileDialog(QWidget *parent) : QDialog(parent) {
    // The order matters: retranslateForm() writes to a label that buildForm() creates, and
    // connectSlotsByName() finds just the children that exist when it runs.
    buildForm();
    retranslateForm();
    // Binds slots named on_<object name>_<signal>, so on_buttonBox_accepted() answers accepted()
    // of the child called "buttonBox". Renaming a child or a slot breaks the link without a
    // compile error.
    QMetaObject::connectSlotsByName(this);
}

void SelectProfileDialog::retranslateForm() {
    labelTitle_->setText(QCoreApplication::translate("SelectProfileDialogClass", "Wybierz profil"));
    setWindowTitle(OVGuiUtils::windowTitleOf(labelTitle_->text()));
}

void SelectProfileDialog::changeEvent(QEvent *event) {
    QDialog::changeEvent(event);
    // Qt sends this event when a translator is installed or removed; the texts set in code have to
    // be fetched again, and the window title with them.
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
}

void SelectProfileDialog::buildForm() {
    setObjectName(kContext);
    setWindowIcon(QIcon(QStringLiteral(":/images/images/app_icon.png")));
    resize(393, 285);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titleBand = new QGroupBox(this);
    titleBand->setObjectName(QStringLiteral("groupBox"));
    QFont bandFont = titleBand->font();
    bandFont.setPointSize(13);
    bandFont.setBold(true);
    titleBand->setFont(bandFont);
    // The selector uses the object name, so the border and background stay on this band and do not
    // spread to group boxes inside it. The name set above must match.
    titleBand->setStyleSheet(QStringLiteral(
        "QGroupBox#groupBox { background-color: white; border: none; border-bottom: 1px solid grey; "
        "color: rgb(75,75,75); }"));
    auto *titleLayout = new QHBoxLayout(titleBand);
    auto *labelIcon = new QLabel(titleBand);
    labelIcon->setObjectName(QStringLiteral("labelIcon"));
    labelIcon->setPixmap(QPixmap(QStringLiteral(":/images/images/info1.png")));
    labelIcon->setScaledContents(false);
    auto *labelTitle = new QLabel(titleBand);
    labelTitle_ = labelTitle;
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    QFont titleFont(QStringLiteral("MS Sans Serif"), 11);
    titleFont.setBold(true);
    labelTitle->setFont(titleFont);
    titleLayout->addWidget(labelIcon);
    titleLayout->addWidget(labelTitle, 1);
    layout->addWidget(titleBand);

    auto *mainWidget = new QWidget(this);
    mainWidget->setObjectName(QStringLiteral("mainwidget"));
    auto *mainLayout = new QVBoxLayout(mainWidget);
    treeWidget_ = new QTreeWidget(mainWidget);
    treeWidget_->setObjectName(QStringLiteral("treeWidget"));
    treeWidget_->setColumnCount(1);
    treeWidget_->setHeaderHidden(true);
    // Without indentation and root decoration the tree looks like a plain list, with the rows
    // starting at the left edge.
    treeWidget_->setIndentation(0);
    treeWidget_->setRootIsDecorated(false);
    treeWidget_->setFrameShape(QFrame::NoFrame);
    mainLayout->addWidget(treeWidget_);
    layout->addWidget(mainWidget, 1);

    auto *buttonBand = new QGroupBox(this);
    buttonBand->setObjectName(QStringLiteral("groupBox_2"));
    buttonBand->setStyleSheet(QStringLiteral(
        "QGroupBox#groupBox_2 { background-color: transparent; border: none; border-top: 1px solid grey; }"));
    auto *buttonLayout = new QHBoxLayout(buttonBand);
    buttonBox_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, buttonBand);
    buttonBox_->setObjectName(QStringLiteral("buttonBox"));
    buttonLayout->addWidget(buttonBox_);
    layout->addWidget(buttonBand);
}

void SelectProfileDialog::setProfiles(const QStringList &names) {
    const QBrush background = rowBackground();
    for (const QString &name : names) {
        // Constructing the item with the tree as parent appends it and gives the tree ownership.
        // Rows from an earlier call stay, with the new ones below them.
        auto *item = new QTreeWidgetItem(treeWidget_, QStringList(name));
        item->setBackground(0, background);
        item->setSizeHint(0, QSize(35, 35));
    }
    // With no rows there is no current item, and the selected name keeps its former value, which
    // is empty in a new dialog.
    if (QTreeWidgetItem *first = treeWidget_->topLevelItem(0)) {
        treeWidget_->setCurrentItem(first);
        selected_ = first->text(0);
    }
    treeWidget_->setFocus();
}

void SelectProfileDialog::on_treeWidget_itemClicked(QTreeWidgetItem *item, int) {
    if (item) selected_ = item->text(0);
}

void SelectProfileDialog::on_buttonBox_accepted() {
    // Moving through the rows with the keyboard emits no itemClicked, so the current row is read
    // again here; otherwise OK could return the row clicked earlier.
    if (QTreeWidgetItem *current = treeWidget_->currentItem()) selected_ = current->text(0);
    accept();
}

void SelectProfileDialog::on_buttonBox_rejected() { reject(); }
