#pragma once

// The card-selection dialog (resource 113): a thin Qt view over
// SelectCardModel; widget object names are the control ids. Needs a
// running QApplication.

#include <QDialog>

#include "csp/dialogs/selectcardmodel.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace csp {

class CSelectCardDlg : public QDialog {
public:
    explicit CSelectCardDlg(QWidget *owner = nullptr);

    void setDevice(PKCS11Device *device) { model_.setDevice(device); }
    void setWaitForCard(bool flag) { model_.setWaitForCard(flag); }
    void setHotplug(bool on) { model_.setHotplug(on); }
    void setPrompt(const std::string &text) { model_.prompt = text; }
    int getSelectedSlot() const { return model_.getSelectedSlot(); }
    SelectCardModel &model() { return model_; }

    // OnInitDialog: the model opened, the tree filled, timer 10 started.
    void initialise();
    void accept() override;

private:
    void fillTree();
    void showProperties();
    void onSelectionChanged();
    void onTimer(int timer);
    void onCheckBox(bool on);

    SelectCardModel model_;
    QLabel *banner_ = nullptr;
    QLabel *prompt_ = nullptr;
    QTreeWidget *tree_ = nullptr;
    QGroupBox *propertiesBox_ = nullptr;
    QPlainTextEdit *propertiesText_ = nullptr;
    QLabel *icon_ = nullptr;
    QPushButton *ok_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QCheckBox *closeOnInsert_ = nullptr;
    QTimer *refreshTimer_ = nullptr;
    QTimer *closeTimer_ = nullptr;
    bool filling_ = false;
    bool initialised_ = false;
};

}  // namespace csp
