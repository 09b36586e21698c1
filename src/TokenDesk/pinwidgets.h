#pragma once

// Shared pieces of the PIN dialogs' views: the PIN edit with its entry-mode
// menu, the CAPS LOCK warning, the header band, message boxes for the
// models, and the small input, password and message dialogs.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSize>
#include <QTimer>

#include "src/TokenDesk/pindialogmodel.h"

class CText3DStatic;
class QPlainTextEdit;

// Message boxes of a model, owned by the dialog.
class WidgetPrompter : public DialogPrompter {
public:
    explicit WidgetPrompter(QWidget *owner) : m_owner(owner) {}
    int Message(const CString &text, const CString &caption, unsigned style) override;

private:
    QWidget *m_owner;
};

// Menu commands of a PIN edit.
enum PinEditCommand {
    kPinEditHex = 40313,
    kPinEditBase64 = 40314,
    kPinEditShowValue = 40315,
    kPinEditLengthLimit = 40316,
    kPinEditAnsi = 40317,
};

// A password line edit whose context menu (the edit's own, with the entry
// modes added) switches `params`; false for a null edit.
bool SubclassPinEdit(QLineEdit *edit, PinEntryExtraParams *params);
// Carries out one of the menu's entry-mode commands on the edit.
void RunPinEditCommand(QLineEdit *edit, PinEntryExtraParams *params, int command);
// A new password edit named by the control id.
QLineEdit *NewPinEdit(QWidget *parent, int id);

// The CAPS LOCK warning: a label polled by timer 123 every 100 ms.
class CapsLockWarning : public QObject {
public:
    CapsLockWarning(QLabel *label, const QString &text, int periodMs = 100);
    void Poll();
    int State() const { return m_state; }

private:
    QLabel *m_label;
    QString m_text;
    QTimer m_timer;
    int m_state = -1;
};

// A header band (control id as its name, 1093 or 0xFFFF for a created one)
// with an image of the shared holder, and the separator line below it.
CText3DStatic *AddHeader(QDialog *dialog, class QBoxLayout *layout, int id, const QString &text, int image);

// The text's size in the widget's font, wrapped at `wrapWidth` (0: one line).
QSize MeasureText(const QString &text, int wrapWidth, const QWidget *control);

// The input dialog: kinds (low byte of the flags) 4 hexadecimal with the
// separators " :,-;", 5 a dotted OID, 6 Base64; 0x4000 checks on every
// change (OK disabled while invalid); 0x8000 hides the input.
inline constexpr int kInputHex = 4;
inline constexpr int kInputOid = 5;
inline constexpr int kInputBase64 = 6;
inline constexpr int kInputCheckOnChange = 0x4000;
inline constexpr int kInputHidden = 0x8000;

class CInputDlg : public QDialog {
public:
    CInputDlg(QWidget *owner, const QString &prompt, const QString &caption, int flags);
    // The kind's check of the value: an empty text when it is valid.
    static QString CheckValue(const QString &value, int flags);
    void done(int result) override;
    QLineEdit *edit() const { return m_edit; }
    QString value;

protected:
    // The edit takes the focus with its text selected: what is typed
    // replaces the value shown.
    void showEvent(QShowEvent *event) override;
    int m_flags;
    QLineEdit *m_edit;
    QLabel *m_prompt;
};

// The label dialog of the card tree: the input dialog with its prompt and
// caption, and a box below the edit shown when it is given a text.
class CLabelDlg : public CInputDlg {
public:
    explicit CLabelDlg(QWidget *owner);
    // Shows the box with `text` in `state` (0, 1).
    void SetOption(const QString &text, int state);
    QCheckBox *option() const { return m_option; }

private:
    QCheckBox *m_option;
};

// IDOK (value replaced) or IDCANCEL (value kept).
int ShowInputDialog(QWidget *owner, QString &value, const QString &prompt, const QString &caption, int flags);
// The input dialog with hidden input.
int ShowPasswordDialog(QWidget *owner, QString &value, const QString &prompt, const QString &caption);
// A password asked twice; a minimum of 0 or less allows an empty one (the
// minimum is then its absolute value). IDOK or IDCANCEL.
int AskNewPassword(QWidget *owner, QString &password, const QString &prompt, const QString &caption, int minimum);

// Template 418: an icon (1163) and a read-only multi-line text (1162).
class CMessagePanel : public QWidget {
public:
    explicit CMessagePanel(QWidget *parent = nullptr);
    void SetMessage(const QString &text, int imageIndex);
    QString GetMessage() const;

private:
    QLabel *m_icon;
    QPlainTextEdit *m_text;
};
