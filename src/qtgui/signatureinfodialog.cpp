/*
 * Shows in a tree what OrvGuiCtx reports about the signatures of a file. The constructor builds an
 * empty tree with a title band and a close button; showFile then makes a new model, lets the
 * context fill it below one root item and hands it to the tree. Each call that gets past the
 * profile and core checks replaces the model of the call before, so one window can show several
 * files in turn.
 */
#include "src/qtgui/signatureinfodialog.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItem>
#include <QTreeView>
#include <QVBoxLayout>

#include "src/qtgui/orvguictx.h"
#include "src/qtgui/ovguiutils.h"
#include "src/qtgui/raportdialog.h"

SignatureInfoItemModel::SignatureInfoItemModel(QObject *parent) : QStandardItemModel(parent) {}

QVariant SignatureInfoItemModel::data(const QModelIndex &index, int role) const
{
    return QStandardItemModel::data(index, role);
}

SignatureInfoDialog::SignatureInfoDialog(QWidget *parent) : QDialog(parent)
{
    // Creates the widgets that the next two calls use, so it has to come first.
    buildForm();
    retranslateForm();
    connect(form.buttonCloseDialog, &QPushButton::clicked, this, &SignatureInfoDialog::onCloseButtonClicked);
}

SignatureInfoDialog::~SignatureInfoDialog() = default;

void SignatureInfoDialog::buildForm()
{
    setObjectName(QStringLiteral("SignatureInfoDialog"));
    setMinimumSize(600, 400);
    setSizeGripEnabled(true);

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    auto *header = OVGuiUtils::whiteHeaderBand(this, QStringLiteral("widget"));
    header->setStyleSheet(RaportDialog::headerStyleSheet());
    auto *horizontalLayout = new QHBoxLayout(header);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    auto *labelIcon = new QLabel(header);
    labelIcon->setObjectName(QStringLiteral("labelIcon"));
    labelIcon->setFixedSize(48, 64);
    labelIcon->setPixmap(QPixmap(QStringLiteral(":/images/images/pen-48.png")));
    labelIcon->setScaledContents(true);
    labelIcon->setStyleSheet(
        QStringLiteral("padding-left: 4px;\npadding-top: 8px;\npadding-bottom: 8px;\npadding-right: 0px;"));
    horizontalLayout->addWidget(labelIcon);
    auto *labelTitle = new QLabel(header);
    form.labelTitle = labelTitle;
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    QFont titleFont = labelTitle->font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    labelTitle->setFont(titleFont);
    horizontalLayout->addWidget(labelTitle);
    verticalLayout->addWidget(header);

    form.treeView = new QTreeView(this);
    form.treeView->setObjectName(QStringLiteral("treeView"));
    // Standard items are editable by default; without this a double click could open an editor on
    // a row.
    form.treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One unnamed column: its header would only show the column's number.
    form.treeView->setHeaderHidden(true);
    verticalLayout->addWidget(form.treeView);

    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("widget_6"));
    buttons->setMinimumHeight(48);
    auto *horizontalLayout_4 = new QHBoxLayout(buttons);
    horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    // Takes up the spare width and so pushes the button to the end of the row.
    horizontalLayout_4->addItem(new QSpacerItem(326, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    form.buttonCloseDialog = new QPushButton(buttons);
    form.buttonCloseDialog->setObjectName(QStringLiteral("buttonCloseDialog"));
    horizontalLayout_4->addWidget(form.buttonCloseDialog);
    verticalLayout->addWidget(buttons);
}

void SignatureInfoDialog::retranslateForm()
{
    form.labelTitle->setText(tr("Informacje o podpisie"));
    setWindowTitle(OVGuiUtils::windowTitleOf(form.labelTitle->text()));
    form.buttonCloseDialog->setText(tr("Zamknij"));
}

void SignatureInfoDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
}

void SignatureInfoDialog::showFile(const QString &path)
{
    auto *root = new QStandardItem();
    auto *model = new SignatureInfoItemModel();
    // From here on the model owns root, so deleting the model on the failure path frees both.
    model->appendRow(root);
    OrvGuiCtx &ctx = guiCtx();
    // initCore runs only if the profile could be read. If either fails, the tree keeps the model
    // it had, and no message is shown from here.
    if (!ctx.readProfile(false) || !ctx.initCore()) {
        delete model;
        return;
    }
    // A failure inside the verification leaves the rows built before it.
    ctx.buildSignatureInfoModel(path, root);
    // The view shows one model at a time; the window owns it.
    QAbstractItemModel *previous = form.treeView->model();
    model->setParent(this);
    form.treeView->header()->setSectionResizeMode(QHeaderView::Stretch);
    form.treeView->setModel(model);
    // Runs after setModel, so the tree has already let go of the old model. On the first call
    // there is none; the parent test limits the delete to models this window owns.
    if (previous && previous->parent() == this)
        delete previous;
    // Expands the rows that exist at this moment, so it has to follow both the filling of the
    // model and setModel.
    form.treeView->expandAll();
    form.treeView->adjustSize();
}

void SignatureInfoDialog::onCloseButtonClicked()
{
    // 0 equals QDialog::Rejected, which is what exec returns to a caller waiting for the window.
    done(0);
}
