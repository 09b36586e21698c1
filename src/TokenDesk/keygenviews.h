#pragma once

// Qt views of the key generation dialogs over their models: the key
// generation dialog (411), its extra options (433) and the elliptic curve
// options (407); object names keep the template and control ids. The
// command that shows them and does the card work runs RunGenerateKeysCommand.

#include <QDialog>

#include <functional>
#include <map>

#include "src/TokenDesk/ecoptions.h"
#include "src/TokenDesk/keygendlg.h"
#include "src/TokenDesk/keygenextra.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class CMTreeListCtrl;
class CPropertiesView;
class CText3DStatic;
class Token;

// The message boxes and prompts of the models, owned by a window.
class WidgetDialogUi : public RequestDialogUi {
public:
    explicit WidgetDialogUi(QWidget *owner) : m_owner(owner) {}
    int Message(const CString &text, const CString &caption, unsigned style) override;
    bool AskText(const CString &prompt, const CString &caption, CString &value) override;
    bool AskPassword(const CString &prompt, const CString &caption, CString &value) override;
    bool AskKeyUsage(std::uint32_t &, const CString &) override { return false; }
    bool ChooseKeyFile(CString &) override { return false; }
    void Focus(int controlId) override;

private:
    QWidget *m_owner;
};

// An MFC filter ("text|patterns|...|") as Qt's name filters.
QString QtNameFilters(const QString &mfcFilter);

class CECOptionsDialogView : public QDialog {
public:
    CECOptionsDialogView(CECOptionsDialog &model, QWidget *parent = nullptr);
    CECOptionsDialog &model;

private:
    void Load();
    void ShowOthersMenu();
    void ReadChecks();

    WidgetDialogUi m_ui;
    CText3DStatic *m_title;
    QComboBox *m_curves, *m_from, *m_to, *m_standard;
    QPushButton *m_others, *m_ok;
    CMTreeListCtrl *m_details;
    QRadioButton *m_named, *m_explicit;
    std::map<std::uint32_t, QCheckBox *> m_checks;
    bool m_loading = false;
};

class CGenerateKeysExtraOptionsDialogView : public QDialog {
public:
    CGenerateKeysExtraOptionsDialogView(CGenerateKeysExtraOptionsDialog &model, QWidget *parent = nullptr);
    CGenerateKeysExtraOptionsDialog &model;

private:
    std::map<int, QCheckBox *> m_boxes;
};

class CGenerateKeysDialogView : public QDialog {
public:
    CGenerateKeysDialogView(CGenerateKeysDialog &model, QWidget *parent = nullptr);
    CGenerateKeysDialog &model;

private:
    void Load();
    void OpenCurveOptions();
    void OpenExtraOptions();
    void ReadLengthText();

    WidgetDialogUi m_ui;
    CText3DStatic *m_title;
    QLineEdit *m_label, *m_keyId;
    QComboBox *m_algorithm, *m_storage, *m_length, *m_keyIdMode, *m_request, *m_signature;
    QLabel *m_lengthCaption;
    QPushButton *m_curveButton, *m_advanced, *m_ok;
    QGroupBox *m_panel;
    bool m_loading = false;
};

// The key generation command for `token`: the dialog until the card takes
// the choices or the user cancels, the summary in `details` while the card
// works, the request file when one was asked for. The token's objects are
// read again after a generation: `objectsRead` is called with true just
// before (the tree lets go of the old nodes) and with false after. True when
// a key pair was made.
bool RunGenerateKeysCommand(QWidget *owner, Token &token, CPropertiesView *details,
                            const std::function<void(bool before)> &objectsRead = {});
