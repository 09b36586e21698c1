/*
 * Builds the Qt dialogs for object attributes, identifiers, data objects and files, and ties their
 * widgets to models that hold the rules. The caller sets a dialog's `model` before exec; exec
 * copies it into the widgets, and the model has the result when exec returns IDOK. User edits go
 * to a model handler, after which the widgets that depend on it are drawn from the model again,
 * except in the data object dialog, which mostly moves its fields together through Read and Write.
 * The file dialog has no model: it adds check boxes to Qt's own dialog and lets a hook react to
 * start, filter change and acceptance.
 */
#include "src/TokenDesk/objectdialogviews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "src/TokenDesk/commandids.h"
#include "src/TokenDesk/pinwidgets.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/text3dstatic.h"

#define U(text) QString::fromUtf8(text)

namespace {

// The control id becomes the object name as decimal text, so id 1086 is found by findChild with
// "1086". The widget is returned with its own type, so it can be created, named and stored in one
// expression.
template <class W>
W *Named(W *widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// The title band 1070 and the separator 1086 at the top of `layout`.
CText3DStatic *AddTitle(QDialog *dialog, QVBoxLayout *layout) {
    // The band gets its text and icon later from SetupTitleStatic, because the header text of some
    // dialogs comes from a model that is not filled yet during construction.
    auto *title = Named(new CText3DStatic(dialog), kCtlTitle);
    layout->addWidget(title);
    auto *line = Named(new QFrame(dialog), kCtlSeparator);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    return title;
}

QPushButton *AddButton(QHBoxLayout *row, QDialog *dialog, int id, const char *text, bool isDefault = false) {
    auto *button = Named(new QPushButton(U(text), dialog), id);
    button->setDefault(isDefault);
    // Qt makes push buttons in a dialog auto-default, and one that gets the focus then takes over
    // the Enter key. Switching this off for the others keeps Enter with the intended button unless
    // the focus is on another auto-default one.
    button->setAutoDefault(isDefault);
    row->addWidget(button);
    return button;
}

// A label whose mnemonic moves the focus to `buddy`.
QLabel *BuddyLabel(const char *text, QWidget *buddy, QWidget *parent) {
    auto *label = new QLabel(U(text), parent);
    label->setBuddy(buddy);
    return label;
}

QHBoxLayout *ButtonRow(QVBoxLayout *layout) {
    auto *row = new QHBoxLayout;
    // The stretch comes first and takes the free width, which pushes the buttons added later to
    // the right.
    row->addStretch(1);
    layout->addLayout(row);
    return row;
}

// The returned function keeps the plain pointer, so it must not be used after the owner is gone.
// The dialogs pass it to OnOK, so that a model can show messages over the dialog without knowing
// about widgets.
DialogAsk AskOwnedBy(QWidget *owner) {
    return [owner](const CString &text, const CString &caption, unsigned style) {
        return ShowMessageBox(owner, text, caption, style);
    };
}

// Shows the entries in the model's order, so the index in the list is also the index in
// chooser.entries. Adding the first item to an empty list already selects it and emits
// currentIndexChanged(0). CChangeKeyIdDialog sets m_filling around this call so that the signal
// does not replace the model's selection.
void FillSources(QComboBox *list, const KeyIdChooser &chooser) {
    list->clear();
    for (const KeyIdSourceEntry &entry : chooser.entries) list->addItem(entry.text, entry.code);
    list->setCurrentIndex(chooser.selected);
}

// setText does not emit textEdited, the signal the value fields are connected to, so showing a
// value is not taken for user input.
void ShowValue(QLineEdit *edit, const CString &shown, bool editable) {
    edit->setText(shown);
    edit->setReadOnly(!editable);
}

}  // namespace

// ---------------------------------------------------------------- attributes

CObjectAttributesDialog::CObjectAttributesDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("413"));
    setWindowTitle(U("Atrybuty tworzonego obiektu"));
    auto *layout = new QVBoxLayout(this);
    m_header = AddTitle(this, layout);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(U("Etykieta obiektu: "), this), 0, 0);
    m_label = Named(new QLineEdit(this), kCtlIdLabel);
    grid->addWidget(m_label, 0, 1);
    m_noLabel = Named(new QCheckBox(U("Nie ustawiaj &etykiety "), this), kCtlIdNoLabel);
    grid->addWidget(m_noLabel, 1, 1);
    layout->addLayout(grid);
    auto *group = new QGroupBox(U("Identyfikator klucza"), this);
    auto *g = new QGridLayout(group);
    m_sources = Named(new QComboBox(group), kCtlIdSourceList);
    g->addWidget(BuddyLabel("&Typ identyfikatora:", m_sources, group), 0, 0);
    g->addWidget(m_sources, 0, 1);
    g->addWidget(new QLabel(U("Wartość:"), group), 1, 0);
    m_value = Named(new QLineEdit(group), kCtlIdValue);
    g->addWidget(m_value, 1, 1);
    layout->addWidget(group);
    m_access = Named(new QCheckBox(U("Utwórz jako obiekt &prywatny"), this), kCtlIdAccess);
    // The third state stands for neither private nor public being chosen; the model stores it as
    // access 2.
    m_access->setTristate(true);
    layout->addWidget(m_access);
    m_explanation = Named(new QLabel(this), kCtlIdExplanation);
    m_explanation->setWordWrap(true);
    layout->addWidget(m_explanation);
    auto *row = ButtonRow(layout);
    connect(AddButton(row, this, kCtlOk, "OK", true), &QPushButton::clicked, this, [this] {
        // Only IDOK from the model closes the dialog. After any other answer it stays open with
        // the input kept.
        if (model.OnOK(AskOwnedBy(this)) == IDOK) done(IDOK);
    });
    connect(AddButton(row, this, kCtlCancel, "Anuluj"), &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    setMinimumSize(440, 300);

    connect(m_sources, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (m_filling) return;
        model.OnSourceChanged(index);
        ShowModel();
    });
    // ShowModel does not write this field's text again, so the caret stays where the user is
    // typing.
    connect(m_label, &QLineEdit::textEdited, this, [this](const QString &text) {
        model.OnLabelEdited(text);
        ShowModel();
    });
    connect(m_noLabel, &QCheckBox::toggled, this, [this](bool on) {
        model.OnNoLabelChanged(on);
        ShowModel();
    });
    connect(m_access, &QCheckBox::stateChanged, this, [this](int state) {
        // Checked gives 1, unchecked 0 and partially checked 2; exec does the reverse when it
        // fills the box.
        model.OnAccessChanged(state == Qt::Checked ? 1 : state == Qt::Unchecked ? 0 : 2);
        ShowModel();
    });
    // Here ShowModel is not called: setting the text again would move the caret to the end after
    // each key.
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString &text) { model.OnValueEdited(text); });
}

// Redraws what follows from the model: whether the label can be edited, the value with its
// read-only state, and the access explanation. The label text, the boxes and the source list are
// left alone.
void CObjectAttributesDialog::ShowModel() {
    m_filling = true;
    m_label->setEnabled(!model.noLabel);
    ShowValue(m_value, model.DisplayedValue(), model.ValueEditable());
    m_explanation->setText(model.AccessText());
    m_filling = false;
}

int CObjectAttributesDialog::exec() {
    // Done here and not in the constructor, as the header text and icon come from the model, which
    // the caller fills in between.
    SetupTitleStatic(*m_header, model.HeaderText(), model.headerIcon, 0);
    m_filling = true;
    m_label->setText(model.label);
    m_noLabel->setChecked(model.noLabel != 0);
    m_access->setCheckState(model.access == 1 ? Qt::Checked : model.access == 0 ? Qt::Unchecked
                                                                                 : Qt::PartiallyChecked);
    model.Start();
    FillSources(m_sources, model.chooser);
    m_filling = false;
    ShowModel();
    return QDialog::exec();
}

// ---------------------------------------------------------------- identifier

CChangeKeyIdDialog::CChangeKeyIdDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("412"));
    setWindowTitle(U("Zmień identyfikator obiektu"));
    auto *layout = new QVBoxLayout(this);
    m_header = AddTitle(this, layout);
    layout->addWidget(new QLabel(U("Wybierz typ i ewentualnie wartość identyfikatora"), this));
    auto *grid = new QGridLayout;
    m_sources = Named(new QComboBox(this), kCtlIdSourceList);
    grid->addWidget(BuddyLabel("&Typ identyfikatora:", m_sources, this), 0, 0);
    grid->addWidget(m_sources, 0, 1);
    grid->addWidget(new QLabel(U("Wartość:"), this), 1, 0);
    m_value = Named(new QLineEdit(this), kCtlIdValue);
    grid->addWidget(m_value, 1, 1);
    layout->addLayout(grid);
    m_related = Named(new QCheckBox(U("Zmień identyfikator także dla powiązanych obiektów"), this), kCtlIdRelated);
    layout->addWidget(m_related);
    auto *row = ButtonRow(layout);
    connect(AddButton(row, this, kCtlOk, "Z&mień", true), &QPushButton::clicked, this, [this] {
        // The model checks the input and may show a message over this dialog. If it refuses and
        // names the value field, the focus goes there so the user can correct it at once.
        if (model.OnOK(AskOwnedBy(this)) == IDOK) done(IDOK);
        else if (model.focusControl == kCtlIdValue) m_value->setFocus();
    });
    connect(AddButton(row, this, kCtlCancel, "Anuluj"), &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    setMinimumSize(460, 230);
    connect(m_sources, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // Ignores the changes that FillSources causes itself; only a choice made by the user
        // reaches the model.
        if (m_filling) return;
        model.OnSourceChanged(index);
        ShowModel();
    });
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString &text) { model.OnValueEdited(text); });
    // The box reports straight to the model and nothing else in the dialog depends on it, so no
    // redraw follows.
    connect(m_related, &QCheckBox::toggled, this, [this](bool on) { model.OnRelatedChanged(on); });
}

// A source whose value is not editable shows it read-only; the model decides both the text and the
// state.
void CChangeKeyIdDialog::ShowModel() { ShowValue(m_value, model.DisplayedValue(), model.ValueEditable()); }

int CChangeKeyIdDialog::exec() {
    // An empty caption keeps the title set in the constructor.
    if (!model.caption.isEmpty()) setWindowTitle(model.caption);
    SetupTitleStatic(*m_header, model.HeaderText(), 41, 0);
    // With -1 the box is hidden. setChecked(false) on a box that is still unticked emits no
    // signal, so the model keeps its -1. With 1 the box is ticked, and the handler reports that
    // back to the model.
    m_related->setVisible(model.relatedObjects != -1);
    m_related->setChecked(model.relatedObjects == 1);
    m_filling = true;
    // Start has to come before FillSources, which reads the entries and the selection that the
    // chooser holds by then.
    model.Start();
    FillSources(m_sources, model.chooser);
    m_filling = false;
    ShowModel();
    return QDialog::exec();
}

// ---------------------------------------------------------------- data object

CCreateDataObjectDialog::CCreateDataObjectDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("137"));
    setWindowTitle(U("Utwórz dowolny obiekt danych..."));
    auto *layout = new QVBoxLayout(this);
    m_header = AddTitle(this, layout);
    auto *fileGroup = new QGroupBox(U("Plik z danymi"), this);
    auto *f = new QGridLayout(fileGroup);
    m_path = Named(new QLineEdit(fileGroup), kCtlDataPath);
    f->addWidget(BuddyLabel("Ścieżka do pliku z &danymi:", m_path, fileGroup), 0, 0, 1, 2);
    f->addWidget(m_path, 1, 0);
    auto *browse = Named(new QPushButton(U("&..."), fileGroup), kCtlDataBrowse);
    f->addWidget(browse, 1, 1);
    layout->addWidget(fileGroup);
    auto *settings = new QGroupBox(U("Ustawienia importu na &kartę"), this);
    auto *s = new QGridLayout(settings);
    s->addWidget(new QLabel(U("Dostęp do obiektu:"), settings), 0, 0);
    m_public = Named(new QRadioButton(U("p&ubliczny"), settings), kCtlDataPublic);
    m_private = Named(new QRadioButton(U("&prywatny"), settings), kCtlDataPrivate);
    s->addWidget(m_public, 0, 1);
    s->addWidget(m_private, 0, 2);
    m_modifiable = Named(new QCheckBox(U("&modyfikowalny"), settings), kCtlDataModifiable);
    s->addWidget(m_modifiable, 1, 1);
    m_label = Named(new QLineEdit(settings), kCtlDataLabel);
    s->addWidget(BuddyLabel("&Etykieta dla obiektu:", m_label, settings), 2, 0);
    s->addWidget(m_label, 2, 1, 1, 2);
    m_application = Named(new QComboBox(settings), kCtlDataApplication);
    s->addWidget(BuddyLabel("Nazwa &aplikacji:", m_application, settings), 3, 0);
    // The user may pick one of the model's choices or type another name.
    m_application->setEditable(true);
    for (const CString &choice : CreateDataObjectModel::ApplicationChoices()) m_application->addItem(choice);
    s->addWidget(m_application, 3, 1, 1, 2);
    m_useOid = Named(new QCheckBox(U("Identyfikator obiektu (&OID):"), settings), kCtlDataUseOid);
    s->addWidget(m_useOid, 4, 0);
    m_oid = Named(new QLineEdit(settings), kCtlDataOid);
    s->addWidget(m_oid, 4, 1, 1, 2);
    layout->addWidget(settings);
    auto *row = ButtonRow(layout);
    connect(AddButton(row, this, kCtlOk, "&OK", true), &QPushButton::clicked, this, [this] {
        // The fields are collected only now, so the model checks what is on the screen at this
        // moment.
        Read();
        if (model.OnOK(AskOwnedBy(this)) == IDOK) return done(IDOK);
        // After a refusal the dialog stays open and the field the model names gets the focus.
        if (model.focusControl == kCtlDataOid) m_oid->setFocus();
        if (model.focusControl == kCtlDataPath) m_path->setFocus();
    });
    connect(AddButton(row, this, kCtlCancel, "&Anuluj"), &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    setMinimumSize(580, 340);
    // A replaceable function that returns an empty string when the user cancels. The default opens
    // Qt's file dialog; another one can be assigned after construction.
    choosePath = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, QString(), QString(),
                                            U("Pliki binarne (*.bin *.dat);;Wszystkie pliki (*)"));
    };
    connect(browse, &QPushButton::clicked, this, [this] {
        // Read comes first because Write below refills every field from the model. Without it, a
        // label or OID typed before browsing would be replaced by the model's older value.
        // Cancelling the file choice returns before Write and leaves the fields as they are.
        Read();
        const QString path = choosePath(this);
        if (path.isEmpty()) return;
        model.OnBrowseChosen(path);
        Write();
    });
    // The one field that reports at once, since the OID text can be edited only while the box is
    // ticked.
    connect(m_useOid, &QCheckBox::toggled, this, [this](bool on) {
        model.OnUseOidChanged(on);
        m_oid->setEnabled(model.ObjectIdEnabled());
    });
}

// Copies every input field to the model. Access is read from the private button alone, so it is 0
// whenever that button is not selected.
void CCreateDataObjectDialog::Read() {
    model.filePath = m_path->text();
    model.label = m_label->text();
    model.application = m_application->currentText();
    model.useObjectId = m_useOid->isChecked() ? 1 : 0;
    model.objectId = m_oid->text();
    model.access = m_private->isChecked() ? 1 : 0;
    model.modifiable = m_modifiable->isChecked() ? 1 : 0;
}

// The counterpart of Read. setText and the other setters replace what the user typed, so the
// fields must have been read before if their content is to survive.
void CCreateDataObjectDialog::Write() {
    m_path->setText(model.filePath);
    m_label->setText(model.label);
    // As the list is editable, this puts the name into the text field even when it is not one of
    // the choices.
    m_application->setCurrentText(model.application);
    m_useOid->setChecked(model.useObjectId != 0);
    m_oid->setText(model.objectId);
    // Set explicitly, because the box emits its signal only when its state changes; with an
    // unchanged box the handler would not run.
    m_oid->setEnabled(model.ObjectIdEnabled());
    m_private->setChecked(model.access == 1);
    // Any access other than 1 is shown as public, so a model with 2 would come back from Read as
    // 0.
    m_public->setChecked(model.access != 1);
    m_modifiable->setChecked(model.modifiable != 0);
}

int CCreateDataObjectDialog::exec() {
    SetupTitleStatic(*m_header, U("Import dowolnych danych..."), 7, 0);
    // Fills the widgets from the model set by the caller; the constructor leaves them empty.
    Write();
    return QDialog::exec();
}

// ---------------------------------------------------------------- create object

CCreateObjectDialog::CCreateObjectDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("417"));
    setWindowTitle(U("Atrybuty tworzonego obiektu"));
    auto *layout = new QVBoxLayout(this);
    m_header = AddTitle(this, layout);
    SetupTitleStatic(*m_header, U("Potwierdź import certyfikatu superadmin..."), 3, 0);
    // The tabs and the message panel further down share the dialog: both are in the layout, and
    // ShowPage shows one and hides the other.
    m_tabs = Named(new QTabWidget(this), kCtlCreateTabs);
    m_attributes = Named(new QWidget(m_tabs), 415);
    {
        // Most controls on this page have no member pointer; their object names are the way to
        // reach them.
        auto *g = new QGridLayout(m_attributes);
        g->addWidget(Named(new QCheckBox(U("Ustaw &etykietę obiektu:"), m_attributes), 1155), 0, 0);
        g->addWidget(Named(new QLineEdit(m_attributes), kCtlIdLabel), 0, 1);
        g->addWidget(Named(new QCheckBox(U("Ustaw &identyfikator klucza:"), m_attributes), 1165), 1, 0);
        auto *sources = Named(new QComboBox(m_attributes), kCtlIdSourceList);
        g->addWidget(BuddyLabel("&Typ identyfikatora:", sources, m_attributes), 2, 0);
        g->addWidget(sources, 2, 1);
        g->addWidget(new QLabel(U("Wartość:"), m_attributes), 3, 0);
        g->addWidget(Named(new QLineEdit(m_attributes), kCtlIdValue), 3, 1);
        g->addWidget(Named(new QCheckBox(U("Określ sposób &dostępu do obiektu:"), m_attributes), 1158), 4, 0);
        g->addWidget(Named(new QRadioButton(U("Utwórz jako obiekt &prywatny"), m_attributes), 1166), 5, 0);
        g->addWidget(Named(new QRadioButton(U("Utwórz jako obiekt p&ubliczny"), m_attributes), 1167), 5, 1);
    }
    m_details = Named(new QWidget(m_tabs), 416);
    {
        auto *v = new QVBoxLayout(m_details);
        v->addWidget(new QLabel(m_details));
        v->addWidget(Named(new QListWidget(m_details), kCtlAttributeList));
    }
    m_tabs->addTab(m_attributes, U("Atrybuty"));
    m_tabs->addTab(m_details, U("Szczegółowe informacje"));
    layout->addWidget(m_tabs, 1);
    m_message = Named(new QWidget(this), 418);
    {
        auto *h = new QHBoxLayout(m_message);
        h->addWidget(Named(new QLabel(m_message), 1163));
        auto *text = Named(new QPlainTextEdit(m_message), 1162);
        text->setReadOnly(true);
        h->addWidget(text, 1);
    }
    layout->addWidget(m_message, 1);
    auto *row = new QHBoxLayout;
    m_toggle = Named(new QPushButton(U("Szczegóły >>>"), this), kCtlCreateDetails);
    m_toggle->setCheckable(true);
    row->addWidget(m_toggle);
    row->addStretch(1);
    layout->addLayout(row);
    AddButton(row, this, kCtlOk, "&Zaimportuj", true);
    AddButton(row, this, kCtlCreateSkip, "Po&miń");
    AddButton(row, this, kCtlCancel, "Anuluj");
    // Finds the buttons by object name, so "1" and "2" have to be the decimal texts of kCtlOk and
    // kCtlCancel. For a name that does not exist findChild returns null and no connection is made.
    connect(findChild<QPushButton *>(QStringLiteral("1")), &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(findChild<QPushButton *>(QStringLiteral("2")), &QPushButton::clicked, this,
            [this] { done(IDCANCEL); });
    // Connected after both addTab calls, so the signal raised by the first tab does not reach the
    // model before Start. While the message panel is shown, tab changes are ignored.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (!model.MessageShown()) ShowPage(index);
    });
    connect(m_toggle, &QPushButton::clicked, this, [this] {
        // A click has already flipped the checkable button, so its state is set again from the
        // model's answer. setChecked does not emit clicked, so the handler does not call itself.
        const bool checked = model.OnToggleDetails();
        m_toggle->setChecked(checked);
        m_toggle->setText(model.ToggleText());
        ShowPage(model.current);
    });
    setMinimumSize(620, 420);
    // The constructor itself starts the model and shows its current page, so the dialog has a
    // definite page before exec.
    model.Start();
    ShowPage(model.current);
}

QWidget *CCreateObjectDialog::PageWindow(int page) const {
    // -1 has all bits set and would pass the mask test, so it is excluded first and ends as null.
    // For other numbers the message bit wins over the rest of the value.
    if (page != -1 && (page & CreateObjectModel::kMessagePage)) return m_message;
    if (page == 0) return m_attributes;
    if (page == 1) return m_details;
    return nullptr;
}

// The model takes the page first and then tells what to show. The tab index is set only while the
// tabs are visible, so the message panel does not change the selected tab.
void CCreateObjectDialog::ShowPage(int page) {
    model.ShowPage(page);
    const bool message = model.MessageShown();
    m_message->setVisible(message);
    m_tabs->setVisible(!message);
    if (!message) m_tabs->setCurrentIndex(model.TabIndex());
}

// ---------------------------------------------------------------- file dialog

CFileDialogWithOption::CFileDialogWithOption(QWidget *parent, bool save, const QString &title)
    : QFileDialog(parent, title) {
    // Only Qt's own dialog has a layout that can take extra widgets, so the platform's native one
    // is switched off before the layout is used below.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save) setFileMode(QFileDialog::AnyFile);
    m_box = new QWidget(this);
    // Given m_box as its parent, the layout installs itself there; AddOption reaches it through
    // m_box->layout().
    new QVBoxLayout(m_box);
    // Puts the box in a new row below the existing ones, across all columns (span -1). The cast
    // guards against a layout that is not a grid; the box is then not placed.
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) grid->addWidget(m_box, grid->rowCount(), 0, 1, -1);
    connect(this, &QFileDialog::filterSelected, this, [this] {
        // The hook is looked up when the signal comes, so it can be set after construction or not
        // at all.
        if (m_hook) m_hook(*this, kCdnTypeChange);
    });
    // Within the class the plain name means the member function, so the leading :: is needed to
    // reach the free function.
    askNewPassword = &::AskNewPassword;
}

// Returns the index by which the other option methods know the box. Object names count up from
// 1201, so the second box is "1202". A state other than 1 leaves the box unticked.
int CFileDialogWithOption::AddOption(const QString &text, int state) {
    const int index = static_cast<int>(m_options.size());
    auto *box = new QCheckBox(QString(text), m_box);
    box->setObjectName(QString::number(1201 + index));
    box->setChecked(state == 1);
    m_box->layout()->addWidget(box);
    m_options.push_back(box);
    return index;
}

void CFileDialogWithOption::SetNameFilters(const std::vector<std::pair<CString, CString>> &filters) {
    QStringList list;
    for (const auto &[description, patterns] : filters) {
        QString shown = description;
        // Qt reads the patterns from the parentheses of the text.
        const int open = shown.lastIndexOf(QLatin1Char('('));
        // The last bracket of the description is replaced by the real patterns, with spaces where
        // the input has semicolons. "PEM (*.pem)" with "*.pem;*.crt" becomes "PEM (*.pem *.crt)".
        if (open >= 0) shown = shown.left(open).trimmed();
        list << shown + U(" (") + QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')) + U(")");
    }
    setNameFilters(list);
}

// An index out of range gives null, which the callers treat as a box that does not exist.
QCheckBox *CFileDialogWithOption::Option(int index) const {
    return index >= 0 && index < static_cast<int>(m_options.size()) ? m_options[static_cast<std::size_t>(index)]
                                                                     : nullptr;
}

int CFileDialogWithOption::exec() {
    // Runs before the dialog is shown, so the hook can prepare boxes and file name. Filters,
    // options and the hook must be set by then.
    if (m_hook) m_hook(*this, kCdnInitDone);
    return QFileDialog::exec();
}

void CFileDialogWithOption::accept() {
    // Reset at each attempt, so a result from an earlier refused attempt does not remain.
    m_dialogResult = 0;
    // A result other than 0 keeps the dialog open and skips Qt's own checks of the chosen name.
    // Only 0 passes on to QFileDialog::accept.
    if (m_hook && m_hook(*this, kCdnFileOk) != 0) return;
    QFileDialog::accept();
}

// Counted from 1: the second filter has position 1 and gives 2. A filter that is not in the list
// gives -1 + 1 = 0.
int CFileDialogWithOption::GetFilterIndex() { return nameFilters().indexOf(selectedNameFilter()) + 1; }

int CFileDialogWithOption::GetOptionState(int index) {
    QCheckBox *box = Option(index);
    // A box that does not exist reads as unticked.
    return box != nullptr && box->isChecked() ? 1 : 0;
}

void CFileDialogWithOption::SetOption(int index, int state, bool enabled) {
    QCheckBox *box = Option(index);
    if (box == nullptr) return;
    // -1 keeps the tick as it is and changes only whether the box can be used; 1 ticks it, any
    // other value clears it.
    if (state != -1) box->setChecked(state == 1);
    box->setEnabled(enabled);
}

void CFileDialogWithOption::ShowOption(int index, bool show) {
    if (QCheckBox *box = Option(index)) box->setVisible(show);
}

int CFileDialogWithOption::AskNewPassword(CString &password, const CString &prompt, const CString &caption,
                                          int minimumLength) {
    // Goes through the replaceable function, with this dialog as the owner of the password prompt.
    return askNewPassword(this, password, prompt, caption, minimumLength);
}

int CFileDialogWithOption::Ask(const CString &text, const CString &caption, unsigned style) {
    return ShowMessageBox(this, text, caption, style);
}
