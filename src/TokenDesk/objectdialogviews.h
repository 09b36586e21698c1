#pragma once

// The views of the object dialogs: the object attributes dialog, the key
// identifier dialog, the data object dialog, the create-object test dialog
// and the file dialog with option boxes that the exports use. Widget object
// names are the control ids; the models (objectiddialogs.h,
// dataobjectdialogs.h, exportformats.h) hold the state and the checks.

#include <QDialog>
#include <QFileDialog>

#include <functional>
#include <vector>

#include "src/TokenDesk/dataobjectdialogs.h"
#include "src/TokenDesk/exportformats.h"
#include "src/TokenDesk/objectiddialogs.h"

class CText3DStatic;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

// Template 413.
class CObjectAttributesDialog : public QDialog {
public:
    explicit CObjectAttributesDialog(QWidget *parent = nullptr);
    int exec() override;

    ObjectAttributesModel model;

private:
    void ShowModel();
    CText3DStatic *m_header;
    QLineEdit *m_label;
    QCheckBox *m_noLabel;
    QComboBox *m_sources;
    QLineEdit *m_value;
    QCheckBox *m_access;
    QLabel *m_explanation;
    bool m_filling = false;
};

// Template 412.
class CChangeKeyIdDialog : public QDialog {
public:
    explicit CChangeKeyIdDialog(QWidget *parent = nullptr);
    int exec() override;

    ChangeKeyIdModel model;

private:
    void ShowModel();
    CText3DStatic *m_header;
    QComboBox *m_sources;
    QLineEdit *m_value;
    QCheckBox *m_related;
    bool m_filling = false;
};

// Template 137.
class CCreateDataObjectDialog : public QDialog {
public:
    explicit CCreateDataObjectDialog(QWidget *parent = nullptr);
    int exec() override;
    // The browse dialog's answer; tests replace it (empty: cancelled).
    std::function<QString(QWidget *)> choosePath;

    CreateDataObjectModel model;

private:
    void Read();
    void Write();
    CText3DStatic *m_header;
    QLineEdit *m_path;
    QLineEdit *m_label;
    QComboBox *m_application;
    QCheckBox *m_useOid;
    QLineEdit *m_oid;
    QRadioButton *m_public;
    QRadioButton *m_private;
    QCheckBox *m_modifiable;
};

// Template 417: the attribute and details panels on two tabs, or the
// message panel.
class CCreateObjectDialog : public QDialog {
public:
    explicit CCreateObjectDialog(QWidget *parent = nullptr);

    QWidget *PageWindow(int page) const;
    void ShowPage(int page);

    CreateObjectModel model;

private:
    CText3DStatic *m_header;
    QTabWidget *m_tabs;
    QWidget *m_attributes;
    QWidget *m_details;
    QWidget *m_message;
    QPushButton *m_toggle;
};

// A file dialog with check boxes below it: box i is control 1201 + i (0 the
// built-in one). The hook runs for the dialog's notifications and may keep
// it open on OK.
class CFileDialogWithOption : public QFileDialog, public ExportDialogHost {
public:
    using Hook = std::function<int(CFileDialogWithOption &dialog, int notification)>;

    CFileDialogWithOption(QWidget *parent, bool save, const QString &title);

    // The box's index.
    int AddOption(const QString &text, int state);
    void SetNameFilters(const std::vector<std::pair<CString, CString>> &filters);
    void SetHook(Hook hook) { m_hook = std::move(hook); }
    // The new-password dialog the export hook asks through.
    std::function<int(QWidget *, CString &, const CString &, const CString &, int)> askNewPassword;
    int exec() override;
    void accept() override;

    // ExportDialogHost
    int GetFilterIndex() override;
    int GetOptionState(int index) override;
    void SetOption(int index, int state, bool enabled) override;
    void ShowOption(int index, bool show) override;
    int AskNewPassword(CString &password, const CString &prompt, const CString &caption, int minimumLength) override;
    int Ask(const CString &text, const CString &caption, unsigned style) override;
    void SetDialogResult(int result) override { m_dialogResult = result; }

    QCheckBox *Option(int index) const;

private:
    std::vector<QCheckBox *> m_options;
    QWidget *m_box;
    Hook m_hook;
    int m_dialogResult = 0;
};
