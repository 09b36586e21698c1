#pragma once

// The key file import dialog (template 136), the key operations test dialog
// (template 429) and the key file details dialog (template 414): Qt views
// over the models of importfile.h and keyoperations.h. Widgets carry their
// control ids as object names.

#include <QDialog>

#include "src/TokenDesk/importfile.h"
#include "src/TokenDesk/keyoperations.h"

class CText3DStatic;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QWidget;

class CImportFileDlg : public QDialog {
public:
    explicit CImportFileDlg(QWidget *parent = nullptr);

    // Set before exec(), read after IDOK.
    ImportFileModel model;

    // IDOK only after the file was read with the password.
    int exec() override;
    void OnBrowse();
    void OnOK();
    void OnFileDetails();
    // The controls into the model and back.
    void ReadControls();
    void WriteControls();

    // The password leaves the edit when the dialog closes (the model keeps it).
    void done(int result) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void SetUpImages();
    void UpdateToolTips();
    QWidget *Control(int id) const;

    CText3DStatic *m_title;
    QLineEdit *m_path;
    QLineEdit *m_name;
    QLineEdit *m_password;
    QCheckBox *m_savePublic;
    QCheckBox *m_friendly;
    QCheckBox *m_confirm;
    QCheckBox *m_advanced;
    QLabel *m_icon;
};

class CKeyOperationsDialog : public QDialog {
public:
    // The result of "Z&amknij".
    static constexpr int kCloseResult = 8;

    explicit CKeyOperationsDialog(QWidget *parent = nullptr);

    KeyOperationsModel model;

    int exec() override;
    void OnOperationChosen(int index);
    void OnResultInWindow(bool checked);
    // The two lists from the model.
    void ShowLists();

    QComboBox *GetOperations() const { return m_operations; }
    QComboBox *GetMechanisms() const { return m_mechanisms; }

private:
    CText3DStatic *m_title;
    QComboBox *m_operations;
    QComboBox *m_mechanisms;
    QWidget *m_keyPanel;
    QWidget *m_inputPanel;
    QWidget *m_resultPanel;
    QSplitter *m_main;
    QSplitter *m_inputOutput;
};

class CKeyCertFileDetailsDialog : public QDialog {
public:
    explicit CKeyCertFileDetailsDialog(QWidget *parent = nullptr);
    int exec() override;

private:
    CText3DStatic *m_title;
};
