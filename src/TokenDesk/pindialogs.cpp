/*
 * Builds and runs the Qt dialogs for PIN entry, PUK, login and card activation, and ties each
 * input dialog to a model that makes the decisions. A caller fills the view's model and calls
 * exec; the exec functions here copy those fields into the widgets, run the modal loop and return
 * its result. Texts flow back through the change handlers and accept, which copy the widgets into
 * the model before asking it to validate. The model answers with a DialogOutcome or a focus id, so
 * the dialog closes or the focus moves. Widgets carry their numeric control id as object name,
 * which turns an id from the model back into a widget.
 */
#include "src/TokenDesk/pindialogs.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

#include "src/TokenDesk/imageholder.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/text3dstatic.h"
#include "src/TokenDesk/tokendeskapp.h"

namespace {

// The literals hold Polish letters as UTF-8, so they are decoded explicitly and do not depend on
// the local 8-bit encoding.
QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// The id becomes the object name that Item() and the findChild calls search for. Id 0 leaves the
// label unnamed, which suits captions that no code looks up and lets several of them share one
// form.
QLabel *NewLabel(QWidget *parent, int id, const QString &text, QWidget *buddy = nullptr)
{
    auto *label = new QLabel(text, parent);
    if (id != 0)
        label->setObjectName(QString::number(id));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

QLineEdit *NewEdit(QWidget *parent, int id)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

QCheckBox *NewCheck(QWidget *parent, int id, const QString &text)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(QString::number(id));
    return box;
}

// A row of the form: a label for the edit.
void Row(QGridLayout *grid, QLabel *label, QWidget *field)
{
    // An empty QGridLayout already reports one row, so the first pair lands in row 1 and row 0
    // stays empty. In the change PIN form the current PIN takes row 1, its status line row 2 and
    // the new PIN row 3. Forms that put a checkbox in row 0 themselves continue from row 1 in the
    // same way.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    // A mnemonic in the label text moves the focus only when the label has a buddy. Fields that
    // are not line edits get none here, so their caller has to set it.
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        label->setBuddy(edit);
}

// A limit of zero or less means no limit is known, and the edit keeps Qt's default. A positive one
// also truncates text that is already in the edit.
void SetLimit(QLineEdit *edit, int limit)
{
    if (limit > 0)
        edit->setMaxLength(limit);
}

}  // namespace

PinDialogView::PinDialogView(QWidget *parent) : QDialog(parent) {}

// Searches the children at every depth, so edits inside group boxes are found too. Ids therefore
// have to be unique within a view. The result is null when no widget has the id.
QWidget *PinDialogView::Item(int id) const { return findChild<QWidget *>(QString::number(id)); }

// Takes the control id that a model returned. An id that names no widget, such as 0, leaves the
// focus where it is.
void PinDialogView::FocusItem(int id)
{
    QWidget *item = Item(id);
    if (item == nullptr)
        return;
    item->setFocus();
    // As a dialog's focus move does: typing replaces the text being corrected.
    if (auto *edit = qobject_cast<QLineEdit *>(item))
        edit->selectAll();
}

// Creates m_ok, m_cancel and m_caps, so a constructor calls it before it connects handlers that
// enable or disable OK. A null capsText selects the default warning text.
void PinDialogView::AddButtons(QBoxLayout *layout, const QString &okText, const char *capsText, int capsPeriod)
{
    auto *row = new QHBoxLayout;
    m_caps = NewLabel(this, 1097, QString());
    row->addWidget(m_caps, 1);
    m_ok = new QPushButton(okText, this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(U("Anuluj"), this);
    m_cancel->setObjectName(QStringLiteral("2"));
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    layout->addLayout(row);
    // accept is virtual, so the click reaches the derived view's own accept, which validates
    // before it ends the dialog. Connecting to done instead would skip that check.
    QObject::connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    new CapsLockWarning(m_caps, U(capsText ? capsText : "CAPS LOCK jest wciśnięty!"), capsPeriod);
}

// Shared by the two views with an activation code. State 3 is shown in normal weight and the other
// states in bold, while the colour comes from CodeStatusColour.
void PinDialogView::ShowCodeStatus(QLabel *line, const QString &text, int codeState)
{
    line->setText(text);
    QFont font = line->font();
    font.setWeight(codeState == 3 ? QFont::Normal : QFont::Bold);
    line->setFont(font);
    const int colour = CodeStatusColour(codeState);
    QPalette shades = line->palette();
    // Colour 1 is the grey of disabled text, 2 a fixed red, and other values the normal text
    // colour. Grey and normal come from the dialog's palette, so they follow the desktop theme.
    shades.setColor(QPalette::WindowText, colour == 1   ? palette().color(QPalette::Disabled, QPalette::Text)
                                          : colour == 2 ? QColor(192, 64, 64)
                                                        : palette().color(QPalette::ButtonText));
    line->setPalette(shades);
}

// A non-zero result ends the dialog and the focus id is then ignored. With result 0 the dialog
// stays open, and focus 0 leaves the cursor alone.
void PinDialogView::Apply(const DialogOutcome &outcome)
{
    if (outcome.result != 0) {
        done(outcome.result);
        return;
    }
    if (outcome.focus != 0)
        FocusItem(outcome.focus);
}

// The signals are blocked because a textChanged handler would copy the empty text into the model.
// Callers read the PIN from the model after exec returns, so it has to outlive the clearing of the
// edit.
void PinDialogView::ClearEdits(std::initializer_list<QLineEdit *> edits)
{
    for (QLineEdit *edit : edits) {
        const QSignalBlocker block(edit);
        edit->clear();
    }
}

// ---- change PIN (template 127)

CChangePinView::CChangePinView(int kind, QWidget *parent) : PinDialogView(parent), model(kind)
{
    setObjectName(QStringLiteral("127"));
    model.prompter = &m_prompter;
    auto *layout = new QVBoxLayout(this);
    AddHeader(this, layout, 0xFFFF, QString(), 24);
    auto *grid = new QGridLayout;
    m_current = NewPinEdit(this, 1000);
    m_currentLabel = NewLabel(this, 1008, U("Aktualny &PIN:"));
    Row(grid, m_currentLabel, m_current);
    m_status = NewLabel(this, 1015, QString());
    grid->addWidget(m_status, grid->rowCount(), 1);
    m_new = NewPinEdit(this, 1004);
    Row(grid, NewLabel(this, 1010, U("&Nowy PIN:")), m_new);
    m_confirm = NewPinEdit(this, 1005);
    Row(grid, NewLabel(this, 1011, U("&Potwierdzenie PIN-u:")), m_confirm);
    m_length = NewLabel(this, 1013, U("dowolna"));
    Row(grid, NewLabel(this, 0, U("Długość PIN-u:")), m_length);
    layout->addLayout(grid);
    AddButtons(layout, U("Zmień"));
    // Each keystroke refreshes the whole model before OkEnabled judges it, since a change in one
    // edit can make or break the match with another. Without live validation OkEnabled is true at
    // once and OK stays enabled.
    for (QLineEdit *edit : {m_current, m_new, m_confirm})
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] {
            Read();
            m_ok->setEnabled(model.OkEnabled());
        });
}

// The edits are the source of truth while the dialog is open: a value put straight into the model
// is overwritten by the next Read unless the edit is set as well.
void CChangePinView::Read()
{
    model.m_currentPin = m_current->text();
    model.m_newPin = m_new->text();
    model.m_confirmPin = m_confirm->text();
}

// Only ever disables the edit. Once the status line has reported the PIN as unusable, the edit
// stays disabled for the life of the view, even if a later reading is better.
void CChangePinView::UpdateStatus()
{
    bool disable = false;
    m_status->setText(model.StatusLine(disable));
    if (disable)
        m_current->setEnabled(false);
}

// The caller sets the model's token, indexes, labels and length range before this call, because
// the labels, limits and status shown are taken from them here.
int CChangePinView::exec()
{
    setWindowTitle(model.m_caption);
    // The model prefers this title as the caption of its message boxes, so it has to match the
    // real window title.
    model.m_windowTitle = model.m_caption;
    findChild<CText3DStatic *>(QString::number(0xFFFF))->SetText(model.m_pinName);
    // The edits get pointers into the model, not copies. The confirmation shares the parameters of
    // the new PIN, because both hold the same PIN.
    SubclassPinEdit(m_current, &model.m_currentPinParams);
    SubclassPinEdit(m_new, &model.m_newPinParams);
    SubclassPinEdit(m_confirm, &model.m_newPinParams);
    m_length->setText(DescribePinLengthRange(model.m_minPinLength, model.m_maxPinLength));
    // An empty label means that no PIN has to authorise the change. Its edit, label and status
    // line are then hidden and the status is not read.
    if (model.m_currentPinLabel.isEmpty()) {
        for (QWidget *w : {static_cast<QWidget *>(m_current), static_cast<QWidget *>(m_currentLabel),
                           static_cast<QWidget *>(m_status)})
            w->hide();
    } else {
        m_currentLabel->setText(InsertPinMnemonic(model.m_currentPinLabel + U(":")));
        UpdateStatus();
    }
    // Lengths are capped while typing only under live validation. The current PIN has its own
    // limit, as it may be a different PIN from the one being changed.
    if (model.m_grayOutUnavailable) {
        SetLimit(m_current, model.m_currentPinMaxLength);
        SetLimit(m_new, model.m_maxPinLength);
        SetLimit(m_confirm, model.m_maxPinLength);
    }
    m_ok->setText(model.OkButtonText());
    m_current->setText(model.m_currentPin);
    m_new->setText(model.m_newPin);
    m_confirm->setText(model.m_confirmPin);
    Read();
    m_ok->setEnabled(model.OkEnabled());
    const int result = QDialog::exec();
    // The PINs are removed from the widgets on OK and on cancel alike; the model keeps its copies
    // for the caller.
    ClearEdits({m_current, m_new, m_confirm});
    return result;
}

void CChangePinView::accept()
{
    Read();
    const DialogOutcome outcome = model.OnOK();
    // OnOK can empty the current PIN in the model. The edit has to follow, or the next Read would
    // bring the old text back.
    if (model.m_currentPin.isEmpty())
        ClearEdits({m_current});
    // The status is read again only when OnOK asks for it and the authorising row is shown.
    if (model.statusChanged && !model.m_currentPinLabel.isEmpty())
        UpdateStatus();
    // ClearEdits blocks the change handler, so the state of OK has to be refreshed by hand when
    // the dialog stays open.
    if (outcome.result == 0)
        m_ok->setEnabled(model.OkEnabled());
    Apply(outcome);
}

// ---- PIN initialisation (template 135)

CInitPinView::CInitPinView(QWidget *parent) : PinDialogView(parent)
{
    setObjectName(QStringLiteral("135"));
    model.prompter = &m_prompter;
    auto *layout = new QVBoxLayout(this);
    AddHeader(this, layout, 0xFFFF, QString(), 24);
    auto *grid = new QGridLayout;
    m_protecting = NewPinEdit(this, 1000);
    m_protectingLabel = NewLabel(this, 1008, U("Chroniący &PIN:"));
    Row(grid, m_protectingLabel, m_protecting);
    m_status = NewLabel(this, 1015, QString());
    grid->addWidget(m_status, grid->rowCount(), 1);
    m_new = NewPinEdit(this, 1004);
    Row(grid, NewLabel(this, 1010, U("&Nowy PIN:")), m_new);
    m_confirm = NewPinEdit(this, 1005);
    Row(grid, NewLabel(this, 1011, U("P&otwierdzenie PIN-u:")), m_confirm);
    m_length = NewLabel(this, 1013, U("dowolna"));
    Row(grid, NewLabel(this, 0, U("Długość PIN-u:")), m_length);
    layout->addLayout(grid);
    auto *group = new QGroupBox(U("Kod odblokowujący (PUK)"), this);
    auto *pukGrid = new QGridLayout(group);
    m_puk = NewPinEdit(group, 1006);
    Row(pukGrid, NewLabel(group, 1069, U("Nowy P&UK:")), m_puk);
    m_pukConfirm = NewPinEdit(group, 1007);
    m_pukConfirmLabel = NewLabel(group, 1071, U("Po&twierdzenie:"));
    Row(pukGrid, m_pukConfirmLabel, m_pukConfirm);
    m_showPuk = NewCheck(group, 1164, U("Po&każ PUK"));
    m_generate = new QPushButton(U("&Wygeneruj losowy"), group);
    m_generate->setObjectName(QStringLiteral("1101"));
    const int row = pukGrid->rowCount();
    pukGrid->addWidget(m_showPuk, row, 0);
    pukGrid->addWidget(m_generate, row, 1);
    layout->addWidget(group);
    AddButtons(layout, U("Zainicjuj"));
    for (QLineEdit *edit : {m_protecting, m_new, m_confirm, m_puk, m_pukConfirm})
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    // clicked is emitted for the user's click and not for setChecked, so Write can set the box
    // without running this handler.
    QObject::connect(m_showPuk, &QCheckBox::clicked, this, [this] { OnShowPuk(); });
    QObject::connect(m_generate, &QPushButton::clicked, this, [this] {
        // Read keeps what was typed so far, and Write then shows the generated code. Write has to
        // come before OnShowPuk, which starts with its own Read and would otherwise replace the
        // new PUK in the model with the old text of the edit.
        Read();
        if (model.OnGenerate())
            Write();
        OnShowPuk();
    });
}

void CInitPinView::Read()
{
    model.m_protectingPin = m_protecting->text();
    model.m_newPin = m_new->text();
    model.m_newPinConfirmation = m_confirm->text();
    model.m_puk = m_puk->text();
    model.m_pukConfirmation = m_pukConfirm->text();
    model.m_showPuk = m_showPuk->isChecked() ? 1 : 0;
}

// The counterpart of Read, for moments when the model has changed its own fields. It does not
// refresh the OK button, so callers follow it with OnShowPuk, which does.
void CInitPinView::Write()
{
    // All five edits are blocked before the first setText. Otherwise that call would run UpdateOk,
    // whose Read would overwrite the fields not yet shown with the old texts of their edits.
    const QSignalBlocker blocks[] = {QSignalBlocker(m_protecting), QSignalBlocker(m_new), QSignalBlocker(m_confirm),
                                     QSignalBlocker(m_puk), QSignalBlocker(m_pukConfirm)};
    m_protecting->setText(model.m_protectingPin);
    m_new->setText(model.m_newPin);
    m_confirm->setText(model.m_newPinConfirmation);
    m_puk->setText(model.m_puk);
    m_pukConfirm->setText(model.m_pukConfirmation);
    m_showPuk->setChecked(model.m_showPuk != 0);
}

// Brings the PUK edits in line with the checkbox. A PUK shown in clear needs no second entry, so
// the confirmation is visible only while the PUK is masked.
void CInitPinView::OnShowPuk()
{
    Read();
    const bool show = model.m_showPuk != 0;
    m_pukConfirmLabel->setVisible(!show);
    m_pukConfirm->setVisible(!show);
    m_puk->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    // The confirmation could not be edited while it was hidden, so it takes over the PUK when it
    // appears. With 12345678 typed in clear, clearing the checkbox leaves 12345678 in both edits
    // and they still match. The model's field is set as well because the blocked signal triggers
    // no Read.
    if (!show) {
        QSignalBlocker block(m_pukConfirm);
        m_pukConfirm->setText(m_puk->text());
        model.m_pukConfirmation = model.m_puk;
    }
    UpdateOk();
}

// Read comes first because OkEnabled judges the model's fields, not the widgets.
void CInitPinView::UpdateOk()
{
    Read();
    m_ok->setEnabled(model.OkEnabled());
}

// As in the change PIN dialog, a PIN reported as unusable disables its edit and nothing enables it
// again.
void CInitPinView::UpdateStatus()
{
    bool disable = false;
    m_status->setText(model.ProtectingPinStatus(disable));
    if (disable)
        m_protecting->setEnabled(false);
}

int CInitPinView::exec()
{
    findChild<CText3DStatic *>(QString::number(0xFFFF))->SetText(model.m_pinName);
    SubclassPinEdit(m_protecting, &model.m_protectingPinParams);
    SubclassPinEdit(m_new, &model.m_newPinParams);
    SubclassPinEdit(m_confirm, &model.m_newPinParams);
    // The hidden checkbox stays in use: Write sets it from m_showPuk and Read takes it back, so
    // the model still decides whether the PUK appears in clear.
    if (model.m_generatedPukMode) {
        m_showPuk->hide();
        m_generate->setText(U("Wygeneruj ponownie"));
    }
    setWindowTitle(model.m_caption);
    model.m_windowTitle = model.m_caption;
    // Unlike in the change PIN dialog, these limits apply with or without live validation.
    SetLimit(m_new, model.m_maxPinLength);
    SetLimit(m_confirm, model.m_maxPinLength);
    SetLimit(m_protecting, model.m_protectingPinLengthLimit);
    m_length->setText(DescribePinLengthRange(model.m_minPinLength, model.m_maxPinLength));
    // Without a protecting PIN the whole row disappears and no status is read for it.
    if (!model.HasProtectingPin()) {
        m_protectingLabel->hide();
        m_protecting->hide();
        m_status->hide();
    } else {
        m_protectingLabel->setText(InsertPinMnemonic(model.m_protectingPinName + U(":")));
        UpdateStatus();
    }
    // The uninitialised PIN's own status decides what is sent.
    if (model.m_pinIndex >= 0 && model.m_pinIndex != model.m_protectingPinIndex) {
        // The local starts at -1, so that value is stored if ReadPinStatus does not set it. When
        // the PIN protects itself or has no index, this reading is skipped.
        int status = -1;
        model.m_pinStatusCode = ReadPinStatus(model.m_token, model.m_pinIndex, status);
        model.m_pinStatus = status;
    }
    // The order matters. Start works on the fields the caller filled and the status read above,
    // Write shows the outcome, and OnShowPuk sets the visibility, the echo mode and finally the OK
    // button, which Write's blocked signals left untouched.
    model.Start();
    Write();
    OnShowPuk();
    const int result = QDialog::exec();
    // With signals on, the first clear would run UpdateOk and empty fields in the model. The login
    // dialog reads m_newPin from the model after this function has returned.
    ClearEdits({m_protecting, m_new, m_confirm, m_puk, m_pukConfirm});
    return result;
}

void CInitPinView::accept()
{
    Read();
    const DialogOutcome outcome = model.OnOK();
    // Follows the model when OnOK has emptied the protecting PIN, so that the next Read does not
    // restore it.
    if (model.m_protectingPin.isEmpty())
        ClearEdits({m_protecting});
    // A failed attempt can change the status of the protecting PIN, so the line is read again
    // while the dialog stays open.
    if (outcome.result == 0 && model.m_token != nullptr)
        UpdateStatus();
    Apply(outcome);
}

// ---- login (template 126)

CLoginView::CLoginView(QWidget *parent) : PinDialogView(parent)
{
    setObjectName(QStringLiteral("126"));
    setWindowTitle(U("Podaj PIN"));
    model.prompter = &m_prompter;
    auto *layout = new QVBoxLayout(this);
    m_banner = NewLabel(this, 1045, QString());
    m_banner->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_banner);
    m_description = NewLabel(this, 1034, QString());
    m_description->setWordWrap(true);
    layout->addWidget(m_description);
    m_hint = NewLabel(this, 1009, U("Wciśnij OK i wprowadź PIN bezpośrednio na klawiaturze czytnika"));
    m_hint->setAlignment(Qt::AlignCenter);
    QFont bold = m_hint->font();
    bold.setWeight(QFont::Bold);
    m_hint->setFont(bold);
    // Starts hidden; ApplyState swaps it with the PIN edit when the reader's keypad is used.
    m_hint->hide();
    layout->addWidget(m_hint);
    auto *grid = new QGridLayout;
    m_pin = NewPinEdit(this, 1000);
    m_pinLabel = NewLabel(this, 1008, U("Podaj &PIN do karty:"), m_pin);
    m_other = new QPushButton(U("Inne..."), this);
    m_other->setObjectName(QStringLiteral("1020"));
    grid->addWidget(m_pinLabel, 0, 0);
    grid->addWidget(m_pin, 0, 1);
    grid->addWidget(m_other, 0, 2);
    grid->addWidget(NewLabel(this, 1016, U("Status PIN-u:")), 1, 0);
    m_status = NewLabel(this, 1015, QString());
    grid->addWidget(m_status, 1, 1);
    layout->addLayout(grid);
    m_detailsArea = new QWidget(this);
    auto *details = new QVBoxLayout(m_detailsArea);
    auto *process = new QGroupBox(U("&Aktualny proces"), m_detailsArea);
    process->setObjectName(QStringLiteral("1042"));
    auto *processLayout = new QVBoxLayout(process);
    m_processEdit = NewEdit(process, 1022);
    m_processEdit->setReadOnly(true);
    processLayout->addWidget(m_processEdit);
    details->addWidget(process);
    auto *info = new QGroupBox(U("Informacje"), m_detailsArea);
    info->setObjectName(QStringLiteral("1037"));
    auto *infoGrid = new QGridLayout(info);
    m_tokenEdit = NewEdit(info, 1046);
    m_serialEdit = NewEdit(info, 1028);
    m_readerEdit = NewEdit(info, 1023);
    m_cardEdit = NewEdit(info, 1025);
    Row(infoGrid, NewLabel(info, 1047, U("&Token:")), m_tokenEdit);
    Row(infoGrid, NewLabel(info, 1041, U("&Numer seryjny:")), m_serialEdit);
    Row(infoGrid, NewLabel(info, 1039, U("&Czytnik:")), m_readerEdit);
    Row(infoGrid, NewLabel(info, 1040, U("&Karta:")), m_cardEdit);
    for (QLineEdit *edit : {m_tokenEdit, m_serialEdit, m_readerEdit, m_cardEdit})
        edit->setReadOnly(true);
    details->addWidget(info);
    layout->addWidget(m_detailsArea);
    auto *row = new QHBoxLayout;
    m_details = new QPushButton(U("&Mniej <<<"), this);
    m_details->setObjectName(QStringLiteral("1030"));
    m_keypad = NewCheck(this, 1114, U("&Użyj klawiatury czytnika"));
    row->addWidget(m_details);
    row->addWidget(m_keypad);
    row->addStretch(1);
    layout->addLayout(row);
    AddButtons(layout, U("OK"));
    // The handlers share one pattern: change the model, let it work out its state, then let
    // ApplyState redraw. Widgets are not switched here one by one, so the display cannot drift
    // from the model.
    QObject::connect(m_pin, &QLineEdit::textChanged, this, [this] {
        model.m_pin = m_pin->text();
        model.UpdateState();
        ApplyState();
    });
    QObject::connect(m_keypad, &QCheckBox::clicked, this, [this] {
        model.ToggleKeypad();
        ApplyState();
    });
    QObject::connect(m_details, &QPushButton::clicked, this, [this] {
        model.ToggleDetails();
        ApplyState();
    });
    QObject::connect(m_other, &QPushButton::clicked, this, [this] { OnOther(); });
}

// Derives visibility, captions and enabled states from the model alone. It can be called after any
// change and any number of times; setChecked emits no clicked, so the keypad handler is not run
// from here.
void CLoginView::ApplyState()
{
    const bool shown = model.DetailsShown();
    m_detailsArea->setVisible(shown);
    m_details->setText(shown ? U("Mnie&j <<<") : U("Więce&j >>>"));
    // An empty role text means there is no repair to offer, and the button is hidden. It is also
    // hidden without login and while the reader's keypad is in use.
    const QString role = model.m_noLogin ? QString() : model.RoleButtonText();
    m_other->setText(role);
    m_other->setVisible(!role.isEmpty() && !model.KeypadUsed());
    m_keypad->setVisible((model.GetState() & kLoginKeypadMask) != 0);
    m_keypad->setChecked(model.m_keypadMode != 0);
    const bool keypad = model.KeypadUsed();
    m_pinLabel->setVisible(!keypad);
    m_pin->setVisible(!keypad);
    m_hint->setVisible(keypad);
    m_ok->setEnabled(model.okEnabled);
    // The edit is hidden in keypad mode, so its enabled state is left as it was and set again when
    // the edit returns.
    if (!keypad)
        m_pin->setEnabled(model.editEnabled);
    m_status->setText(model.StatusText());
    // The details area and the PIN row come and go, so the window is fitted to what is visible
    // now.
    adjustSize();
}

// Runs the repair that the model proposes, in the initialisation dialog or the change PIN dialog,
// and continues the login with its result. The helper dialog gets the same token, PIN index,
// length range and validation mode as this one.
void CLoginView::OnOther()
{
    const LoginRepairAction action = model.RepairAction();
    if (action.none)
        return;
    if (action.initDialog) {
        CInitPinView dialog(this);
        CInitPinDialog &m = dialog.model;
        m.m_token = model.m_token;
        m.m_pinIndex = model.m_pinIndex;
        m.m_protectingPinIndex = action.authorisingIndex;
        m.m_grayOutUnavailable = model.m_grayOutUnavailable;
        m.m_generatedPukMode = action.randomPuk;
        m.m_caption = action.title;
        m.m_protectingPinName = action.authorisingLabel;
        m.m_pinName = U("PIN użytkownika");
        m.SetPinLengthRange(model.m_minPinLength, model.m_maxPinLength);
        // After success the new PIN is placed in the login model, so the user need not type it
        // again. After a cancel the PIN entered earlier is dropped as well.
        if (dialog.exec() == IDOK)
            model.m_pin = m.m_newPin;
        else
            WipeText(model.m_pin);
    } else {
        CChangePinView dialog(action.kind, this);
        CChangePinDialog &m = dialog.model;
        m.m_caption = action.title;
        m.m_pinIndex = model.m_pinIndex;
        m.m_currentPinIndex = action.authorisingIndex;
        m.m_grayOutUnavailable = model.m_grayOutUnavailable;
        m.m_currentPinLabel = action.authorisingLabel;
        m.m_token = model.m_token;
        m.SetPinLengthRange(model.m_minPinLength, model.m_maxPinLength);
        m.m_pinName = U("PIN użytkownika");
        if (dialog.exec() == IDOK) {
            model.m_pin = m.m_newPin;
            // The parameters belong to the text now in m_pin, so both are replaced together. The
            // PIN edit holds a pointer to this member and sees the new values without being set up
            // again.
            model.m_pinParams = m.m_newPinParams;
        } else {
            WipeText(model.m_pin);
        }
    }
    {
        // Blocked so that the change handler does not work out the state from the old status; the
        // status is read again just below and the state follows from it.
        QSignalBlocker block(m_pin);
        m_pin->setText(model.m_pin);
    }
    model.ReadStatus();
    model.UpdateState();
    ApplyState();
    m_pin->setFocus();
}

// Shows the caller's texts, settles the model's state and only then shows the dialog. The PIN
// stays in the model after the edit is cleared, for the caller to use.
int CLoginView::exec()
{
    SubclassPinEdit(m_pin, &model.m_pinParams);
    if (model.m_grayOutUnavailable)
        SetLimit(m_pin, model.m_maxPinLength);
    const CImageObjectHolder &images = CTokendeskApp::GetImageHolder();
    const QPixmap banner = images.GetLoginBanner();
    const QSize frame(360, 60);
    // A banner within 5 pixels of 360 by 60 in both directions is used as it is, for example 356
    // by 63. One of 366 by 60 is 6 pixels too wide, so the frame is rendered instead, as it is
    // when there is no banner.
    const bool ownSize = !banner.isNull() && qAbs(banner.width() - frame.width()) <= 5 &&
                         qAbs(banner.height() - frame.height()) <= 5;
    m_banner->setPixmap(ownSize ? banner : images.RenderLoginBanner(frame.width(), frame.height()));
    m_description->setText(model.m_description);
    m_description->setVisible(!model.m_description.isEmpty());
    m_tokenEdit->setText(model.m_tokenLabel);
    m_serialEdit->setText(model.m_serialNumber);
    m_readerEdit->setText(model.m_readerName);
    m_cardEdit->setText(model.m_cardModel);
    m_processEdit->setText(model.m_processName);
    findChild<QLabel *>(QStringLiteral("1040"))->setText(model.m_cardLabelText);
    model.ReadStatus();
    // In -1 all bits are set, so a mask test such as the one for the keypad would succeed. It is
    // replaced with 0 before the state is evaluated.
    if (model.GetState() == -1)
        model.SetState(0);
    model.UpdateState();
    {
        QSignalBlocker block(m_pin);
        m_pin->setText(model.m_pin);
    }
    ApplyState();
    const QString question = model.m_noLogin ? QString() : model.OpeningQuestion();
    if (!question.isEmpty()) {
        // The zero timer fires once the modal loop below is running, so the question appears over
        // the visible dialog. The second timer lets this callback and its message box finish
        // before the repair dialog opens its own loop.
        QTimer::singleShot(0, this, [this, question] {
            if (ShowMessageBox(this, question, U("Zaloguj do karty"), MB_YESNO | MB_ICONQUESTION) == IDYES)
                QTimer::singleShot(0, this, [this] { OnOther(); });
        });
    }
    const int result = QDialog::exec();
    ClearEdits({m_pin});
    return result;
}

void CLoginView::accept()
{
    // The PIN is taken from the edit once more, then the model decides. If it drops the PIN, the
    // edit is emptied without signals, and ApplyState afterwards refreshes the buttons and status
    // when the dialog stays open.
    model.m_pin = m_pin->text();
    const DialogOutcome outcome = model.OnOK();
    if (model.m_pin.isEmpty())
        ClearEdits({m_pin});
    if (outcome.result == 0)
        ApplyState();
    Apply(outcome);
}

// ---- login card check (template 432)

CLoginCheckCardView::CLoginCheckCardView(QWidget *parent) : PinDialogView(parent)
{
    setObjectName(QStringLiteral("432"));
    model.prompter = &m_prompter;
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    AddHeader(this, layout, 1093, U("Sprawdzenie karty..."), 34);
    auto *code = new QWidget(this);
    code->setObjectName(QStringLiteral("ActivationCodePanel"));
    auto *codeLayout = new QGridLayout(code);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->addWidget(NewLabel(code, 1367, U("Podaj kod a&ktywacyjny do karty otrzymany w wiadomości e-mail:")),
                          0, 0, 1, 2);
    m_code = new QPlainTextEdit(code);
    m_code->setObjectName(QStringLiteral("1365"));
    QFont courier(QStringLiteral("Courier New"));
    m_code->setFont(courier);
    codeLayout->addWidget(m_code, 1, 0, 1, 2);
    m_lengthLine = NewLabel(code, 1370, QString());
    m_statusLine = NewLabel(code, 1371, U("Status"));
    m_statusLine->setAlignment(Qt::AlignRight);
    codeLayout->addWidget(m_lengthLine, 2, 0);
    codeLayout->addWidget(m_statusLine, 2, 1);
    layout->addWidget(code, 1);
    m_panel = new CMessagePanel(this);
    m_panel->setObjectName(QStringLiteral("MessagePanel"));
    layout->addWidget(m_panel);
    AddButtons(layout, U("&Sprawdź kartę"));
    QObject::connect(m_code, &QPlainTextEdit::textChanged, this, [this] { UpdateCodeInfo(); });
}

// The model's code has to be set first, because UpdateCodeInfo derives the length text, the status
// text and m_codeState from it, and the lines below show those results.
void CLoginCheckCardView::UpdateCodeInfo()
{
    model.m_activationCode = m_code->toPlainText();
    model.UpdateCodeInfo();
    m_lengthLine->setText(model.codeInfo.lengthText);
    ShowCodeStatus(m_statusLine, model.codeInfo.statusText, model.m_codeState);
    QPalette grey = m_lengthLine->palette();
    grey.setColor(QPalette::WindowText, this->palette().color(QPalette::Disabled, QPalette::Text));
    m_lengthLine->setPalette(grey);
}

int CLoginCheckCardView::exec()
{
    setWindowTitle(model.m_caption);
    model.m_windowTitle = model.m_caption;
    findChild<CText3DStatic *>(QStringLiteral("1093"))->SetText(model.HeaderText());
    m_panel->setVisible(!model.m_message.isEmpty());
    if (!model.m_message.isEmpty())
        m_panel->SetMessage(model.m_message, model.m_messageIconIndex);
    {
        // The handler is held back while the code is filled in. The explicit UpdateCodeInfo that
        // follows fills both lines, also for an empty code, where no change would be signalled.
        QSignalBlocker block(m_code);
        m_code->setPlainText(model.m_activationCode);
    }
    UpdateCodeInfo();
    return QDialog::exec();
}

void CLoginCheckCardView::accept()
{
    // The code is passed on as typed, including line breaks, since this edit has several lines.
    model.m_activationCode = m_code->toPlainText();
    Apply(model.OnOK());
}

// ---- new password (template 431)

CNewPasswordView::CNewPasswordView(QWidget *parent) : PinDialogView(parent)
{
    setObjectName(QStringLiteral("431"));
    model.prompter = &m_prompter;
    // The title and the header come from the model's own defaults, so its constructor must have
    // set them by now.
    setWindowTitle(model.m_caption);
    auto *layout = new QVBoxLayout(this);
    AddHeader(this, layout, 0xFFFF, model.m_pinName, 24);
    auto *grid = new QGridLayout;
    m_password = NewPinEdit(this, 1004);
    Row(grid, NewLabel(this, 1010, U("&Hasło:")), m_password);
    m_confirmation = NewPinEdit(this, 1005);
    Row(grid, NewLabel(this, 1011, U("&Potwierdzenie hasła:")), m_confirmation);
    layout->addLayout(grid);
    AddButtons(layout, U("OK"));
}

// Both edits are emptied whatever the outcome, so after a mismatch both entries are typed again.
// On success the caller takes the password from the model, as askPuk of the activation dialog
// does.
void CNewPasswordView::accept()
{
    model.m_password = m_password->text();
    model.m_passwordConfirmation = m_confirmation->text();
    const int focus = model.ValidateInput(true);
    m_password->clear();
    m_confirmation->clear();
    if (focus != 0) {
        // A refusal with nothing to focus comes as -1. It is mapped to 0, which names no widget,
        // so the focus does not move and the dialog stays open.
        FocusItem(focus > 0 ? focus : 0);
        return;
    }
    done(IDOK);
}

// ---- PIN information (template 134)

CPinInfoDlg::CPinInfoDlg(QWidget *parent) : QDialog(parent) { setObjectName(QStringLiteral("134")); }

// The widgets are built here and not in the constructor, because the caller fills texts in
// between. An object is meant for one call: a second one would create the widgets again on a
// dialog that already has a layout.
int CPinInfoDlg::exec()
{
    setWindowTitle(U("Informacje o PIN-ie"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new CText3DStatic(this);
    header->setObjectName(QStringLiteral("1081"));
    SetupTitleStatic(*header, texts.m_title, 24, 0);
    layout->addWidget(header);
    auto *extra = NewLabel(this, 1080, texts.m_extraText);
    extra->setWordWrap(true);
    layout->addWidget(extra);
    auto *grid = new QGridLayout;
    grid->addWidget(NewLabel(this, 0, U("Długość PIN-u:")), 0, 0);
    grid->addWidget(NewLabel(this, 1079, texts.m_lengthText), 0, 1);
    grid->addWidget(NewLabel(this, 0, U("Status:")), 1, 0);
    grid->addWidget(NewLabel(this, 1078, texts.m_statusText), 1, 1);
    grid->addWidget(NewLabel(this, 0, U("Typ:")), 2, 0);
    grid->addWidget(NewLabel(this, 1077, texts.m_typeText), 2, 1);
    layout->addLayout(grid);
    auto *close = new QPushButton(U("&Zamknij"), this);
    close->setObjectName(QStringLiteral("1"));
    // Closing with the button returns IDOK through done, as there is nothing to validate.
    QObject::connect(close, &QPushButton::clicked, this, [this] { done(IDOK); });
    layout->addWidget(close, 0, Qt::AlignRight);
    return QDialog::exec();
}

// ---- card activation (template 430)

CActivateTokenView::CActivateTokenView(QWidget *parent) : PinDialogView(parent)
{
    setObjectName(QStringLiteral("430"));
    model.prompter = &m_prompter;
    auto *layout = new QVBoxLayout(this);
    AddHeader(this, layout, 1093, U("Aktywacja karty..."), 34);
    m_code = NewEdit(this, 1365);
    m_code->setFont(QFont(QStringLiteral("Courier New")));
    // This label is placed outside a grid, so Row does not set its buddy and the edit is passed
    // here to make the mnemonic work.
    layout->addWidget(NewLabel(this, 1367, U("Podaj kod a&ktywacyjny do karty otrzymany w wiadomości e-mail:"), m_code));
    layout->addWidget(m_code);
    auto *lines = new QHBoxLayout;
    m_lengthLine = NewLabel(this, 1370, QString());
    m_statusLine = NewLabel(this, 1371, QString());
    m_statusLine->setAlignment(Qt::AlignRight);
    lines->addWidget(m_lengthLine);
    lines->addWidget(m_statusLine);
    layout->addLayout(lines);
    auto *admin = new QGroupBox(U("PIN administratora"), this);
    auto *adminGrid = new QGridLayout(admin);
    m_admin = NewPinEdit(admin, 1002);
    Row(adminGrid, NewLabel(admin, 1009, U("Nowy PIN &administratora:")), m_admin);
    m_adminConfirm = NewPinEdit(admin, 1003);
    Row(adminGrid, NewLabel(admin, 1014, U("P&otwierdzenie PIN-u:")), m_adminConfirm);
    m_adminLength = NewLabel(admin, 1017, QString());
    Row(adminGrid, NewLabel(admin, 1018, U("Długość PIN-u:")), m_adminLength);
    m_puk = NewCheck(admin, 1366, U("&Włącz kod PUK dla pinu administratora"));
    m_noPin = NewCheck(admin, 1373, U("Nie ustawiaj PINu"));
    adminGrid->addWidget(m_puk, adminGrid->rowCount(), 0, 1, 2);
    adminGrid->addWidget(m_noPin, adminGrid->rowCount(), 0, 1, 2);
    layout->addWidget(admin);
    auto *user = new QGroupBox(this);
    user->setObjectName(QStringLiteral("1169"));
    auto *userGrid = new QGridLayout(user);
    m_setUser = NewCheck(user, 1092, U("Ustaw PIN &użytkownika"));
    userGrid->addWidget(m_setUser, 0, 0, 1, 2);
    m_user = NewPinEdit(user, 1004);
    Row(userGrid, NewLabel(user, 1010, U("&Nowy PIN:")), m_user);
    m_userConfirm = NewPinEdit(user, 1005);
    Row(userGrid, NewLabel(user, 1011, U("&Potwierdzenie PIN-u:")), m_userConfirm);
    m_userLength = NewLabel(user, 1372, QString());
    Row(userGrid, NewLabel(user, 1013, U("Długość PIN-u:")), m_userLength);
    auto *icon = NewLabel(user, 1096, QString());
    icon->setPixmap(CTokendeskApp::GetImageHolder().GetIcon(32, palette().color(QPalette::Button)).pixmap(20, 20));
    m_warning = NewLabel(user, 1168, QString());
    m_warning->setWordWrap(true);
    const int row = userGrid->rowCount();
    userGrid->addWidget(icon, row, 0, Qt::AlignTop);
    userGrid->addWidget(m_warning, row, 1);
    layout->addWidget(user);
    AddButtons(layout, U("&Aktywuj"));
    // Only the code is evaluated while typing. The PIN edits have no handler here; Read collects
    // them together with the code.
    QObject::connect(m_code, &QLineEdit::textChanged, this, [this] { UpdateCodeInfo(); });
    QObject::connect(m_setUser, &QCheckBox::clicked, this, [this] {
        Read();
        UpdateControls();
    });
    // An option of -1 means that the choice is not offered. The handler leaves that value alone,
    // since 0 or 1 would make the checkbox appear.
    QObject::connect(m_noPin, &QCheckBox::clicked, this, [this] {
        if (model.m_noPinOption == -1)
            return;
        model.m_noPinOption = m_noPin->isChecked() ? 1 : 0;
        UpdateControls();
    });
    // Switching the PUK on needs a password, so askPuk is called; switching it off counts as
    // agreed without asking. Qt has already toggled the box by now, and UpdateControls sets it
    // back to whatever the model accepted, for instance after a cancelled password dialog.
    QObject::connect(m_puk, &QCheckBox::clicked, this, [this](bool checked) {
        if (model.m_pukOption == -1)
            return;
        QString puk;
        const bool asked = !checked || (askPuk ? askPuk(puk) : false);
        model.SetPukOption(checked, asked, puk);
        WipeText(puk);
        UpdateControls();
    });
    // Kept as a replaceable function that the click handler looks up at the time of the click, so
    // assigning it after the connection is enough. The password is handed over only when the
    // dialog ended with IDOK.
    askPuk = [this](QString &puk) {
        CNewPasswordView dialog(this);
        if (dialog.exec() != IDOK)
            return false;
        puk = dialog.model.m_password;
        return true;
    };
}

// The PUK and no-PIN choices are left out on purpose: their handlers store them directly, and
// reading the boxes here would lose the value -1.
void CActivateTokenView::Read()
{
    model.m_activationCode = m_code->text();
    model.m_adminPin = m_admin->text();
    model.m_adminPinConfirmation = m_adminConfirm->text();
    model.m_userPin = m_user->text();
    model.m_userPinConfirmation = m_userConfirm->text();
    model.m_setUserPin = m_setUser->isChecked() ? 1 : 0;
}

// Shows the model's options in the widgets. The setChecked calls do not emit clicked, so the
// option handlers are not entered again.
void CActivateTokenView::UpdateControls()
{
    m_puk->setVisible(model.m_pukOption != -1);
    m_puk->setChecked(model.m_pukOption == 1);
    m_noPin->setVisible(model.m_noPinOption != -1);
    m_noPin->setChecked(model.m_noPinOption == 1);
    // The lists hold captions as well as edits, so a whole row is greyed together. The result of
    // Item is used directly, so each id listed must belong to a widget that the constructor names.
    for (int id : {1004, 1005, 1010, 1011, 1013, 1372})
        Item(id)->setEnabled(model.UserPinEnabled());
    for (int id : {1002, 1003, 1009, 1014, 1017, 1018, 1366})
        Item(id)->setEnabled(model.AdminPinEnabled());
    QPalette palette = m_warning->palette();
    // The warning is normal text while no user PIN is to be set and turns grey once the user
    // chooses to set one.
    palette.setColor(QPalette::WindowText, model.m_setUserPin ? this->palette().color(QPalette::Disabled, QPalette::Text)
                                                              : this->palette().color(QPalette::ButtonText));
    m_warning->setPalette(palette);
}

void CActivateTokenView::UpdateCodeInfo()
{
    Read();
    model.UpdateCodeInfo();
    m_lengthLine->setText(model.codeInfo.lengthText);
    ShowCodeStatus(m_statusLine, model.codeInfo.statusText, model.m_codeState);
}

int CActivateTokenView::exec()
{
    setWindowTitle(model.m_caption);
    model.m_windowTitle = model.m_caption;
    findChild<CText3DStatic *>(QStringLiteral("1093"))->SetText(model.HeaderText());
    model.m_adminPinLengthText = DescribePinLengthRange(model.m_adminMinPinLength, model.m_adminMaxPinLength);
    model.m_userPinLengthText = DescribePinLengthRange(model.m_userMinPinLength, model.m_userMaxPinLength);
    m_adminLength->setText(model.m_adminPinLengthText);
    m_userLength->setText(model.m_userPinLengthText);
    m_warning->setText(model.m_warningText);
    m_setUser->setChecked(model.m_setUserPin != 0);
    {
        // Blocking the code edit is enough, as it is the one edit here with a handler. That
        // handler calls Read, which would replace the PINs still waiting in the model with the
        // empty texts of their edits.
        const QSignalBlocker blocks[] = {QSignalBlocker(m_code)};
        m_code->setText(model.m_activationCode);
        m_admin->setText(model.m_adminPin);
        m_adminConfirm->setText(model.m_adminPinConfirmation);
        m_user->setText(model.m_userPin);
        m_userConfirm->setText(model.m_userPinConfirmation);
    }
    // Comes after the edits are filled, because UpdateCodeInfo starts with Read and would
    // otherwise empty the model.
    UpdateControls();
    UpdateCodeInfo();
    // A code shown again after the card refused it is selected: a code typed
    // or pasted replaces it instead of being appended.
    if (!m_code->text().isEmpty()) {
        m_code->setFocus();
        m_code->selectAll();
    }
    const int result = QDialog::exec();
    // The code edit is blocked while it is cleared, so its handler does not run Read and the
    // caller still finds the code and the PINs in the model.
    ClearEdits({m_code, m_admin, m_adminConfirm, m_user, m_userConfirm});
    return result;
}

void CActivateTokenView::accept()
{
    Read();
    // The code is evaluated again so that validation works with the current text. Result 0 ends
    // the dialog, a positive id gets the focus, and -1 just leaves the dialog open.
    model.UpdateCodeInfo();
    const int focus = model.ValidateInput(true);
    if (focus == 0)
        done(IDOK);
    else if (focus > 0)
        FocusItem(focus);
}

// ---- token initialisation (template 123)

CInitTokenView::CInitTokenView(QWidget *parent) : PinDialogView(parent)
{
    setObjectName(QStringLiteral("123"));
    model.prompter = &m_prompter;
    auto *layout = new QVBoxLayout(this);
    AddHeader(this, layout, 1093, U("Inicjowanie tokenu..."), 31);
    auto *grid = new QGridLayout;
    m_admin = NewPinEdit(this, 1002);
    m_adminCaption = NewLabel(this, 1009, U("PIN &administratora:"));
    Row(grid, m_adminCaption, m_admin);
    // The confirmation edit sits in a widget of its own, so exec can hide the field column of this
    // row with one call.
    m_adminConfirmRow = new QWidget(this);
    auto *confirmRow = new QHBoxLayout(m_adminConfirmRow);
    confirmRow->setContentsMargins(0, 0, 0, 0);
    m_adminConfirm = NewPinEdit(m_adminConfirmRow, 1003);
    confirmRow->addWidget(m_adminConfirm);
    // Row sees a plain container here and sets no buddy, so the label is given the edit inside it
    // directly.
    Row(grid, NewLabel(this, 1014, U("P&otwierdzenie PIN-u:"), m_adminConfirm), m_adminConfirmRow);
    m_adminLengthCaption = NewLabel(this, 1018, U("Długość PIN-u:"));
    m_adminLength = NewLabel(this, 1017, U("dowolna"));
    Row(grid, m_adminLengthCaption, m_adminLength);
    m_label = NewEdit(this, 1048);
    Row(grid, NewLabel(this, 1036, U("Nowa &etykieta tokenu:")), m_label);
    layout->addLayout(grid);
    m_message = NewLabel(this, 1104, QString());
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    m_userGroup = new QGroupBox(U(" "), this);
    m_userGroup->setObjectName(QStringLiteral("1169"));
    auto *userGrid = new QGridLayout(m_userGroup);
    m_setUser = NewCheck(m_userGroup, 1092, U("&Ustaw również pin użytkownika"));
    userGrid->addWidget(m_setUser, 0, 0, 1, 2);
    m_user = NewPinEdit(m_userGroup, 1004);
    Row(userGrid, NewLabel(m_userGroup, 1010, U("&Nowy PIN:")), m_user);
    m_userConfirm = NewPinEdit(m_userGroup, 1005);
    Row(userGrid, NewLabel(m_userGroup, 1011, U("&Potwierdzenie PIN-u:")), m_userConfirm);
    m_userLength = NewLabel(m_userGroup, 1012, U("dowolna"));
    Row(userGrid, NewLabel(m_userGroup, 1013, U("Długość PIN-u:")), m_userLength);
    m_warning = NewLabel(m_userGroup, 1168, QString());
    m_warning->setWordWrap(true);
    userGrid->addWidget(m_warning, userGrid->rowCount(), 0, 1, 2);
    layout->addWidget(m_userGroup);
    AddButtons(layout, U("OK"), "CAPS LOCK jest włączony !", 250);
    for (QLineEdit *edit : {m_admin, m_adminConfirm, m_user, m_userConfirm, m_label})
        QObject::connect(edit, &QLineEdit::textChanged, this, [this] {
            // The model is kept current in both modes, while OK follows the entries only under
            // live validation. Otherwise it stays enabled and OnOK does the checking.
            Read();
            if (model.m_grayOutUnavailable)
                m_ok->setEnabled(model.OkEnabled());
        });
    QObject::connect(m_setUser, &QCheckBox::clicked, this, [this] { OnSetUserPin(); });
}

void CInitTokenView::Read()
{
    model.m_adminPin = m_admin->text();
    model.m_adminPinConfirmation = m_adminConfirm->text();
    model.m_label = m_label->text();
    model.m_userPin = m_user->text();
    model.m_userPinConfirmation = m_userConfirm->text();
    // A value of -1 means that setting a user PIN is not offered and exec hides the group. Reading
    // the box would turn it into 0 or 1, so it is left alone.
    if (model.m_setUserPin != -1)
        model.m_setUserPin = m_setUser->isChecked() ? 1 : 0;
}

// Also called by exec for the initial state. It starts with Read, so exec fills the edits
// beforehand.
void CInitTokenView::OnSetUserPin()
{
    Read();
    // Captions and edits of the user PIN are enabled only for a value of 1 or more, so 0 and -1
    // both leave them grey.
    for (int id : {1010, 1004, 1011, 1005, 1013, 1012})
        Item(id)->setEnabled(model.m_setUserPin >= 1);
    QPalette palette = m_warning->palette();
    palette.setColor(QPalette::WindowText, model.m_setUserPin != 0
                                               ? this->palette().color(QPalette::Disabled, QPalette::Text)
                                               : this->palette().color(QPalette::ButtonText));
    m_warning->setPalette(palette);
    if (model.m_grayOutUnavailable)
        m_ok->setEnabled(model.OkEnabled());
}

int CInitTokenView::exec()
{
    m_setUser->setChecked(model.m_setUserPin == 1);
    {
        const QSignalBlocker blocks[] = {QSignalBlocker(m_admin), QSignalBlocker(m_label)};
        m_admin->setText(model.m_adminPin);
        m_adminConfirm->setText(model.m_adminPinConfirmation);
        m_label->setText(model.m_label);
        m_user->setText(model.m_userPin);
        m_userConfirm->setText(model.m_userPinConfirmation);
    }
    m_adminCaption->setText(model.m_adminPinCaption);
    m_message->setText(model.m_message);
    m_warning->setText(model.m_warning);
    findChild<CText3DStatic *>(QStringLiteral("1093"))->SetText(model.HeaderText());
    m_userLength->setText(CInitTokenDialog::LengthRule(model.m_userMinPinLength, model.m_userMaxPinLength));
    if (model.AdminPinShown())
        m_adminLength->setText(CInitTokenDialog::LengthRule(model.m_adminMinPinLength, model.m_adminMaxPinLength));
    setWindowTitle(model.m_caption);
    model.m_windowTitle = model.m_caption;
    // Only a null label counts as not set. A starting label that is empty but not null was given
    // by the caller and is kept.
    if (model.m_startingLabel.isNull())
        model.m_startingLabel = model.m_label;
    OnSetUserPin();
    if (model.m_grayOutUnavailable) {
        // The label has a fixed limit, while the PIN limits come from the model and are skipped by
        // SetLimit when they are not positive.
        m_label->setMaxLength(32);
        SetLimit(m_user, model.m_userMaxPinLength);
        SetLimit(m_userConfirm, model.m_userMaxPinLength);
        SetLimit(m_admin, model.m_adminMaxPinLength);
        SetLimit(m_adminConfirm, model.m_adminMaxPinLength);
    }
    if (model.m_setUserPin == -1)
        m_userGroup->hide();
    // There are three cases. A PIN that is not needed loses all its rows. A PIN that already
    // exists is entered once, so the confirmation goes and the length row shows its status
    // instead. For an uninitialised PIN the rows stay as built, with the confirmation and the
    // length rule.
    if (!model.AdminPinShown()) {
        for (int id : {1009, 1002, 1014, 1003, 1018, 1017})
            Item(id)->hide();
        m_adminConfirmRow->hide();
    } else if (!model.AdminPinUninitialised()) {
        Item(1014)->hide();
        m_adminConfirmRow->hide();
        m_adminLengthCaption->setText(U("Status PIN-u:"));
        m_adminLength->setText(model.AdminStatusText());
        // With either status under live validation the PIN cannot be entered. This has to happen
        // before the focus is set below, which tests isEnabled.
        if ((model.m_adminPinStatus == -3 || model.m_adminPinStatus == -2) && model.m_grayOutUnavailable)
            m_admin->setEnabled(false);
    }
    m_message->setVisible(!model.m_message.isEmpty());
    // Fits the window after the rows have been hidden; earlier it would keep room for them.
    adjustSize();
    // Shown again after the card refused the PIN: the PIN's edit has the
    // focus, its text (if any) selected, so what is typed is the next try.
    if (model.AdminPinShown() && m_admin->isEnabled())
        FocusItem(1002);
    return QDialog::exec();
}

void CInitTokenView::accept()
{
    // The choice for the user PIN and all the texts are collected once more, so OnOK judges what
    // the dialog shows at this moment.
    Read();
    Apply(model.OnOK());
}
