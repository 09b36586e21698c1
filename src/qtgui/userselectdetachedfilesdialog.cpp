/*
 * Lists the detached documents that could not be found, grouped under their signature files, and
 * lets the user pick a file for each. setDocuments fills the tree from the tasks and keeps a
 * shared pointer to each task in its top-level item. A choice, made by context menu or double
 * click, changes only the tree row: its second column and the ChosenRole flag. Accepting the
 * dialog copies the flagged rows into the tasks; rejecting it leaves the tasks as they were.
 */
#include "src/qtgui/userselectdetachedfilesdialog.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "src/qtgui/guitables.h"
#include "src/qtgui/ovguiutils.h"


namespace {

// Only documents whose result equals this code are listed as missing.
const int kMissingDocumentCode = -16;

}  // namespace

UserSelectDetachedFilesTreeWidget::UserSelectDetachedFilesTreeWidget(QWidget *parent) : QTreeWidget(parent) {}

// Works on the first selected item and does not test its type. Both callers first check that the
// item under the pointer is a missing document, and rely on the click having selected it.
void UserSelectDetachedFilesTreeWidget::onFindDocAction()
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *item = selected.first();
    const QString name = item->text(0);
    // The file dialog opens in the folder where the document was expected: for "/home/u/doc.pdf"
    // that is "/home/u".
    const QString folder = name.isNull() ? OVGuiUtils::documentsDir() : QFileInfo(name).absolutePath();
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("Wybierz plik"), folder, QString(), nullptr, OVGuiUtils::fileDialogOptions());
    // A cancelled dialog leaves the row, and any earlier choice in it, unchanged.
    if (chosen.isEmpty())
        return;
    // This text is the value later written into the task. The flag is needed beside it because an
    // untouched row also has text in this column, the "not found" note.
    item->setText(1, QDir::toNativeSeparators(chosen));
    item->setData(1, ChosenRole, true);
}

void UserSelectDetachedFilesTreeWidget::contextMenuEvent(QContextMenuEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->pos());
    if (!item || item->type() != MissingDocumentItem)
        return;
    // The menu can live on the stack because exec() returns only after it is closed, and the
    // action's slot has run by then.
    QMenu menu(this);
    QAction *find = menu.addAction(QIcon(), tr("Wskaż dokument"));
    connect(find, &QAction::triggered, this, &UserSelectDetachedFilesTreeWidget::onFindDocAction);
    menu.exec(event->globalPos());
}

// The base handler is not called, so a double click does not expand or collapse a signature file's
// item and the tree's itemDoubleClicked signal is not sent.
void UserSelectDetachedFilesTreeWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidgetItem *item = itemAt(event->pos());
    if (item && item->type() == MissingDocumentItem)
        onFindDocAction();
}

UserSelectDetachedFilesDialog::UserSelectDetachedFilesDialog(QWidget *parent) : QDialog(parent)
{
    buildForm();
    const QPixmap folder =
        QPixmap(":/images/images/folder.png").scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Kept as a member, since setDocuments puts the same icon on each missing row.
    folderIcon.addPixmap(folder, QIcon::Normal, QIcon::Off);
}

// Creates the widgets and layouts from top to bottom: header, line, tree, line, buttons. The texts
// come last, from retranslateForm, which needs the labels and the tree to exist.
void UserSelectDetachedFilesDialog::buildForm()
{
    setObjectName("UserSelectDetachedFilesDialog");
    resize(715, 565);
    setWindowIcon(QIcon(":/images/images/app_icon.png"));

    auto *verticalLayout2 = new QVBoxLayout(this);
    verticalLayout2->setObjectName("verticalLayout_2");
    verticalLayout2->setSpacing(0);
    verticalLayout2->setContentsMargins(0, 0, 0, 0);

    auto *header = new QWidget(this);
    header->setObjectName("widget");
    header->setFixedHeight(64);
    header->setStyleSheet("QLabel{\nbackground-color: white;\n}");
    // Without this the header would not paint the white Window colour set below; the style sheet
    // rule covers only the labels inside it.
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    auto *horizontalLayout2 = new QHBoxLayout(header);
    horizontalLayout2->setObjectName("horizontalLayout_2");
    horizontalLayout2->setSpacing(6);
    horizontalLayout2->setContentsMargins(9, 0, 0, 0);
    labelIcon = new QLabel(header);
    labelIcon->setObjectName("labelIcon");
    labelIcon->setFixedSize(36, 36);
    labelIcon->setPixmap(QPixmap(":/images/images/document-48.png"));
    labelIcon->setScaledContents(true);
    horizontalLayout2->addWidget(labelIcon);
    auto *verticalLayout3 = new QVBoxLayout();
    verticalLayout3->setObjectName("verticalLayout_3");
    verticalLayout3->setSpacing(6);
    verticalLayout3->setContentsMargins(0, 16, 0, 0);
    labelTitle = new QLabel(header);
    labelTitle->setObjectName("labelTitle");
    QFont bold = labelTitle->font();
    bold.setBold(true);
    labelTitle->setFont(bold);
    verticalLayout3->addWidget(labelTitle);
    labelSubtitle = new QLabel(header);
    labelSubtitle->setObjectName("labelSubtitle");
    labelSubtitle->setWordWrap(true);
    verticalLayout3->addWidget(labelSubtitle);
    horizontalLayout2->addLayout(verticalLayout3, 1);
    verticalLayout2->addWidget(header);

    // A plain frame line is drawn in the WindowText colour, so that role is changed to make the
    // line grey.
    auto makeLine = [this](const char *name) {
        auto *line = new QFrame(this);
        line->setObjectName(name);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        QPalette grey = line->palette();
        grey.setColor(QPalette::WindowText, Qt::gray);
        line->setPalette(grey);
        return line;
    };
    verticalLayout2->addWidget(makeLine("line"));

    auto *verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName("verticalLayout");
    verticalLayout->setContentsMargins(9, 9, 9, 0);
    treeWidget = new UserSelectDetachedFilesTreeWidget(this);
    treeWidget->setObjectName("treeWidget");
    QFont listFont = treeWidget->font();
    listFont.setFamily("MS Shell Dlg 2");
    treeWidget->setFont(listFont);
    verticalLayout->addWidget(treeWidget);
    verticalLayout2->addLayout(verticalLayout, 1);

    verticalLayout2->addWidget(makeLine("line_2"));

    auto *horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName("horizontalLayout");
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(9, 0, 9, 0);
    buttonBox = new QDialogButtonBox(this);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setOrientation(Qt::Horizontal);
    buttonBox->setMinimumHeight(56);
    buttonBox->setStandardButtons(QDialogButtonBox::Ok);
    horizontalLayout->addWidget(buttonBox);
    verticalLayout2->addLayout(horizontalLayout);

    // The writing back comes first: accepting closes the window.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &UserSelectDetachedFilesDialog::on_buttonBox_accepted);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &UserSelectDetachedFilesDialog::on_buttonBox_rejected);

    retranslateForm();
}

void UserSelectDetachedFilesDialog::retranslateForm()
{
    labelTitle->setStyleSheet("font-size: 12px;\nfont-weight: bold;");
    labelTitle->setText(tr("Wskaż położenie dokumentów"));
    labelSubtitle->setText(tr("Nie wszystkie dokumenty odłączone zostały odnalezione. Wskaż położenie "
                              "dokumentów umieszczonych na poniższej liście."));
    labelIcon->setText(QString());
    // The window title is derived from the translated heading, so it has to follow the heading's
    // setText.
    setWindowTitle(OVGuiUtils::windowTitleOf(labelTitle->text()));
    treeWidget->setHeaderLabels({tr("Dokument"), tr("Położenie dokumentu")});
}

void UserSelectDetachedFilesDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
}

// Adds to what the tree already holds; it does not clear it. Each task that is not null gets a
// top-level item, and beneath it a row for each document with the missing code.
void UserSelectDetachedFilesDialog::setDocuments(const OVTaskList &list)
{
    for (const QSharedPointer<OVTaskParam> &task : list) {
        if (!task)
            continue;
        auto *signatureItem = new QTreeWidgetItem(UserSelectDetachedFilesTreeWidget::SignatureFileItem);
        signatureItem->setText(0, task->inputPath);
        // The item shares the task with the caller's list, so what is written on acceptance is
        // seen there too.
        signatureItem->setData(0, UserSelectDetachedFilesTreeWidget::TaskParamRole, QVariant::fromValue(task));
        // Results and documents are matched by index. Taking the smaller size keeps both at()
        // calls in range: with 3 results and 2 documents only indexes 0 and 1 are read.
        const int count = std::min<int>(task->detachedDocumentResults.size(), task->detachedDocuments.size());
        for (int i = 0; i < count; ++i) {
            if (task->detachedDocumentResults.at(i) != kMissingDocumentCode)
                continue;
            auto *documentItem =
                new QTreeWidgetItem(signatureItem, UserSelectDetachedFilesTreeWidget::MissingDocumentItem);
            // This has to be the path exactly as the task holds it, because on_buttonBox_accepted
            // removes the old entry by comparing this text.
            documentItem->setText(0, task->detachedDocuments.at(i));
            documentItem->setText(1, tr("Nie znaleziono..."));
            documentItem->setIcon(1, folderIcon);
            documentItem->setData(1, UserSelectDetachedFilesTreeWidget::ChosenRole, false);
        }
        treeWidget->addTopLevelItem(signatureItem);
    }
    treeWidget->expandAll();
    // Measured after expandAll, so that the document rows count towards the width. The extra 50
    // pixels turn a fitted width of 200 into 250.
    treeWidget->resizeColumnToContents(0);
    treeWidget->setColumnWidth(0, treeWidget->columnWidth(0) + 50);
}

void UserSelectDetachedFilesDialog::on_buttonBox_rejected()
{
    reject();
}

// Replaces each chosen document's old path in its task. From "a.pdf", "b.pdf" with "a.pdf" located
// at "/x/c.pdf" the list becomes "b.pdf", "/x/c.pdf". Chosen paths go to the end, so positions
// change, while detachedDocumentResults stays as it was; the two lists must not be matched by
// index afterwards.
void UserSelectDetachedFilesDialog::on_buttonBox_accepted()
{
    for (int i = 0; i < treeWidget->topLevelItemCount(); ++i) {
        QTreeWidgetItem *signatureItem = treeWidget->topLevelItem(i);
        const auto task = signatureItem->data(0, UserSelectDetachedFilesTreeWidget::TaskParamRole)
                              .value<QSharedPointer<OVTaskParam>>();
        if (!task)
            continue;
        // Collected apart and appended after the loop, so that removeAll for a later row cannot
        // take out a path that was just chosen.
        QStringList chosenPaths;
        for (int c = 0; c < signatureItem->childCount(); ++c) {
            QTreeWidgetItem *documentItem = signatureItem->child(c);
            // A row without a choice is skipped and its original path stays in the task.
            if (documentItem->type() != UserSelectDetachedFilesTreeWidget::MissingDocumentItem ||
                !documentItem->data(1, UserSelectDetachedFilesTreeWidget::ChosenRole).toBool())
                continue;
            task->detachedDocuments.removeAll(documentItem->text(0));
            chosenPaths << documentItem->text(1);
        }
        task->detachedDocuments << chosenPaths;
    }
    accept();
}
