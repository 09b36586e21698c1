#pragma once

// The views of the request dialogs over their models: the key usage dialog
// (124), the PKCS#10 panel (409), the CV panel (408) and the certificate
// request dialog (410) hosting both; the models' prompts and menus on
// widgets. Controls are named by their ids.

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

#include "src/TokenDesk/createrequest.h"
#include "src/TokenDesk/keyusagedlg.h"
#include "src/TokenDesk/menuex.h"

class CText3DStatic;
class EditListCtrl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
struct RequestFileDialog;

// The models' message boxes and prompts, owned by a window.
class WidgetRequestUi : public RequestDialogUi {
public:
    explicit WidgetRequestUi(QWidget *owner) : m_owner(owner) {}
    int Message(const CString &text, const CString &caption, unsigned style) override;
    bool AskText(const CString &prompt, const CString &caption, CString &value) override;
    bool AskPassword(const CString &prompt, const CString &caption, CString &value) override;
    bool AskKeyUsage(std::uint32_t &bits, const CString &prompt) override;
    bool ChooseKeyFile(CString &path) override;
    // The visible control named by the id.
    void Focus(int controlId) override;

private:
    QWidget *m_owner;
};

// A model's menu shown at a screen point with the card manager's images;
// the chosen command, -1 for none. `minimumWidth` widens the menu.
int RunMenuSpec(QWidget *owner, const std::vector<MenuSpecItem> &items, const QPoint &at, unsigned flags = 0,
                int minimumWidth = 0);
// Fills a menu with a model's items (actions named and keyed by their ids).
void AddMenuSpecItems(CMenuEx *menu, const std::vector<MenuSpecItem> &items);

// A save dialog of a request file: the chosen path, empty on cancel; the
// chosen filter from 1 in `filterIndex`.
QString ChooseRequestFile(QWidget *owner, const RequestFileDialog &file, int &filterIndex);
// The request (`requestType` 1 PKCS#10, 2 CV) saved in a file the user
// chooses, PKCS#10 as text when the text filter is chosen; a failure is told
// under "Zapis zgłoszenia" and a CV request asks for another file. Once
// written, a box tells so and names the file. False when nothing was written.
bool SaveRequestFile(QWidget *owner, int requestType, const std::vector<std::uint8_t> &request);
// Qt's filters of "name|patterns|...||" (the names shown as they stand).
QStringList RequestNameFilters(const char *filter);

class CKeyUsageView : public QDialog {
public:
    explicit CKeyUsageView(QWidget *parent = nullptr);
    int exec() override;
    void accept() override;
    CKeyUsageDlg model;

private:
    QLabel *m_prompt;
    class QListWidget *m_list;
    WidgetRequestUi m_ui{this};
};

class CPkcs10PanelView : public QWidget, public CommandTarget {
public:
    CPkcs10PanelView(CPkcs10RequestPanel &model, QWidget *parent);
    // The controls into the model and back.
    void ReadControls();
    void WriteControls();
    bool OnCommand(int id) override;
    void BeginEditCurrentRow();
    bool DnListHasFocus() const;
    EditListCtrl *List() const { return m_list; }
    QToolBar *Toolbar() const { return m_toolbar; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void UpdateToolbarState();
    void ShowListMenu(const QPoint &at);
    void SetIcons();

    CPkcs10RequestPanel &m_model;
    QComboBox *m_algorithms;
    QCheckBox *m_usageEnabled;
    QComboBox *m_usage;
    QToolBar *m_toolbar;
    EditListCtrl *m_list;
    QLabel *m_icon;
    bool m_writing = false;
};

class CCvPanelView : public QWidget {
public:
    CCvPanelView(CCvCertRequestPanel &model, QWidget *parent);
    void ReadControls();
    void WriteControls();
    void OnKeyMenu();
    void OnParametersMenu();

protected:
    void changeEvent(QEvent *event) override;

private:
    CCvCertRequestPanel &m_model;
    QComboBox *m_algorithms;
    QLineEdit *m_chr;
    QCheckBox *m_carUsed;
    QLineEdit *m_car;
    QRadioButton *m_kinds[3];
    QLabel *m_keyLabel;
    QComboBox *m_cardKey;
    QLineEdit *m_keyFile;
    QPushButton *m_chooseFile;
    QLabel *m_externalLabel;
    QComboBox *m_external;
    QLabel *m_previousLabel;
    QLineEdit *m_previousCar;
    QPushButton *m_parameters;
    QLabel *m_icon;
    bool m_writing = false;
};

class CCreateRequestView : public QDialog {
public:
    explicit CCreateRequestView(QWidget *parent = nullptr);
    int exec() override;
    void accept() override;

    CCreateRequestDialog model;
    CPkcs10PanelView *Pkcs10View() const { return m_pkcs10; }
    CCvPanelView *CvView() const { return m_cv; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void Sync();
    void ReadPanels();

    WidgetRequestUi m_ui{this};
    CText3DStatic *m_title;
    QComboBox *m_types;
    QWidget *m_placeholder;
    CPkcs10PanelView *m_pkcs10 = nullptr;
    CCvPanelView *m_cv = nullptr;
};
