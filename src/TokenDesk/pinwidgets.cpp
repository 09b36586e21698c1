/*
 * Gives PIN edits their entry-mode menu and supplies the small input, password and message widgets
 * around them. A menu choice goes from the event filter to RunPinEditCommand, which changes the
 * PinEntryExtraParams shared with the edit's owner and then signals textChanged so that listeners
 * look at the text again. The input helpers build on each other: AskNewPassword calls
 * ShowPasswordDialog, which calls ShowInputDialog, which runs a CInputDlg. They return IDOK or
 * IDCANCEL, change the caller's text on IDOK alone, and wipe their own copies on the way out.
 */
#include "src/TokenDesk/pinwidgets.h"

#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFrame>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "src/TokenDesk/imageholder.h"
#include "src/TokenDesk/shellwidgets.h"
#include "src/TokenDesk/text3dstatic.h"
#include "src/TokenDesk/tokendeskapp.h"
#include "src/pkcs11/pkcs11impl/dialogs/lockkeys.h"

namespace {

QString U(const char *utf8) { return QString::fromUtf8(utf8); }

// Shows the edit's own menu with the entry modes appended.
class PinEditMenuFilter : public QObject {
public:
    // The edit is the parent, so the filter goes away with it. The params are not owned and must
    // outlive the edit; with null the menu still appears, but its added entries do nothing.
    PinEditMenuFilter(QLineEdit *edit, PinEntryExtraParams *params) : QObject(edit), m_edit(edit), m_params(params) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Other events pass on to the edit untouched.
        if (watched != m_edit || event->type() != QEvent::ContextMenu)
            return false;
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        QMenu *menu = m_edit->createStandardContextMenu();
        menu->setObjectName(QStringLiteral("pinEditMenu"));
        const std::uint32_t mode = m_params ? m_params->entryMode : PinEntryUtf8;
        auto add = [&](int id, const char *text, bool checked) {
            QAction *action = menu->addAction(U(text));
            action->setObjectName(QString::number(id));
            action->setCheckable(true);
            action->setChecked(checked);
            action->setData(id);
        };
        menu->addSeparator();
        add(kPinEditLengthLimit, "&Ogranicz długość pinu zgodnie z właściwościami karty",
            !m_params || !m_params->noLengthLimit);
        menu->addSeparator();
        add(kPinEditAnsi, "Nie konwertuj PIN-u do &UTF-8", mode == PinEntryAnsi);
        add(kPinEditHex, "Wprowadź wartość PIN-u &szesnastkowo", mode == PinEntryHex);
        add(kPinEditBase64, "Wprowadź wartość PIN-u zakodowaną w &BASE-64", mode == PinEntryBase64);
        // The value is offered for editing just in the two encoded modes; RunPinEditCommand tests
        // the same condition again.
        if (mode == PinEntryHex || mode == PinEntryBase64) {
            menu->addSeparator();
            QAction *show = menu->addAction(U("Pokaż/edytuj &wartość PIN-u..."));
            show->setObjectName(QString::number(kPinEditShowValue));
            show->setData(int(kPinEditShowValue));
        }
        // A menu opened from the keyboard has no meaningful mouse position, so it opens at the
        // middle of the edit.
        const QPoint at = menuEvent->reason() == QContextMenuEvent::Keyboard
                              ? m_edit->mapToGlobal(m_edit->rect().center())
                              : menuEvent->globalPos();
        QAction *chosen = menu->exec(at);
        // The id is read before the menu is deleted, because the chosen action belongs to it. A
        // dismissed menu gives 0.
        const int id = chosen ? chosen->data().toInt() : 0;
        delete menu;
        if (id >= kPinEditHex && id <= kPinEditAnsi && m_params)
            RunPinEditCommand(m_edit, m_params, id);
        // Consumes the event; otherwise the edit would open its standard menu as a second one.
        return true;
    }

private:
    QLineEdit *m_edit;
    PinEntryExtraParams *m_params;
};

void ApplyLengthLimit(QLineEdit *edit, const PinEntryExtraParams &params)
{
    // Just the two plain-text modes set a limit here; in hex and base64 the edit keeps the one it
    // has.
    if (params.entryMode != PinEntryUtf8 && params.entryMode != PinEntryAnsi)
        return;
    // A maxLength of 0 means that no limit is known; 32767 is QLineEdit's own default.
    // setMaxLength cuts a longer text, so switching a limit of 8 on again shortens ten typed
    // characters to eight.
    const int limit = params.noLengthLimit || params.maxLength == 0 ? 32767 : static_cast<int>(params.maxLength);
    edit->setMaxLength(limit);
}

// The label before the edit: its buddy label's text without "&" and ":".
QString EditLabel(QLineEdit *edit)
{
    // Searches all labels below the parent, and the last one with this buddy wins. "PIN: " becomes
    // "PIN"; without a parent or a buddy label the result is empty.
    QString label;
    if (QWidget *parent = edit->parentWidget()) {
        for (QLabel *candidate : parent->findChildren<QLabel *>())
            if (candidate->buddy() == edit)
                label = candidate->text();
    }
    label = label.trimmed();
    if (label.endsWith(u':'))
        label.chop(1);
    return label.trimmed();
}

}  // namespace

int WidgetPrompter::Message(const CString &text, const CString &caption, unsigned style)
{
    return ShowMessageBox(m_owner, text, caption, style);
}

bool SubclassPinEdit(QLineEdit *edit, PinEntryExtraParams *params)
{
    if (edit == nullptr)
        return false;
    edit->installEventFilter(new PinEditMenuFilter(edit, params));
    return true;
}

// The mode commands are toggles: choosing the active mode returns to UTF-8, choosing another
// replaces it, so the modes exclude each other. The typed text itself stays as it is and is merely
// read differently.
void RunPinEditCommand(QLineEdit *edit, PinEntryExtraParams *params, int command)
{
    if (params == nullptr)
        return;
    switch (command) {
    case kPinEditHex:
        params->entryMode = params->entryMode == PinEntryHex ? PinEntryUtf8 : PinEntryHex;
        break;
    case kPinEditBase64:
        params->entryMode = params->entryMode == PinEntryBase64 ? PinEntryUtf8 : PinEntryBase64;
        break;
    case kPinEditLengthLimit:
        params->noLengthLimit = !params->noLengthLimit;
        ApplyLengthLimit(edit, *params);
        break;
    case kPinEditAnsi:
        params->entryMode = params->entryMode == PinEntryAnsi ? PinEntryUtf8 : PinEntryAnsi;
        ApplyLengthLimit(edit, *params);
        break;
    case kPinEditShowValue: {
        if (params->entryMode != PinEntryHex && params->entryMode != PinEntryBase64)
            break;
        const QString label = EditLabel(edit);
        QString caption = label;
        // A shortcut's "&" would show up in the window title; the prompt may keep it, since
        // CInputDlg makes its prompt the buddy of the edit.
        caption.remove(u'&');
        const bool hex = params->entryMode == PinEntryHex;
        const QString prompt = label + (hex ? U(" (wartość PIN-u szesnastkowo - cyfry 0-9 oraz a-f):")
                                            : U(" (wartość zakodowana w base64):"));
        QString value = edit->text();
        if (ShowInputDialog(edit->window(), value, prompt, caption,
                            kInputCheckOnChange | (hex ? kInputHex : kInputBase64)) == IDOK)
            edit->setText(value);
        // Runs after OK and Cancel alike, since the local copy holds the PIN in both cases.
        WipeText(value);
        break;
    }
    default:
        break;
    }
    // Listeners re-check the text in its new mode.
    Q_EMIT edit->textChanged(edit->text());
}

QLineEdit *NewPinEdit(QWidget *parent, int id)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setEchoMode(QLineEdit::Password);
    edit->setFont(QApplication::font());
    return edit;
}

// The label is the parent, so polling ends when the label is destroyed. The first Poll runs before
// the timer starts, so the line is right at once and not one period later.
CapsLockWarning::CapsLockWarning(QLabel *label, const QString &text, int periodMs)
    : QObject(label), m_label(label), m_text(text)
{
    m_timer.setObjectName(QString::number(periodMs == 100 ? 123 : 1234));
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Poll(); });
    Poll();
    m_timer.start(periodMs);
}

void CapsLockWarning::Poll()
{
    // The label is written just when the key's state changes, which spares a repaint on each tick.
    const int on = LockKeyOn(LockKey::CapsLock) ? 1 : 0;
    if (on == m_state)
        return;
    m_state = on;
    m_label->setText(on ? m_text : QString());
}

// Appends the title and a sunken line below it, so call it before adding the dialog's other rows.
// The dialog owns both widgets; the returned pointer is for further setup.
CText3DStatic *AddHeader(QDialog *dialog, QBoxLayout *layout, int id, const QString &text, int image)
{
    auto *header = new CText3DStatic(dialog);
    header->setObjectName(QString::number(id));
    SetupTitleStatic(*header, text, image, 0);
    layout->addWidget(header);
    auto *line = new QFrame(dialog);
    line->setObjectName(QStringLiteral("1086"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    return header;
}

QSize MeasureText(const QString &text, int wrapWidth, const QWidget *control)
{
    // Without a control the application font is measured, which fits only widgets that use it.
    const QFontMetrics metrics(control ? control->font() : QApplication::font());
    // Without a wrap width, lines break just at newlines in the text.
    if (wrapWidth <= 0)
        return metrics.size(0, text);
    // The height of 100000 is merely ample room for wrapped lines; the result has the height the
    // text takes.
    return metrics.boundingRect(QRect(0, 0, wrapWidth, 100000), Qt::TextWordWrap, text).size();
}

CInputDlg::CInputDlg(QWidget *owner, const QString &prompt, const QString &caption, int flags)
    : QDialog(owner), m_flags(flags)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    m_prompt = new QLabel(prompt, this);
    m_prompt->setObjectName(QStringLiteral("1001"));
    m_prompt->setWordWrap(true);
    layout->addWidget(m_prompt);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("1000"));
    if (flags & kInputHidden)
        m_edit->setEchoMode(QLineEdit::Password);
    m_prompt->setBuddy(m_edit);
    layout->addWidget(m_edit);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    buttons->button(QDialogButtonBox::Cancel)->setText(U("Anuluj"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Keeps OK disabled while the text is invalid. ShowInputDialog sets the starting text after
    // construction, so a starting text that is not empty is checked too.
    if (flags & kInputCheckOnChange) {
        QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
        QObject::connect(m_edit, &QLineEdit::textChanged, this,
                         [this, ok](const QString &text) { ok->setEnabled(CheckValue(text, m_flags).isEmpty()); });
    }
}

// Returns the error message, or an empty string for a valid value. The low byte of flags selects
// the format, and bits above it have no influence here.
QString CInputDlg::CheckValue(const QString &value, int flags)
{
    switch (flags & 0xFF) {
    case kInputHex:
        // Converts with a null output, which checks the format by counting. Empty is let through
        // first, because its count of 0 would otherwise look like an error.
        return value.isEmpty() || ConvertPinText(PinEntryHex, nullptr, 0, value) > 0
                   ? QString()
                   : U("Niepoprawny format danych szesnastkowych");
    case kInputBase64:
        return value.isEmpty() || ConvertPinText(PinEntryBase64, nullptr, 0, value) > 0
                   ? QString()
                   : U("Niepoprawny format danych BASE-64");
    case kInputOid: {
        // Needs a first number from 0 to 2 and at least one more, without leading zeros: "1.2.840"
        // passes, "1", "3.1" and "1.02" fail. An empty value fails too, unlike in the other
        // formats.
        static const QRegularExpression oid(QStringLiteral("^[0-2](\\.(0|[1-9][0-9]*))+$"));
        return oid.match(value).hasMatch() && value.size() <= 512 ? QString() : U("Niepoprawny format OID");
    }
    default:
        return QString();
    }
}

// Accepting passes through here, so the check also covers dialogs that do not check on each
// change. Returning without QDialog::done keeps the dialog open for a correction; after Cancel,
// value is left unset.
void CInputDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        const QString error = CheckValue(m_edit->text(), m_flags);
        if (!error.isEmpty()) {
            ShowMessageBox(this, error, windowTitle(), MB_OK | MB_ICONERROR);
            m_edit->setFocus();
            return;
        }
        value = m_edit->text();
    }
    QDialog::done(result);
}

void CInputDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_edit->setFocus();
    // Selects the old value, so that typing replaces it.
    m_edit->selectAll();
}

CLabelDlg::CLabelDlg(QWidget *owner)
    : CInputDlg(owner, U("Podaj nową etykietę obiektu na karcie:"), U("Zmień etykietę obiektu"), 0),
      m_option(new QCheckBox(this))
{
    m_option->setObjectName(QStringLiteral("option"));
    m_option->hide();
    // Index 2 lies between the edit and the buttons; a change to the order of rows in CInputDlg's
    // constructor must be matched here. The cast relies on the QVBoxLayout made there.
    static_cast<QVBoxLayout *>(layout())->insertWidget(2, m_option);
}

void CLabelDlg::SetOption(const QString &text, int state)
{
    m_option->setText(text);
    // State 1 checks the box, any other value leaves it unchecked.
    m_option->setChecked(state == 1);
    m_option->show();
}

// On Cancel the caller's value keeps what it had.
int ShowInputDialog(QWidget *owner, QString &value, const QString &prompt, const QString &caption, int flags)
{
    CInputDlg dialog(owner, prompt, caption, flags);
    dialog.edit()->setText(value);
    if (dialog.exec() != QDialog::Accepted) {
        WipeText(dialog.value);
        return IDCANCEL;
    }
    value = dialog.value;
    // The assignment above shares the characters, but WipeText detaches its argument before
    // zeroing, so the caller's value survives.
    WipeText(dialog.value);
    return IDOK;
}

int ShowPasswordDialog(QWidget *owner, QString &value, const QString &prompt, const QString &caption)
{
    // Starts from an empty text, so a password already in value is not put into the edit.
    QString entered;
    if (ShowInputDialog(owner, entered, prompt, caption, kInputHidden) != IDOK)
        return IDCANCEL;
    value = entered;
    WipeText(entered);
    return IDOK;
}

// Asks until two equal entries meet the minimum or the user cancels. The sign of minimum carries a
// second meaning: 6 demands six characters or more, -6 does too but also allows an empty password,
// and 0 allows everything.
int AskNewPassword(QWidget *owner, QString &password, const QString &prompt, const QString &caption, int minimum)
{
    const bool emptyAllowed = minimum <= 0;
    const int least = minimum < 0 ? -minimum : minimum;
    for (;;) {
        // Declared inside the loop, so each round starts with empty texts.
        QString first, second;
        if (ShowPasswordDialog(owner, first, prompt, caption) != IDOK)
            return IDCANCEL;
        QString problem;
        if (first.isEmpty() && !emptyAllowed)
            problem = U("Hasło nie może być puste.");
        else if (!first.isEmpty() && first.size() < least)
            problem = U("Hasło jest zbyt krótkie (musi mieć co najmniej %1 znaków").arg(least);
        // The repetition is asked for only once the first entry is acceptable.
        if (problem.isEmpty()) {
            if (ShowPasswordDialog(owner, second, U("Powtórz hasło"), caption) != IDOK) {
                WipeText(first);
                return IDCANCEL;
            }
            if (SameSecretText(first, second)) {
                password = first;
                WipeText(first);
                WipeText(second);
                return IDOK;
            }
            problem = U("Podane hasła są różne.");
        }
        // Both entries are wiped before the message box, so they are not kept while it waits for
        // an answer.
        WipeText(first);
        WipeText(second);
        if (ShowMessageBox(owner, problem, caption, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return IDCANCEL;
    }
}

CMessagePanel::CMessagePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("418"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("1163"));
    m_icon->setAlignment(Qt::AlignTop);
    layout->addWidget(m_icon);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("1162"));
    m_text->setReadOnly(true);
    // The stretch gives the text all the width the icon leaves.
    layout->addWidget(m_text, 1);
}

void CMessagePanel::SetMessage(const QString &text, int imageIndex)
{
    m_text->setPlainText(text);
    const QIcon icon = CTokendeskApp::GetImageHolder().GetIcon(imageIndex, palette().color(QPalette::Button), true);
    m_icon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(32, 32));
    // A hidden label takes no room in the layout, so without an icon the text fills the whole
    // panel.
    m_icon->setVisible(!icon.isNull());
}

QString CMessagePanel::GetMessage() const { return m_text->toPlainText(); }
