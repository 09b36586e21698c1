#pragma once

// The views of the PIN dialogs: thin Qt dialogs over their models, widget
// object names = control ids. Each view owns its model (`model`), which
// the opener fills before exec() and reads afterwards.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <initializer_list>

#include "src/TokenDesk/activatemodel.h"
#include "src/TokenDesk/initpinmodel.h"
#include "src/TokenDesk/loginmodel.h"
#include "src/TokenDesk/pinwidgets.h"

class CText3DStatic;

// What every PIN dialog view has: the model's prompter, the OK and Cancel
// buttons, the CAPS LOCK line.
class PinDialogView : public QDialog {
public:
    explicit PinDialogView(QWidget *parent);
    // The item of a control id (null when none).
    QWidget *Item(int id) const;
    void FocusItem(int id);
    // Cancel and Escape end with IDCANCEL, as the models' results.
    void reject() override { done(IDCANCEL); }

protected:
    // Finishes the dialog: the CAPS LOCK line (1097) and the buttons.
    void AddButtons(class QBoxLayout *layout, const QString &okText, const char *capsText = nullptr,
                    int capsPeriod = 100);
    // The activation code's status line: bold unless the code is valid, in
    // the colour of CodeStatusColour.
    void ShowCodeStatus(QLabel *line, const QString &text, int codeState);
    // Ends with the outcome's result or focuses its control.
    void Apply(const DialogOutcome &outcome);
    // Empties the edits when the dialog has ended, their change handlers
    // kept quiet: the model keeps what was typed for the opener.
    static void ClearEdits(std::initializer_list<QLineEdit *> edits);

    WidgetPrompter m_prompter{this};
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QLabel *m_caps = nullptr;
};

class CChangePinView : public PinDialogView {
public:
    CChangePinView(int kind, QWidget *parent = nullptr);
    CChangePinDialog model;
    int exec() override;

private:
    void Read();
    void UpdateStatus();
    void accept() override;
    QLineEdit *m_current, *m_new, *m_confirm;
    QLabel *m_currentLabel, *m_status, *m_length;
};

class CInitPinView : public PinDialogView {
public:
    explicit CInitPinView(QWidget *parent = nullptr);
    CInitPinDialog model;
    int exec() override;

private:
    void Read();
    void Write();
    void OnShowPuk();
    void UpdateOk();
    void UpdateStatus();
    void accept() override;
    QLineEdit *m_protecting, *m_new, *m_confirm, *m_puk, *m_pukConfirm;
    QLabel *m_protectingLabel, *m_status, *m_length, *m_pukConfirmLabel;
    QCheckBox *m_showPuk;
    QPushButton *m_generate;
};

class CLoginView : public PinDialogView {
public:
    explicit CLoginView(QWidget *parent = nullptr);
    CLoginDlg model;
    int exec() override;

private:
    void ApplyState();
    void OnOther();
    void accept() override;
    QLabel *m_banner, *m_hint, *m_pinLabel, *m_status, *m_description;
    QLineEdit *m_pin;
    QPushButton *m_other, *m_details;
    QCheckBox *m_keypad;
    QWidget *m_detailsArea;
    QLineEdit *m_tokenEdit, *m_serialEdit, *m_readerEdit, *m_cardEdit, *m_processEdit;
};

class CLoginCheckCardView : public PinDialogView {
public:
    explicit CLoginCheckCardView(QWidget *parent = nullptr);
    CLoginCheckCardDialog model;
    int exec() override;

private:
    void UpdateCodeInfo();
    void accept() override;
    class QPlainTextEdit *m_code;
    QLabel *m_lengthLine, *m_statusLine;
    CMessagePanel *m_panel;
};

class CNewPasswordView : public PinDialogView {
public:
    explicit CNewPasswordView(QWidget *parent = nullptr);
    CNewPasswordDialog model;

private:
    void accept() override;
    QLineEdit *m_password, *m_confirmation;
};

class CPinInfoDlg : public QDialog {
public:
    explicit CPinInfoDlg(QWidget *parent = nullptr);
    CPinInfoTexts texts;
    int exec() override;
};

class CActivateTokenView : public PinDialogView {
public:
    explicit CActivateTokenView(QWidget *parent = nullptr);
    CActivateTokenDialog model;
    int exec() override;
    // Asks for the PUK when box 1366 is checked (CNewPasswordDialog).
    std::function<bool(QString &)> askPuk;

private:
    void Read();
    void UpdateControls();
    void UpdateCodeInfo();
    void accept() override;
    QLineEdit *m_code, *m_admin, *m_adminConfirm, *m_user, *m_userConfirm;
    QLabel *m_lengthLine, *m_statusLine, *m_adminLength, *m_userLength, *m_warning;
    QCheckBox *m_puk, *m_noPin, *m_setUser;
};

class CInitTokenView : public PinDialogView {
public:
    explicit CInitTokenView(QWidget *parent = nullptr);
    CInitTokenDialog model;
    int exec() override;

private:
    void Read();
    void OnSetUserPin();
    void accept() override;
    QLineEdit *m_admin, *m_adminConfirm, *m_label, *m_user, *m_userConfirm;
    QLabel *m_adminCaption, *m_adminLengthCaption, *m_adminLength, *m_userLength, *m_message, *m_warning;
    QCheckBox *m_setUser;
    QWidget *m_userGroup, *m_adminConfirmRow;
};
