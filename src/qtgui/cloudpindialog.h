#pragma once

// The PIN of a remote signature (zVera) or remote seal (kLoma) token, read
// by the user from the phone application. Submitting needs 1 to 8
// characters that are not only blanks; the entry comes back trimmed and is
// wiped when the dialog goes.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class CloudPinDialog : public QDialog {
    Q_OBJECT
public:
    CloudPinDialog(QWidget *parent, bool seal);
    ~CloudPinDialog() override;

    // The entry without blanks at either end, in a buffer of its own.
    QString pin() const;

public slots:
    void pin_rejected();
    void pin_accepted();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void retranslateForm();
    void applyModeTexts();
    void showPhonePicture();

    bool seal;
    QLabel *phoneImageLabel = nullptr;
    QLabel *titleLabel = nullptr;
    QLabel *subtitleLabel = nullptr;
    QLabel *fieldLabel = nullptr;
    QLineEdit *inputPin = nullptr;
    QPushButton *submitButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *versionLabel = nullptr;
};

// The PIN prompt of a remote token for the GUI context and the action
// windows: the dialog's exit code (1 accepted); `pin` gets the entry when
// accepted and is emptied otherwise.
int runCloudPinPrompt(bool seal, QString &pin);
