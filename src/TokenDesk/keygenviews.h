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
#include "src/TokenDesk/requestviews.h"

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

class CECOptionsDialogView : public QDialog {
public:
    CECOptionsDialogView(CECOptionsDialog &model, QWidget *parent = nullptr);
    CECOptionsDialog &model;

private:
    void Load();
    void ShowOthersMenu();
    void ReadChecks();

    WidgetRequestUi m_ui;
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
    // The visible request panel's controls into its model.
    void ReadPanel();
    // The panel read, `change` made on the model, the controls loaded.
    void Apply(const std::function<void()> &change);

    WidgetRequestUi m_ui;
    CText3DStatic *m_title;
    QLineEdit *m_label, *m_keyId;
    QComboBox *m_algorithm, *m_storage, *m_length, *m_keyIdMode, *m_request;
    QLabel *m_lengthCaption;
    QPushButton *m_curveButton, *m_advanced, *m_ok;
    QGroupBox *m_panel;
    QWidget *m_placeholder;
    CPkcs10PanelView *m_pkcs10 = nullptr;
    CCvPanelView *m_cv = nullptr;
    bool m_loading = false;
};

// The key generation command for `token`: the dialog until the card takes
// the choices or the user cancels, the summary in `details` while the card
// works, the public key's export dialog when it goes to a file, the request
// file when one was asked for. The token's objects are
// read again after a generation: `objectsRead` is called with true just
// before (the tree lets go of the old nodes) and with false after. True when
// a key pair was made.
bool RunGenerateKeysCommand(QWidget *owner, Token &token, CPropertiesView *details,
                            const std::function<void(bool before)> &objectsRead = {});
