/*
 * Edits the XML signature places kept in XmlSignatureConfigStore. buildView fills the list from
 * the store's names, and showItem copies the current entry into the fields. The constructor sets
 * no model, so buildView has to run once before the widget is shown. When the list signals a save,
 * the fields go back into the store, except for built-in entries, which stay as they are. The add
 * button switches to an add mode, in which the same fields hold a new entry until the user accepts
 * or cancels. The destructor saves the store.
 */
#include "src/qtgui/settingsxmldocsconfigwidget.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include "src/qtgui/namedwidget.h"
#include "src/qtgui/orvalismessagebox.h"
#include "src/qtgui/xmldocsconfiglistview.h"
#include "src/qtgui/xmlsignatureconfigstore.h"

namespace {

QToolButton *toolButton(QWidget *parent, const char *name, const char *icon)
{
    auto *button = namedWidget(new QToolButton(parent), name);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    return button;
}

}  // namespace

SettingsXmlDocsConfigWidget::SettingsXmlDocsConfigWidget(QWidget *parent) : QWidget(parent), form_(new Form)
{
    setObjectName(QStringLiteral("SettingsXmlDocsConfigWidget"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = namedWidget(new QScrollArea(this), "scrollArea");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Has no parent until scroll->setWidget takes it over further down.
    auto *contents = namedWidget(new QWidget, "scrollAreaWidgetContents");
    auto *column = new QVBoxLayout(contents);
    column->setObjectName(QStringLiteral("verticalLayout"));

    Form &f = *form_;
    f.label_3 = namedWidget(new QLabel(contents), "label_3");
    column->addWidget(f.label_3);

    auto *listRow = new QHBoxLayout;
    listRow->setObjectName(QStringLiteral("horizontalLayout"));
    f.listView = namedWidget(new XmlDocsConfigListView(contents), "listView");
    f.listView->setMinimumWidth(300);
    f.listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    f.listView->setDropIndicatorShown(false);
    listRow->addWidget(f.listView);
    auto *buttons = new QVBoxLayout;
    buttons->setObjectName(QStringLiteral("verticalLayout_3"));
    f.addToolButton = toolButton(contents, "addToolButton", ":/images/images/add-48.png");
    f.deleteToolButton = toolButton(contents, "deleteToolButton", ":/images/images/error-48.png");
    buttons->addWidget(f.addToolButton);
    buttons->addWidget(f.deleteToolButton);
    buttons->addStretch();
    listRow->addLayout(buttons);
    column->addLayout(listRow, 1);

    f.labelNewConfigItem = namedWidget(new QLabel(contents), "labelNewConfigItem");
    QFont bold = f.labelNewConfigItem->font();
    bold.setBold(true);
    f.labelNewConfigItem->setFont(bold);
    column->addWidget(f.labelNewConfigItem);

    auto *fields = new QGridLayout;
    fields->setObjectName(QStringLiteral("gridLayout"));
    f.labelFriendlyName = namedWidget(new QLabel(contents), "labelFriendlyName");
    f.lineEditFriendlyName = namedWidget(new QLineEdit(contents), "lineEditFriendlyName");
    f.labelXpointer = namedWidget(new QLabel(contents), "labelXpointer");
    f.lineEditXpointer = namedWidget(new QLineEdit(contents), "lineEditXpointer");
    f.labelDescription = namedWidget(new QLabel(contents), "labelDescription");
    f.labelDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    f.plainTextEditDescription = namedWidget(new QPlainTextEdit(contents), "plainTextEditDescription");
    fields->addWidget(f.labelFriendlyName, 0, 0);
    fields->addWidget(f.lineEditFriendlyName, 0, 1);
    fields->addWidget(f.labelXpointer, 1, 0);
    fields->addWidget(f.lineEditXpointer, 1, 1);
    fields->addWidget(f.labelDescription, 2, 0);
    fields->addWidget(f.plainTextEditDescription, 2, 1);
    column->addLayout(fields, 1);

    f.buttonBoxNewConfig = namedWidget(new QDialogButtonBox(contents), "buttonBoxNewConfig");
    f.buttonBoxNewConfig->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    column->addWidget(f.buttonBoxNewConfig);

    scroll->setWidget(contents);
    outer->addWidget(scroll);

    retranslate();
    // Looks for children by object name, so it runs after setWidget has brought the contents into
    // this widget's tree. Before that, on_buttonBoxNewConfig_accepted and
    // on_buttonBoxNewConfig_rejected would find no button box. The handlers connected below don't
    // follow that naming pattern and need explicit connections.
    QMetaObject::connectSlotsByName(this);
    connect(f.listView, &XmlDocsConfigListView::modelDataSave, this, &SettingsXmlDocsConfigWidget::onModelDataSave);
    connect(f.listView, &XmlDocsConfigListView::modelDataSet, this, &SettingsXmlDocsConfigWidget::onModelDataSet);
    // pressed fires as the mouse button goes down, so both tool buttons act before it is released.
    connect(f.addToolButton, &QToolButton::pressed, this, &SettingsXmlDocsConfigWidget::onAddAction);
    connect(f.deleteToolButton, &QToolButton::pressed, this, &SettingsXmlDocsConfigWidget::onDeleteAction);
}

SettingsXmlDocsConfigWidget::~SettingsXmlDocsConfigWidget()
{
    // Saves the store as it stands now; the other methods here change it with put and remove and
    // don't call save themselves.
    XmlSignatureConfigStore::instance().save();
    delete form_;
}

void SettingsXmlDocsConfigWidget::retranslate()
{
    Form &f = *form_;
    f.label_3->setText(tr("Zdefiniowane miejsca złożenia podpisu w dokumencie xml:"));
    f.addToolButton->setToolTip(tr("Dodaj do konfiguracji"));
    f.deleteToolButton->setToolTip(tr("Usuń z konfiguracji"));
    f.labelNewConfigItem->setText(tr("Dodawanie nowej konfiguracji"));
    f.labelFriendlyName->setText(tr("Nazwa:"));
    f.labelFriendlyName->setWhatsThis(tr("Nazwa wyświetlana"));
    f.labelXpointer->setText(tr("Xpointer:"));
    f.labelDescription->setText(tr("Opis:"));
    f.buttonBoxNewConfig->button(QDialogButtonBox::Ok)->setText(tr("Dodaj"));
    f.buttonBoxNewConfig->button(QDialogButtonBox::Cancel)->setText(tr("Anuluj"));
}

void SettingsXmlDocsConfigWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Rebuilds the whole list from the store and hides the label and buttons of add mode. It serves
// both as the first fill and as the refresh after an entry is added or deleted.
void SettingsXmlDocsConfigWidget::buildView()
{
    auto *model = new QStandardItemModel(this);
    for (const QString &name : XmlSignatureConfigStore::instance().names())
        model->appendRow(new QStandardItem(name));
    // After the sort a row number says nothing about the store's order, so entries are looked up
    // by the row's text. The comparison is case-sensitive: Beta comes before alfa.
    model->sort(0, Qt::AscendingOrder);
    QStandardItemModel *previous = model_;
    model_ = model;
    form_->listView->setModel(model);
    // The old model is deleted after the view has moved to the new one. model_ is switched before
    // setModel, so a handler run during that call already reads the new list.
    delete previous;
    showItem(0, 0);
    form_->labelNewConfigItem->hide();
    form_->buttonBoxNewConfig->hide();
}

// Makes a row current and shows its entry. The name field is locked here for every entry, because
// the store finds entries by name. The other two fields and the delete button are enabled for
// entries that aren't built in. If the store doesn't know the row's name, the fields keep their
// earlier text and are locked.
void SettingsXmlDocsConfigWidget::showItem(int row, int column)
{
    Form &f = *form_;
    if (!model_)
        return;
    const QModelIndex index = model_->index(row, column);
    // The fields are overwritten after this call. If the list emits modelDataSave while the
    // current row changes, onModelDataSave still reads the text of the row being left.
    f.listView->setCurrentIndex(index);
    bool editable = false;
    if (const XmlSignatureConfigItem *item = XmlSignatureConfigStore::instance().find(index.data().toString())) {
        f.lineEditXpointer->setText(item->xpointer);
        f.lineEditFriendlyName->setText(item->friendlyName);
        f.plainTextEditDescription->setPlainText(item->description);
        editable = !item->builtin;
    }
    f.lineEditFriendlyName->setEnabled(false);
    f.lineEditXpointer->setEnabled(editable);
    f.plainTextEditDescription->setEnabled(editable);
    f.deleteToolButton->setEnabled(editable);
}

// Puts the fields back into the entry of the given row. The checks run without messages, so an
// empty name or XPointer means that nothing is stored and no warning appears. The uniqueness check
// is off because the entry's own name is already in the store.
void SettingsXmlDocsConfigWidget::onModelDataSave(QModelIndex &index)
{
    if (!index.isValid() || !validateInput(false, false))
        return;
    XmlSignatureConfigStore &store = XmlSignatureConfigStore::instance();
    const XmlSignatureConfigItem *found = store.find(index.data().toString());
    if (!found || found->builtin)
        return;
    // Starts from a copy of the stored entry, so its name and built-in flag stay and just the
    // XPointer and the description change.
    XmlSignatureConfigItem item = *found;
    item.xpointer = form_->lineEditXpointer->text();
    item.description = form_->plainTextEditDescription->toPlainText();
    store.put(item);
}

void SettingsXmlDocsConfigWidget::onModelDataSet(QModelIndex &index)
{
    if (index.isValid())
        showItem(index.row(), index.column());
}

// Enters add mode. The list is disabled so that the user can't change rows while the fields hold a
// new entry, and both tool buttons stay off until the mode ends. The name field is opened too, as
// a new entry needs a name.
void SettingsXmlDocsConfigWidget::onAddAction()
{
    Form &f = *form_;
    for (QWidget *field : {static_cast<QWidget *>(f.lineEditFriendlyName), static_cast<QWidget *>(f.lineEditXpointer),
                           static_cast<QWidget *>(f.plainTextEditDescription)})
        field->setEnabled(true);
    f.lineEditFriendlyName->clear();
    f.lineEditXpointer->clear();
    f.plainTextEditDescription->clear();
    f.deleteToolButton->setEnabled(false);
    f.addToolButton->setEnabled(false);
    f.listView->setEnabled(false);
    f.labelNewConfigItem->show();
    f.buttonBoxNewConfig->show();
    f.lineEditFriendlyName->setFocus();
}

// A failed check returns first, so the user stays in add mode and can correct the fields. On
// success the first row in sorted order is shown, not the new one: adding B to A and C gives A, B,
// C with A current.
void SettingsXmlDocsConfigWidget::on_buttonBoxNewConfig_accepted()
{
    if (!validateInput(true, true))
        return;
    Form &f = *form_;
    f.addToolButton->setEnabled(true);
    f.listView->setEnabled(true);
    f.labelNewConfigItem->hide();
    f.buttonBoxNewConfig->hide();
    XmlSignatureConfigItem item;
    item.friendlyName = f.lineEditFriendlyName->text();
    item.xpointer = f.lineEditXpointer->text();
    item.description = f.plainTextEditDescription->toPlainText();
    XmlSignatureConfigStore::instance().put(item);
    buildView();
    showItem(0, 0);
}

// Leaves add mode without storing anything. showItem loads the first row's entry over the typed
// text and sets the delete button to suit that entry.
void SettingsXmlDocsConfigWidget::on_buttonBoxNewConfig_rejected()
{
    Form &f = *form_;
    f.addToolButton->setEnabled(true);
    f.listView->setEnabled(true);
    f.labelNewConfigItem->hide();
    f.buttonBoxNewConfig->hide();
    showItem(0, 0);
}

void SettingsXmlDocsConfigWidget::onDeleteAction()
{
    // The view has no selection model until buildView has given it a model, hence the null check.
    const QModelIndexList selected = form_->listView->selectionModel()
                                         ? form_->listView->selectionModel()->selectedIndexes()
                                         : QModelIndexList();
    if (selected.isEmpty())
        return;
    XmlSignatureConfigStore &store = XmlSignatureConfigStore::instance();
    const QString name = selected.first().data().toString();
    const XmlSignatureConfigItem *found = store.find(name);
    // Built-in entries are refused here as well, not just by the disabled button.
    if (found && !found->builtin)
        store.remove(name);
    buildView();
}

void SettingsXmlDocsConfigWidget::warn(const QString &text, bool withMessages)
{
    if (!withMessages)
        return;
    showOrvalisMessage(QMessageBox::Warning, text);
}

// Callers read the fields after this, so they get the trimmed text: a name typed with spaces
// around Faktura is stored as Faktura, and one made of spaces counts as empty. The checks stop at
// the first failure, so at most one warning appears.
bool SettingsXmlDocsConfigWidget::validateInput(bool unique, bool withMessages)
{
    Form &f = *form_;
    const QString name = f.lineEditFriendlyName->text().trimmed();
    f.lineEditFriendlyName->setText(name);
    if (name.isEmpty()) {
        warn(tr("Wartość pola nazwa nie może być pusta."), withMessages);
        return false;
    }
    const QString xpointer = f.lineEditXpointer->text().trimmed();
    f.lineEditXpointer->setText(xpointer);
    if (xpointer.isEmpty()) {
        warn(tr("Wartość pola xpointer nie może być pusta."), withMessages);
        return false;
    }
    if (unique && XmlSignatureConfigStore::instance().find(name)) {
        warn(tr("Wartość pola nazwa musi być unikalna."), withMessages);
        return false;
    }
    return true;
}
