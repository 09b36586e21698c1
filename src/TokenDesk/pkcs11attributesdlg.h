#pragma once

// The PKCS#11 attributes dialog (template 128): the attribute records of
// one object, or the slot or token information of a reader or token, with
// copying, exporting of values and, in service mode, the data viewer.

#include "src/TokenDesk/menuex.h"
#include "src/TokenDesk/pkcs11attributes.h"

#include <QDialog>

class CText3DStatic;
class QPushButton;
class QTreeWidget;

class CPKCS11AttributesDlg : public QDialog, public CommandTarget {
public:
    explicit CPKCS11AttributesDlg(QWidget *parent = nullptr);

    // Inputs, set before exec().
    Pkcs11AttributesModel model;

    int exec() override;
    bool OnCommand(int id) override;

    void OnSaveAttributes();
    void OnCopy();
    void OnShowContent();
    void UpdateButtons();
    // Selected rows in list order.
    std::vector<int> SelectedRows() const;

    QTreeWidget *GetList() const { return m_list; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void Fill();
    void SaveOne(int row);
    void SaveMany(const std::vector<int> &rows);

    CText3DStatic *m_title;
    QTreeWidget *m_list;
    QPushButton *m_copy;
    QPushButton *m_save;
    QPushButton *m_close;
};
