#pragma once

// The activation code from a ".cac" file or pasted text, with the checks of
// the file (open, size 1 to 1 000 000 bytes, content, leading ";").

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class ActivationCodeDialog;
}

class ActivationCodeDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr qint64 kMaxFileBytes = 1000000;

    explicit ActivationCodeDialog(QWidget *parent);
    ~ActivationCodeDialog() override;

    // The text the dialog produced (empty until it was accepted).
    const QString &activationCode() const { return activationCode_; }
    // Takes the text over (the caller wipes it).
    QString takeActivationCode();
    // The command line's file: the path preset, the paste box hidden.
    void presetFile(const QString &path);
    // The certificate-import wording.
    void setInstallCertificate();
    // The continue step; true when the dialog may close with a code.
    bool readActivationCodeFile();

private slots:
    void on_pushButtonSelectActivationFile_clicked();
    void on_buttonContinue_clicked();
    void on_buttonCancel_clicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    // The texts of the preset file and of the certificate import.
    void retranslateMode();
    // Why `path` did not open: the dialog's own refusal of what is not a
    // regular file, else the system's text of `error`.
    static QString unopenedReason(const QString &path, int error);

    bool filePreset_ = false;
    bool installCertificate_ = false;
    std::unique_ptr<Ui::ActivationCodeDialog> ui;
    QString activationCode_;
};
