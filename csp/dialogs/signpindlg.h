#pragma once

// The signature-PIN dialog (resource 112): a thin Qt view over
// SignPinModel; widget object names are the control ids. Needs a running
// QApplication.

#include <QDialog>

#include "csp/dialogs/signpinmodel.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace csp {

class CSignPinDlg : public QDialog {
public:
    // `version`: the provider's version text (two lines).
    explicit CSignPinDlg(QWidget *owner = nullptr, const std::string &version = "");

    SignPinModel &model() { return model_; }
    // OnInitDialog: the fields from the model, the details hidden.
    void initialise();
    void showDetails(bool show);
    void accept() override;

private:
    SignPinModel model_;
    std::string version_;
    QLabel *notice_ = nullptr;
    QLabel *ask_ = nullptr;
    QLineEdit *pinEdit_ = nullptr;
    QLineEdit *process_ = nullptr;
    QLineEdit *container_ = nullptr;
    QLineEdit *serial_ = nullptr;
    QLineEdit *reader_ = nullptr;
    QPlainTextEdit *versionText_ = nullptr;
    QGroupBox *processBox_ = nullptr;
    QGroupBox *infoBox_ = nullptr;
    QGroupBox *versionBox_ = nullptr;
    QPushButton *details_ = nullptr;
    bool initialised_ = false;
};

}  // namespace csp
