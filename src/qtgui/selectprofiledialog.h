#pragma once

// The choice of the signing profile at start-up, when the store holds
// several and none is preset: a modal list of the profile names.

#include <QDialog>
#include <QString>
#include <QStringList>

class QDialogButtonBox;
class QEvent;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class SelectProfileDialog : public QDialog {
    Q_OBJECT
public:
    explicit SelectProfileDialog(QWidget *parent = nullptr);

    // One row per name, in order; the first row becomes current and selected.
    void setProfiles(const QStringList &names);
    QString selectedProfile() const { return selected_; }

private slots:
    void on_treeWidget_itemClicked(QTreeWidgetItem *item, int column);
    void on_buttonBox_accepted();
    void on_buttonBox_rejected();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslateForm();

    QLabel *labelTitle_ = nullptr;
    QTreeWidget *treeWidget_ = nullptr;
    QDialogButtonBox *buttonBox_ = nullptr;
    QString selected_;
};
